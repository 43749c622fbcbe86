// Weighing records and their detail lines on the main back office.
#include "ServiceTestSupport.h"
#include "UnitPublicWeight_BaseWeight.h"
#include "UnitPublicWeight_BaseWeightDetail.h"
#include "ketraLogUnit.h"

#include <QJsonArray>

namespace {

using WeighingRecords = MainOfficeTest;

QByteArray Page(const QJsonArray &items, const QString &code = "0")
{
    return QJsonDocument(QJsonObject{{"code", code}, {"data", QJsonObject{{"list", items}}}}).toJson(QJsonDocument::Compact);
}

// The trip goes through JSON text, not just a QJsonObject, so it covers both writing and parsing.
TEST(RecordTables, WeighingRoundTripKeepsTextsExact)
{
    const auto &t = TPWBaseWeight::Fields();
    // Pins the size of the table, so a field added or dropped has to be a deliberate change here
    // too.
    EXPECT_EQ(t.fields().size(), 77);
    TPWBaseWeight rec;
    int n = 0;
    // Each field gets its own text, v0, v1 and so on; with one shared value two swapped members
    // would go unnoticed.
    for (const auto &f : t.fields())
        rec.*f.member = QStringLiteral("v%1").arg(n++);
    rec.id = "1234567890123456789";
    // As a number this would come back as 32.1; the trailing zeros have to survive.
    rec.arriveWeighAmount = "32.100";
    TPWBaseWeight back;
    t.readAll(back, JsonObj(JsonToText(t.toJson(rec))));
    for (const auto &f : t.fields())
        EXPECT_EQ(back.*f.member, rec.*f.member) << f.key;

    // Numbers from the service: a 19-digit id stays exact, a weight keeps its decimal text.
    TPWBaseWeight fromService;
    // read takes only the keys it is given, readAll the whole table. note is asked for but absent,
    // and comes out empty.
    t.read(fromService, JsonObj(R"({"id":1234567890123456789,"arriveWeighAmount":32.45,"leaveWeighAmount":"12.300"})"),
           {"id", "arriveWeighAmount", "leaveWeighAmount", "note"});
    EXPECT_EQ(fromService.id, "1234567890123456789");
    EXPECT_EQ(fromService.arriveWeighAmount, "32.45");
    EXPECT_EQ(fromService.leaveWeighAmount, "12.300");
    EXPECT_EQ(fromService.note, "");
}

TEST(RecordTables, ClearLeavesTrackingAndBusinessFields)
{
    const auto &t = TPWBaseWeight::Fields();
    TPWBaseWeight rec;
    for (const auto &f : t.fields())
        rec.*f.member = QStringLiteral("v");
    // 0 would read as success, so the clear has to bring it back to -1, which BaseLoadometer_Clear
    // doesn't do.
    rec.status = 0;
    BaseWeight_Clear(rec);
    // The keys whose fields outlive a clear. A field added to the table is expected to be emptied
    // until its key is put here. Old values stay in those listed, so a reused record must have
    // them set anew where they matter.
    const QList<QByteArray> kept = {"spare51", "spare54", "spare55", "spare56", "goodsNames", "outWarehouseNames",
                                    "inWarehouseNames", "minWeight", "maxWeight", "trackingNumber", "spare64",
                                    "spare65", "spare66", "spare67", "spare68", "spare69", "spare70", "spare71",
                                    "spare72", "remark", "spare76", "spare77", "spare78"};
    for (const auto &f : t.fields())
        EXPECT_EQ(rec.*f.member, kept.contains(f.key) ? "v" : "") << f.key;
    EXPECT_EQ(rec.status, -1);
}

TEST_F(WeighingRecords, SaveArrive)
{
    TPWBaseWeight rec;
    rec.carNo = "A1";
    // Markers: a save without arriveSerial returns false before it touches status or msg, so the
    // caller can't learn the reason from the record.
    rec.status = 5;
    rec.msg = "m";
    EXPECT_FALSE(BaseWeight_SaveArrive(rec)); // no arriveSerial
    EXPECT_EQ(rec.status, 5);
    EXPECT_EQ(rec.msg, "m");
    EXPECT_TRUE(office.requests().isEmpty());

    rec.arriveSerial = "S1";
    rec.arriveWeighAmount = "30.5";
    rec.nfcId = "  ";
    rec.nfcUuid = "U1";
    // tFlag decides the shape of the body: with "2" the leave part goes along, with "1" further
    // down leaveSerial is left out.
    rec.tFlag = "2";
    rec.leaveSerial = "S2";
    rec.leaveWeighAmount = "12.1";
    rec.id = "stale";
    office.replyOnce("api/sys/saveBaseWeight",
                     FakeReply::json(R"({"code":0,"data":{"id":1234567890123456789,"arriveNo":"N1","realQuantity":"18.4","tFlag":"2"}})"));
    ASSERT_TRUE(BaseWeight_SaveArrive(rec));
    const QJsonObject body = sentBody("api/sys/saveBaseWeight");
    // JSON keys are case-sensitive and this one is sent with a small w, although the record's own
    // key is arriveWeighAmount. The leave weight in the same body has a capital W, while
    // BaseWeight_SaveLeave sends it with a small one.
    EXPECT_EQ(body.value("arriveweighAmount").toString(), "30.5");
    EXPECT_FALSE(body.contains("arriveWeighAmount"));
    EXPECT_FALSE(body.contains("nfcId"));
    EXPECT_EQ(body.value("nfcUuid").toString(), "U1");
    // leaveImage and the two loadometer keys were not set in this test: with tFlag "2" they are
    // sent even when empty.
    for (const char *k : {"leaveSerial", "leaveWeighAmount", "leaveImage", "loadometerNo2", "loadometerName2"})
        EXPECT_TRUE(body.contains(QLatin1String(k))) << k;
    EXPECT_EQ(body.value("leaveWeighAmount").toString(), "12.1");
    EXPECT_EQ(rec.id, "1234567890123456789");
    EXPECT_EQ(rec.arriveNo, "N1");
    EXPECT_EQ(rec.realQuantity, "18.4");
    EXPECT_EQ(rec.status, 0);

    rec.tFlag = "1";
    office.replyOnce("api/sys/saveBaseWeight", FakeReply::json(R"({"code":9,"msg":"duplicate"})"));
    EXPECT_FALSE(BaseWeight_SaveArrive(rec));
    EXPECT_EQ(rec.status, -1);
    // The id of the save before must not survive a refusal, or the record would look stored.
    EXPECT_EQ(rec.id, "");
    EXPECT_FALSE(office.requestsTo("api/sys/saveBaseWeight").value(1).json().contains("leaveSerial"));
    EXPECT_TRUE(LogTextOf("FailLog_").contains("首次称重接口失败"));
    EXPECT_TRUE(LogTextOf("baseWeight_save_").contains("首次称重接口结果"));
}

TEST_F(WeighingRecords, SaveLeaveUpdateAndDelete)
{
    TPWBaseWeight rec;
    rec.id = "7";
    rec.leaveSerial = "L1";
    rec.leaveWeighAmount = "12";
    rec.realQuantity = "  ";
    rec.logicQuantity = " 20 ";
    rec.tFlag = "1";
    office.replyOnce("api/sys/updateBaseWeight",
                     FakeReply::json(R"({"code":"0","data":{"arriveNo":"N1","arriveWeighAmount":"32.000","realQuantity":"20","tFlag":"3"}})"));
    ASSERT_TRUE(BaseWeight_SaveLeave(rec));
    const QJsonObject body = sentBody("api/sys/updateBaseWeight");
    EXPECT_FALSE(body.contains("realQuantity"));
    EXPECT_EQ(body.value("logicQuantity").toString(), "20");
    EXPECT_EQ(body.value("leaveweighAmount").toString(), "12");
    EXPECT_FALSE(body.contains("externalCode"));
    EXPECT_FALSE(body.contains("note"));
    // The record takes the answer's values over its own: tFlag goes from 1 to 3, and 32.000 keeps
    // its zeros.
    EXPECT_EQ(rec.arriveWeighAmount, "32.000");
    EXPECT_EQ(rec.tFlag, "3");

    TPWBaseWeight empty;
    EXPECT_FALSE(BaseWeight_SaveLeave(empty));
    EXPECT_FALSE(BaseWeight_UpdateExternalCode(rec)); // no external code
    EXPECT_FALSE(BaseWeight_DeleteArrive(empty));
    // Still the one request of the save above: a call that lacks what it needs sends nothing.
    EXPECT_EQ(office.requests().size(), 1);

    // Both calls keep the same contract, so they share a loop. The replies are queued as success,
    // then refusal, and have to be used up in that order.
    struct Case {
        const char *path;
        std::function<bool(TPWBaseWeight &)> call;
    } calls[] = {{"api/sys/updateExternalCode", BaseWeight_UpdateExternalCode},
                 {"api/sys/deleteArriveWeight", BaseWeight_DeleteArrive}};
    rec.externalCode = "EXT-1";
    for (const Case &c : calls) {
        office.replyOnce(c.path, FakeReply::json(R"({"code":0})"));
        office.replyOnce(c.path, FakeReply::json(R"({"code":1,"msg":"no"})"));
        EXPECT_TRUE(c.call(rec)) << c.path;
        EXPECT_FALSE(c.call(rec)) << c.path;
        EXPECT_EQ(office.requestsTo(c.path).value(0).json().value("id").toString(), "7");
    }
    EXPECT_EQ(office.requestsTo("api/sys/updateExternalCode").value(0).json().value("externalCode").toString(), "EXT-1");
}

TEST_F(WeighingRecords, PageQueryBodyAndLog)
{
    SetLogSwitch(false);
    TPWBaseWeight filter;
    filter.loadometerNo1 = " S01 ";
    filter.loadometerNo2 = "S02";
    filter.carNoLike = "A1";
    filter.note = "  ";
    office.reply("api/sys/getBaseWeightPage", FakeReply::json(Page({})));
    QString response;
    // Page 0 and size 0 are out of range and become 1 and 50.
    BaseWeight_QueryPage(filter, 0, 0, response);
    SetLogSwitch(true);
    EXPECT_EQ(response, QString::fromUtf8(Page({})));
    const QJsonObject body = sentBody("api/sys/getBaseWeightPage");
    EXPECT_EQ(body.value("pageNum"), QJsonValue(1));
    EXPECT_EQ(body.value("pageSize"), QJsonValue(50));
    EXPECT_EQ(body.value("loadometerNo1").toString(), "S01");
    // The first scale goes out under two names, as loadometerNo1 and as the scale of arrival; the
    // second one is the scale of leaving.
    EXPECT_EQ(body.value("arriveLoadometerNo").toString(), "S01");
    EXPECT_EQ(body.value("leaveLoadometerNo").toString(), "S02");
    EXPECT_EQ(body.value("carNoLike").toString(), "A1");
    EXPECT_FALSE(body.contains("note"));
    EXPECT_EQ(body.keys().size(), 7);
    const QString log = LogTextOf("baseWeight_list_"); // written with the switch off
    EXPECT_TRUE(log.contains("称重查询参数"));
    EXPECT_TRUE(log.contains("称重查询接口"));
}

TEST_F(WeighingRecords, Lookups)
{
    // Nothing in the yard: true, empty id, and the plate lookup asked for tFlag "1".
    TPWBaseWeight rec;
    // The values set here each show a rule: id is emptied when nothing is found, trackingNumber
    // stays, as it does in BaseWeight_Clear, and leaveSerial is sent along with the plate. Since
    // the call returns true with nothing found, callers have to look at id.
    rec.carNo = "A1";
    rec.id = "old";
    rec.trackingNumber = "T9";
    rec.leaveSerial = "LS";
    office.replyOnce("api/sys/getBaseWeightPage", FakeReply::json(Page({})));
    EXPECT_TRUE(BaseWeight_GetInYardByCarNo(rec));
    EXPECT_EQ(rec.id, "");
    EXPECT_EQ(rec.tFlag, "1");
    EXPECT_EQ(rec.trackingNumber, "T9");
    QJsonObject body = office.requests().last().json();
    EXPECT_EQ(body.value("carNo").toString(), "A1");
    EXPECT_EQ(body.value("tFlag").toString(), "1");
    EXPECT_EQ(body.value("leaveSerial").toString(), "LS");

    const QJsonObject item{{"id", QJsonValue(qint64(1234567890123456789))}, {"carNo", "A1"}, {"arriveNo", "N5"},
                           {"arriveWeighAmount", "30.250"}, {"tFlag", "1"}, {"nfcUuid", "U"}};
    // A standing reply with two items: the first one fills the record in both look-ups that
    // follow.
    office.reply("api/sys/getBaseWeightPage", FakeReply::json(Page({item, QJsonObject{{"id", "2"}}})));
    TPWBaseWeight byNo;
    byNo.arriveNo = " N5 ";
    byNo.carNo = "ignored";
    EXPECT_TRUE(BaseWeight_GetByArriveNo(byNo));
    body = office.requests().last().json();
    EXPECT_EQ(body.value("arriveNo").toString(), "N5");
    // The look-up by number asks by number and not by plate; the plate on the record is not sent
    // but overwritten from the answer.
    EXPECT_FALSE(body.contains("carNo"));
    EXPECT_FALSE(body.contains("tFlag"));
    EXPECT_EQ(byNo.id, "1234567890123456789");
    EXPECT_EQ(byNo.arriveNo, " N5 "); // its own key is not overwritten
    EXPECT_EQ(byNo.carNo, "A1");
    EXPECT_EQ(byNo.arriveWeighAmount, "30.250");

    TPWBaseWeight byCard;
    EXPECT_FALSE(BaseWeight_GetByNfcUuid(byCard)); // no key: no request
    byCard.nfcUuid = "U";
    EXPECT_TRUE(BaseWeight_GetByNfcUuid(byCard));
    EXPECT_EQ(byCard.arriveNo, "N5");

    office.reply("api/sys/getBaseWeightPage", FakeReply::json(R"({"code":1,"msg":"denied"})"));
    EXPECT_FALSE(BaseWeight_GetByNfcUuid(byCard));
    EXPECT_TRUE(LogTextOf("FailLog_").contains("查询nfcUuid接口失败"));

    // An accepted answer that cannot be read is no "nothing in the yard": a truck whose first
    // weighing is on the service must not be weighed in again.
    const QByteArray unreadable[] = {R"({"code":0})", R"({"code":0,"data":{"total":3}})",
                                     R"({"code":0,"data":{"list":["W1"]}})"};
    // The three answers have no data, data without a list, and a list whose entry is no object.
    // Each gives false, where an empty list gave true.
    for (const QByteArray &answer : unreadable) {
        office.reply("api/sys/getBaseWeightPage", FakeReply::json(answer));
        TPWBaseWeight inYard;
        inYard.carNo = "A1";
        EXPECT_FALSE(BaseWeight_GetInYardByCarNo(inYard)) << answer.constData();
        EXPECT_EQ(inYard.id, "");
    }
    EXPECT_TRUE(LogTextOf("FailLog_").contains("查询在场车辆接口报错"));
}

TEST(RecordTables, DetailLineReadJson)
{
    const auto &t = TPWBaseWeightDetail::Fields();
    EXPECT_EQ(t.fields().size(), 47);
    TPWBaseWeightDetail rec;
    // status, msg and carNoLike belong to the caller: the read leaves them alone, even though the
    // item has a carNoLike of its own.
    rec.status = 3;
    rec.msg = "m";
    rec.carNoLike = "like";
    // Not in the item, so it has to be emptied: a line read into a used record must not mix with
    // the one before.
    rec.goodsName2 = "old";
    QJsonObject item{{"id", QJsonValue(qint64(1234567890123456789))}, {"richardWeight", "1.50"},
                     {"carNoLike", "never"}, {"deliverGuid", "g"}, {"weight", 12.5}};
    EXPECT_TRUE(BaseWeightDetail_ReadJson(rec, item));
    EXPECT_EQ(rec.id, "1234567890123456789");
    EXPECT_EQ(rec.richardWeight, "1.50");
    EXPECT_EQ(rec.weight, "12.5");
    EXPECT_EQ(rec.deliverGuid, "g");
    EXPECT_EQ(rec.goodsName2, "");
    EXPECT_EQ(rec.carNoLike, "like");
    EXPECT_EQ(rec.status, 3);
    EXPECT_EQ(rec.msg, "m");
    EXPECT_FALSE(BaseWeightDetail_ReadJson(rec, QJsonValue("text")));
    EXPECT_FALSE(BaseWeightDetail_ReadJson(rec, QJsonValue()));
}

TEST_F(WeighingRecords, FirstDetailLine)
{
    // status has to be read before id. 0 with an id is a line, 0 without one means the weighing
    // has no lines, and -1 means the question went unanswered. response is filled only when a line
    // was found, so it can't tell the last two apart. An answer without code counts as a refusal
    // and hands over its msg.
    struct Case {
        const char *label;
        QString arriveNo, carNo;
        FakeReply reply;
        int status;
        QString id, msg;
        bool response;
    } cases[] = {
        {"first line", "N1", "A1",
         FakeReply::json(Page({QJsonObject{{"id", "L1"}, {"goodsName", "Steel"}}, QJsonObject{{"id", "L2"}}})), 0, "L1",
         "", true},
        {"no lines", "N1", "", FakeReply::json(Page({})), 0, "", "", false},
        {"refusal", "N1", "", FakeReply::json(R"({"code":"4","msg":"no access"})"), -1, "", "no access", false},
        {"integer-only success", "N1", "", FakeReply::json(R"({"msg":"odd"})"), -1, "", "odd", false},
        {"transport", "", "A1", FakeReply::httpStatus(500), -1, "", "服务错误！请稍等后，再测试！", false},
        // Accepted answers that cannot be read are failures, not "no lines".
        {"no page", "N1", "", FakeReply::json(R"({"code":"0","msg":"ok"})"), -1, "", "", false},
        {"line no object", "N1", "", FakeReply::json(Page({QJsonValue("L1")})), -1, "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        office.clearRequests();
        office.replyOnce("api/sys/getBaseWeightDetailPage", c.reply);
        TPWBaseWeightDetail rec;
        rec.arriveNo = c.arriveNo;
        rec.carNo = c.carNo;
        rec.id = "stale";
        QString response = "stale";
        BaseWeightDetail_GetFirst(rec, response);
        EXPECT_EQ(rec.status, c.status);
        EXPECT_EQ(rec.id, c.id);
        EXPECT_EQ(rec.msg, c.msg);
        EXPECT_EQ(response.isEmpty(), !c.response);
        const QJsonObject body = sentBody("api/sys/getBaseWeightDetailPage");
        EXPECT_EQ(body.value("pageNum"), QJsonValue(1));
        // Unlike the weighing query's default of 50, the lines are asked for in one large page,
        // though only the first is used.
        EXPECT_EQ(body.value("pageSize"), QJsonValue(9999));
        EXPECT_EQ(body.contains("arriveNo"), !c.arriveNo.isEmpty());
        EXPECT_EQ(body.contains("carNo"), !c.carNo.isEmpty());
    }

    // Neither key: nothing is sent, rather than reading some other weighing's line.
    office.clearRequests();
    TPWBaseWeightDetail none;
    none.status = 0;
    QString response;
    BaseWeightDetail_GetFirst(none, response);
    EXPECT_EQ(none.status, -1);
    EXPECT_FALSE(none.msg.isEmpty());
    EXPECT_TRUE(response.isEmpty());
    EXPECT_TRUE(office.requests().isEmpty());
}

TEST_F(WeighingRecords, DetailPageQueryFilters)
{
    TPWBaseWeightDetail filter;
    // The query resets both, and status ends as -1 even after an accepted answer, so the outcome
    // has to be taken from response.
    filter.status = 0;
    filter.msg = "x";
    filter.shipNo = " SH1 ";
    filter.goodsName = "not a filter";
    office.replyOnce("api/sys/getBaseWeightDetailPage", FakeReply::json(Page({})));
    QString response;
    BaseWeightDetail_QueryPage(filter, -3, 20, response);
    EXPECT_EQ(response, QString::fromUtf8(Page({})));
    EXPECT_EQ(filter.status, -1);
    EXPECT_EQ(filter.msg, "");
    const QJsonObject body = sentBody("api/sys/getBaseWeightDetailPage");
    // The whole body is compared: page -3 became 1, the size 20 stayed, and goodsName is not among
    // the filters. QJsonObject equality ignores the order of keys.
    EXPECT_EQ(body, (QJsonObject{{"pageNum", 1}, {"pageSize", 20}, {"shipNo", "SH1"}}));
}

} // namespace
