// Second-site card weighings end to end: a card swiped on the card screens goes through lane A's
// business weighing to the phase-2 routines, with every service on loopback.
#include "CardScreenStation.h"

#include <QCheckBox>

#include "UFrmNfc.h"
#include "UFrmNfcShip.h"

namespace {
// Drives second-site cards through the console's card screens and checks the ticket kinds, the
// bodies sent to the three fake services and the lane state afterwards. The fixture queues the
// common replies, and swipeOn stores a script in drive before clicking the console button that
// opens the screen. What one weighing leaves on a service has to come back in the next one's
// replies, so the issue trip feeds the id of its first half into its second. The last test skips
// the screens and calls two weighing routines directly, to look at failed lookups.
const QString kPlate = QStringLiteral("闽A12345");
} // namespace

// Both ticket lists grow over a whole test and are not cleared between weighings, so a two-step
// trip is checked as one ordered list of kinds.
class Phase2Cards : public CardScreenStation {
protected:
    void SetUp() override
    {
        CardScreenStation::SetUp();
        w->cardWeighHook = nullptr; // the real business weighing
        // Takes the place of the paper: the kind string is what the tests compare, and true lets
        // the weighing go on as if the ticket had been handled.
        w->businessTicketHook = [this](const QString &kind, TPWBaseWeight &rec) {
            tickets << kind;
            ticketRecords.push_back(rec);
            return true;
        };
        laneReady(kPlate);
        s.office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                       FakeReply::ok(QJsonObject{{"id", "B1"}, {"arriveNo", "RK1"}, {"arriveWeighTime", "2026-12-16 08:00:00"}}));
        s.office.reply(QStringLiteral("api/sys/updateBaseWeight"),
                       FakeReply::ok(QJsonObject{{"id", "B1"}, {"leaveWeighTime", "2026-12-16 09:00:00"}}));
        // The main back office gives code as a number here, while the two services below give it
        // as the string "0". Keep each type when adding replies.
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        hl2.reply(QStringLiteral("api/sys/getReceiptSalePage"), Page({}));
        hl2.reply(QStringLiteral("api/sys/updateNfcMaterial"), FakeReply::json(R"({"code":"0"})"));
        it.reply(QStringLiteral("api/class/weigh/add"), FakeReply::json(R"({"code":"0"})"));
    }
    // carType picks the routine: the tests use "0" for the internal issue trip and "1" for the
    // ship sale. deliverId D1 has to match the delivery that the ship test's service answers with.
    static QJsonObject card(const QString &carType)
    {
        QJsonObject c = truckCard(QStringLiteral("二期"));
        c["carType"] = carType;
        c["deliverId"] = "D1";
        c["loadId2"] = "U2";
        c["loadName2"] = "二号库";
        return c;
    }
    void swipeOn(bool ship, bool ticked)
    {
        // Captures by value, because the stored script outlives this call's parameters. The cast
        // is unchecked, so the clicked button must open a screen derived from TFrmNfcSwipeBase.
        drive = [=, this](QDialog &d) {
            auto &screen = static_cast<TFrmNfcSwipeBase &>(d);
            // Set before the swipe, so that the weighing started by the swipe already sees the
            // tick.
            screen.ckb_tareWeigh->setChecked(ticked);
            // Decimal 255 is 000000FF in eight hex digits, the nfcId that the stored weighing and
            // the card entry carry later in the issue trip.
            swipe(screen, QStringLiteral("255"));
            screenText = screen.edt_msgNfc->text();
        };
        ship ? w->BtnNFCShipClick() : w->BtnNFCClick();
    }
    // With no request the index is -1, and QList::value answers that with a default entry instead
    // of failing, so a request that was never sent shows up as empty fields in the comparisons.
    QJsonObject lastBody(FakeBackOffice &o, const QString &path) { return o.requestsTo(path).value(o.count(path) - 1).json(); }

    QStringList tickets;
    std::vector<TPWBaseWeight> ticketRecords;
    QString screenText;
};

