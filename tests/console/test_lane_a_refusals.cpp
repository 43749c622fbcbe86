// Lane A's refusals and the lane's safety rules, through the console with loopback peers.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <thread>

#include "LaneAStation.h"
#include "UnitPublicWeight.h"

namespace {

const QString kPlate = QStringLiteral("闽A12345");
const QString kOther = QStringLiteral("闽B67890");

// Starts lane A for a plate whose first weighing is due, from the left camera.
bool Arrive(LaneAStation &s, const QString &plate = kPlate, int camera = cidALeft)
{
    // The answer is scripted before the plate is fired, since the lookup follows at once on the
    // recognition. The lane counts as started when edt_carNo_input shows the plate. A false result
    // means the firing failed or the wait ran out, so callers assert on it.
    s.firstDue(plate);
    return s.firePlate(camera, plate) && WaitUntil([&] { return s.w().edt_carNo_input->text() == plate; });
}

// A finger's press and release at a point of a widget.
void Tap(QWidget *target, const QPoint &at)
{
    // The release carries NoButton as its held buttons because Qt reports the state after the
    // event, while the press carries LeftButton.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers synchronously and takes no ownership, so the event can live on the
        // stack and its handlers have run when Tap returns, even from inside a callback.
        QApplication::sendEvent(target, &e);
    }
}

} // namespace

TEST(LaneAWeighCheck, MinimumWeightAndStability)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // With the polling timer stopped, the readings and the lamp colour written by the loop stay as
    // written until CheckCanWeighA looks at them.
    w.weightTimer->stop();
    w.edt_carNo_input->setText(kPlate);
    // The limit is inclusive: 0.79 is refused and 0.8 passes. Stability needs three equal
    // readings, so 12.35 as the third one alone refuses 12.34, and a yellow lamp refuses even
    // three equal readings.
    const struct {
        const char *latest, *previous, *third;
        bool yellow;
        const char *told; // empty: passes
    } cases[] = {
        {"0.79", "0.79", "0.79", false, "0.79当前重量低于最小值0.8"},
        {"0.8", "0.8", "0.8", false, ""},
        {"12.34", "12.34", "12.35", false, "12.34地磅重量未稳定,请稍等5秒后重复操作"},
        {"12.34", "12.34", "12.34", true, "12.34地磅重量未稳定,请稍等5秒后重复操作"},
        {"12.34", "12.34", "12.34", false, ""},
    };
    for (const auto &c : cases) {
        w.Edt_weightValue = QLatin1String(c.latest);
        w.Edt_weightValue2 = QLatin1String(c.previous);
        w.Edt_weightValue3 = QLatin1String(c.third);
        w.SetLamp(w.Shape1, c.yellow ? QStringLiteral("yellow") : QStringLiteral("lime"));
        // Cleared so that a weight stored by an earlier passing row cannot satisfy the check of a
        // later one.
        w.Edt_arriveWeigh.clear();
        const bool passed = w.CheckCanWeighA(QString());
        // An empty told text doubles as the expected pass. A passing check also stores the latest
        // reading as the arrival weight; a refusal puts its reason on the newest memo line, which
        // is the first.
        EXPECT_EQ(passed, QByteArray(c.told).isEmpty()) << c.latest << c.third;
        if (passed)
            EXPECT_EQ(w.Edt_arriveWeigh, QLatin1String(c.latest));
        else
            EXPECT_TRUE(s.f.memoLines().first().endsWith(QString::fromUtf8(c.told))) << c.told;
    }
}

