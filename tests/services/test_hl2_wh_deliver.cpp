// Deliveries and ship-weighing lines of the second-site service against the fake back office:
// the outside-ship lookup and its bounds, the gross and tare weighings with their key sets, the
// nested delivery of a line, and the two line lookups with their "not found" codes.
#include "test_hl2_fixture.h"

#include "UnitHalden2_WhDeliver.h"
#include "UnitHalden2_WhDeliverDetail.h"

namespace {

const QString kDeliverPage = QStringLiteral("api/sys/getWhDeliverPage");
const QString kDeliverGet = QStringLiteral("api/sys/getWhDeliver");
// Trucks for ships inside and outside share this path for the gross weighing, and the next one for
// the tare; the functions differ in the record they take and the keys they send.
const QString kArrive = QStringLiteral("api/sys/arrive_weigh");
const QString kLeave = QStringLiteral("api/sys/leave_weigh");
const QString kLineGet = QStringLiteral("api/sys/getWhDeliverDetail");
const QString kLinePage = QStringLiteral("api/sys/getWhDeliverDetailPage");

// Each weight takes a different route through the number reading: trailing zeros, null, too many
// decimals, and a text that is no number. markStart is "9" so that it would stand out if it
// replaced the caller's bound.
const QByteArray kDelivery = R"({"id":"D1","deliverNo":"FH-0001","carNumber":"船001","grossWeight":"30.000",
    "tareWeight":null,"weigh":"12.34567","Impurities":"x","mark":"2","flag":"1","markStart":"9","pastPrice":"3.5"})";

// The line and its nested delivery both have a mark, with different values, and each has a
// vehicle: carNo is the truck, carNumber the ship. Reading from the wrong level therefore gives a
// visibly wrong field.
const QByteArray kLine = R"({"id":"L1","carNo":"鲁C22222","deliverId":"D1","grossWeight":"30.000","tareWeight":"",
    "netWeigh":"12.5","mark":"line-mark","flag":"1","idCard":"3701","accessId":"A9","weighPerson":"not read",
    "whDeliver":{"deliverNo":"FH-0001","mark":"2","carNumber":"船001","supplierId":"S1","supplierName":"供方",
    "goodsId":"G1","goodsName":"铁矿石","departureId":"P1","departureName":"一号码头"}})";

using Hl2WhDeliver = Hl2Endpoint;

// The result and the code have to be read together: false with code 0 means that no delivery
// matched, false with -1 that the service refused. Of several deliveries the first is taken, so D2
// is passed over.
TEST_F(Hl2WhDeliver, FindShipOutsideSendsTheBoundsAndReadsTheFirstDelivery)
{
    struct Case {
        const char *name;
        QString deliverNo;
        QByteArray reply;
        bool result;
        int code;
        QString msg;
    } cases[] = {
        {"found", "", PageAnswer({kDelivery, R"({"id":"D2"})"}), true, 0, ""},
        {"found by number", " FH-0001 ", PageAnswer({kDelivery}), true, 0, ""},
        {"none open", "", PageAnswer({}), false, 0, ""},
        {"refused", "", R"({"code":"9","msg":"无权限"})", false, -1, "无权限"},
    };
    for (const Case &c : cases) {
        office.clearRequests();
        answer(kDeliverPage, c.reply);
        THL2WhDeliver rec;
        // The mark bounds come from the caller. The flag bounds are not set here, yet the request
        // must carry 1 to 3, so the lookup supplies those itself.
        rec.markStart = QStringLiteral("2");
        rec.markEnd = QStringLiteral("3");
        rec.deliverNo = c.deliverNo;
        EXPECT_EQ(HL2WhDeliver_FindShipOutside(rec), c.result) << c.name;
        EXPECT_EQ(rec.code, c.code) << c.name;
        EXPECT_EQ(rec.msg, c.msg) << c.name;
        QJsonObject expected = JsonObj(R"({"pageNum":1,"pageSize":100,"markStart":"2","markEnd":"3",
                                           "flagStart":"1","flagEnd":"3"})");
        // A number narrows the search when given, trimmed from " FH-0001 "; a blank one must not
        // appear as an empty filter.
        if (!c.deliverNo.trimmed().isEmpty())
            expected.insert("deliverNo", "FH-0001");
        EXPECT_EQ(sent(kDeliverPage), expected) << c.name;
        // The raw answer is handed over on a hit and is empty otherwise, so a caller may test it
        // for emptiness.
        EXPECT_EQ(rec.shipOutsideAnswer.isEmpty(), !c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(JsonObj(rec.shipOutsideAnswer), JsonObj(c.reply));
            EXPECT_EQ(rec.id, "D1");
            // Weights are rewritten as plain numbers: "30.000" becomes "30", null and the text "x"
            // become "0", and "12.34567" is rounded to "12.3457".
            EXPECT_EQ(rec.grossWeight, "30");
            EXPECT_EQ(rec.tareWeight, "0");
            EXPECT_EQ(rec.weigh, "12.3457");
            EXPECT_EQ(rec.Impurities, "0");
            EXPECT_EQ(rec.pastPrice, "3.5");
            // Query bounds are the caller's, never the answer's.
            EXPECT_EQ(rec.markStart, "2");
        }
    }
}