TEST_F(Phase2Cards, IssueTripGrossThenTareThroughTheInternalTransferScreen)
{
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({card("0")}));
    // An empty id with tare 0 means the truck has no shift tare, so this trip needs two weighings.
    // The ship test answers with a real one and finishes in a single pass.
    it.reply(QStringLiteral("api/class/weigh/select_car"), ItResultObject(QJsonObject{{"id", ""}, {"tareWeigh", "0"}}));
    openWeighing({});
    hl2.reply(QStringLiteral("api/sys/inside/getWhInsideWeighPage"), Page({}));
    hl2.reply(QStringLiteral("api/sys/inside/arrive"), FakeReply::json(R"({"code":"0","data":{"id":"X1","inWeighNo":"N1"}})"));
    swipeOn(false, false);
    ASSERT_EQ(tickets, QStringList{QStringLiteral("IssueGross")});
    const QJsonObject arrival = lastBody(hl2, QStringLiteral("api/sys/inside/arrive"));
    EXPECT_EQ(arrival.value("idCard").toString(), QStringLiteral("SN1"));
    EXPECT_EQ(arrival.value("carNo").toString(), kPlate);
    EXPECT_EQ(arrival.value("inGrossWeigh").toString(), QStringLiteral("18"));
    const QJsonObject gross = lastBody(s.office, QStringLiteral("api/sys/saveBaseWeight"));
    EXPECT_EQ(gross.value("arriveType").toString(), QStringLiteral("44内转发料"));
    // tFlag 1 is a weighing that still waits for its tare, as the open record of the second half
    // shows. The one-pass ship sale saves 2 instead.
    EXPECT_EQ(gross.value("tFlag").toString(), QStringLiteral("1"));
    // X1 is the id the site service gave the arrival. Writing it to the main record is what lets
    // the exit weighing find the same trip, whose leave request must name X1 again.
    EXPECT_EQ(lastBody(s.office, QStringLiteral("api/sys/updateExternalCode")).value("externalCode").toString(),
              QStringLiteral("X1"));
    EXPECT_TRUE(w->weighedA);
    EXPECT_EQ(w->edt_msg->text(), QStringLiteral("二期车毛重成功且已打印,请拿小票后下磅"));

    // The empty truck comes back: the second weighing sends the tare to the inside weighing.
    w->weighedA = false;
    w->lbl_inputPlate->setText(QStringLiteral("出场过磅"));
    // 9000 on the scale becomes "9" in the requests, just as the gross was sent as "18".
    ASSERT_TRUE(s.settle(9000));
    // This record repeats what the first half saved: type, gross, card serial and externalCode
    // have to agree with it, or the second half would describe another trip.
    openWeighing(QJsonObject{{"id", "B1"}, {"carNo", kPlate}, {"arriveType", "44内转发料"}, {"arriveWeighAmount", "18"},
                             {"nfcId", "000000FF"}, {"nfcUuid", "SN1"}, {"externalCode", "X1"}, {"tFlag", "1"}});
    hl2.reply(QStringLiteral("api/sys/getNfcMaterialPage"),
              Page({QJsonObject{{"id", "H1"}, {"nfcSequence", "000000FF"}, {"serialNumber", "SN1"}, {"carType", "0"},
                                {"goodsName", "石灰"}, {"flag", "0"}}}));
    hl2.reply(QStringLiteral("api/sys/inside/getWhInsideWeigh"),
              FakeReply::json(R"({"code":"0","data":{"id":"X1","idCard":"SN1","flag":"1","inGrossWeigh":"18","loadId2":""}})"));
    hl2.reply(QStringLiteral("api/sys/inside/leave"), FakeReply::json(R"({"code":"0"})"));
    swipeOn(false, true);
    ASSERT_EQ(tickets, (QStringList{QStringLiteral("IssueGross"), QStringLiteral("Issue")}));
    const QJsonObject leave = lastBody(hl2, QStringLiteral("api/sys/inside/leave"));
    EXPECT_EQ(leave.value("id").toString(), QStringLiteral("X1"));
    EXPECT_EQ(leave.value("inTareWeigh").toString(), QStringLiteral("9"));
    // The exit tare is used twice: it closes the site's trip and is also recorded as the truck's
    // shift tare, this swipe having been made with the box ticked.
    EXPECT_EQ(lastBody(it, QStringLiteral("api/class/weigh/add")).value("tareWeigh").toString(), QStringLiteral("9"));
    EXPECT_EQ(hl2.count(QStringLiteral("api/sys/updateNfcMaterial")), 0); // halden2_nfcFlag is not "1"
    EXPECT_TRUE(w->weighedA);
    EXPECT_EQ(w->edt_msg->text(), QStringLiteral("二期内转刷卡 离场过磅成功且已打印,请拿小票后下磅"));
}