TEST(LaneAWeighCheck, CurtainPairsByTriggeringCamera)
{
    LaneAStation s(QStringLiteral("RASTER_AENABLED=1\r\n"));
    TFrmMain_publicWeight &w = s.start();
    w.weightTimer->stop();
    // Stopped as well, so that no raster tick works on the lane or its curtain states between the
    // cases.
    w.rasterTimer->stop();
    w.edt_carNo_input->setText(kPlate);
    // Three equal readings of 20 and a lime lamp satisfy the weight check, which leaves the
    // curtain states as the sole reason for a refusal.
    w.Edt_weightValue = w.Edt_weightValue2 = w.Edt_weightValue3 = QStringLiteral("20");
    w.SetLamp(w.Shape1, QStringLiteral("lime"));
    const QString tail = QStringLiteral("车尾未通过光栅，请向前一点");
    const QString head = QStringLiteral("车头超出光栅，请向后一点");
    const QString off = QStringLiteral("车超出地磅范围，请核对下");
    // One curtain at "1" refuses, and the camera decides the wording. From the left camera curtain
    // 1 means the tail and curtain 2 the head; from the right camera it is the other way round.
    // Without a camera the direction is unknown, so the general text is told. Both curtains at
    // "1", or both at "0", pass.
    const struct {
        int camera; // 0: none (typed plate)
        const char *c1, *c2;
        QString told;
    } cases[] = {
        {cidALeft, "1", "0", tail},   {cidALeft, "0", "1", head}, {cidARight, "1", "0", head},
        {cidARight, "0", "1", tail},  {0, "1", "0", off},         {0, "0", "1", off},
        {cidALeft, "1", "1", QString()}, {cidARight, "0", "0", QString()},
    };
    for (const auto &c : cases) {
        // A null trigger camera stands for a typed plate, the case in which the check cannot tell
        // head from tail.
        w.triggerCameraA = c.camera ? FindCameraById(c.camera) : nullptr;
        w.curtainState1 = QLatin1String(c.c1);
        w.curtainState2 = QLatin1String(c.c2);
        const bool passed = w.CheckCanWeighA(QString());
        EXPECT_EQ(passed, c.told.isEmpty()) << c.camera << c.c1 << c.c2;
        if (!passed) {
            EXPECT_TRUE(s.f.memoLines().first().endsWith(c.told)) << c.camera << c.c1 << c.c2;
        }
    }
}

TEST(LaneAWeighing, UploadModeOneMustSucceedModeTwoMayFail)
{
    LaneAStation s(QStringLiteral("AMIDENABLED2=2\r\n"));
    TFrmMain_publicWeight &w = s.start();
    ASSERT_TRUE(Arrive(s));
    ASSERT_TRUE(s.settle(20000));
    // Scripted although the first click must not reach it: a count of zero then comes from the
    // refusal before the save, not from an office that had no answer.
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{}));

    // Picture 1 (mode 1) cannot be uploaded: refused before any save.
    s.office.reply(QStringLiteral("api/sys/file/upload64Img"), FakeReply::httpStatus(500));
    // The 500 is a standing answer, so it meets picture 1 first, and mode 1 stops the weighing
    // there. weighedA stays false, which leaves the lane open for the second click.
    w.BtnWeightA->click();
    EXPECT_TRUE(s.memoHas(QStringLiteral("上传图片1失败,请重新点击")));
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), 0);
    EXPECT_FALSE(w.weighedA);

    // Picture 1 goes up, picture 2 (mode 2) does not: saved without it, and not told as uploaded.
    s.office.replyOnce(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/m1.jpg")));
    w.BtnWeightA->click();
    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), 1) << s.f.memoLines().join(QLatin1Char('\n')).toStdString();
    // The exact match shows that the failed second picture leaves no trace in the saved image
    // field, neither a path nor a separator.
    EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/saveFirstWeight")).first().json().value(QStringLiteral("arriveWeighImage")).toString(),
              QStringLiteral("/image/m1.jpg"));
    EXPECT_TRUE(w.weighedA);
    EXPECT_FALSE(s.memoHas(QStringLiteral("上传图片2成功")));
}

TEST(LaneAWeighing, StrictNetWeightWindowAndThePasswordButton)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // The first weight is 30 and the permitted net runs from 9 to 10.
    s.secondDue(kPlate, QStringLiteral("04销售发货"), QStringLiteral("30"), QStringLiteral("9"), QStringLiteral("10"));
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
    ASSERT_TRUE(WaitUntil([&] { return w.lbl_inputPlate->text() == QStringLiteral("出场过磅"); }));
    // 40200 on the scale is 40.2 tonnes. Less the first weight of 30 that gives a net of 10.2,
    // which is 0.2 above the window.
    ASSERT_TRUE(s.settle(40200));
    s.office.reply(QStringLiteral("api/sys/saveSecondWeight"), LaneAStation::found(QJsonObject{}));

    w.BtnWeightA->click();
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽A12345  当前净重为10.2吨 正常区间【9~10】")));
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveSecondWeight")), 0);
    EXPECT_FALSE(w.weighedA);

    QStringList asked;
    // The hook stands in for the modal password dialog, which would block the test. Returning true
    // accepts the password, and the list shows how often it was asked.
    w.passwordDialogHook = [&](const QString &expected) {
        asked << expected;
        return true;
    };
    w.BtnWeightPasswordA->click();
    EXPECT_EQ(asked.size(), 1);
    // The count covers both clicks: the refused one added nothing, and the password button lets
    // the same net of 10.2 through to one save.
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveSecondWeight")), 1);
    EXPECT_TRUE(w.weighedA);
    EXPECT_FALSE(w.weighBusyA);
    // Asserted rather than expected, because the next line reads element 0 and an empty container
    // has none.
    ASSERT_EQ(s.tickets.size(), 1u);
    EXPECT_FALSE(s.tickets[0].first);
}

