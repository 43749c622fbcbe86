// Receipt-sale documents of the second-site service against the fake back office: the goods line
// of a weighing detail, the weight update, the save and the two lookups.
#include "test_hl2_fixture.h"

#include "UnitHalden2_ReceiptSale.h"

namespace {

// Each path is used from both ends: answer() scripts the reply for it, then sent() and
// office.count() look at what arrived under it.
const QString kUpdate = QStringLiteral("api/sys/updateReceiptSale");
const QString kSave = QStringLiteral("api/sys/saveReceiptSale");
const QString kGet = QStringLiteral("api/sys/getReceiptSale");
const QString kPage = QStringLiteral("api/sys/getReceiptSalePage");

// Stands alone as the data of a lookup by id and as the first list entry of a lookup by card. Some
// values are there to show how a reply is read: "15.000" has trailing zeros, numberCases is a JSON
// number, and freeItem0 carries text that must not reach the record.
const QByteArray kDocument = R"({"id":"9001","serialNumber":"XS-01","grossWeight":"45.2","tareWeight":"15.000",
    "netWeight":"30.2","totalWeigh":"30.2","carNo":"鲁B11111","idCard":"370101199001011234","goodId":"G1",
    "goodName":"螺纹钢","numberCases":12,"freeItem0":"not read"})";

// The unit decides whether the weight is divided by 1000. KG in either case, with or without
// spaces, and 公斤 convert, so "1250" is sent as "1.25"; with 吨, t or no unit the trimmed text goes
// out as it is, and "30.000" keeps its zeros. An empty weight gives "0" under both kinds of unit.
// Text that is no number gives "0" when it has to be divided, but "abc" in 吨 passes through
// unchanged.
TEST(Hl2ReceiptSaleDetail, WeightUnitTable)
{
    struct Case {
        const char *weight, *unit, *sent;
    } cases[] = {
        {"1250", "KG", "1.25"},         {"1250", "kg", "1.25"},       {"1250", " Kg ", "1.25"},
        {"1250", "公斤", "1.25"},       {"1250", "吨", "1250"},        {" 1250 ", "", "1250"},
        {"", "KG", "0"},                {"", "吨", "0"},               {"  ", "公斤", "0"},
        {"abc", "KG", "0"},             {"abc", "吨", "abc"},          {"0.5", "kg", "0.0005"},
        {"1", "KG", "0.001"},           {"1234567", "KG", "1234.567"}, {"30.000", "t", "30.000"},
    };
    for (const Case &c : cases) {
        TPWBaseWeightDetail d;
        d.weight = QString::fromUtf8(c.weight);
        d.goodsUnit = QString::fromUtf8(c.unit);
        // The target starts with text that is not JSON, so a call that appended to it instead of
        // replacing it would leave nothing parseable.
        QString json = QStringLiteral("previous text");
        HL2ReceiptSale_DetailJson(d, json);
        const QJsonObject line = JsonObj(json);
        EXPECT_EQ(line.value("weight").toString(), QString::fromUtf8(c.sent)) << c.weight << " " << c.unit;
        // Both keys carry the same converted figure; a change to one without the other fails here.
        EXPECT_EQ(line.value("suttleWeight").toString(), QString::fromUtf8(c.sent)) << c.weight << " " << c.unit;
    }
}

