// Tracking calls of lane A: look-ups by plate and ID card, and the two saves.
#include "ServiceTestSupport.h"
#include "UnitPublicWeight_jl.h"

#include <functional>

namespace {

using Tracking = MainOfficeTest;

struct CallCase {
    const char *name;
    // Holds plain functions and lambdas alike; the lambdas fix the second argument at 2, which the
    // test looks for as type in the body.
    std::function<bool(TPWBaseWeight &)> call;
    QString path;        // as the service sees it under a base ending in "/"
    QStringList keys;    // every key of the body
    QString tag;
    // Tells the calls that put a failure code into status from the two saves, which leave status
    // alone on failure.
    bool lookup;
};

// Some paths start with "//" because those calls add their own slash after a base that already
// ends in one, while the others give a single slash. note is in neither save's key list since the
// test's note is blank; a filled one is sent, as SavesSendNowForBothTimes shows.
QList<CallCase> Calls()
{
    return {
        {"IsInfo", [](TPWBaseWeight &r) { return BaseWeightQdx_IsInfo(r, 2); }, "//api/sys/getTrackingInfo",
         {"pageNum", "pageSize", "carNo", "driverId", "type"}, "BaseWeightQdx_isInfo_", true},
        {"IsArrive", [](TPWBaseWeight &r) { return BaseWeightQdx_IsArrive(r, 2); }, "//api/sys/checkCarNo",
         {"pageNum", "pageSize", "carNo", "type"}, "BaseWeightQdx_isArrive_", true},
        {"IsLeave", [](TPWBaseWeight &r) { return BaseWeightQdx_IsLeave(r, 2); }, "/api/sys/getTracking",
         {"pageNum", "pageSize", "carNo", "type"}, "BaseWeightQdx_isLeave_", true},
        {"OnceWeigh", BaseWeightQdx_OnceWeigh, "/api/sys/saveFirstWeight",
         {"pageNum", "pageSize", "carNo", "arriveWeighAmount", "driver", "driverMobile", "driverId", "arriveType",
          "arriveTypeName", "arriveNo", "arriveLoadometerNo", "arriveLoadometerName", "arriveWeighImage",
          "arriveWeighTime", "arriveTime", "arriveImage"},
         "BaseWeightQdx_onceWeigh_", false},
        {"TwiceWeigh", BaseWeightQdx_TwiceWeigh, "/api/sys/saveSecondWeight",
         {"carNo", "leaveWeighAmount", "arriveType", "arriveTypeName", "leaveNo", "leaveLoadometerNo",
          "leaveLoadometerName", "leaveWeighImage", "leaveWeighTime", "leaveTime", "leaveImage"},
         "BaseWeightQdx_TwiceWeigh_", false},
        {"GetCarNoByIdNumber", BaseWeightQdx_GetCarNoByIdNumber, "//api/sys/getTrackingInfoById",
         {"pageNum", "pageSize", "driverId"}, "BaseWeightQdx_getCarNoByIdNumber_", true},
    };
}

TEST_F(Tracking, PathsBodiesAndOutcomes)
{
    for (const CallCase &c : Calls()) {
        SCOPED_TRACE(c.name);
        // Cleared for each row so that value(0) below is the request of this row's first call.
        office.clearRequests();
        TPWBaseWeight rec;
        rec.carNo = " A12345 ";
        rec.driverId = "110101199001011234";
        // 9 is a marker: success has to turn it into 0, and a save that fails has to leave it.
        rec.status = 9;
        rec.note = " ";
        office.replyOnce(c.path, FakeReply::json(R"({"code":0})"));
        // Success without data: true, status 0, nothing else changes.
        EXPECT_TRUE(c.call(rec));
        EXPECT_EQ(rec.status, 0);
        EXPECT_EQ(rec.carNo, " A12345 ");
        const RecordedRequest req = office.requests().value(0);
        // The raw path is compared since a double slash is part of what has to stay the same.
        EXPECT_EQ(req.rawPath, c.path.toUtf8());
        QStringList keys = req.json().keys();
        QStringList expected = c.keys;
        keys.sort();
        expected.sort();
        // Both lists are sorted, so the order in Calls() doesn't matter, but one key too many or
        // too few fails.
        EXPECT_EQ(keys, expected);
        if (req.json().contains("carNo")) {
            EXPECT_EQ(req.json().value("carNo").toString(), "A12345");
        }
        if (req.json().contains("type")) {
            EXPECT_EQ(req.json().value("type"), QJsonValue(2));
        }

        // A refusal: the service's message, and for the look-ups its code in status.
        rec.status = 9;
        office.replyOnce(c.path, FakeReply::json(R"({"code":"7","msg":"not registered"})"));
        EXPECT_FALSE(c.call(rec));
        EXPECT_EQ(rec.msg, "not registered");
        EXPECT_EQ(rec.status, c.lookup ? 7 : 9);

        // A transport failure ends the same way with the error object's message.
        office.replyOnce(c.path, FakeReply::httpStatus(404));
        EXPECT_FALSE(c.call(rec));
        EXPECT_EQ(rec.msg, "未能连接主服务器,查看网络连接！");
        // For the saves this is still the 9 set before the refusal, as neither failure touches it.
        EXPECT_EQ(rec.status, c.lookup ? 404 : 9);

        const QString log = LogTextOf(c.tag);
        EXPECT_TRUE(log.contains("not registered")) << log.toStdString();
    }
}

// With this base both calls give a single slash. Against the table above, where the base ends in a
// slash, that shows BaseWeightQdx_IsInfo adding its slash in either case and BaseWeightQdx_IsLeave
// only when it is missing.
TEST_F(Tracking, BaseWithoutClosingSlashGivesSingleSlash)
{
    PWBaseUrl = office.baseUrlWithoutSlash();
    office.reply("api/sys/getTrackingInfo", FakeReply::json(R"({"code":0})"));
    office.reply("api/sys/getTracking", FakeReply::json(R"({"code":0})"));
    TPWBaseWeight rec;
    rec.carNo = "A1";
    BaseWeightQdx_IsInfo(rec, 0);
    BaseWeightQdx_IsLeave(rec, 0);
    EXPECT_EQ(office.requests().value(0).rawPath, "/api/sys/getTrackingInfo");
    EXPECT_EQ(office.requests().value(1).rawPath, "/api/sys/getTracking");
}

// A look-up copies its own set of keys, not whatever the answer holds. The second half shows the
// other side: driverId comes back as "other", yet the record keeps the ID1 it was asked with.
TEST_F(Tracking, LookupsCopyTheirKeys)
{
    office.replyOnce("api/sys/getTrackingInfo",
                     FakeReply::json(R"({"code":0,"data":{"carNo":"B2","trackingNumber":"TR1","driver":"Li","minWeight":"10","maxWeight":"40","tFlag":"x"}})"));
    TPWBaseWeight rec;
    rec.carNo = "A1";
    ASSERT_TRUE(BaseWeightQdx_IsInfo(rec, 1));
    EXPECT_EQ(rec.carNo, "B2");
    EXPECT_EQ(rec.trackingNumber, "TR1");
    EXPECT_EQ(rec.maxWeight, "40");
    EXPECT_EQ(rec.tFlag, ""); // not a key of this call

    office.replyOnce("api/sys/getTrackingInfoById",
                     FakeReply::json(R"({"code":0,"data":{"carNo":"C3","driverMobile":"139","driverId":"other"}})"));
    TPWBaseWeight byCard;
    byCard.driverId = "ID1";
    ASSERT_TRUE(BaseWeightQdx_GetCarNoByIdNumber(byCard));
    EXPECT_EQ(byCard.carNo, "C3");
    EXPECT_EQ(byCard.driverMobile, "139");
    EXPECT_EQ(byCard.driverId, "ID1");
}

TEST_F(Tracking, LeaveLookupKeepsKnownDriverAndReformatsWeight)
{
    // The weight is rounded to five decimals and loses trailing zeros: 30.1234567 becomes 30.12346
    // and 30.100000 becomes 30.1. A JSON number is taken like a text, and text that is no number
    // gives 0.
    struct Case {
        QJsonValue weight;
        QString expected;
    } cases[] = {{"30.1234567", "30.12346"}, {"30.100000", "30.1"}, {12.5, "12.5"}, {"abc", "0"}};
    for (const Case &c : cases) {
        // The id goes in as a qint64, since a double can't hold these 19 digits exactly.
        QJsonObject data{{"id", QJsonValue(qint64(1234567890123456789))}, {"tFlag", "1"},
                         {"arriveWeighAmount", c.weight}, {"driver", "New"}, {"driverMobile", ""},
                         {"trackingNumber", "TR2"}};
        office.replyOnce("api/sys/getTracking", FakeReply::json(QJsonObject{{"code", 0}, {"data", data}}));
        TPWBaseWeight rec;
        rec.carNo = "A1";
        // A driver already on the record wins over the answer: neither "New" nor the empty mobile
        // may replace what is there.
        rec.driver = "Old";
        rec.driverMobile = "138";
        ASSERT_TRUE(BaseWeightQdx_IsLeave(rec, 0));
        EXPECT_EQ(rec.arriveWeighAmount, c.expected);
        EXPECT_EQ(rec.id, "1234567890123456789");
        EXPECT_EQ(rec.driver, "Old");
        EXPECT_EQ(rec.driverMobile, "138");
        EXPECT_EQ(rec.trackingNumber, "TR2");
    }
}

TEST_F(Tracking, SavesSendNowForBothTimes)
{
    office.replyOnce("api/sys/saveFirstWeight",
                     FakeReply::json(R"({"code":0,"data":{"id":"W1","arriveTime":"2026-12-16 08:00:00","arriveTypeName":"T"}})"));
    office.replyOnce("api/sys/saveSecondWeight", FakeReply::json(R"({"code":0,"data":{"realQuantity":"18.2","leaveTime":"t2"}})"));
    TPWBaseWeight rec;
    rec.carNo = "A1";
    rec.note = " n ";
    // The answer has its own arriveTime, which the record takes over; it has no arriveWeighTime,
    // so that field keeps the time sent.
    ASSERT_TRUE(BaseWeightQdx_OnceWeigh(rec));
    EXPECT_EQ(rec.id, "W1");
    EXPECT_EQ(rec.arriveTime, "2026-12-16 08:00:00");
    ASSERT_TRUE(BaseWeightQdx_TwiceWeigh(rec));
    EXPECT_EQ(rec.realQuantity, "18.2");
    const QJsonObject first = office.requestsTo("api/sys/saveFirstWeight").value(0).json();
    const QJsonObject second = office.requestsTo("api/sys/saveSecondWeight").value(0).json();
    // Both keys have to hold the same text, even if the second changes while the body is built.
    EXPECT_EQ(first.value("arriveWeighTime"), first.value("arriveTime"));
    EXPECT_EQ(second.value("leaveWeighTime"), second.value("leaveTime"));
    // The record keeps the weigh times it sent: they are what the back office holds.
    EXPECT_EQ(rec.arriveWeighTime, first.value("arriveWeighTime").toString());
    EXPECT_EQ(rec.leaveWeighTime, second.value("leaveWeighTime").toString());
    // The time is taken from the clock at the call, so the check allows five seconds.
    EXPECT_LE(qAbs(QDateTime::fromString(first.value("arriveTime").toString(), "yyyy-MM-dd HH:mm:ss")
                       .secsTo(QDateTime::currentDateTime())),
              5);
    EXPECT_EQ(first.value("note").toString(), "n");
    EXPECT_EQ(second.value("note").toString(), "n");
}

} // namespace