TEST(LaneAArrival, BackOfficeUnreachable)
{
    // Weigh mode 0 asks the information first: its transport failure is a refusal without a
    // retry; weigh mode 3 skips it and meets the network failure in the second lookup.
    for (const QString &mark : {QStringLiteral("0"), QStringLiteral("3")}) {
        LaneAStation s(QString(), mark);
        TFrmMain_publicWeight &w = s.start();
        // Changed after start(), so the start itself does not meet the dead address. Nothing
        // listens on the unused port, so the lookup fails in transport instead of getting a
        // refusal from the office.
        PWBaseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
        ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
        // The recognised plate is shown in edt_inputPlate even when the lane is not taken, so it
        // marks that the recognition arrived. edt_carNo_input must stay empty.
        ASSERT_TRUE(WaitUntil([&] { return w.edt_inputPlate->text() == kPlate; }));
        // Runs work still queued behind the plate display, so that the negative checks below look
        // at the settled outcome.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.edt_carNo_input->text().isEmpty()) << mark.toStdString();
        EXPECT_FALSE(w.inputLikeTimer->isActive());
        EXPECT_EQ(s.gatesOf(cidALeft), 0);
        if (mark == QLatin1String("3"))
            EXPECT_TRUE(s.memoHas(QStringLiteral("网络连接失败！请等10秒再试下（联系现场管理人员）")));
        else
            EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽A12345")));
    }
}

TEST(LaneAWeighing, BackOfficeGoneAtTheWeighing)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    ASSERT_TRUE(Arrive(s));
    ASSERT_TRUE(s.settle(20000));
    // The address goes dead after the arrival and its lookups have succeeded, so the failure
    // belongs to the weighing step alone.
    PWBaseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
    w.BtnWeightA->click();
    EXPECT_TRUE(s.memoHas(QStringLiteral("网络连接失败！请等1分钟再试下（联系现场管理人员）")));
    // The failed weighing clears the prompt but keeps the plate and leaves weighedA false: the
    // truck still holds the lane and can be weighed again.
    EXPECT_TRUE(w.lbl_inputPlate->text().isEmpty());
    EXPECT_FALSE(w.weighedA);
    EXPECT_EQ(w.edt_carNo_input->text(), kPlate);
}

TEST(LaneAArrival, RefusedLookupIsRetriedUpToTheLimit)
{
    LaneAStation s(QStringLiteral("AMAXLIKE=2\r\n"));
    TFrmMain_publicWeight &w = s.start();
    // A standing refusal, so the retries meet the same answer as the first lookup.
    s.office.reply(QStringLiteral("api/sys/getTrackingInfo"), LaneAStation::refused(1, QStringLiteral("无运单")));
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
    ASSERT_TRUE(WaitUntil([&] { return s.memoHas(QStringLiteral("车号:闽A12345无运单")); }));
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("车号:闽A12345无运单")));
    EXPECT_TRUE(w.inputLikeTimer->isActive());
    // The tick is called directly instead of waiting for the timer. The number in brackets is the
    // retry count, absent on the first refusal.
    w.LaneARetryTick();
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("无运单(1)")));
    w.LaneARetryTick();
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("无运单(2)")));
    // The limit of 2 is used up, so this tick sends no lookup; it stops the timer and sets the
    // counter back to "0".
    w.LaneARetryTick();
    EXPECT_FALSE(w.inputLikeTimer->isActive());
    EXPECT_EQ(w.likeCounterA, QStringLiteral("0"));
    // One lookup from the arrival plus two retries make 3; the third tick adds none.
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/getTrackingInfo")), 3);
}

