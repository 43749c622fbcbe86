// Lane B's rules through the console with loopback peers: lookup types, retries, pictures,
// savers, the weight-info ticket and the lane's safety rules.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimer>

#include "LaneBStation.h"
#include "ScopeGuard.h"

namespace {

// kPlate is the truck under test and kOther the one that queues behind it or replaces it. The
// table codes decide which saver and which ticket a test reaches.
const QString kPlate = QStringLiteral("闽C12345");
const QString kOther = QStringLiteral("闽D67890");
const QString kSale = QStringLiteral("sal_order_entry");
const QString kPurchase = QStringLiteral("pur_arrival_entry");

// Puts a looked-up plate on lane B as the plate change does (no camera).
void Arrive(LaneBStation &s, const QJsonObject &line)
{
    // The lookup is made inside PlateArrivedB, so its answer has to be set first. The true
    // argument marks the plate-change path; tests that imitate a camera or a retry pass false. A
    // null camera leads to lookup type 11.
    s.due(line);
    s.w().PlateArrivedB(line.value(QStringLiteral("carNo")).toString(), QString(), true, nullptr);
}

// The same with the curtains off and no monitor pictures to upload.
void ArriveQuietly(LaneBStation &s, const QJsonObject &line)
{
    // With the curtain check off and both picture modes at "0", no blocked curtain or failed
    // upload can stop a weighing, so a test that uses this sees the effect of its own saver
    // answers.
    s.w().raster_benabled = false;
    s.w().bMidEnabled = s.w().bMidEnabled2 = QStringLiteral("0");
    Arrive(s, line);
}

} // namespace

