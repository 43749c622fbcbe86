// Lane A's business weighing end to end: a truck at the plate camera, a settled scale, then the
// weighing as a card screen calls it, against the back offices on loopback.
#include <QTimer>

#include "BusinessStation.h"
#include "UFrmNfcShip.h"
#include "UnitInternalTransfer_NfcMaterial.h"
#include "UnitPublicWeight.h"

namespace {

const QString kPlate = QStringLiteral("闽A12345");

// The reference run of a first weighing without card: it fixes the order of the requests, the
// fields of the saved record, the lane's state afterwards and what a second call does on the
// weighed lane.
TEST(BusinessWeighing, PlainFirstWeighingSavesPrintsAndOpensTheExit)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 25140));
    s.openWeighing();
    s.saves();
    // The two one-time answers are used in order, so the saved arriveImage must list m1 before m2,
    // joined by a comma.
    s.office.replyOnce(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/m1.jpg")));
    s.office.replyOnce(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/m2.jpg")));
    // Drops what was recorded while the station was set up, so the exact path list below holds
    // only requests of the weighing itself.
    s.office.clearRequests();

    EXPECT_TRUE(s.weighNoCard());

    // Order: the open weighing, the pictures, the save.
    QStringList paths;
    for (const RecordedRequest &r : s.office.requests())
        paths << r.path();
    // Compares the whole list, so an extra lookup, a repeated save or a picture sent after the
    // save fails here. The pictures must come first because the saved record holds their paths.
    EXPECT_EQ(paths, QStringList({QStringLiteral("api/sys/getBaseWeightPage"), QStringLiteral("api/sys/file/upload64Img"),
                                  QStringLiteral("api/sys/file/upload64Img"), QStringLiteral("api/sys/saveBaseWeight")}));
    EXPECT_EQ(s.lastBody(QStringLiteral("api/sys/getBaseWeightPage")).value(QStringLiteral("carNo")).toString(), kPlate);
    const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/saveBaseWeight"));
    EXPECT_EQ(saved.value(QStringLiteral("carNo")).toString(), kPlate);
    EXPECT_EQ(saved.value(QStringLiteral("arriveweighAmount")).toString(), QStringLiteral("25.14"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveSerial")).toString().size(), 36);
    // This passes for an empty type and for a missing key alike. The nfcId check below uses
    // contains() because there the key itself must be absent.
    EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QString());
    EXPECT_EQ(saved.value(QStringLiteral("loadometerNo1")).toString(), QStringLiteral("DB01"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveImage")).toString(), QStringLiteral("/image/m1.jpg,/image/m2.jpg"));
    EXPECT_FALSE(saved.contains(QStringLiteral("nfcId")));

    EXPECT_TRUE(w.weighedA);
    // The busy flag has to be released at the end; while it is set, the lane starts no weighing.
    EXPECT_FALSE(w.weighBusyA);
    EXPECT_EQ(w.lbl_inputPlate->text(), QStringLiteral("已完成"));
    EXPECT_EQ(w.lastWeighingA.id, QStringLiteral("B1"));
    // An ASSERT, since the lines below index the first ticket and would read past the end of an
    // empty list.
    ASSERT_EQ(s.businessTickets.size(), 1u);
    EXPECT_EQ(s.businessTickets[0].kind, QStringLiteral("Arrive"));
    EXPECT_EQ(s.businessTickets[0].rec.printTime, QStringLiteral("2026-12-16 08:00:00"));
    EXPECT_TRUE(s.tickets.empty()); // not lane A's own entry ticket on its printer
    EXPECT_EQ(w.edt_msg->text(), QStringLiteral("进场过磅单已打印,请拿小票后下磅"));
    EXPECT_EQ(s.gatesOf(cidARight), 1);
    EXPECT_TRUE(s.said().contains(QStringLiteral("进场过磅单已打印,请拿小票后下磅")));

    // The weighed lane: the gate again and the reminder; nothing looked up.
    s.office.clearRequests();
    // The same truck asks again. The result is false because nothing new is weighed, yet the gate
    // opens once more (the count goes from 1 to 2), so a truck that missed the first opening can
    // still leave.
    EXPECT_FALSE(s.weighNoCard());
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/getBaseWeightPage")), 0);
    EXPECT_TRUE(s.memoHas(QStringLiteral("已过磅,发送打印成功,请拿好小票,请离开DB01地磅")));
    EXPECT_EQ(s.gatesOf(cidARight), 2);
}

// The result and weighedA stand for the saved weighing, not for the paper. If a failed ticket
// cleared them, the next try would weigh a truck whose record already exists. The closed gate
// keeps the truck there until someone has been told.
TEST(BusinessWeighing, FailedTicketStillCountsButKeepsTheGateClosed)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 25140));
    s.openWeighing();
    s.saves();
    s.printed = false;
    EXPECT_TRUE(s.weighNoCard());
    EXPECT_TRUE(w.weighedA);
    EXPECT_EQ(s.gatesOf(cidARight), 0);
    EXPECT_TRUE(s.said().contains(QStringLiteral("进场过磅单打印失败,请联系管理员")));
}

TEST(BusinessWeighing, AFailedTicketIsToldWithItsCause)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 25140));
    s.openWeighing();
    s.saves();
    w.businessTicketHook = nullptr; // the station's own ticket, from a template folder without it
    // Without the template the real ticket code fails with a cause of its own, which must reach
    // both the operator's memo and the error log.
    QFile::remove(PWExcelDir + QStringLiteral("/进场过磅单.xlsx"));
    EXPECT_TRUE(s.weighNoCard());
    const QString told = QStringLiteral("车号:闽A12345 小票打印失败 没有进场过磅单的Excel模板！");
    EXPECT_TRUE(s.memoHas(told)) << s.f.memoLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ReadLogText(QStringLiteral("ErrorLog")).contains(told));
    EXPECT_EQ(s.gatesOf(cidARight), 0);
}