TEST(Hl2ReceiptSaleDetail, KeysTakeTheirDetailFields)
{
    TPWBaseWeightDetail d;
    const auto &t = TPWBaseWeightDetail::Fields();
    // Each field gets a value made from its own key, so a JSON key fed from the wrong field shows
    // that field's name in the failure.
    for (const auto &f : t.fields())
        d.*f.member = QStringLiteral("v-") + QLatin1String(f.key);
    // These must follow the loop, which would overwrite them. They are the fields that do not
    // travel as plain copies: 吨 keeps the weight at "7", where a kilogram unit would make it
    // "0.007", and the warehouse name has to lose its spaces.
    d.weight = QStringLiteral("7");
    d.goodsUnit = QStringLiteral("吨");
    d.inWarehouseName = QStringLiteral("  二号库 ");
    QString json;
    HL2ReceiptSale_DetailJson(d, json);
    const QJsonObject line = JsonObj(json);

    // JSON key first, record field second. Many names agree, but several do not: deliverNo comes
    // from outOrderNo, while outDeliverNo goes out as deliverId.
    const QList<std::pair<const char *, const char *>> expected{
        {"carNo", "carNo"},           {"deliverLabel", "deliverLabel"},     {"goodsNo", "goodsNo"},
        {"goodsName1", "goodsName"},  {"goodsName2", "goodsName2"},         {"goodsModel1", "goodsModel"},
        {"goodsModel2", "goodsModel2"}, {"goodsClass", "goodsClass"},       {"steelGrade", "steelGrade"},
        {"qrCode", "qrCode"},         {"batch", "batch"},                   {"price", "price"},
        {"amount", "amount"},         {"orderNo", "orderNo"},               {"customerNo", "customerNo"},
        {"customerName", "customerName"}, {"deliverNo", "outOrderNo"},      {"outWarehouseId", "outWarehouseNo"},
        {"outWarehouse", "outWarehouseName"}, {"deliverId", "outDeliverNo"}, {"deliverName", "outDeliverName"},
        {"deliverTime", "outDeliverTime"},
    };
    // The list starts with the keys whose values are checked separately, since they do not carry
    // the "v-" text; the loop adds the rest.
    QStringList keys{"weight", "suttleWeight", "inWarehouse"};
    for (const auto &[key, field] : expected) {
        EXPECT_EQ(line.value(QLatin1String(key)).toString(), QStringLiteral("v-") + QLatin1String(field)) << key;
        keys << QLatin1String(key);
    }
    EXPECT_EQ(line.value("inWarehouse").toString(), QStringLiteral("二号库"));
    EXPECT_EQ(line.value("weight").toString(), "7");
    // Comparing the whole key list catches an additional key as well as a missing one. goodsUnit
    // is not among them: the unit steers the conversion but is not sent.
    EXPECT_EQ(line.keys(), SortedKeys(keys));

    // A name made of spaces drops the key altogether instead of sending an empty text.
    d.inWarehouseName = QStringLiteral("   ");
    HL2ReceiptSale_DetailJson(d, json);
    EXPECT_FALSE(JsonObj(json).contains("inWarehouse"));
}

using Hl2ReceiptSale = Hl2Endpoint;

// A weight is sent when it reads as a number above zero. "0", "", "abc" and "-1" all leave their
// key out, so an update cannot overwrite a stored weight with nothing; carNo and freeItem1 are
// left out when blank.
TEST_F(Hl2ReceiptSale, UpdateSendsOnlyTheWeightsAboveZeroAndTheSetTexts)
{
    struct Case {
        const char *name, *tare, *gross, *carNo, *free1;
        QStringList extraKeys;   // beyond receiptSaleInfoUpdateFormList and id
    } cases[] = {
        {"tare 0, gross empty", "0", "", "鲁A12345", "x", {"carNo", "freeItem1"}},
        {"both weights", " 12.5 ", "30", "", "", {"tareWeight", "grossWeight"}},
        {"no numbers", "abc", "-1", "  ", "  ", {}},
    };
    for (const Case &c : cases) {
        office.clearRequests();
        THL2ReceiptSale rec;
        rec.id = QStringLiteral(" 9001 ");
        rec.tareWeight = QString::fromUtf8(c.tare);
        rec.grossWeight = QString::fromUtf8(c.gross);
        rec.carNo = QString::fromUtf8(c.carNo);
        rec.freeItem1 = QString::fromUtf8(c.free1);
        // Set so that the clearing after the call can be seen. It is also missing from the
        // expected keys, so a serial number in the record does not travel with an update.
        rec.serialNumber = QStringLiteral("XS-01");
        answer(kUpdate, R"({"code":"0","msg":"ok"})");
        EXPECT_TRUE(HL2ReceiptSale_Update(rec)) << c.name;
        EXPECT_EQ(rec.code, 0);
        EXPECT_TRUE(rec.serialNumber.isEmpty());
        const QJsonObject body = sent(kUpdate);
        EXPECT_EQ(body.keys(), SortedKeys(c.extraKeys + QStringList{"receiptSaleInfoUpdateFormList", "id"})) << c.name;
        // The form list goes out as an empty array in all three cases, even when there is nothing
        // else but the id.
        EXPECT_EQ(body.value("receiptSaleInfoUpdateFormList").toArray(), QJsonArray());
        EXPECT_EQ(body.value("id").toString(), "9001");
        // Holds for the "both weights" case, where " 12.5 " has to arrive trimmed.
        if (body.contains("tareWeight")) {
            EXPECT_EQ(body.value("tareWeight").toString(), "12.5");
        }
    }
}

