// Inside weighings of the second-site service against the fake back office: the gross weighing
// with and without a known tare, the tare write-back and the two lookups.
#include "test_hl2_fixture.h"

#include "UnitHalden2_WhInsideWeigh.h"

namespace {

const QString kArrive = QStringLiteral("api/sys/inside/arrive");
const QString kLeave = QStringLiteral("api/sys/inside/leave");
const QString kGet = QStringLiteral("api/sys/inside/getWhInsideWeigh");
const QString kPage = QStringLiteral("api/sys/inside/getWhInsideWeighPage");

// The record both lookups answer with: bare under "data" by id, inside a list by card. The gross
// weight is written "40.000" so that a trip through a number, which would give "40", shows up in
// the comparison.
const QByteArray kTrip = R"({"id":"W1","idCard":"3701","carNo":"鲁D33333","inWeighNo":"NZ-01","inGrossWeigh":"40.000",
    "inTareWeigh":"","loadName":"一号库","loadName2":"二号库","weighPerson":"赵","remark":"r","createTime":"2026-12-16 08:00:00"})";

using Hl2WhInsideWeigh = Hl2Endpoint;

// A trip that every check of the arrive call lets through. The id, the weighing number and
// impurities "2" hold stale values on purpose, so a test can tell whether the call replaced,
// cleared or left them.
THL2WhInsideWeigh GrossTrip()
{
    THL2WhInsideWeigh rec;
    rec.idCard = QStringLiteral("3701");
    rec.carNo = QStringLiteral("鲁D33333");
    rec.inGrossWeigh = QStringLiteral("40.5");
    rec.goodsId = QStringLiteral("G1");
    rec.loadName = QStringLiteral("一号库");
    rec.id = QStringLiteral("old");
    rec.inWeighNo = QStringLiteral("old");
    rec.impurities = QStringLiteral("2");
    return rec;
}

// Compares the whole body, so a surplus key fails as surely as a missing one. The optional keys
// drop out when blank: mark2 of two spaces is not sent, while " m2 " goes out with its spaces and
// the tare time goes out trimmed. The tare weight itself is sent even when empty.
TEST_F(Hl2WhInsideWeigh, ArriveKeySets)
{
    struct Case {
        const char *name;
        QString tare, tareTime, mark2, loadName2, remark;
        QJsonObject optional;   // sent beside the keys every gross weighing sends
    } cases[] = {
        {"no tare", "", "", "  ", "", "", {}},
        {"tare known", "15.2", " 2026-12-16 07:00:00 ", " m2 ", "二号库", "备注",
         {{"inTareWeighTime", "2026-12-16 07:00:00"}, {"mark2", " m2 "}, {"loadName2", "二号库"}, {"remark", "备注"}}},
    };
    for (const Case &c : cases) {
        // sent() accepts exactly one request per path, so the previous row's request has to go
        // first.
        office.clearRequests();
        THL2WhInsideWeigh rec = GrossTrip();
        rec.inTareWeigh = c.tare;
        rec.inTareWeighTime = c.tareTime;
        rec.mark2 = c.mark2;
        rec.loadName2 = c.loadName2;
        rec.remark = c.remark;
        // The code arrives as text here, whereas the login answer in SetUp has it as a number; the
        // record ends up with the integer 0.
        answer(kArrive, R"({"code":"0","data":{"id":"W9","inWeighNo":"NZ-09"}})");
        EXPECT_TRUE(HL2WhInsideWeigh_Arrive(rec)) << c.name;
        // Impurities go out as "0" although the record came in with "2", and goodsName and loadId
        // are sent as empty strings although GrossTrip never fills them.
        QJsonObject expected{{"idCard", "3701"},     {"carNo", "鲁D33333"}, {"inGrossWeigh", "40.5"},
                             {"impurities", "0"},    {"inTareWeigh", c.tare}, {"goodsId", "G1"},
                             {"goodsName", ""},      {"loadId", ""},         {"loadName", "一号库"}};
        // Insertion order does not matter, as QJsonObject compares by key and value.
        for (auto it = c.optional.begin(); it != c.optional.end(); ++it)
            expected.insert(it.key(), it.value());
        EXPECT_EQ(sent(kArrive), expected) << c.name;
        EXPECT_EQ(rec.code, 0);
        EXPECT_EQ(rec.id, "W9");
        EXPECT_EQ(rec.inWeighNo, "NZ-09");
        // The forced "0" is written into the caller's record too, not just into the body.
        EXPECT_EQ(rec.impurities, "0");
        EXPECT_EQ(rec.msg, QStringLiteral("内转称重回写皮重成功"));
    }
    // A success leaves nothing under the tag.
    EXPECT_TRUE(LogTextOf("HL2WhInsideWeigh_arrive_").isEmpty());
}