TEST(LaneBArrival, LookupTypeByCameraModeAndPath)
{
    // Rows combine the camera, the two configured modes and the load. The weighing type is the
    // arrival type less ten: 11 and 1, 12 and 2, 13 and 3. Mode "1" turns the left camera into a
    // two-way one, which is looked up like no camera at all, and a camera of lane A is treated the
    // same way.
    struct Case {
        const char *label;
        int camera;       // 0: none
        const char *leftMode, *rightMode;
        double kilograms; // on the scale at the arrival
        int arrival;      // type sent by the arrival; 0: refused without a lookup
        int weighing;     // type sent by the weighing
    } cases[] = {
        {"no camera", 0, "2", "0", 0, 11, 1},
        {"left entry", cidBLeft, "2", "3", 0, 12, 2},
        {"right exit", cidBRight, "2", "3", 0, 13, 3},
        {"left two-way", cidBLeft, "1", "3", 0, 11, 1},
        {"exit facing in skips the loaded test", cidBRight, "2", "4", 20000, 13, 3},
        {"exit on a loaded scale waits", cidBRight, "2", "3", 20000, 0, 3},
        {"a lane-A camera counts as none", cidALeft, "2", "3", 0, 11, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The modes are configuration lines and have to be in the file before start() reads it.
        LaneBStation s(QStringLiteral("BLEFTENABLED=%1\r\nBRIGHTENABLED=%2\r\n").arg(c.leftMode, c.rightMode));
        TFrmMain_publicWeight &w = s.start();
        w.raster_benabled = false;
        // The load must be steady on the scale before the plate arrives, because the arrival
        // itself decides whether the scale is free. With 20000 kg the exit camera is refused in
        // mode "3" and let through in mode "4".
        if (c.kilograms > 0) {
            ASSERT_TRUE(s.settleB(c.kilograms));
        }
        s.due(LaneBStation::line(kPlate, kSale, QStringLiteral("1")));
        TKTCamera *camera = c.camera ? FindCameraById(c.camera) : nullptr;
        w.PlateArrivedB(kPlate, QString(), false, camera);
        // A refusal happens before the back office is asked, so there is no lookup to compare. The
        // truck is not on the lane either, which is why the case ends here without a weighing.
        if (c.arrival == 0) {
            EXPECT_TRUE(s.lookupTypes().isEmpty());
            EXPECT_TRUE(s.memoHas(QStringLiteral("DB01地磅重量不为0,无法抬杆")));
            continue;
        }
        EXPECT_EQ(s.lookupTypes(), QList<int>{c.arrival});
        ASSERT_EQ(w.edt_carNo_output->text(), kPlate);
        ASSERT_TRUE(s.settleB(20000));
        w.bMidEnabled = w.bMidEnabled2 = QStringLiteral("0");
        w.BtnWeightB->click();
        // value(1) is the second lookup, the one made by the weighing. It yields 0 when there was
        // none, so a missing lookup fails the comparison instead of reading past the end of the
        // list.
        EXPECT_EQ(s.lookupTypes().value(1), c.weighing);
    }
}

TEST(LaneBArrival, RefusedLookupIsRetriedUpToTheLimitTransportFailureIsNot)
{
    // With a limit of 2 the plate is asked for three times: once on arrival, shown as (0), then by
    // two retries, shown as (1) and (2). The third tick sends nothing, stops the timer and sets
    // the counter back to "0".
    LaneBStation s(QStringLiteral("BMAXLIKE=2\r\n"));
    TFrmMain_publicWeight &w = s.start();
    s.office.reply(QStringLiteral("api/sys/pur/isWeigh"), LaneAStation::refused(3, QStringLiteral("无提货单")));
    w.edt_outputPlate->setText(kPlate);
    w.PlateArrivedB(kPlate, QString(), false, nullptr);
    // The newest memo line comes first, so first() is the line the last call wrote.
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("车号:闽C12345无提货单(0)")));
    ASSERT_TRUE(w.outputLikeTimer->isActive());
    for (const char *tail : {"无提货单(1)", "无提货单(2)"}) {
        // The tick is called directly, so the test need not wait for the timer's interval.
        w.LaneBRetryTick();
        EXPECT_TRUE(s.f.memoLines().first().endsWith(QString::fromUtf8(tail)));
    }
    w.LaneBRetryTick();
    EXPECT_FALSE(w.outputLikeTimer->isActive());
    EXPECT_EQ(w.likeCounterB, QStringLiteral("0"));
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/pur/isWeigh")), 3);

    // A back office that cannot be reached starts no retry.
    PWBaseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
    // An answer that says no may change once the order is entered, so it is retried; a failed
    // connection is not an answer and leaves the timer off.
    w.PlateArrivedB(kPlate, QString(), false, nullptr);
    EXPECT_FALSE(w.outputLikeTimer->isActive());
    EXPECT_TRUE(w.edt_carNo_output->text().isEmpty());
}

TEST(LaneBArrival, ReturnedPlateReplacesTheQueuedOneAndCarFlagThreeLeavesNoState)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    // The queued plate has a lower-case letter and the lookup answer an upper-case one. Both
    // fields must take over the answer's spelling, otherwise the queue would look like another
    // truck when the lane finishes.
    w.edt_outputPlate->setText(QStringLiteral("闽c12345"));
    s.due(LaneBStation::line(kPlate, kSale, QStringLiteral("3")));
    w.PlateArrivedB(QStringLiteral("闽c12345"), QString(), false, nullptr);
    EXPECT_EQ(w.edt_carNo_output->text(), kPlate);
    EXPECT_EQ(w.edt_outputPlate->text(), kPlate);
    EXPECT_TRUE(w.lbl_outputPlate->text().isEmpty());
    // No state: the weighing saves nothing.
    ASSERT_TRUE(s.settleB(20000));
    w.bMidEnabled = w.bMidEnabled2 = QStringLiteral("0");
    w.raster_benabled = false;
    // Called directly to read the result. The scale is steady and the curtains and uploads are
    // off, so what holds the weighing back is the missing state: flag "3" leaves the label empty,
    // and no saver is chosen.
    EXPECT_FALSE(w.WeighLaneB(QString(), true));
    EXPECT_FALSE(w.weighedB);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 0);
}