// Unlike the outside-ship lookup, the plain page query adds no bounds of its own: flagStart stays
// out because the caller left it empty, and markEnd because it is blank. A valid page and size, 2
// and 20, pass through unchanged.
TEST_F(Hl2WhDeliver, PageQueryLeavesOutEmptyBoundsAndGetByIdReads)
{
    THL2WhDeliver filter;
    filter.markStart = QStringLiteral("2");
    filter.flagEnd = QStringLiteral("3");
    filter.markEnd = QStringLiteral(" ");
    answer(kDeliverPage, PageAnswer({}));
    QString response;
    HL2WhDeliver_QueryPage(filter, 2, 20, response);
    EXPECT_EQ(sent(kDeliverPage), JsonObj(R"({"pageNum":2,"pageSize":20,"markStart":"2","flagEnd":"3"})"));

    THL2WhDeliver rec;
    rec.id = QStringLiteral(" D1 ");
    // The old number must give way to the one in the answer, while the bounds set below have to
    // outlast the same read.
    rec.deliverNo = QStringLiteral("old");
    rec.flagStart = QStringLiteral("1");
    rec.markEnd = QStringLiteral("3");
    answer(kDeliverGet, R"({"code":"0","data":)" + kDelivery + "}");
    EXPECT_TRUE(HL2WhDeliver_GetById(rec));
    EXPECT_EQ(sent(kDeliverGet), JsonObj(R"({"id":"D1"})"));
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(rec.deliverNo, "FH-0001");
    EXPECT_EQ(rec.mark, "2");
    EXPECT_EQ(rec.markStart, "");   // bounds are never read from an answer
    EXPECT_EQ(rec.markEnd, "3");
    EXPECT_EQ(rec.flagStart, "1");
    EXPECT_TRUE(LogTextOf("HL2WhDeliver_deliverId_").contains("FH-0001"));

    // The record still holds the delivery read just before. A refusal empties it, so the caller
    // cannot go on with the earlier number by mistake.
    answer(kDeliverGet, R"({"code":"1","msg":"不存在"})");
    EXPECT_FALSE(HL2WhDeliver_GetById(rec));
    EXPECT_EQ(rec.code, -1);
    EXPECT_EQ(rec.msg, QStringLiteral("不存在"));
    EXPECT_TRUE(rec.deliverNo.isEmpty());
}

using Hl2WhDeliveryDetails = Hl2Endpoint;