TEST_F(Hl2WhInsideWeigh, ArriveFailures)
{
    // A car number of one space counts as missing. The record keeps its old id and its impurities
    // "2", so this check has to come before the call resets anything.
    THL2WhInsideWeigh noCar = GrossTrip();
    noCar.carNo = QStringLiteral(" ");
    EXPECT_FALSE(HL2WhInsideWeigh_Arrive(noCar));
    EXPECT_EQ(noCar.id, "old");
    EXPECT_EQ(noCar.impurities, "2");
    EXPECT_EQ(office.count(kArrive), 0);

    THL2WhInsideWeigh rec = GrossTrip();
    // The service's own code 6 is not passed on: the caller sees -1 and the service's text. The
    // old id and weighing number are cleared, so a refused trip cannot carry on under an earlier
    // number.
    answer(kArrive, R"({"code":"6","msg":"卡未绑定"})");
    EXPECT_FALSE(HL2WhInsideWeigh_Arrive(rec));
    EXPECT_EQ(rec.code, -1);
    EXPECT_EQ(rec.msg, QStringLiteral("卡未绑定"));
    EXPECT_TRUE(rec.id.isEmpty());
    EXPECT_TRUE(rec.inWeighNo.isEmpty());
    // A failure logs both sides: the weight comes from the request body, the text below from the
    // answer.
    const QString log = LogTextOf("HL2WhInsideWeigh_arrive_");
    EXPECT_TRUE(log.contains(R"("inGrossWeigh":"40.5")")) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("卡未绑定")));

    // Accepted without its data: not a success, and nothing read.
    rec = GrossTrip();
    answer(kArrive, R"({"code":"0","msg":"ok"})");
    EXPECT_FALSE(HL2WhInsideWeigh_Arrive(rec));
    EXPECT_EQ(rec.code, -1);
    EXPECT_TRUE(rec.id.isEmpty());
    // The service's "ok" is not handed on as a message when the call fails.
    EXPECT_TRUE(rec.msg.isEmpty());
}

// One record goes through all four calls, so each result has to replace the one before it. Just
// three keys are sent, and the weigher's name keeps its surrounding spaces.
TEST_F(Hl2WhInsideWeigh, LeaveWritesTheTareBack)
{
    THL2WhInsideWeigh rec;
    rec.id = QStringLiteral("W1");
    rec.inTareWeigh = QStringLiteral("15.2");
    rec.weighPerson2 = QStringLiteral(" 钱 ");
    answer(kLeave, R"({"code":"0"})");
    EXPECT_TRUE(HL2WhInsideWeigh_Leave(rec));
    // Has to run before the next call, because sent() fails once the path holds two requests.
    EXPECT_EQ(sent(kLeave), JsonObj(QStringLiteral(R"({"id":"W1","inTareWeigh":"15.2","weighPerson2":" 钱 "})")));
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(rec.msg, QStringLiteral("内转称重回写皮重成功"));

    answer(kLeave, R"({"code":"1","msg":"已回皮"})");
    EXPECT_FALSE(HL2WhInsideWeigh_Leave(rec));
    EXPECT_EQ(rec.code, -1);
    EXPECT_EQ(rec.msg, QStringLiteral("已回皮"));

    // An answer that cannot be parsed counts as a failure, like a refusal.
    answer(kLeave, FakeReply::garbage());
    EXPECT_FALSE(HL2WhInsideWeigh_Leave(rec));
    EXPECT_EQ(rec.code, -1);

    // Drops the three requests made so far, so that the zero below speaks for the blank tare
    // alone.
    office.clearRequests();
    rec.inTareWeigh = QStringLiteral("  ");
    EXPECT_FALSE(HL2WhInsideWeigh_Leave(rec));
    EXPECT_EQ(office.count(kLeave), 0);
}

