// Lane A's other ways in and the operator and test buttons: the ID-card timer, the plate
// change, the curtain simulation, the camera test and the test weights.
#include <gtest/gtest.h>

#include <QTest>

#include "../services/ServiceTestSupport.h"
#include "FakeIdcardLibrary.h"
#include "LaneAStation.h"
#include "ktIdcard.h"

namespace {
const QString kPlate = QStringLiteral("闽A12345");
const QByteArray kIdNumber = "110101199001011234";
} // namespace

// A card's ID number is looked up for its plate, that plate starts the lane, and a later tick
// saves the weighing. No camera takes part, so the test also pins down what the lane does without
// one.
TEST(LaneAIdcard, CardStartsTheLaneWithoutBarrierAndWeighs)
{
    // Declared before the station, so it is destroyed after it: the fake library is still there
    // while the station shuts down.
    ScopedFakeIdcardLibrary reader;
    reader->openPort = 1001;
    reader->idBytes = kIdNumber;
    LaneAStation s(QStringLiteral("IDCARD_AENABLED=1\r\nIDCARD_ACARNO=1\r\n"));
    // The answers are set before start(), because the input timer is already active when start()
    // returns and a tick may ask for them.
    s.office.reply(QStringLiteral("api/sys/getTrackingInfoById"),
                   LaneAStation::found(QJsonObject{{QStringLiteral("carNo"), kPlate}}));
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{}));
    s.firstDue(kPlate);
    TFrmMain_publicWeight &w = s.start();
    ASSERT_TRUE(w.inputTimer->isActive());
    // Two ticks are needed, one to take the plate and one to weigh, so a 30 ms interval keeps both
    // waits short.
    w.inputTimer->setInterval(30);
    ASSERT_TRUE(s.settle(18000));

    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text() == kPlate; }));
    EXPECT_EQ(w.edt_idcard_input->text(), QString::fromLatin1(kIdNumber));
    EXPECT_EQ(w.triggerCameraA, nullptr);
    EXPECT_EQ(s.gatesOf(cidALeft) + s.gatesOf(cidARight), 0);
    EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/getTrackingInfoById")).first().json().value(QStringLiteral("driverId")).toString(),
              QString::fromLatin1(kIdNumber));

    // The next tick weighs the truck on the lane; the ID box is the weighing's driver.
    ASSERT_TRUE(WaitUntil([&] { return w.weighedA; }));
    EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/saveFirstWeight")).first().json().value(QStringLiteral("driverId")).toString(),
              QString::fromLatin1(kIdNumber));
    EXPECT_FALSE(w.inputTimerBusy);
    // Without a triggering camera, two-way plate cameras name no exit barrier.
    EXPECT_EQ(s.gatesOf(cidALeft) + s.gatesOf(cidARight), 0);
}

// The lane was free when the tick began but is taken before the ID lookup answers. The plate from
// the late answer must not replace the truck that is now on the lane.
TEST(LaneAIdcard, ATruckThatTakesTheLaneWhileTheCardsPlateIsLookedUpKeepsIt)
{
    ScopedFakeIdcardLibrary reader;
    reader->openPort = 1001;
    reader->idBytes = kIdNumber;
    LaneAStation s(QStringLiteral("IDCARD_AENABLED=1\r\nIDCARD_ACARNO=1\r\n"));
    FakeReply late = LaneAStation::found(QJsonObject{{QStringLiteral("carNo"), kPlate}});
    // The answer is held back for 1.5 seconds, which leaves time for the other truck to arrive
    // while the request is still open.
    late.delayMs = 1500;
    s.office.reply(QStringLiteral("api/sys/getTrackingInfoById"), late);
    s.firstDue(kPlate);
    TFrmMain_publicWeight &w = s.start();
    // With the timer stopped, the only tick is the one fired by hand below, so no second tick can
    // disturb the result.
    w.inputTimer->stop();
    ASSERT_TRUE(s.settle(18000));
    // Another truck takes the free lane (a plate typed in) while the card's plate is looked up.
    const QString next = QStringLiteral("闽B67890");
    // The callback makes the next plate the one due and then puts it on the lane as a left camera
    // arrival; done() below confirms that it really ran.
    WhenRequested inside(s.office, QStringLiteral("api/sys/getTrackingInfoById"), [&] {
        s.firstDue(next, true);
        w.PlateArrivedA(next, QString(), true, FindCameraById(cidALeft));
    });
    // A direct call runs the timer's directly connected handler before returning, so the checks
    // below can follow without a wait and it does not matter that the timer is stopped.
    QMetaObject::invokeMethod(w.inputTimer, "timeout", Qt::DirectConnection); // one tick
    EXPECT_TRUE(inside.done());
    EXPECT_EQ(w.edt_carNo_input->text(), next);
    EXPECT_EQ(w.triggerCameraA, FindCameraById(cidALeft));
    EXPECT_FALSE(w.inputTimerBusy);
}