TEST_F(Phase2Cards, ShipSalesInOnePassWithAUsableShiftTare)
{
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({card("1")}));
    // With tare 9.5 on record the loaded truck needs no second weighing: the scale gives gross 18,
    // the shift record gives the tare, and both go out in one request.
    it.reply(QStringLiteral("api/class/weigh/select_car"),
             ItResultObject(QJsonObject{{"id", "T1"}, {"tareWeigh", "9.5"}, {"useCount", 1},
                                        {"createTime", "2026-12-16 06:00:00.0"}}));
    it.reply(QStringLiteral("api/class/weigh/update"), FakeReply::json(R"({"code":"0"})"));
    openWeighing({});
    hl2.reply(QStringLiteral("api/sys/getWhDeliver"),
              FakeReply::json(R"({"code":"0","data":{"id":"D1","deliverNo":"FH-1","carNumber":"船9","flag":"2","supplierName":" 供方 ","goodsName":"钢材"}})"));
    // An empty page is a successful answer saying that the delivery has no line yet, so a new one
    // may be created.
    hl2.reply(QStringLiteral("api/sys/getWhDeliverDetailPage"), Page({}));
    hl2.reply(QStringLiteral("api/sys/arrive_weigh"), FakeReply::json(R"({"code":"0","data":{"id":"L3"}})"));
    swipeOn(true, true);
    ASSERT_EQ(tickets, QStringList{QStringLiteral("InsideShip")});
    const QJsonObject line = lastBody(hl2, QStringLiteral("api/sys/arrive_weigh"));
    EXPECT_EQ(line.value("tareWeight").toString(), QStringLiteral("9.5"));
    EXPECT_EQ(line.value("grossWeight").toString(), QStringLiteral("18"));
    EXPECT_EQ(line.value("idCard").toString(), QStringLiteral("SN1"));
    const QJsonObject saved = lastBody(s.office, QStringLiteral("api/sys/saveBaseWeight"));
    EXPECT_EQ(saved.value("arriveType").toString(), QStringLiteral("42船销售"));
    EXPECT_EQ(saved.value("tFlag").toString(), QStringLiteral("2"));
    // The shift tare was used once before this weighing, so the count goes from 1 to 2.
    EXPECT_EQ(lastBody(it, QStringLiteral("api/class/weigh/update")).value("useCount").toString(), QStringLiteral("2"));
    EXPECT_EQ(lastBody(hl2, QStringLiteral("api/sys/updateNfcMaterial")).value("id").toString(), QStringLiteral("B1"));
    EXPECT_EQ(w->edt_msg->text(), QStringLiteral("二期船过磅成功且已打印,请拿小票后下磅"));
}

TEST_F(Phase2Cards, SecondWeighingsWhoseTripLookupFailsCreateNothing)
{
    TITNFCMaterial c;
    c.project = QStringLiteral("二期");
    c.deliverId = QStringLiteral("D1");
    hl2.reply(QStringLiteral("api/sys/getWhDeliver"), FakeReply::json(R"({"code":"0","data":{"id":"D1","flag":"2"}})"));
    // The delivery itself is found and only the search for an existing line fails. That must not
    // be taken for the empty page of the ship test above, which leads to a new line.
    hl2.reply(QStringLiteral("api/sys/getWhDeliverDetailPage"), FakeReply::httpStatus(500));
    hl2.reply(QStringLiteral("api/sys/inside/getWhInsideWeighPage"), FakeReply::httpStatus(500));
    TPWBaseWeight ship;
    ship.carNo = kPlate;
    ship.nfcUuid = QStringLiteral("SN1");
    ship.arriveWeighAmount = QStringLiteral("18");
    // Copied before either call, so the message the first routine writes into ship cannot turn up
    // in issue and satisfy the second check.
    TPWBaseWeight issue = ship;
    EXPECT_FALSE(w->WeighShipOut2(ship, c, true));
    EXPECT_EQ(ship.msg, QStringLiteral("二期船刷卡 称毛重单，查询失败请稍等5秒后！重新刷卡"));
    EXPECT_FALSE(w->WeighInternalTransferOut2(issue, c, true));
    EXPECT_EQ(issue.msg, QStringLiteral("二期内转刷卡 称毛重单，查询失败请稍等5秒后！重新刷卡"));
    // The refusal has to come before any write: creating a line after a failed search could
    // duplicate one the service already holds.
    EXPECT_EQ(hl2.count(QStringLiteral("api/sys/arrive_weigh")), 0);
    EXPECT_EQ(hl2.count(QStringLiteral("api/sys/inside/arrive")), 0);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), 0);
}