TEST(LaneAArrival, PlateWaitingOnTheBackOfficeHoldsTheLane)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // The first lookup answers late; one-shot answers go out in the order scripted.
    s.firstDue(kPlate);
    QJsonObject slow = LaneAStation::info(kPlate);
    s.office.replyOnce(QStringLiteral("api/sys/getTrackingInfo"),
                       FakeReply::delayed(400, QJsonDocument(QJsonObject{{QStringLiteral("code"), 0},
                                                                          {QStringLiteral("data"), slow}})
                                                   .toJson(QJsonDocument::Compact)));
    // Scripted after the slow answer, so it is there for a second lookup. If the lane wrongly let
    // the other truck in, it would find a valid first weighing and open the right gate.
    s.firstDue(kOther, true);
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
    // A second truck at the other camera while the first lookup waits.
    std::thread other([&] {
        // 150 ms falls inside the 400 ms the first answer is held back. The firing needs its own
        // thread because the test's thread is busy in WaitUntil.
        QThread::msleep(150);
        s.firePlate(cidARight, kOther);
    });
    // Kept in a variable and asserted after the join: a failing ASSERT returns from the test, and
    // destroying a thread that is still joinable terminates the program.
    const bool started = WaitUntil([&] { return w.edt_carNo_input->text() == kPlate; });
    other.join();
    ASSERT_TRUE(started) << s.f.memoLines().join(QLatin1Char('\n')).toStdString();
    // Proves that the second plate reached the console, so the checks below show a truck held back
    // and not one that has yet to arrive.
    ASSERT_TRUE(WaitUntil([&] { return w.edt_inputPlate->text() == kOther; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.edt_carNo_input->text(), kPlate);
    EXPECT_EQ(s.gatesOf(cidALeft), 1);
    EXPECT_EQ(s.gatesOf(cidARight), 0);
    EXPECT_TRUE(s.memoHas(QStringLiteral("DB01地磅上有车,请稍等排队中")));
}

TEST(LaneAWeighing, LaneResetDuringTheSaveIsNotMarkedWeighed)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // No upload answer is scripted in this test, so both picture modes are set to "0" to leave the
    // save as the step being held up.
    w.aMidEnabled = w.aMidEnabled2 = QStringLiteral("0");
    ASSERT_TRUE(Arrive(s));
    ASSERT_TRUE(s.settle(20000));
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), FakeReply::delayed(400));
    bool busyAfterReset = false;
    // The callback runs while the click's handler is still waiting for the save, which puts the
    // reset in the middle of the weighing.
    WhenRequested duringTheSave(s.office, QStringLiteral("api/sys/saveFirstWeight"), [&] {
        w.ResetLaneA();
        // Read inside the callback, because the flag is cleared again by the time click() returns.
        // The reset must not drop it while the save is pending.
        busyAfterReset = w.weighBusyA;
    });
    w.BtnWeightA->click();
    EXPECT_TRUE(duringTheSave.done());
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), 1);
    EXPECT_TRUE(busyAfterReset);
    EXPECT_FALSE(w.weighBusyA);
    // The save did reach the office, yet its late result must not mark a lane that has been reset,
    // nor open the exit barrier for it.
    EXPECT_FALSE(w.weighedA);
    EXPECT_TRUE(w.lbl_inputPlate->text().isEmpty());
    EXPECT_EQ(s.gatesOf(cidARight), 0);
}