TEST(LaneBArrival, PlateWaitingOnTheBackOfficeHoldsTheLane)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    // The one-time answer serves the first lookup and comes late on purpose. The ordinary answer
    // set below for the other plate would serve a second lookup, which must not happen.
    s.office.replyOnce(QStringLiteral("api/sys/pur/isWeigh"),
                       FakeReply::delayed(400, QJsonDocument(QJsonObject{{QStringLiteral("code"), 0},
                                                                          {QStringLiteral("data"),
                                                                           LaneBStation::line(kPlate, kSale, "1")}})
                                                   .toJson(QJsonDocument::Compact)));
    s.due(LaneBStation::line(kOther, kSale, QStringLiteral("1")));
    // A retry of another queued plate comes while the first lookup waits.
    QTimer::singleShot(150, &w, [&] { w.PlateArrivedB(kOther, QString(), false, FindCameraById(cidBRight)); });
    // The call waits for its answer in an event loop, so the timer fires inside it: the second
    // plate comes at 150 ms, well before the answer at 400 ms. At that moment the lane field is
    // still empty, and arrivalBusyB has to hold the place.
    w.PlateArrivedB(kPlate, QString(), false, FindCameraById(cidBLeft));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.edt_carNo_output->text(), kPlate);
    // The second plate was turned away before any request or barrier: one lookup, one opening at
    // the entry camera, none at the exit. The flag must be down again afterwards, or the lane
    // would refuse later trucks.
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/pur/isWeigh")), 1);
    EXPECT_EQ(s.itcGates(), 1);
    EXPECT_EQ(s.gatesOf(cidBRight), 0);
    EXPECT_TRUE(s.memoHas(QStringLiteral("DB01地磅上有车,请稍等排队中")));
    EXPECT_FALSE(w.arrivalBusyB);
}

TEST(LaneBArrival, FailedPollIsLoadedAndUnsettled)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    s.scale.fail(5, QStringLiteral("仪表断开"));
    // The failure has to reach the console through a poll before the plate arrives. A scale that
    // cannot be read counts as loaded, because a truck might be standing on it unseen.
    ASSERT_TRUE(WaitUntil([&] { return w.weightFailedB; }));
    s.due(LaneBStation::line(kPlate, kSale, QStringLiteral("1")));
    w.PlateArrivedB(kPlate, QString(), false, FindCameraById(cidBLeft));
    EXPECT_TRUE(s.memoHas(QStringLiteral("DB01地磅重量不为0,无法抬杆")));
    EXPECT_TRUE(w.edt_carNo_output->text().isEmpty());
    // A lane filled by hand still refuses to weigh the stand-in reading.
    w.weightTimer->stop();
    w.edt_carNo_output->setText(kPlate);
    // Three equal readings would normally count as steady. Here they are left over from before the
    // failure, so weightFailedB must overrule them. The timer is stopped first so that no poll
    // replaces the values set by hand.
    w.Edt_weightValue11 = w.Edt_weightValue12 = w.Edt_weightValue13 = QStringLiteral("20");
    w.weightFailedB = true;
    w.raster_benabled = false;
    EXPECT_FALSE(w.CheckCanWeighB(QString()));
    EXPECT_TRUE(s.memoHas(QStringLiteral("20地磅重量未稳定,请稍等5秒后重复操作")));
}