TEST_F(Hl2ReceiptSale, UpdateOutcomes)
{
    // A blank id is refused before any request, yet the record is still cleared and its code set
    // to -1, so the caller is not left with fields from before the call.
    THL2ReceiptSale blank;
    blank.id = QStringLiteral("  ");
    blank.serialNumber = QStringLiteral("XS-01");
    EXPECT_FALSE(HL2ReceiptSale_Update(blank));
    EXPECT_EQ(blank.code, -1);
    EXPECT_TRUE(blank.serialNumber.isEmpty());
    EXPECT_EQ(office.count(kUpdate), 0);

    THL2ReceiptSale rec;
    rec.id = QStringLiteral("9001");
    rec.grossWeight = QStringLiteral("40");
    rec.serialNumber = QStringLiteral("XS-01");
    // The service refuses with its own code 7; the record reports -1 for it and passes on the
    // service's message. The serial number is cleared just as after a success.
    answer(kUpdate, R"({"code":"7","msg":"单据已结算"})");
    EXPECT_FALSE(HL2ReceiptSale_Update(rec));
    EXPECT_EQ(rec.code, -1);
    EXPECT_EQ(rec.msg, QStringLiteral("单据已结算"));
    EXPECT_TRUE(rec.serialNumber.isEmpty());
    const QString log = LogTextOf("halden2_ReceiptSale_update_");
    // The log has to hold both sides of the exchange, the weight that was sent and the reason for
    // the refusal.
    EXPECT_TRUE(log.contains(R"("grossWeight":"40")")) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("单据已结算")));

    // An HTTP failure brings no message from the service, so the record gets a fixed text in place
    // of the previous refusal's.
    answer(kUpdate, FakeReply::httpStatus(500));
    EXPECT_FALSE(HL2ReceiptSale_Update(rec));
    EXPECT_EQ(rec.msg, QStringLiteral("服务错误！请稍等后，再测试！"));
}

TEST_F(Hl2ReceiptSale, SavePostsTheCallersObject)
{
    // Text that does not parse and valid JSON whose top level is an array are both turned away
    // locally. The caller learns this from the result and the log, as the function takes no record
    // to report in.
    EXPECT_FALSE(HL2ReceiptSale_Save(QStringLiteral("not json")));
    EXPECT_FALSE(HL2ReceiptSale_Save(QStringLiteral("[1,2]")));
    EXPECT_EQ(office.count(kSave), 0);
    EXPECT_TRUE(LogTextOf("halden2_ReceiptSale_save_").contains(QStringLiteral("不是JSON对象")));

    const QString body = QStringLiteral(R"({"carNo":"鲁B1","receiptSaleInfoList":[{"weight":"1.25"}]})");
    answer(kSave, R"({"code":"0","msg":"ok","data":{"id":"1"}})");
    EXPECT_TRUE(HL2ReceiptSale_Save(body));
    // The object is compared as a whole, nested list included: saving adds, drops and converts
    // nothing.
    EXPECT_EQ(sent(kSave), JsonObj(body));

    office.clearRequests();
    // The code comes as a JSON number here and as text in the accepted answer; both forms have to
    // be understood.
    answer(kSave, R"({"code":1,"msg":"重复单据"})");
    EXPECT_FALSE(HL2ReceiptSale_Save(body));
    EXPECT_TRUE(LogTextOf("halden2_ReceiptSale_save_").contains(QStringLiteral("重复单据")));
}

// One lookup: what the record holds before, the scripted answer, and what the caller sees.
struct LookupCase {
    const char *name;
    // Picks the function, the path and the record field that receives the key.
    bool byIdCard;
    QString key;               // id or idCard
    QByteArray reply;          // empty: no request expected
    bool result;
    int code;
    QString msg;
    QString carNo;             // the record's carNo afterwards ("鲁A00000" before)
};