// The open weighing found by the lookup turns this one into the second. It reads the detail lines
// and then updates the existing record instead of saving a new one.
TEST(BusinessWeighing, PlainSecondWeighingTakesTheOpenWeighing)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    // A value of "0" gets past the check for a link to another system; an empty one is refused in
    // the first row of SecondWeighingRefusals.
    PWBaseConfigs[TPWConfigKey::arriveType].configName = QStringLiteral("0");
    ASSERT_TRUE(s.truckOn(kPlate, 10200));
    s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("05采购收货"), QStringLiteral("30.5")));
    // With no detail line there is no category to look up a process for, so the plain path runs to
    // its end.
    s.detailLines(QJsonArray{});
    s.saves();
    s.office.clearRequests();

    EXPECT_TRUE(s.weighNoCard());

    QStringList paths;
    // The uploads are filtered out, so this test fixes only the order of lookup, detail lookup and
    // update, however many pictures are taken.
    for (const RecordedRequest &r : s.office.requests())
        if (!r.path().contains(QStringLiteral("upload64Img")))
            paths << r.path();
    EXPECT_EQ(paths, QStringList({QStringLiteral("api/sys/getBaseWeightPage"), QStringLiteral("api/sys/getBaseWeightDetailPage"),
                                  QStringLiteral("api/sys/updateBaseWeight")}));
    EXPECT_EQ(s.lastBody(QStringLiteral("api/sys/getBaseWeightDetailPage")).value(QStringLiteral("arriveNo")).toString(),
              QStringLiteral("RK1"));
    const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/updateBaseWeight"));
    EXPECT_EQ(saved.value(QStringLiteral("id")).toString(), QStringLiteral("B1"));
    // The record was opened as 05采购收货, but with config "0" and no detail line the update writes
    // 00无.
    EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("00无"));
    EXPECT_EQ(saved.value(QStringLiteral("leaveSerial")).toString().size(), 36);
    EXPECT_EQ(saved.value(QStringLiteral("loadometerNo2")).toString(), QStringLiteral("DB01"));
    EXPECT_FALSE(saved.contains(QStringLiteral("note")));
    EXPECT_TRUE(w.weighedA);
    // The last weighing joins both halves: 30.5 from the open record and 10.2 from the 10200 kg
    // now on the scale.
    EXPECT_EQ(w.lastWeighingA.arriveWeighAmount, QStringLiteral("30.5"));
    EXPECT_EQ(w.lastWeighingA.leaveWeighAmount, QStringLiteral("10.2"));
    ASSERT_EQ(s.businessTickets.size(), 1u);
    EXPECT_EQ(s.businessTickets[0].kind, QStringLiteral("Leave"));
    EXPECT_EQ(s.businessTickets[0].rec.printTime, QStringLiteral("2026-12-16 09:00:00"));
    EXPECT_EQ(w.edt_msg->text(), QStringLiteral("出场过磅单已打印,请拿小票后下磅"));
    EXPECT_EQ(s.gatesOf(cidARight), 1);
}