TEST(LaneBFinish, QueueTakenUpOnlyWhenItIsAnotherPlate)
{
    // A finished or weighed lane takes up a queued plate if it differs from its own. The same
    // plate is dropped, since the camera has merely read the departing truck again and it would
    // otherwise start over. Clearing an unweighed lane leaves another plate queued but does not
    // start it.
    struct Case {
        const char *label;
        bool finish; // false: clear button
        bool weighed;
        QString queued;
        bool startsQueued;
        bool queueKept;
    } cases[] = {
        {"finish, same plate", true, true, kPlate, false, false},
        {"finish, other plate", true, true, kOther, true, true},
        {"finish, empty queue", true, true, QString(), false, false},
        {"clear unweighed, other plate", false, false, kOther, false, true},
        {"clear weighed, other plate", false, true, kOther, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LaneBStation s;
        TFrmMain_publicWeight &w = s.start();
        Arrive(s, LaneBStation::line(kPlate, kSale, QStringLiteral("1")));
        ASSERT_EQ(w.edt_carNo_output->text(), kPlate);
        // The weighed state is set by hand, so the case covers the finish alone, without a scale,
        // a save or a ticket.
        w.weighedB = c.weighed;
        w.edt_outputPlate->setText(c.queued);
        // The answer for the other plate is set in all cases, so a truck taken up by mistake would
        // really appear on the lane and be noticed.
        s.due(LaneBStation::line(kOther, kSale, QStringLiteral("1")));
        if (c.finish)
            w.FinishLaneB();
        else
            w.BtnClearB->click();
        EXPECT_EQ(w.edt_carNo_output->text(), c.startsQueued ? kOther : QString());
        EXPECT_EQ(w.edt_outputPlate->text(), c.queueKept ? c.queued : QString());
    }
}

TEST(LaneBPlateChange, RefusedOnAWeighedLaneAndRelooksUpAShownPlate)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    Arrive(s, LaneBStation::line(kPlate, kSale, QStringLiteral("1")));
    // This keyboard ignores the plate shown and types the other one, so the first click replaces
    // the unweighed truck on the lane.
    w.plateKeyboardHook = [](const QString &, QString &typed) {
        typed = kOther;
        return true;
    };
    s.due(LaneBStation::line(kOther, kSale, QStringLiteral("2")));
    w.BtnCarOutput->click();
    EXPECT_EQ(w.edt_carNo_output->text(), kOther);
    EXPECT_EQ(w.lbl_outputPlate->text(), QStringLiteral("出场过磅"));
    s.office.reply(QStringLiteral("api/sys/pur/isWeigh"), LaneAStation::refused(2, QStringLiteral("无单")));
    // The same plate is typed again and looked up again. The refusal must wipe the label and the
    // table code of the earlier answer; if they stayed, the truck could be weighed on an order the
    // back office no longer accepts.
    w.BtnCarOutput->click();
    EXPECT_TRUE(w.lbl_outputPlate->text().isEmpty());
    EXPECT_TRUE(w.lbl_outputPlateTableCode.isEmpty());
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽D67890无单")));
    w.weighedB = true;
    // Remembering the count shows that the weighed lane refuses the change without asking the back
    // office.
    const int asked = s.office.count(QStringLiteral("api/sys/pur/isWeigh"));
    w.BtnCarOutput->click();
    EXPECT_TRUE(s.memoHas(QStringLiteral("过磅已完成,不能修改车牌.建议称重前改")));
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/pur/isWeigh")), asked);
}