TEST(LaneAWeighing, SecondTapWhileTheSaveWaitsNeitherDrivesOffNorWeighsAgain)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // Shown, so that the lane's button row is laid out as the driver sees it; the first showing
    // runs its own reload.
    w.show();
    // The reload is told twice, once for the start and once for the first showing. Waiting for the
    // second keeps it from disturbing the steps below.
    ASSERT_TRUE(WaitUntil([&] { return s.memoCount(QStringLiteral("重新加载配置")) == 2 && !w.msgPanel->isVisible(); }));
    // At 30 ms about ten ticks fall into the 300 ms save, so a tick that moves or swaps the
    // buttons would show up in the checks.
    w.weightTimer->setInterval(30);
    w.rasterTimer->setInterval(30);
    w.aMidEnabled = w.aMidEnabled2 = QStringLiteral("0");
    ASSERT_TRUE(Arrive(s));
    ASSERT_TRUE(s.settle(20000));
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"),
                   FakeReply::delayed(300, R"({"code":0,"data":{"id":"W1"}})"));
    QWidget *row = w.BtnWeightA->parentWidget();
    // Taken before the click, in the row's coordinates, because geometry() is relative to the
    // parent. This is the spot the driver's finger returns to, whatever lies there by then.
    const QPoint weighSpot = w.BtnWeightA->geometry().center();
    const QRect driveOffPlace = w.BtnDownA->geometry();

    QWidget *tapped = nullptr;
    QRect driveOffWhileSaving;
    bool inFlight = false;
    WhenRequested duringTheSave(s.office, QStringLiteral("api/sys/saveFirstWeight"), [&] {
        inFlight = w.LaneWeighingInFlight(1);
        driveOffWhileSaving = w.BtnDownA->geometry();
        // The driver taps the weigh button's spot again...
        tapped = row->childAt(weighSpot);
        // childAt gives null when no visible child lies at the spot; the tap then hits no button,
        // which is an acceptable outcome.
        if (tapped)
            Tap(tapped, tapped->mapFrom(row, weighSpot));
        // ...and an operator aims at the drive-off button itself.
        w.BtnDownA->click();
    });
    w.BtnWeightA->click();

    ASSERT_TRUE(duringTheSave.done());
    EXPECT_TRUE(inFlight);
    EXPECT_EQ(driveOffWhileSaving, driveOffPlace); // no reflow under the finger
    EXPECT_NE(tapped, w.BtnDownA);
    EXPECT_TRUE(s.memoHas(QStringLiteral("正在称重,请等称重完成再下磅")));
    // Drive-off during the save is turned down before its question: it is not confirmed, and the
    // message for leaving unweighed does not appear.
    EXPECT_FALSE(w.driveOffConfirmedA);
    EXPECT_FALSE(s.memoHas(QStringLiteral("无法称重,可先下磅,请联系管理员处理")));
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), 1);
    EXPECT_TRUE(w.weighedA);
    EXPECT_EQ(s.memoCount(QStringLiteral("一次称重成功")), 1);
    EXPECT_EQ(s.gatesOf(cidARight), 1); // the weighing's own exit barrier, once
    EXPECT_EQ(s.tickets.size(), 1u);
    EXPECT_TRUE(w.BtnWeightA->isVisible());
}

TEST(LaneAWeighing, TicketThatFailsIsToldAndTheWeighingStaysSaved)
{
    const struct {
        const char *label;
        bool realPrinter; // the station's own ticket printing; the program folder holds no template
        const char *told;
    } cases[] = {
        {"no template", true, "的Excel模板！"},
        {"printer missing", false, "打印机\"入口打印机\"不存在"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        LaneAStation s;
        TFrmMain_publicWeight &w = s.start();
        // A null hook sends the ticket to the station's own printing. The other hook fails by
        // itself and leaves its reason in rec.msg, from where it must reach the memo and the log.
        if (c.realPrinter)
            w.ticketHook = nullptr;
        else
            w.ticketHook = [&](bool, const QString &printer, TPWBaseWeight &rec) {
                rec.msg = QStringLiteral("打印机\"%1\"不存在").arg(printer);
                return false;
            };
        w.aMidEnabled = w.aMidEnabled2 = QStringLiteral("0");
        ASSERT_TRUE(Arrive(s));
        ASSERT_TRUE(s.settle(20000));
        s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{{QStringLiteral("id"), QStringLiteral("W1")}}));
        w.BtnWeightA->click();
        // The ticket comes after the save, so its failure does not undo the weighing: the lane
        // stays weighed and shows it as completed.
        EXPECT_TRUE(w.weighedA);
        EXPECT_EQ(w.lbl_inputPlate->text(), QStringLiteral("已完成"));
        EXPECT_TRUE(s.memoHas(QStringLiteral("一次称重成功")));
        const QString told = QStringLiteral("车号:闽A12345 小票打印失败 ");
        EXPECT_TRUE(s.memoHas(told)) << s.f.memoLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(s.memoHas(QString::fromUtf8(c.told)));
        const QString errors = ReadLogText(QStringLiteral("ErrorLog"));
        EXPECT_TRUE(errors.contains(told) && errors.contains(QString::fromUtf8(c.told))) << errors.toStdString();
    }
}