TEST(BusinessWeighing, SecondWeighingRefusals)
{
    // Each row: the open weighing's type and card, the swiped card, the category of its first
    // detail line, the configuration entry, and what the driver is shown. Nothing is saved.
    struct Case {
        const char *name;
        // openCard is stored with the open weighing and card is the one swiped now; most refusals
        // follow from comparing the two. An empty shown leaves the window's text unchecked.
        QString type, openCard, card, category, config, shown;
        // Expected true only where a card was swiped that doesn't fit the open weighing; that
        // truck is let off the scale. The rows without a swiped card keep the gate shut.
        bool gate;
        bool result;
    };
    const Case cases[] = {
        {"no link to another system", QStringLiteral("05采购收货"), QString(), QString(), QString(), QString(),
         QString(), false, false},
        {"card weighing without card", QStringLiteral("01内转称重"), QStringLiteral("AB12CD34"), QString(), QString(),
         QStringLiteral("0"), QStringLiteral("内转车辆的出场过磅未完成，无法进行其他称重！内转刷卡"), false, false},
        {"ship card weighing without card", QStringLiteral("15船评铁"), QStringLiteral("AB12CD34"), QString(), QString(),
         QStringLiteral("0"), QStringLiteral("一期船刷卡的出场过磅未完成，无法进行其他称重！船刷卡"), false, false},
        {"other card weighing without card", QStringLiteral("44内转发料"), QStringLiteral("AB12CD34"), QString(),
         QString(), QStringLiteral("0"), QStringLiteral("内转车辆的出场过磅未完成，无法进行其他称重！内转刷卡"), false,
         false},
        {"card met by an open weighing without card", QStringLiteral("05采购收货"), QString(), QStringLiteral("AB12CD34"),
         QString(), QStringLiteral("0"), QStringLiteral("外厂车辆的出场过磅未完成，无法进行内转称重！"), true, false},
        {"another card", QStringLiteral("01内转称重"), QStringLiteral("AB12CD34"), QStringLiteral("FFFF0000"), QString(),
         QStringLiteral("0"), QStringLiteral("内转车辆的出场过磅未完成，无法进行内转称重(更换车牌号)！"), true, false},
        {"unknown category", QStringLiteral("05采购收货"), QString(), QString(), QStringLiteral("来料加工"),
         QStringLiteral("0"), QStringLiteral("来料加工还没有对应的处理流程,请联系现场人员"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        PWBaseConfigs[TPWConfigKey::arriveType].configName = c.config;
        ASSERT_TRUE(s.truckOn(kPlate, 10200));
        s.openWeighing(BusinessStation::openRecord(kPlate, c.type, QStringLiteral("30.5"), c.openCard));
        QJsonArray lines;
        // A row without a category gets an empty list rather than a line with an empty arriveType,
        // so the detail lookup finds nothing at all.
        if (!c.category.isEmpty())
            lines << QJsonObject{{QStringLiteral("id"), QStringLiteral("L1")}, {QStringLiteral("arriveType"), c.category}};
        s.detailLines(lines);
        s.saves();
        TITNFCMaterial card;
        card.project = QStringLiteral("一期");
        card.carType = QStringLiteral("0");
        // The card number and the card data go together: without a swipe the number is empty and
        // the pointer is null.
        const bool result = w.WeighLaneABusiness(QString(), c.card, QStringLiteral("UU1"), QStringLiteral("0"),
                                                 c.card.isEmpty() ? nullptr : &card, true);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), 0);
        EXPECT_FALSE(w.weighedA);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(w.edt_msg->text(), c.shown);
        }
        EXPECT_EQ(s.gatesOf(cidARight), c.gate ? 1 : 0);
        // The missing link is reported in the memo only, which is why that row has no text to
        // compare in the window.
        if (c.config.isEmpty()) {
            EXPECT_TRUE(s.memoHas(QStringLiteral("未与其他系统关联,无法二次称重")));
        }
        if (!c.card.isEmpty()) { // a card weighing takes no pictures
            EXPECT_EQ(s.office.count(QStringLiteral("api/sys/file/upload64Img")), 0);
        }
    }
}