TEST(LaneBWeighing, UploadModes)
{
    // Mode "0" takes the picture without uploading it, "1" demands the upload and "2" tries it. A
    // failed upload therefore stops the weighing in mode "1", while in mode "2" the weighing is
    // saved with an empty image field.
    struct Case {
        const char *label;
        const char *mode3, *mode4;
        bool uploadWorks;
        bool saved;
        QString image;
        int snapshots;
    } cases[] = {
        {"no upload: snapshots only", "0", "0", true, true, QString(), 2},
        {"must upload, fails", "1", "0", false, false, QString(), 2},
        {"may upload, fails", "2", "2", false, true, QString(), 2},
        {"both uploaded", "1", "2", true, true, QStringLiteral("/image/pic.jpg,/image/pic.jpg"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LaneBStation s;
        TFrmMain_publicWeight &w = s.start();
        w.raster_benabled = false;
        w.bMidEnabled = QString::fromUtf8(c.mode3);
        w.bMidEnabled2 = QString::fromUtf8(c.mode4);
        if (!c.uploadWorks)
            s.office.reply(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::refused(1, QStringLiteral("满")));
        s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::ok());
        Arrive(s, LaneBStation::line(kPlate, kSale, QStringLiteral("1")));
        ASSERT_TRUE(s.settleB(20000));
        w.BtnWeightB->click();
        // The snapshots are taken in all modes, even when nothing is uploaded or the upload fails.
        EXPECT_FALSE(w.Edt_bImageLeft.isEmpty());
        EXPECT_FALSE(w.Edt_bImageRight.isEmpty());
        EXPECT_EQ(w.weighedB, c.saved);
        EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), c.saved ? 1 : 0);
        if (c.saved) {
            // Both pictures get the same stubbed path, so it appears twice with a comma between.
            // Without an upload the field is sent empty and holds no stray comma.
            EXPECT_EQ(s.body(QStringLiteral("api/sys/sal/firstWeigh")).value(QStringLiteral("carArriveImage")).toString(),
                      c.image);
        }
        // Only an upload that worked is told as one.
        EXPECT_EQ(s.memoHas(QStringLiteral("上传图片3成功")), c.uploadWorks && QString::fromUtf8(c.mode3) != "0");
        if (QString::fromUtf8(c.mode3) == "1" && !c.uploadWorks) {
            EXPECT_TRUE(s.memoHas(QStringLiteral("上传图片3失败,请重新点击")));
        }
    }
}