// Six keys go out whatever the record holds: weighPerson and remark are sent as empty texts when
// unset. The other keys are left out until they have a value.
TEST_F(Hl2WhDeliveryDetails, ArriveShipInsideSendsOptionalKeysOnlyWhenSet)
{
    THL2WhDeliveryDetails rec;
    rec.idCard = QStringLiteral(" 3701 ");
    rec.deliverId = QStringLiteral("D1");
    rec.carNo = QStringLiteral("鲁C22222");
    rec.grossWeight = QStringLiteral("30.5");
    // text1 is not part of the weighing. It must stay out of the request and be gone from the
    // record afterwards; the old id must give way to the new line's.
    rec.text1 = QStringLiteral("x");
    rec.id = QStringLiteral("old");
    answer(kArrive, R"({"code":"0","data":{"id":"L9"}})");
    EXPECT_TRUE(HL2WhDeliveryDetails_ArriveShipInside(rec));
    const QJsonObject body = sent(kArrive);
    EXPECT_EQ(body.keys(), SortedKeys({"idCard", "deliverId", "carNo", "grossWeight", "weighPerson", "remark"}));
    EXPECT_EQ(body.value("idCard").toString(), "3701");
    EXPECT_EQ(body.value("remark").toString(), "");
    EXPECT_EQ(rec.id, "L9");
    EXPECT_EQ(rec.code, 0);
    EXPECT_TRUE(rec.text1.isEmpty());

    office.clearRequests();
    // These six are the optional keys. With the six that go out in any case they make the 12
    // counted below.
    rec.mark = QStringLiteral("1");
    rec.tareWeight = QStringLiteral("10");
    rec.planEndDate = QStringLiteral("2026-12-16");
    rec.placeId = QStringLiteral("P1");
    rec.placeName = QStringLiteral("一号码头");
    rec.weighPerson2 = QStringLiteral("王");
    answer(kArrive, R"({"code":"2","msg":"重复过磅"})");
    EXPECT_FALSE(HL2WhDeliveryDetails_ArriveShipInside(rec));
    EXPECT_EQ(sent(kArrive).size(), 12);
    EXPECT_EQ(rec.code, -1);
    EXPECT_EQ(rec.msg, QStringLiteral("重复过磅"));
    // The previous weighing left L9 here. After a refusal there is no new line, and a leftover id
    // would tie later steps to the wrong one.
    EXPECT_TRUE(rec.id.isEmpty());
    EXPECT_TRUE(LogTextOf("HL2WhDeliveryDetails_arriveWeight_shipInside_").contains(QStringLiteral("重复过磅")));
}

// The outside weighing takes another record type, so names change on the way: carNumber is sent as
// carNo and arriveWeigh as grossWeight. The tare functions below both work on the line record.
TEST_F(Hl2WhDeliveryDetails, OutsideGrossAndBothTareWeighings)
{
    THL2WhWeigh weigh;
    weigh.deliverId = QStringLiteral("D1");
    weigh.carNumber = QStringLiteral(" 鲁C22222 ");
    weigh.arriveWeigh = QStringLiteral("31");
    weigh.weighPerson = QStringLiteral("李");
    answer(kArrive, R"({"code":"0","data":{"id":"L7"}})");
    EXPECT_TRUE(HL2WhDeliveryDetails_ArriveShipOutside(weigh));
    EXPECT_EQ(sent(kArrive), JsonObj(R"({"deliverId":"D1","carNo":"鲁C22222","grossWeight":"31","weighPerson":"李"})"));
    EXPECT_EQ(weigh.id, "L7");
    EXPECT_EQ(weigh.code, 0);
    EXPECT_TRUE(LogTextOf("HL2WhDeliveryDetails_arriveWeight_shipOutside_").contains(R"("grossWeight":"31")"));

    // Same record, now refused: the id L7 from the first call has to go, and the refusal is also
    // written to the general failure log.
    answer(kArrive, R"({"code":"5","msg":"船已离港"})");
    EXPECT_FALSE(HL2WhDeliveryDetails_ArriveShipOutside(weigh));
    EXPECT_EQ(weigh.msg, QStringLiteral("船已离港"));
    EXPECT_TRUE(weigh.id.isEmpty());
    EXPECT_TRUE(LogTextOf("FailLog_").contains(QStringLiteral("船已离港")));

    // A copy that lacks just the weight. Missing input is refused before the record is touched, so
    // the caller's message stays, and nothing is sent.
    THL2WhWeigh missing = weigh;
    missing.arriveWeigh = QStringLiteral(" ");
    missing.msg = QStringLiteral("kept");
    // The two weighings above used the same path; without this the count below would include them.
    office.clearRequests();
    EXPECT_FALSE(HL2WhDeliveryDetails_ArriveShipOutside(missing));
    EXPECT_EQ(missing.msg, "kept");
    EXPECT_EQ(office.count(kArrive), 0);

    // Both tare functions keep one contract, so they run through the same steps. The line's id
    // travels as detailId, and the optional texts are sent empty instead of being left out as in
    // the gross weighing.
    for (auto leave : {HL2WhDeliveryDetails_LeaveShipOutside, HL2WhDeliveryDetails_LeaveShipInside}) {
        office.clearRequests();
        THL2WhDeliveryDetails rec;
        rec.id = QStringLiteral("L7");
        rec.deliverId = QStringLiteral("D1");
        rec.carNo = QStringLiteral("鲁C22222");
        rec.tareWeight = QStringLiteral(" 12 ");
        // An answer without data is enough here: the line already exists, so there is no new id to
        // read.
        answer(kLeave, R"({"code":"0"})");
        EXPECT_TRUE(leave(rec));
        EXPECT_EQ(sent(kLeave), JsonObj(R"({"detailId":"L7","deliverId":"D1","carNo":"鲁C22222","tareWeight":"12",
            "planStartDate":"","placeId":"","placeName":"","weighPerson2":""})"));
        EXPECT_EQ(rec.code, 0);

        rec.tareWeight.clear();
        EXPECT_FALSE(leave(rec));
        // The count is still 1 from the accepted call above, which shows that the empty tare sent
        // nothing.
        EXPECT_EQ(office.count(kLeave), 1);
    }
}