// The window shows the category in front of the hint, while the speech leaves it out. Both speech
// checks are needed: the first proves that the hint was spoken, the second that the category was
// not.
TEST(BusinessWeighing, UnknownCategoryIsShownButOnlyTheHintIsSpoken)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 10200));
    s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("05采购收货"), QStringLiteral("30.5")));
    s.detailLines(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("L1")},
                                         {QStringLiteral("arriveType"), QStringLiteral("评铁")},
                                         {QStringLiteral("carType"), QStringLiteral("1")}}});
    EXPECT_FALSE(s.weighNoCard());
    EXPECT_EQ(w.edt_msg->text(), QStringLiteral("评铁还没有对应的处理流程,请联系现场人员"));
    EXPECT_TRUE(s.said().contains(QStringLiteral("还没有对应的处理流程,请联系现场人员")));
    EXPECT_FALSE(s.said().contains(QStringLiteral("评铁还没有对应的处理流程,请联系现场人员")));
}

// The minimum is inclusive: 800 kg gives 0.8 and is weighed, 799 kg gives 0.799 and is refused.
// The unsettled row holds 12.34 against a second reading of 12.3. Both refusals must come before
// the first request.
TEST(BusinessWeighing, ReadingChecksBeforeAnyLookup)
{
    struct Case {
        const char *name;
        double kilograms;
        QString second;
        QString shown;
    } cases[] = {
        {"at the minimum", 800, QString(), QString()},
        {"below the minimum", 799, QString(), QStringLiteral("0.799当前重量低于最小值0.8")},
        {"unsettled", 12340, QStringLiteral("12.3"), QStringLiteral("12.34地磅重量未稳定,请稍等5秒后重复操作")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        ASSERT_TRUE(s.truckOn(kPlate, c.kilograms));
        // Stopped before the second reading is replaced, so no tick of this timer can run between
        // that change and the weighing.
        w.weightTimer->stop();
        if (!c.second.isEmpty())
            w.Edt_weightValue2 = c.second;
        s.openWeighing();
        s.saves();
        s.office.clearRequests();
        const bool result = s.weighNoCard();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(result);
            EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 1);
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(w.edt_msg->text(), c.shown);
            EXPECT_TRUE(s.office.requests().isEmpty());
        }
    }
}

// A failed lookup must not count as "no open weighing". Otherwise a truck that is due its second
// weighing would get a new first record.
TEST(BusinessWeighing, NetworkFailureOfTheOpenWeighingLookup)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 25140));
    s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"), FakeReply::httpStatus(500));
    // The save would succeed if it were called, so the zero count below shows that the lane
    // stopped by itself and not because of a failing save.
    s.saves();
    EXPECT_FALSE(s.weighNoCard());
    EXPECT_EQ(w.edt_msg->text(), QStringLiteral("网络连接失败！请等1分钟再试下（联系现场管理人员）"));
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/file/upload64Img")), 0);
}

TEST(BusinessWeighing, StartsNothingWhileTheLaneIsBusy)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 25140));
    s.openWeighing();
    s.saves();
    s.office.clearRequests();
    // Each flag is set alone and cleared again, so either one is proved to block a weighing
    // without help from the other.
    for (bool *flag : {&w.weighBusyA, &w.inputTimerBusy}) {
        *flag = true;
        EXPECT_FALSE(s.weighNoCard());
        *flag = false;
    }
    EXPECT_TRUE(s.office.requests().isEmpty());
    EXPECT_FALSE(w.weighedA);
}