TEST(LaneBWeighing, SaversByTableCodeAndState)
{
    // Two kinds of failure are kept apart. If the weighing itself is refused, the lane stays
    // unweighed and can be tried again. If the stock document after it is refused, the weighing
    // stands, and told holds the separate message about the document.
    struct Case {
        const char *label;
        QString table, carFlag;
        QJsonObject extra;
        const char *failingPath; // answered with a refusal
        bool saved;
        QStringList asked, notAsked;
        QString memo;
        QString told = {}; // memo and error-log line of a document the back office refused
    } cases[] = {
        {"sale second weighing without a warehouse sends nothing", kSale, "2", {{"stockId", ""}}, nullptr, false, {},
         {"api/sys/sal/secondWeigh", "api/sys/stk/saveStkOutSale"}, "没有出货仓库，无法二次过磅! 请补充后台补充仓库"},
        {"failed stock-out document keeps the weighing", kSale, "2", {}, "api/sys/stk/saveStkOutSale", true,
         {"api/sys/sal/secondWeigh", "api/sys/stk/saveStkOutSale"}, {}, " 提货单二次称重成功！20",
         "车号:闽C12345 销售出库单生成失败 拒绝"},
        {"failed stock-in document keeps the weighing", kPurchase, "2", {}, "api/sys/stk/saveStkInPurchase", true,
         {"api/sys/pur/twiceWeigh", "api/sys/stk/saveStkInPurchase"}, {}, " 送货单二次称重成功！20",
         "车号:闽C12345 采购入库单生成失败 拒绝"},
        {"a ship's purchase makes no stock-in document", kPurchase, "2", {{"shipFlag", "1"}}, nullptr, true,
         {"api/sys/pur/twiceWeigh"}, {"api/sys/stk/saveStkInPurchase"}, " 送货单二次称重成功！20"},
        {"refused first weighing", kPurchase, "1", {}, "api/sys/pur/onceWeigh", false, {"api/sys/pur/onceWeigh"}, {},
         "拒绝"},
        {"small car at its second step is never saved", "base_car_log", "2", {}, nullptr, false, {},
         {"api/sys/saveBaseCarLog"}, ""},
        {"small car passes", "base_car_log", "0", {}, nullptr, true, {"api/sys/saveBaseCarLog"}, {}, " 小车进出成功！20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LaneBStation s;
        TFrmMain_publicWeight &w = s.start();
        // All savers accept first and the failing one is overridden afterwards, so the order of
        // these two steps matters. A request sent to a wrong path would also be accepted and then
        // show up in the counts.
        for (const char *path : {"api/sys/sal/secondWeigh", "api/sys/stk/saveStkOutSale", "api/sys/pur/twiceWeigh",
                                 "api/sys/stk/saveStkInPurchase", "api/sys/pur/onceWeigh", "api/sys/saveBaseCarLog"})
            s.office.reply(QString::fromUtf8(path), FakeReply::ok());
        if (c.failingPath)
            s.office.reply(QString::fromUtf8(c.failingPath), LaneAStation::refused(1, QStringLiteral("拒绝")));
        ArriveQuietly(s, LaneBStation::line(kPlate, c.table, c.carFlag, c.extra));
        ASSERT_TRUE(s.settleB(20000));
        w.BtnWeightB->click();
        EXPECT_EQ(w.weighedB, c.saved);
        for (const QString &path : c.asked)
            EXPECT_EQ(s.office.count(path), 1) << path.toStdString();
        for (const QString &path : c.notAsked)
            EXPECT_EQ(s.office.count(path), 0) << path.toStdString();
        if (!c.memo.isEmpty()) {
            // Matching the end of the newest line also proves that nothing follows the weight: a
            // created document would add its "已生成" text after the 20.
            EXPECT_TRUE(s.f.memoLines().first().endsWith(c.memo)) << s.f.memoLines().first().toStdString();
        }
        EXPECT_FALSE(s.memoHas(QStringLiteral("已生成")));
        if (c.told.isEmpty()) {
            EXPECT_FALSE(s.memoHas(QStringLiteral("生成失败")));
        } else {
            EXPECT_TRUE(s.memoHas(c.told)) << s.f.memoLines().join(QLatin1Char('\n')).toStdString();
            // A refused document has to reach the error log as well, because the lane itself goes
            // on as if finished.
            EXPECT_TRUE(ReadLogText(QStringLiteral("ErrorLog")).contains(c.told));
        }
    }
}

TEST(LaneBWeighing, SmallCarFlagFollowsTheCameraMode)
{
    struct Case {
        int camera;
        const char *flag;
    } cases[] = {{cidBLeft, "1"}, {cidBRight, "2"}, {0, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.camera);
        // Mode "4" at the right camera must not change its flag: left gives "1", right gives "2",
        // and no camera gives "0".
        LaneBStation s(QStringLiteral("BRIGHTENABLED=4\r\n"));
        TFrmMain_publicWeight &w = s.start();
        s.office.reply(QStringLiteral("api/sys/saveBaseCarLog"), FakeReply::ok());
        TVCarWeightInfo rec;
        rec.carNo = kPlate;
        rec.carArriveWeightAmount = QStringLiteral("1.5");
        // The saver is called without a lane or a scale, so the record holds just the plate and
        // weight set here. It is also changed by the call: carFlag becomes "3" and the arrival
        // time is filled in.
        ASSERT_TRUE(w.SaveSmallCarLog(rec, true, c.camera ? FindCameraById(c.camera) : nullptr));
        const QJsonObject body = s.body(QStringLiteral("api/sys/saveBaseCarLog"));
        EXPECT_EQ(body.value(QStringLiteral("entryExitFlag")).toString(), QString::fromUtf8(c.flag));
        EXPECT_EQ(body.value(QStringLiteral("deviceNo")).toString(), QStringLiteral("DB01"));
        EXPECT_EQ(rec.carFlag, QStringLiteral("3"));
        EXPECT_EQ(rec.carArriveTime, QStringLiteral("2026-12-16 10:00:00"));
    }
}

TEST(LaneBWeighing, LaneResetDuringTheSaveIsNotMarkedWeighedAndASecondPressIsIgnored)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    ArriveQuietly(s, LaneBStation::line(kPlate, kSale, QStringLiteral("1"), {}));
    // With the left camera set, a normal end of the weighing would open the right barrier. That
    // gives the zero count at the end its meaning.
    w.triggerCameraB = FindCameraById(cidBLeft);
    ASSERT_TRUE(s.settleB(20000));
    s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::delayed(400));
    bool busyAfterReset = false;
    // Both timers fire while the click further down waits for the answer due at 400 ms: the second
    // press at 100 ms, the reset at 200 ms. They must be started first, since that click does not
    // return until the save is over.
    QTimer::singleShot(100, &w, [&] { w.BtnWeightB->click(); });
    QTimer::singleShot(200, &w, [&] {
        w.ReloadConfiguration();
        // The reset must leave weighBusyB set, because the first save is still running. Clearing
        // it would let a new weighing start beside the old one; the running weighing lowers it
        // when it ends.
        busyAfterReset = w.weighBusyB;
    });
    w.BtnWeightB->click();
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 1);
    EXPECT_TRUE(busyAfterReset);
    EXPECT_FALSE(w.weighBusyB);
    // The late answer belongs to a truck that is no longer on the lane, so it must neither mark
    // the lane as weighed nor raise a barrier.
    EXPECT_FALSE(w.weighedB);
    EXPECT_TRUE(w.lbl_outputPlate->text().isEmpty());
    EXPECT_EQ(s.gatesOf(cidBRight), 0);
}