TEST(LaneAArrival, FailedPollIsNeverAnEmptyScale)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    s.scale.fail(5, QStringLiteral("仪表断开"));
    ASSERT_TRUE(WaitUntil([&] { return w.weightFailedA; }));
    // The failed poll leaves 0.001 as the reading, which by its number alone would pass for an
    // empty scale. weightFailedA has to overrule it, both when a truck arrives and when a lane is
    // finished.
    EXPECT_EQ(w.Edt_weightValue, QStringLiteral("0.001")); // below the threshold 0.1
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
    ASSERT_TRUE(WaitUntil([&] { return s.memoHas(QStringLiteral("DB01地磅重量不为0,无法抬杆")); }));
    EXPECT_TRUE(w.edt_carNo_input->text().isEmpty());
    EXPECT_EQ(s.gatesOf(cidALeft), 0);

    // A weighed lane is not finished while the scale cannot be read.
    w.edt_carNo_input->setText(kPlate);
    w.weighedA = true;
    // Waiting for 15 further polls gives the lane ample chance to finish wrongly before the plate
    // is checked.
    const int polls = s.scale.polls();
    ASSERT_TRUE(WaitUntil([&] { return s.scale.polls() >= polls + 15; }));
    EXPECT_EQ(w.edt_carNo_input->text(), kPlate);
    // A successful reading of zero ends the hold, which shows that the failed polls were what kept
    // the lane occupied.
    s.scale.set(QStringLiteral("comm"), 0, true);
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text().isEmpty(); }));
}

TEST(LaneAFinish, DriveOffAskedOnceThenTheLaneFinishes)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // The scale is empty here, so a raster tick could finish the lane between the two clicks. The
    // timer is started again below to let that happen.
    w.rasterTimer->stop();
    ASSERT_TRUE(Arrive(s));
    w.BtnDownA->click();
    w.BtnDownA->click();
    // The confirmation is remembered in driveOffConfirmedA: two clicks ask once but open the exit
    // barrier twice. Finishing the lane clears it, so the next truck is asked anew.
    EXPECT_EQ(s.f.questions.count(QStringLiteral("未过磅,确定下地磅吗？")), 1);
    EXPECT_TRUE(w.driveOffConfirmedA);
    EXPECT_EQ(s.gatesOf(cidARight), 2);
    EXPECT_TRUE(s.memoHas(QStringLiteral("无法称重,可先下磅,请联系管理员处理")));
    w.rasterTimer->start();
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text().isEmpty(); }));
    EXPECT_FALSE(w.driveOffConfirmedA);
}

TEST(LaneAFinish, TruckThatNeverDrivesOnIsGivenUpAndTheQueueTakenUp)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    // The limit told as 3 minutes is counted in raster ticks, so a 2 ms interval brings it within
    // the 15 second wait below.
    w.rasterTimer->setInterval(2);
    ASSERT_TRUE(Arrive(s));
    s.firstDue(kOther);
    ASSERT_TRUE(s.firePlate(cidALeft, kOther));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_inputPlate->text() == kOther; }));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text() == kOther; }, 15000));
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽A12345, 请快上磅称重")));
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽A12345超过3分钟未上磅,请后退重新识别车牌")));
}

TEST(LaneAFinish, WeighedLaneWithoutCurtainInputFinishesByTheTickCount)
{
    // No PLC: the latches follow the empty scale. A lane started without a camera is let go
    // two ticks after the scale is empty; one started by a camera needs the full ten ticks,
    // as no curtain tells that the truck passed the far end.
    LaneAStation s(QStringLiteral("RASTERIP=\r\nRASTER_AENABLED=0\r\n"));
    TFrmMain_publicWeight &w = s.start();
    w.weightTimer->stop();
    w.rasterTimer->stop();
    const struct {
        bool byCamera;
        const char *reading;
        int finishedAtTick; // 0: still on the lane after 20 ticks
    } cases[] = {{false, "0", 2}, {true, "0", 10}, {false, "0.5", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.byCamera << ' ' << c.reading);
        // Clears what the previous case left on the lane, so that the ticks are counted from a
        // fresh start.
        w.ResetLaneA();
        w.edt_carNo_input->setText(kPlate);
        w.weighedA = true;
        w.triggerCameraA = c.byCamera ? FindCameraById(cidALeft) : nullptr;
        w.Edt_weightValue = QString::fromLatin1(c.reading);
        // With a failed reading the lane would be held, whatever the number says.
        w.weightFailedA = false;
        int finishedAt = 0;
        for (int tick = 1; tick <= 20 && finishedAt == 0; ++tick) {
            // timeout is a private signal, so it is invoked by name. The direct connection runs
            // the connected slots before the call returns, which makes one pass of the loop
            // exactly one tick without real time.
            QMetaObject::invokeMethod(w.rasterTimer, "timeout", Qt::DirectConnection);
            if (w.edt_carNo_input->text().isEmpty())
                finishedAt = tick;
        }
        // Zero means not finished within 20 ticks, twice the longest expected count. The reading
        // 0.5 lies above the empty threshold of 0.1, so that truck is still on the scale.
        EXPECT_EQ(finishedAt, c.finishedAtTick);
    }
}