// A save already under way can't be taken back, so it still counts as done. But the lane now
// belongs to another visit: no mark, no label and no gate may come from the old one.
TEST(BusinessWeighing, LaneResetDuringTheSaveMarksNothingAndOpensNoGate)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 25140));
    s.openWeighing();
    s.saves();
    FakeReply slow = FakeReply::ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("B1")},
                                               {QStringLiteral("arriveWeighTime"), QStringLiteral("2026-12-16 08:00:00")}});
    // Keeps the answer back for 400 ms while the timer below looks every 5 ms, which leaves ample
    // time to reset the lane with the save still waiting.
    slow.delayMs = 400;
    s.office.reply(QStringLiteral("api/sys/saveBaseWeight"), slow);
    // The reset comes while the save waits (the transport pumps the window's messages).
    bool reset = false;
    // Declared after the station and the reset flag, so it is destroyed before the objects its
    // lambda refers to.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &w, [&] {
        // A count of 1 means the save has reached the office while its answer is still due. The
        // flag limits the reset to a single one.
        if (!reset && s.office.count(QStringLiteral("api/sys/saveBaseWeight")) == 1) {
            ++w.laneEpochA;
            reset = true;
        }
    });
    watch.start(5);
    EXPECT_TRUE(s.weighNoCard());
    // Without this check the test could pass for the wrong reason, namely that the reset never
    // happened during the save.
    EXPECT_TRUE(reset);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 1);
    EXPECT_FALSE(w.weighedA);
    EXPECT_NE(w.lbl_inputPlate->text(), QStringLiteral("已完成"));
    EXPECT_EQ(s.gatesOf(cidARight), 0);
}

TEST(BusinessWeighing, LaneResetDuringTheTicketOpensNoGateAndTellsTheNextTruckNothing)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 25140));
    s.openWeighing();
    s.saves();
    // The ticket waits for the office with the window running; the lane is reset meanwhile.
    w.businessTicketHook = [&w](const QString &, TPWBaseWeight &) {
        ++w.laneEpochA;
        return true;
    };
    EXPECT_TRUE(s.weighNoCard());
    EXPECT_EQ(s.gatesOf(cidARight), 0);
    // Built with the encoder for LED voice frames, so the search covers the bytes sent to either
    // camera. If the command or the text differed from the real announcement, the check would
    // prove nothing.
    const QByteArray told = LedVoiceFrame(QStringLiteral("进场过磅单已打印,请拿小票后下磅"), kLedAnnounceCommand, 1);
    for (int camera : {cidALeft, cidARight})
        EXPECT_FALSE(s.framesOf(camera).contains(told)) << camera;
}

} // namespace

namespace {

// Runs the ship card screen with and without a drive-off request. Only the request may confirm the
// drive-off, open the gate and write the reminder; just closing the screen does none of it.
TEST(BusinessWeighing, CardScreenDriveOffRunsTheDriveOffStep)
{
    for (const bool driveOff : {false, true}) {
        SCOPED_TRACE(driveOff);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        ASSERT_TRUE(s.truckOn(kPlate, 25140));
        int screens = 0;
        w.cardScreenHook = [&](QDialog &screen) {
            auto *ship = dynamic_cast<TFrmNFCShip *>(&screen);
            // An ASSERT in a lambda leaves only the lambda, not the test. The count of screens
            // below therefore also catches a dialog of another type.
            ASSERT_NE(ship, nullptr);
            ++screens;
            ship->driveOffRequested = driveOff;
        };
        // The confirmation is answered with yes in both rounds, so driveOffRequested alone makes
        // the difference.
        w.confirmDialogHook = [](const QString &) { return true; };
        w.BtnNFCShipClick();
        EXPECT_EQ(screens, 1);
        EXPECT_EQ(w.driveOffConfirmedA, driveOff);
        EXPECT_EQ(s.gatesOf(cidARight), driveOff ? 1 : 0);
        EXPECT_EQ(s.memoHas(QStringLiteral("无法称重,可先下磅,请联系管理员处理")), driveOff);
    }
}

} // namespace