TEST(LaneBWeighing, TimerWeighsFromTheMinimumWeight)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::ok());
    ArriveQuietly(s, LaneBStation::line(kPlate, kSale, QStringLiteral("1")));
    // The limit is included: a steady 790 kg is ignored and 800 kg is weighed. The tick is called
    // directly, so each load is tested without waiting for the timer.
    ASSERT_TRUE(s.settleB(790));
    w.outputTick();
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 0);
    ASSERT_TRUE(s.settleB(800));
    w.outputTick();
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 1);
    EXPECT_TRUE(w.weighedB);
}

TEST(LaneBTicket, ChosenByTableCodeStepAndReprint)
{
    // The ticket depends on the table code and the step after the weighing: a sale prints the
    // loading ticket at "2" and the outbound one at "3", a purchase the unloading ticket at "2"
    // and the inbound one at "4". The code is compared without regard to case. A small car has no
    // ticket, which counts as success.
    struct Case {
        const char *label;
        QString table, carFlag;
        bool reprint;
        bool result;
        QString caption, printer, a2;
    } cases[] = {
        {"loading", kSale, "2", false, true, "装货单", "入口打印机", "装货单"},
        {"loading reprint", kSale, "2", true, true, "装货单", "入口打印机", "装货单（补打）"},
        {"sales outbound reprint", kSale, "3", true, true, "销售出库单", "出口打印机", "销售出库单（补打）"},
        {"unloading reprint", "PUR_ARRIVAL_ENTRY", "2", true, true, "车毛重单", "入口打印机", "卸货单（补打）"},
        {"purchase inbound", kPurchase, "4", false, true, "采购入库单", "出口打印机", "采购入库单"},
        {"first step not printed", kSale, "1", false, false, "", "", ""},
        {"step not a number", kPurchase, "x", false, false, "", "", ""},
        {"small car prints nothing", "base_car_log", "2", false, true, "", "", ""},
        {"unknown table", "other", "2", false, false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LaneBStation s;
        TFrmMain_publicWeight &w = s.start();
        FakeOfficeState &office = s.officeApp.state();
        const std::pair<const char *, const char *> templates[] = {
            {"01装货单.xlsx", "装货单"}, {"02销售出库单.xlsx", "销售出库单"}, {"03卸货单.xlsx", "卸货单"},
            {"04采购入库单.xlsx", "采购入库单"}};
        // The fake templates hold just their title in row 2, column 1, the cell that a reprint
        // extends with "（补打）". For the unloading ticket this title differs from the caption.
        for (const auto &[file, title] : templates)
            office.templates[QString::fromUtf8(file)] = {{"sheet1", {{{2, 1}, QString::fromUtf8(title)}}}};
        TVCarWeightInfo rec;
        VCarWeightInfo_ReadJson(rec, LaneBStation::line(kPlate, c.table, c.carFlag));
        // The weighing number is needed for any ticket to be printed, so it is filled in by hand
        // here.
        rec.carArriveNo = QStringLiteral("in1");
        const TVCarWeightInfo before = rec;
        EXPECT_EQ(w.PrintWeightInfoTicket(&rec, c.reprint), c.result);
        EXPECT_EQ(rec.printerName, before.printerName); // the caller's record is not changed
        EXPECT_EQ(office.caption, c.caption);
        EXPECT_EQ(office.printedOn, c.caption.isEmpty() ? QStringList() : QStringList{c.printer});
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(office.cell(2, 1), c.a2);
        }
        EXPECT_TRUE(w.msgPanel->isHidden());
        // Hiding the panel leaves its text in place, so the last message can still be read: the
        // progress text after a success, the failure text after a refusal.
        EXPECT_EQ(w.msgPanel->text(), c.result ? (c.reprint ? QStringLiteral("正在补打,请稍等...")
                                                            : QStringLiteral("正在打印,请稍等..."))
                                               : QStringLiteral("打印失败"));
    }
}