// The service has recorded the gross weighing: it stands even when the answer lacks the new
// line's id, so that the flow does not weigh the truck a second time.
TEST_F(Hl2WhDeliveryDetails, GrossWeighingAcceptedWithoutItsLineStands)
{
    THL2WhWeigh outside;
    outside.deliverId = QStringLiteral("D1");
    outside.carNumber = QStringLiteral("鲁C22222");
    outside.arriveWeigh = QStringLiteral("31");
    // An id from before must not survive, or the caller would take it for the line just created.
    outside.id = QStringLiteral("old");
    THL2WhDeliveryDetails inside;
    inside.idCard = QStringLiteral("3701");
    inside.deliverId = QStringLiteral("D1");
    inside.carNo = QStringLiteral("鲁C22222");
    inside.grossWeight = QStringLiteral("30");
    inside.id = QStringLiteral("old");
    struct Case {
        const char *name;
        // The two records have different types, so each call is wrapped to let one loop drive
        // both.
        std::function<bool()> weigh;
        // References, because the table is built before the calls are made: copies would hold the
        // values from before the weighing.
        const int &code;
        const QString &msg, &id;
        const char *tag;
    } cases[] = {
        {"outside ship", [&] { return HL2WhDeliveryDetails_ArriveShipOutside(outside); }, outside.code, outside.msg,
         outside.id, "HL2WhDeliveryDetails_arriveWeight_shipOutside_"},
        {"inside ship", [&] { return HL2WhDeliveryDetails_ArriveShipInside(inside); }, inside.code, inside.msg,
         inside.id, "HL2WhDeliveryDetails_arriveWeight_shipInside_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(kArrive, R"({"code":"0","data":null})");
        EXPECT_TRUE(c.weigh());
        EXPECT_EQ(c.code, 0);
        EXPECT_TRUE(c.id.isEmpty());
        // A message next to a successful result is how the missing id is reported. Callers must go
        // by the result and the code, not by whether the message is empty.
        EXPECT_EQ(c.msg, QStringLiteral("应答缺少data"));
        EXPECT_TRUE(LogTextOf(c.tag).contains(QStringLiteral("应答缺少data")));
    }
}

// The read fills one flat record from two levels of the answer. The clerk's name is set beforehand
// because the answer has one too, and the caller's must win.
TEST_F(Hl2WhDeliveryDetails, GetByIdReadsTheNestedDelivery)
{
    THL2WhDeliveryDetails rec;
    rec.id = QStringLiteral("L1");
    rec.weighPerson = QStringLiteral("张");
    answer(kLineGet, R"({"code":"0","data":)" + kLine + "}");
    EXPECT_TRUE(HL2WhDeliveryDetails_GetById(rec));
    EXPECT_EQ(sent(kLineGet), JsonObj(R"({"id":"L1"})"));
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(rec.grossWeight, "30");
    EXPECT_EQ(rec.tareWeight, "0");
    EXPECT_EQ(rec.netWeigh, "12.5");
    // The line's own mark keeps the plain name; the delivery's is stored as deliverMark so that
    // the two do not overwrite each other.
    EXPECT_EQ(rec.mark, "line-mark");
    EXPECT_EQ(rec.deliverMark, "2");
    EXPECT_EQ(rec.carNumber, QStringLiteral("船001"));
    EXPECT_EQ(rec.carNo, QStringLiteral("鲁C22222"));
    EXPECT_EQ(rec.departureName, QStringLiteral("一号码头"));
    EXPECT_EQ(rec.accessId, "A9");
    EXPECT_EQ(rec.weighPerson, QStringLiteral("张"));

    // A line without its delivery is not read at all.
    THL2WhDeliveryDetails half;
    // The read is all or nothing. The line part of this answer is usable, but since whDeliver is
    // missing neither the plate nor the delivery id may change, and the log has to name the absent
    // key.
    half.id = QStringLiteral("L1");
    half.carNo = QStringLiteral("old");
    half.deliverId = QStringLiteral("old");
    answer(kLineGet, R"({"code":"0","data":{"id":"L1","carNo":"new","deliverId":"D1"}})");
    EXPECT_FALSE(HL2WhDeliveryDetails_GetById(half));
    EXPECT_EQ(half.code, -1);
    EXPECT_EQ(half.carNo, "old");
    EXPECT_EQ(half.deliverId, "old");
    EXPECT_TRUE(LogTextOf("HL2WhDeliverDetail_id_").contains("whDeliver"));

    answer(kLineGet, R"({"code":"1","msg":"无记录"})");
    EXPECT_FALSE(HL2WhDeliveryDetails_GetById(half));
    EXPECT_EQ(half.msg, QStringLiteral("无记录"));
}

// An empty list gives false and the same message in both lookups, but the plate lookup sets code
// -1 and the card lookup 0. Callers that branch on the code depend on this difference. With
// several lines the first id is taken.
TEST_F(Hl2WhDeliveryDetails, LineLookupsByPlateAndByCard)
{
    struct Case {
        const char *name;
        bool byCard;
        QByteArray reply;
        bool result;
        int code;
        QString msg, id;
    } cases[] = {
        {"plate, found", false, PageAnswer({R"({"id":"L1"})", R"({"id":"L2"})"}), true, 0, "", "L1"},
        {"plate, no gross-weighed line", false, PageAnswer({}), false, -1, "未找到 过毛重的车号", ""},
        {"plate, refused", false, R"({"code":"3","msg":"参数错误"})", false, -1, "参数错误", ""},
        {"card, found", true, PageAnswer({R"({"id":"L2"})"}), true, 0, "", "L2"},
        {"card, no line", true, PageAnswer({}), false, 0, "未找到 过毛重的车号", ""},
        {"card, refused", true, R"({"code":"3","msg":"参数错误"})", false, -1, "参数错误", ""},
    };
    for (const Case &c : cases) {
        office.clearRequests();
        answer(kLinePage, c.reply);
        THL2WhDeliveryDetails rec;
        // The record holds the keys of both lookups at once, so the request shows which ones each
        // of them picks.
        rec.deliverId = QStringLiteral("D1");
        rec.carNo = QStringLiteral(" 鲁C22222 ");
        rec.idCard = QStringLiteral("3701");
        // Has to be gone in every case without a hit, so that the id alone tells whether a line
        // was found.
        rec.id = QStringLiteral("old");
        const bool ok = c.byCard ? HL2WhDeliveryDetails_FindIdByIdCard(rec) : HL2WhDeliveryDetails_FindOpenIdByCarNo(rec);
        EXPECT_EQ(ok, c.result) << c.name;
        EXPECT_EQ(rec.code, c.code) << c.name;
        EXPECT_EQ(rec.msg, c.msg) << c.name;
        EXPECT_EQ(rec.id, c.id) << c.name;
        // By card the number is the whole filter, although a delivery is set. By plate the search
        // is tied to the delivery and to flag "1", and the plate is trimmed.
        const QJsonObject filter = c.byCard ? JsonObj(R"({"idCard":"3701"})")
                                            : JsonObj(R"({"deliverId":"D1","carNo":"鲁C22222","flag":"1"})");
        EXPECT_EQ(sent(kLinePage), FirstPageQuery(filter)) << c.name;
    }
    EXPECT_TRUE(LogTextOf("HL2WhDeliverDetail_carNo_").contains(QStringLiteral("未找到 过毛重的车号")));

    office.clearRequests();
    // One record fails both preconditions: the card is blank, and the plate is given without the
    // delivery id that its lookup needs as well.
    THL2WhDeliveryDetails none;
    none.idCard = QStringLiteral(" ");
    none.carNo = QStringLiteral("鲁C22222");
    EXPECT_FALSE(HL2WhDeliveryDetails_FindIdByIdCard(none));
    EXPECT_FALSE(HL2WhDeliveryDetails_FindOpenIdByCarNo(none));
    EXPECT_EQ(office.count(kLinePage), 0);
}

} // namespace