TEST(LaneAIdcard, UnreadCardIsToldAndTheTickEnds)
{
    ScopedFakeIdcardLibrary reader;
    reader->openPort = 1001;
    reader->authDefault = 0;
    LaneAStation s(QStringLiteral("IDCARD_AENABLED=1\r\nIDCARD_ACARNO=1\r\n"));
    TFrmMain_publicWeight &w = s.start();
    w.inputTimer->setInterval(30);
    ASSERT_TRUE(s.settle(18000));
    // The reader's own message goes to the driver.
    ASSERT_TRUE(WaitUntil([&] {
        const QString told = IdcardReaders[0]->msg;
        return !told.isEmpty() && s.f.memoLines().first().endsWith(told);
    }));
    EXPECT_TRUE(w.edt_carNo_input->text().isEmpty());
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/getTrackingInfoById")), 0);
    // No new tick may start before the busy flag is read, otherwise the flag could be set by a
    // tick that is rightly under way.
    w.inputTimer->stop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.inputTimerBusy);
}

TEST(LaneAIdcard, OnlyAnAuthenticatedReaderGetsASecondTry)
{
    ScopedFakeIdcardLibrary reader;
    reader->openPort = 1001;
    LaneAStation s(QStringLiteral("IDCARD_AENABLED=1\r\nIDCARD_ACARNO=1\r\n"));
    TFrmMain_publicWeight &w = s.start();
    w.inputTimer->stop();
    ASSERT_TRUE(s.settle(18000));
    ASSERT_NE(IdcardReaders[0], nullptr);

    // Each row gives the reader's state before the tick and the outcome. When authenticated, the
    // failed read is followed by another, so there are 2 reads and the number is taken; otherwise
    // there is 1 read and the ID box stays empty.
    const struct {
        bool authenticatedBefore;
        int reads;
        bool numberTaken;
    } cases[] = {{true, 2, true}, {false, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.authenticatedBefore);
        // Emptied for each case, so a number taken in the first one cannot pass for a result of
        // the second.
        w.edt_idcard_input->clear();
        IdcardReaders[0]->authStatus = c.authenticatedBefore;
        reader->readCodes = {2}; // the first content read fails
        // Forgets earlier calls, so the count below covers this tick alone.
        reader->calls.clear();
        QMetaObject::invokeMethod(w.inputTimer, "timeout", Qt::DirectConnection); // one tick
        EXPECT_EQ(reader->calls.count(QStringLiteral("read:4")), c.reads);
        EXPECT_EQ(w.edt_idcard_input->text() == QString::fromLatin1(kIdNumber), c.numberTaken);
        EXPECT_FALSE(w.inputTimerBusy);
    }
}