TEST(LaneBTicket, WithoutWeighingNumberNothingIsShown)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    // The marker text shows whether the panel was touched. A record without a weighing number and
    // a null record are both turned away before a message appears or Excel is started.
    w.msgPanel->setText(QStringLiteral("旧"));
    TVCarWeightInfo rec;
    VCarWeightInfo_ReadJson(rec, LaneBStation::line(kPlate, kSale, QStringLiteral("2")));
    EXPECT_FALSE(w.PrintWeightInfoTicket(&rec, false));
    EXPECT_FALSE(w.PrintWeightInfoTicket(nullptr, false));
    EXPECT_EQ(w.msgPanel->text(), QStringLiteral("旧"));
    EXPECT_EQ(s.officeApp.state().instancesMade, 0);
}

TEST(LaneBWeighing, PasswordButtonRetestsTheFlagsAfterItsDialog)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::ok());
    ArriveQuietly(s, LaneBStation::line(kPlate, kSale, QStringLiteral("1")));
    ASSERT_TRUE(s.settleB(20000));
    PWBaseConfigs[TPWConfigKey::operatePWD].configName = QStringLiteral("1");
    // The configuration is global and outlives the station, so the password setting is cleared on
    // leaving the test, even when an ASSERT ends it early.
    ScopeExit restore([] { PWBaseConfigs[TPWConfigKey::operatePWD].configName.clear(); });
    // The automatic weighing starts while the operator types the password.
    w.passwordDialogHook = [&](const QString &) {
        // The dialog runs its own event loop, and the lane's timer keeps working behind it.
        // Setting the flag inside the hook imitates a weighing that began after the button's first
        // test, so the flags have to be tested again once the password is accepted.
        w.outputTimerBusy = true;
        return true;
    };
    w.BtnWeightPasswordB->click();
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 0);
    // A press that is given up must not leave the busy flag set, or the later presses in this test
    // would be ignored.
    EXPECT_FALSE(w.weighBusyB);
    w.outputTimerBusy = false;
    // A refused password weighs nothing even though the lane is free again; the accepted one after
    // it shows that nothing else was holding the weighing back.
    w.passwordDialogHook = [](const QString &) { return false; };
    w.BtnWeightPasswordB->click();
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 0);
    w.passwordDialogHook = [](const QString &) { return true; };
    w.BtnWeightPasswordB->click();
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 1);
    EXPECT_TRUE(w.weighedB);
    EXPECT_FALSE(w.weighBusyB);
}