// A lookup by card tells "nobody found" from a failure through the code: an empty list gives false
// with 0, while a refusal, a missing list or a list entry that is no object gives false with -1.
// In every failing case the plate held before stays. Of several documents on the page the first is
// taken, so the second one's carNo "x" must not appear.
TEST_F(Hl2ReceiptSale, LookupTable)
{
    const QString found = QString::fromUtf8("鲁B11111");
    const QString before = QStringLiteral("鲁A00000");
    const LookupCase cases[] = {
        {"by id", false, "9001", R"({"code":"0","data":)" + kDocument + "}", true, 0, "", found},
        {"by id refused", false, "9001", R"({"code":"1","msg":"无此单据"})", false, -1, "无此单据", before},
        {"by id without data", false, "9001", R"({"code":"0","data":null})", false, -1, "", before},
        {"by id blank", false, "  ", "", false, -1, "", before},
        {"by card", true, "370101199001011234", PageAnswer({kDocument, R"({"id":"2","carNo":"x"})"}), true, 0, "", found},
        {"by card none", true, "370101199001011234", PageAnswer({}), false, 0, "", before},
        {"by card refused", true, "370101199001011234", R"({"code":"30","msg":"令牌失效"})", false, -1, "令牌失效", before},
        {"by card page not readable", true, "370101199001011234", R"({"code":"0","data":{"list":["x"]}})", false, -1, "", before},
        {"by card without list", true, "370101199001011234", R"({"code":"0","data":{}})", false, -1, "", before},
        {"by card blank", true, " ", "", false, -1, "身份证号为空", before},
    };
    for (const LookupCase &c : cases) {
        office.clearRequests();
        const QString path = c.byIdCard ? kPage : kGet;
        if (!c.reply.isEmpty())
            answer(path, c.reply);
        THL2ReceiptSale rec;
        // Values no lookup produces itself, so that an untouched field can be told from one that
        // was set.
        rec.code = 5;
        rec.msg = QStringLiteral("old");
        rec.carNo = before;
        (c.byIdCard ? rec.idCard : rec.id) = c.key;
        const bool ok = c.byIdCard ? HL2ReceiptSale_GetByIdCard(rec) : HL2ReceiptSale_GetById(rec);
        EXPECT_EQ(ok, c.result) << c.name;
        // The two blank keys differ: a blank id returns without touching the record, so code stays
        // 5, while a blank card sets -1 and a message of its own.
        EXPECT_EQ(rec.code, c.reply.isEmpty() && !c.byIdCard ? 5 : c.code) << c.name;
        if (!(c.reply.isEmpty() && !c.byIdCard)) {
            EXPECT_EQ(rec.msg, c.msg) << c.name;
        }
        EXPECT_EQ(rec.carNo, c.carNo) << c.name;
        EXPECT_EQ(office.count(path), c.reply.isEmpty() ? 0 : 1) << c.name;
        if (!c.reply.isEmpty() && c.byIdCard) {
            // The card is a filter on the page query, which asks for the first page of 100; the id
            // goes alone to the single-document path.
            EXPECT_EQ(sent(path), JsonObj(R"({"pageNum":1,"pageSize":100,"idCard":")" + c.key + "\"}")) << c.name;
        } else if (!c.reply.isEmpty()) {
            EXPECT_EQ(sent(path), JsonObj(R"({"id":")" + c.key + "\"}")) << c.name;
        }
        if (ok) {
            EXPECT_EQ(rec.serialNumber, "XS-01");
            EXPECT_EQ(rec.tareWeight, "15.000");   // the service's text, not re-formatted
            EXPECT_EQ(rec.goodName, QStringLiteral("螺纹钢"));
            // Sent as the number 12 and held as text in the record.
            EXPECT_EQ(rec.numberCases, "12");
            EXPECT_TRUE(rec.freeItem0.isEmpty());
        }
    }
}

// Page 0 and size 0 are out of range and become 1 and 100. The filter's texts are trimmed, " 5 "
// to "5", and a blank one such as idCard is left out instead of being searched for as an empty
// value.
TEST_F(Hl2ReceiptSale, PageQueryBoundsAndFilterKeys)
{
    THL2ReceiptSale filter;
    filter.id = QStringLiteral(" 5 ");
    filter.serialNumber = QStringLiteral("XS-9");
    filter.idCard = QStringLiteral("  ");
    answer(kPage, PageAnswer({}));
    QString response = QStringLiteral("old");
    HL2ReceiptSale_QueryPage(filter, 0, 0, response);
    EXPECT_EQ(sent(kPage), JsonObj(R"({"pageNum":1,"pageSize":100,"id":"5","serialNumber":"XS-9"})"));
    EXPECT_EQ(JsonObj(response).value("code").toInt(), 0);
    // The raw page query reports through the response text alone; the answer's code 0 is not
    // copied into the filter.
    EXPECT_EQ(filter.code, -1);
}

} // namespace