// The two lookups differ when they fail. A refusal by id empties the weighing number but leaves
// the car number; a refusal by card leaves both. No match by card returns false with code 0, which
// separates it from a refusal with -1. A blank id leaves the message alone, a blank card number
// sets one.
TEST_F(Hl2WhInsideWeigh, LookupTable)
{
    struct Case {
        const char *name;
        bool byCard;
        QString key;
        QByteArray reply;     // empty: nothing may be sent
        bool result;
        int code;
        QString msg, inWeighNo, carNo;
    } cases[] = {
        {"by id", false, " W1 ", R"({"code":"0","data":)" + kTrip + "}", true, 0, "", "NZ-01", "鲁D33333"},
        {"by id refused", false, "W1", R"({"code":"1","msg":"无记录"})", false, -1, "无记录", "", "old"},
        {"by id blank", false, "  ", "", false, -1, "old", "old", "old"},
        {"by card", true, "3701", PageAnswer({kTrip}), true, 0, "", "NZ-01", "鲁D33333"},
        {"by card none", true, "3701", PageAnswer({}), false, 0, "", "old", "old"},
        {"by card refused", true, "3701", R"({"code":"1","msg":"无记录"})", false, -1, "无记录", "old", "old"},
        {"by card blank", true, "", "", false, -1, "身份证号为空", "old", "old"},
    };
    for (const Case &c : cases) {
        office.clearRequests();
        const QString path = c.byCard ? kPage : kGet;
        // answer() sets the path's next reply, so one scripted for a call that sends nothing could
        // reach a later row.
        if (!c.reply.isEmpty())
            answer(path, c.reply);
        THL2WhInsideWeigh rec;
        // Markers that show which fields a failed lookup overwrites.
        rec.msg = QStringLiteral("old");
        rec.inWeighNo = QStringLiteral("old");
        rec.carNo = QStringLiteral("old");
        (c.byCard ? rec.idCard : rec.id) = c.key;
        const bool ok = c.byCard ? HL2WhInsideWeigh_GetByIdCard(rec) : HL2WhInsideWeigh_GetById(rec);
        EXPECT_EQ(ok, c.result) << c.name;
        EXPECT_EQ(rec.code, c.code) << c.name;
        EXPECT_EQ(rec.msg, c.msg) << c.name;
        EXPECT_EQ(rec.inWeighNo, c.inWeighNo) << c.name;
        EXPECT_EQ(rec.carNo, c.carNo) << c.name;
        if (c.reply.isEmpty()) {
            EXPECT_EQ(office.count(path), 0) << c.name;
        } else {
            // The id " W1 " is sent trimmed, and the card lookup asks for the first page of 100.
            EXPECT_EQ(sent(path), c.byCard ? JsonObj(R"({"pageNum":1,"pageSize":100,"idCard":"3701"})")
                                           : JsonObj(R"({"id":"W1"})"))
                << c.name;
        }
        if (ok) {
            EXPECT_EQ(rec.inGrossWeigh, "40.000") << c.name;   // the service's text, not re-formatted
            EXPECT_EQ(rec.loadName2, QStringLiteral("二号库")) << c.name;
            EXPECT_EQ(rec.createTime, "2026-12-16 08:00:00") << c.name;
        }
    }
}

} // namespace