TEST(LaneAPlateChange, TypedPlateOnAFreeLaneOpensNoBarrier)
{
    LaneAStation s(QStringLiteral("INPUTOPENGATE=0\r\n"));
    TFrmMain_publicWeight &w = s.start();
    w.BtnCarInput->show();
    // The left camera saw the truck; nothing started the lane.
    ASSERT_TRUE(s.firePlate(cidALeft, QStringLiteral("闽A12346")));
    ASSERT_TRUE(WaitUntil([&] { return !w.edt_inputPlate->text().isEmpty(); }));
    s.firstDue(kPlate);
    QString shown;
    // Stands in for the on-screen keyboard: it records the plate offered for editing and hands
    // back the new one with a leading blank, which must be gone from both boxes afterwards.
    w.plateKeyboardHook = [&](const QString &first, QString &typed) {
        shown = first;
        typed = QStringLiteral(" ") + kPlate;
        return true;
    };
    w.BtnCarInput->click();
    EXPECT_EQ(shown, QStringLiteral("闽A12346"));
    EXPECT_EQ(w.edt_carNo_input->text(), kPlate);
    EXPECT_EQ(w.edt_inputPlate->text(), kPlate);
    // The plate was typed, yet the lane is tied to the camera that saw the truck earlier, and the
    // announcement below goes to that camera.
    EXPECT_EQ(w.triggerCameraA, FindCameraById(cidALeft));
    EXPECT_EQ(s.gatesOf(cidALeft), 0);
    EXPECT_TRUE(s.framesOf(cidALeft).contains(LedVoiceFrame(kPlate + QStringLiteral("请上磅"), kLedAnnounceCommand, 1)));

    // A weighed lane keeps its plate.
    w.weighedA = true;
    w.BtnCarInput->click();
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("过磅已完成,不能修改车牌.建议称重前改")));
    EXPECT_EQ(w.edt_carNo_input->text(), kPlate);
}

TEST(LaneATypedPlate, TypedPlateAndIdAreTakenInTheFormTheBackOfficeHolds)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    const QString registered = QStringLiteral("35010219900101123x");
    QJsonObject due = LaneAStation::info(kPlate);
    due[QStringLiteral("driverId")] = registered;
    s.office.reply(QStringLiteral("api/sys/getTrackingInfo"), LaneAStation::found(due));
    // With no first weighing on record, the lookup leads to a first weighing, which is why
    // saveFirstWeight is the request counted below.
    s.office.reply(QStringLiteral("api/sys/getTracking"),
                   LaneAStation::refused(1, QStringLiteral("未查询到该车辆的一次过磅记录")));
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{}));
    // Reads the plate from the newest request to a path. At least one such request must exist,
    // since last() may not be called on an empty list.
    auto lastCarNo = [&](const char *path) {
        return s.office.requestsTo(QLatin1String(path)).last().json().value(QStringLiteral("carNo")).toString();
    };

    // Typed into the 车牌 box and Enter: lower case, an input method's full width, blanks inside
    // and around (U+3000 the full-width blank). The ID box has blanks around the registered ID,
    // in the other letter case.
    const char *typedPlates[] = {"闽a12345", "闽Ａ１２３４５", "闽A 12345", " 闽ａ\u3000１2 345 "};
    for (const char *typed : typedPlates) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(s.settle(0));
        w.ResetLaneA();
        // Requests add up over the rounds, so each round is checked as one more than this count.
        const int saves = s.office.count(QStringLiteral("api/sys/saveFirstWeight"));
        w.edt_inputPlate->setText(QString::fromUtf8(typed));
        QTest::keyClick(w.edt_inputPlate, Qt::Key_Return);
        EXPECT_EQ(lastCarNo("api/sys/getTrackingInfo"), kPlate);
        EXPECT_EQ(lastCarNo("api/sys/getTracking"), kPlate);
        EXPECT_EQ(w.edt_inputPlate->text(), kPlate);
        ASSERT_EQ(w.edt_carNo_input->text(), kPlate);

        ASSERT_TRUE(s.settle(18000));
        w.edt_idcard_input->setText(QStringLiteral(" 35010219900101123X "));
        w.BtnWeightA->click();
        ASSERT_TRUE(w.weighedA);
        ASSERT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), saves + 1);
        EXPECT_EQ(lastCarNo("api/sys/saveFirstWeight"), kPlate);
        EXPECT_EQ(s.tickets.back().rec.carNo, kPlate);
    }
    EXPECT_FALSE(s.memoHas(QStringLiteral("登记身份证")));
    // The ordinary answer to a first weighing's lookup is no error.
    EXPECT_FALSE(LogTextOf(QStringLiteral("ErrorLog_")).contains(QStringLiteral("未查询到该车辆的一次过磅记录")));

    // Another person's ID still stops 称重.
    ASSERT_TRUE(s.settle(0));
    w.ResetLaneA();
    // Counted before the blank entry: a box holding only blanks must leave this number unchanged.
    const int lookups = s.office.count(QStringLiteral("api/sys/getTrackingInfo"));
    w.edt_inputPlate->setText(QStringLiteral("\u3000 ")); // blanks only: no plate to look up
    QTest::keyClick(w.edt_inputPlate, Qt::Key_Return);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/getTrackingInfo")), lookups);
    w.edt_inputPlate->setText(kPlate);
    QTest::keyClick(w.edt_inputPlate, Qt::Key_Return);
    ASSERT_TRUE(s.settle(18000));
    w.edt_idcard_input->setText(QStringLiteral("350102199001011234"));
    const int saves = s.office.count(QStringLiteral("api/sys/saveFirstWeight"));
    w.BtnWeightA->click();
    EXPECT_FALSE(w.weighedA);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), saves);
    // The refusal names the registered ID, not the one typed.
    EXPECT_TRUE(s.memoHas(QStringLiteral("登记身份证") + registered));
}

TEST(LaneATestButtons, CurtainsCameraAndTestWeight)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // Stopped so that the curtain state changes only through the buttons and the explicit
    // CurtainTick() call below.
    w.rasterTimer->stop();

    // click() still fires on a hidden button, so the handler itself has to ignore it, and the
    // latch stays at 0.
    w.BtnG1->hide();
    w.BtnG1->click();
    EXPECT_EQ(w.curtainLatch1, QStringLiteral("0"));
    w.BtnG1->show();
    w.BtnG1->click();
    EXPECT_EQ(w.curtainState1, QStringLiteral("1"));
    EXPECT_EQ(w.curtainLatch1, QStringLiteral("1"));
    // isHidden() looks at the shape's own flag, whereas isVisible() would also depend on its
    // parents being shown.
    EXPECT_FALSE(w.ShapeG1->isHidden());
    // The next supervision tick (a lane with a plate) clears the state but keeps the latch.
    w.edt_carNo_input->setText(kPlate);
    w.weighedA = true;
    w.CurtainTick();
    EXPECT_EQ(w.curtainState1, QStringLiteral("0"));
    EXPECT_EQ(w.curtainLatch1, QStringLiteral("1"));

    w.BtnG->click();
    const QStringList memo = s.f.memoLines();
    // Newest line first: the plate was reported as sent before the barrier was reported as raised.
    EXPECT_TRUE(memo[0].endsWith(QStringLiteral("左摄像头 抬杆成功！")));
    EXPECT_TRUE(memo[1].endsWith(QStringLiteral("左摄像头 发送车牌号成功！")));
    EXPECT_EQ(s.gatesOf(cidALeft), 1);

    // Answers by label: the weight prompt gets 2500 and other prompts get an empty text.
    w.numberDialogHook = [](const QString &label, QString &typed) {
        typed = label == QStringLiteral("重量") ? QStringLiteral("2500") : QString();
        return true;
    };
    w.BtnTestA->click();
    EXPECT_EQ(w.testWeightA, QStringLiteral("2500"));
    // The test weight goes in as 2500 and is displayed divided by 1000, as 2.5.
    ASSERT_TRUE(WaitUntil([&] { return w.Edt_weightValue == QStringLiteral("2.5"); }));
}
