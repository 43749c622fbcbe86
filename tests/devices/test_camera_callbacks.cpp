// The camera set and the SDK callbacks: start-up, plate delivery from SDK threads, the
// WM_CAMERA_PLATE message, connection callbacks and the end of the set.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <atomic>
#include <cstring>
#include <thread>

#include "DahuaTestRecords.h"
#include "FakeCameraSdks.h"
#include "Gbk.h"
#include "TestFolder.h"
#include "dhTypes.h"
#include "ktCamera.h"

namespace {
// Stands in for the console: records the ids of the plate messages it receives.
class PlateReceiver : public QObject {
public:
    // Ids in order of arrival; a test that fires several events compares this list or its length,
    // so nothing here clears it.
    std::vector<int> ids;
    // Runs inside event(), on the thread that dispatches it, after the id has been stored. When
    // left empty, the message is just recorded.
    std::function<void(int)> onPlate;

protected:
    bool event(QEvent *e) override
    {
        // Anything but the plate message goes to the base class, so that QObject keeps its
        // ordinary handling of timers, deferred deletes and the like.
        if (e->type() != WM_CAMERA_PLATE)
            return QObject::event(e);
        // The cast is valid because the type has been checked above; it must not move ahead of
        // that check.
        const int id = static_cast<TCameraPlateEvent *>(e)->cameraId();
        ids.push_back(id);
        if (onPlate)
            onPlate(id);
        return true;
    }
};

// Delivers what other threads have posted to objects of the calling thread. Call it on the thread
// that made the receiver, after the callback has returned and before looking at the recorded ids.
void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Builds one plate event whose full picture repeats the plate bytes, so a test can tell which
// event a stored picture came from. Texts are GBK, as the callback takes them. Passing an empty
// closeup gives an event without a close-up.
FakeIcePlate icePlate(const QString &plate, const QByteArray &closeup = QByteArray("CLOSEUP"))
{
    FakeIcePlate p;
    p.address = "10.0.0.21";
    p.plate = Gbk::encode(plate);
    p.colour = Gbk::encode(QStringLiteral("蓝色"));
    p.picture = "FULL:" + p.plate;
    p.closeup = closeup;
    // Record and extension differ in both length and fill byte, so swapping or cutting them would
    // show in a comparison.
    p.record = QByteArray(540, 'r');
    p.extension = QByteArray(204, 'e');
    return p;
}

// Makes the whole camera set for one test. The members are built before SetUp, so the program
// folder and the scripted SDKs are in place when CreateCameras runs, and TearDown frees the
// cameras while console, video and SDKs still exist. One test calls FreeCameras itself, so the
// call in TearDown also has to cope with a set that is already gone.
class CameraSet : public ::testing::Test {
protected:
    void SetUp() override { CreateCameras(); }
    void TearDown() override { FreeCameras(); }
    // Stored picture paths are relative to the program folder and use backslashes; this turns one
    // into a path the test can open.
    QString full(const QString &relative) const { return folder.file(QString(relative).replace('\\', '/')); }

    ScopedProgramFolder folder;
    ScopedCameraSdks sdks;
    PlateReceiver console;
    QWidget video;
};
} // namespace

TEST_F(CameraSet, StartsTheSdksAndMakesSixteenCamerasInOrder)
{
    EXPECT_EQ(sdks.ice.inits, 1);
    EXPECT_TRUE(sdks.net.initialised);
    const QByteArray param = sdks.net.networkParam;
    // Stops the test on a wrong size, because the reads below use fixed offsets into the block.
    ASSERT_EQ(param.size(), kNetParamSize);
    EXPECT_EQ(DhReadInt32(param, 20), 0x300000);
    EXPECT_EQ(DhReadInt32(param, 24), 3000);
    EXPECT_EQ(param[36], 0);
    EXPECT_EQ(param[37], 7);
    EXPECT_EQ(DhReadInt32(param, 40), 0x700000);

    // The order is that of the Cameras array, not numeric: 46 stands third, before 43. Code that
    // goes by index depends on it.
    const int ids[] = {41, 42, 46, 43, 44, 45, 21, 22, 23, 24, 25, 31, 32, 33, 34, 35};
    for (int i = 0; i < kCameraCount; ++i) {
        ASSERT_NE(Cameras[i], nullptr);
        EXPECT_EQ(Cameras[i]->msgHint, ids[i]);
        EXPECT_EQ(FindCameraById(ids[i]), Cameras[i]);
        // The plate lookup answers just for cameras from kFirstPlateCameraIndex on; for the ones
        // before it the result must be null although FindCameraById knows them.
        EXPECT_EQ(FindPlateCameraById(ids[i]), i >= kFirstPlateCameraIndex ? Cameras[i] : nullptr);
        // Compares neighbours, so the first camera is left out: index i - 1 would be -1.
        if (i > 0) {
            EXPECT_NE(Cameras[i]->msgRandom, Cameras[i - 1]->msgRandom);
        }
    }
    EXPECT_EQ(FindCameraById(99), nullptr);
}

// Follows one plate from the SDK callback to the console: the result is stored under the camera, a
// message with the camera's id is posted, and the receiver then copies the result.
TEST_F(CameraSet, IcePlateIsStoredAndPosted)
{
    TKTCamera *camera = FindCameraById(cidALeft);
    ASSERT_TRUE(camera->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.21")));
    ASSERT_TRUE(sdks.ice.firePlate(camera->iceHandle(), icePlate(QStringLiteral("闽A/../12"))));
    EXPECT_TRUE(console.ids.empty()); // posted, not sent
    drainEvents();
    EXPECT_EQ(console.ids, std::vector<int>{21});

    const TCameraPlateResult r = camera->CopyPlateResult();
    // The plate text is kept exactly as it was read, slashes and dots included; cleaning applies
    // to the file name.
    EXPECT_EQ(r.plate, QStringLiteral("闽A/../12"));
    EXPECT_EQ(r.carNumber, r.plate);
    EXPECT_EQ(r.colour, QStringLiteral("蓝色"));
    EXPECT_EQ(r.address, QStringLiteral("10.0.0.21"));
    EXPECT_EQ(r.picture, "FULL:" + Gbk::encode(r.plate));
    EXPECT_EQ(r.closeup, QByteArray("CLOSEUP"));
    EXPECT_EQ(r.iceRecord, QByteArray(540, 'r'));
    EXPECT_EQ(r.iceRecordExtension, QByteArray(204, 'e'));
    // The close-up is saved; the plate cannot lead the file out of the picture folder.
    ASSERT_TRUE(r.carImage.endsWith(QStringLiteral("_plate.jpg")));
    // The name holds the camera id 21 and the cleaned plate: in "闽A/../12" the slashes go and the
    // two dots become one, which gives "闽A.12".
    EXPECT_TRUE(r.carImage.contains(QStringLiteral("-21闽A.12-")));
    EXPECT_EQ(ReadFileBytes(full(r.carImage)), QByteArray("CLOSEUP"));

    // No close-up: no new picture path.
    ASSERT_TRUE(sdks.ice.firePlate(camera->iceHandle(), icePlate(QStringLiteral("闽A3"), QByteArray())));
    // The path of the earlier plate stays while the number moves on to the new one. A manual snap
    // on a ctDahuaItc camera behaves differently and empties the path.
    EXPECT_EQ(camera->carImage(), r.carImage);
    EXPECT_EQ(camera->carNumber(), QStringLiteral("闽A3"));
}

TEST_F(CameraSet, IcePlatesOfOtherCamerasOrAfterLogoutGoNowhere)
{
    // A monitor camera is not served by the plate callback.
    TKTCamera *monitor = FindCameraById(cidAMid);
    // Same SDK type and a working login, so what keeps the plate out is the camera's place in the
    // set.
    ASSERT_TRUE(monitor->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.41")));
    ASSERT_TRUE(sdks.ice.firePlate(monitor->iceHandle(), icePlate(QStringLiteral("闽A1"))));
    EXPECT_TRUE(monitor->carNumber().isEmpty());

    // After a logout the message has no receiver; the plate is still kept.
    TKTCamera *camera = FindCameraById(cidARight);
    ASSERT_TRUE(camera->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.31")));
    ASSERT_TRUE(camera->Logout());
    const QByteArray gbkPlate = Gbk::encode(QStringLiteral("闽A2"));
    // The callback is called directly with the camera as user value, because a logged-out camera
    // has handle 0 and nothing to fire on.
    RunOnSdkThread([&] {
        OnIcePlate(camera, "a", gbkPlate.constData(), "", nullptr, 0, nullptr, 0, nullptr, nullptr);
        // A null user value names no camera; the call has to return without storing or posting.
        OnIcePlate(nullptr, "a", "x", "", nullptr, 0, nullptr, 0, nullptr, nullptr);
    });
    drainEvents();
    EXPECT_TRUE(console.ids.empty());
    EXPECT_EQ(camera->carNumber(), QStringLiteral("闽A2"));

    // Pictures beyond the 1 MiB buffers are not taken.
    FakeIcePlate big = icePlate(QStringLiteral("闽A4"), QByteArray(kPlatePictureBufferSize + 1, 'c'));
    // Both pictures are one byte over the limit, 1048577 bytes, so each check is tested at its
    // edge.
    big.picture = QByteArray(kPlatePictureBufferSize + 1, 'p');
    ASSERT_TRUE(camera->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.31")));
    ASSERT_TRUE(sdks.ice.firePlate(camera->iceHandle(), big));
    const TCameraPlateResult r = camera->CopyPlateResult();
    EXPECT_TRUE(r.picture.isEmpty());
    EXPECT_TRUE(r.closeup.isEmpty());
    // This camera has had no close-up so far, and a refused one is not written, so there is still
    // no path.
    EXPECT_TRUE(r.carImage.isEmpty());
}

// Runs one subscription through a plate, two events that do not count, a barrier command and a
// plate with a bad picture offset. The steps build on each other: later checks compare with the
// number of messages and the plate left by earlier ones.
TEST_F(CameraSet, TrafficEventsDeliverPlates)
{
    TKTCamera *camera = FindCameraById(cidBLeft);
    ASSERT_TRUE(camera->Login(&console, ctDahuaItc, &video, QString(), QString(), QStringLiteral("10.0.0.22")));
    // Traffic events carry the subscription handle, and the camera is found by it; 0 would mean
    // that the subscription failed.
    const NetHandle sub = camera->subscribeHandle();
    ASSERT_NE(sub, 0);
    const QByteArray buffer("FULLCLOS");

    ASSERT_TRUE(sdks.net.fireTrafficEvent(sub, 23, FakeJunctionRecord(QStringLiteral("闽B12345")), buffer));
    drainEvents();
    EXPECT_EQ(console.ids, std::vector<int>{22});
    TCameraPlateResult r = camera->CopyPlateResult();
    EXPECT_EQ(r.carNumber, QStringLiteral("闽B12345"));
    EXPECT_EQ(r.carColor, QStringLiteral("黄色"));
    EXPECT_EQ(r.plate, r.carNumber);
    // The buffer holds "FULL" in bytes 0 to 3 and "CLOS" in bytes 4 to 7; the record's offsets cut
    // it into the two pictures.
    EXPECT_EQ(r.picture, QByteArray("FULL"));
    EXPECT_EQ(r.closeup, QByteArray("CLOS"));
    EXPECT_EQ(ReadFileBytes(full(r.carImage)), QByteArray("CLOS"));

    // "无牌车" and a gate event post nothing and change nothing.
    ASSERT_TRUE(sdks.net.fireTrafficEvent(sub, 23, FakeJunctionRecord(QStringLiteral("无牌车")), buffer));
    ASSERT_TRUE(sdks.net.fireTrafficEvent(sub, 24, FakeJunctionRecord(QStringLiteral("闽B9")), buffer));
    drainEvents();
    EXPECT_EQ(console.ids.size(), 1u);
    EXPECT_EQ(camera->carNumber(), QStringLiteral("闽B12345"));

    // The barrier leaves the subscription running: the next plate still arrives, and a full
    // picture offset past the buffer is refused, logged and posted all the same.
    ASSERT_TRUE(camera->OpenGate());
    // The command carries the plate of the last event that counted. The gate event's "闽B9" has not
    // replaced it.
    EXPECT_EQ(DhReadText(sdks.net.controls.back().input, 8, 64), QStringLiteral("闽B12345"));
    // Offset 1 << 30 is 1073741824, far past the 8 bytes of the buffer, so the full picture cannot
    // be copied.
    ASSERT_TRUE(sdks.net.fireTrafficEvent(sub, 23, FakeJunctionRecord(QStringLiteral("闽B7"), 1 << 30), buffer));
    drainEvents();
    EXPECT_EQ(console.ids, (std::vector<int>{22, 22}));
    r = camera->CopyPlateResult();
    EXPECT_EQ(r.carNumber, QStringLiteral("闽B7"));
    EXPECT_TRUE(r.picture.isEmpty()); // no picture of the previous truck
    const QString log = ReadLogText(QStringLiteral("ktCamera22"));
    EXPECT_TRUE(log.contains(QStringLiteral("交通路口全景图错误")));
    EXPECT_TRUE(log.contains(QStringLiteral("交通卡口赋值成功")));
    // The line for event 24 is found in the log of id 99, which belongs to no camera in the set.
    EXPECT_TRUE(ReadLogText(QStringLiteral("ktCamera99")).contains(QStringLiteral("智能图片报警回调成功24")));

    // An unknown subscription and handle 0 reach no camera.
    RunOnSdkThread([&] {
        const QByteArray rec = FakeJunctionRecord(QStringLiteral("闽B8"));
        // Cameras without a subscription hold handle 0, so a plain comparison would give this
        // event to one of them.
        OnDahuaTrafficEvent(0, 23, reinterpret_cast<const unsigned char *>(rec.constData()), int(rec.size()), nullptr,
                            0, nullptr);
        OnDahuaTrafficEvent(sub + 1000, 23, reinterpret_cast<const unsigned char *>(rec.constData()), int(rec.size()),
                            nullptr, 0, nullptr);
    });
    drainEvents();
    // Still the two messages from before: neither call has posted anything.
    EXPECT_EQ(console.ids.size(), 2u);
}

// A manual snap must replace the whole plate result. If the junction's pictures stayed, the new
// truck's number would be shown with the picture of the truck before it.
TEST_F(CameraSet, ManualSnapOffersNoPictureOfTheEventBefore)
{
    TKTCamera *camera = FindCameraById(cidBLeft);
    ASSERT_TRUE(camera->Login(&console, ctDahuaItc, &video, QString(), QString(), QStringLiteral("10.0.0.22")));
    const NetHandle sub = camera->subscribeHandle();
    // Both cases use the same camera; the junction event at the start of the loop fills the result
    // again, so there is something old to clear in each.
    const struct {
        const char *name;
        bool closeup; // the snap's object block points at a close-up of its own
    } cases[] = {{"snap without a close-up", false}, {"snap with its own close-up", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A junction event leaves its full picture and close-up in the plate result.
        ASSERT_TRUE(sdks.net.fireTrafficEvent(sub, 23, FakeJunctionRecord(QStringLiteral("闽B11111")), "FULLCLOS"));
        drainEvents();
        ASSERT_EQ(camera->CopyPlateResult().picture, QByteArray("FULL"));
        ASSERT_FALSE(camera->carImage().isEmpty());

        // The operator's manual snap of the next truck.
        QByteArray snap(4000, '\0');
        const QByteArray plate = Gbk::encode(QStringLiteral("闽B22222"));
        // Seven bytes without a terminator are enough, since the record was filled with zeros.
        std::memcpy(snap.data() + 4, "ManSnap", 7);
        std::memcpy(snap.data() + 1620, plate.constData(), static_cast<size_t>(plate.size()));
        if (c.closeup) {
            // The object block starts at 184, so the flag is byte 611, the offset is at 612 and
            // the length at 616. Offset 4 and length 4 select "SNAP" from "xxxxSNAP".
            snap[184 + 427] = 1;
            DhWriteInt32(snap, 184 + 428, 4);
            DhWriteInt32(snap, 184 + 432, 4);
        }
        // The list grows through both cases, junction messages included: it holds 1 id here in the
        // first round and 3 in the second. Hence the comparison with before + 1.
        const size_t before = console.ids.size();
        ASSERT_TRUE(sdks.net.fireTrafficEvent(sub, 280, snap, "xxxxSNAP"));
        drainEvents();
        ASSERT_EQ(console.ids.size(), before + 1);

        const TCameraPlateResult r = camera->CopyPlateResult();
        EXPECT_EQ(r.carNumber, QStringLiteral("闽B22222"));
        EXPECT_TRUE(r.picture.isEmpty()) << "the junction's full picture is no picture of this truck";
        if (c.closeup) {
            EXPECT_EQ(r.closeup, QByteArray("SNAP"));
            EXPECT_TRUE(r.carImage.contains(QStringLiteral("-22闽B22222-")));
            EXPECT_EQ(ReadFileBytes(full(r.carImage)), QByteArray("SNAP"));
        } else {
            EXPECT_TRUE(r.closeup.isEmpty());
            // With no close-up to save, the path is emptied too, so the junction's file is not
            // offered for this truck.
            EXPECT_TRUE(r.carImage.isEmpty());
        }
    }
}

// Drives the callbacks that are matched by login handle: connection state, snapshot data and live
// stream. The status checks depend on their order, as each one starts from the state the previous
// callback left.
TEST_F(CameraSet, ConnectionSnapshotAndStreamCallbacks)
{
    TKTCamera *camera = FindCameraById(cidAMid);
    ASSERT_TRUE(camera->Login(&console, ctDahuaIpc, &video, QString(), QString(), QStringLiteral("10.0.0.41")));
    const NetHandle login = camera->loginHandle();
    Cameras[1]->setStatus(true); // a camera without a login: handle 0 must never match it

    sdks.net.fireDisconnect(login);
    EXPECT_FALSE(camera->status());
    sdks.net.fireReconnect(login);
    EXPECT_TRUE(camera->status());
    // Sets the status to false first, so that the true checked below can come only from the
    // sub-link callback.
    sdks.net.fireDisconnect(login);
    sdks.net.fireSubDisconnect(login);
    EXPECT_TRUE(camera->status());
    sdks.net.fireDisconnect(0);
    EXPECT_TRUE(Cameras[1]->status());
    const QString log = ReadLogText(QStringLiteral("ktCamera41"));
    for (const char *line : {"连接断开", "自动重连成功", "子链接断开"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;

    sdks.net.fireSnapshot(login, QByteArray("SNAP"));
    const QString snap = camera->snapFileName();
    ASSERT_FALSE(snap.isEmpty());
    EXPECT_EQ(ReadFileBytes(full(snap)), QByteArray("SNAP"));
    EXPECT_TRUE(ReadLogText(QStringLiteral("ktCamera41")).contains(QStringLiteral("远程抓图jpg保存成功")));

    TKTCamera *viewer = FindCameraById(cidVideo);
    ASSERT_TRUE(viewer->Login(&console, ctDahuaPlay, &video, QString(), QString(), QStringLiteral("10.0.0.44")));
    // The stream data goes on to the player under port 44, which is the id of this camera.
    sdks.net.fireRealData(viewer->realPlayHandle(), QByteArray("STREAM"));
    ASSERT_EQ(sdks.player.inputs.size(), 1u);
    EXPECT_EQ(sdks.player.inputs[0], (std::pair<int, QByteArray>(44, QByteArray("STREAM"))));
}

TEST_F(CameraSet, FreedCamerasReceiveNoMoreCallbacks)
{
    TKTCamera *camera = FindCameraById(cidALeft);
    ASSERT_TRUE(camera->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.21")));
    const IceHandle handle = camera->iceHandle();
    // Ends the connections but keeps the camera objects, which is why the same pointer can log in
    // again below.
    LogoutAllCameras();
    EXPECT_TRUE(sdks.ice.openFor(handle)->closed);
    ASSERT_TRUE(camera->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.21")));
    // The user value given to the SDK at login is the camera's address. It has to be fetched now,
    // because FreeCameras deletes the object it points to.
    void *user = sdks.ice.opens.back().user;

    FreeCameras();
    EXPECT_TRUE(sdks.net.cleanedUp);
    EXPECT_EQ(sdks.ice.finis, 1);
    // The array entries must be null after the end of the set, so that a late callback finds no
    // camera to match its user value.
    for (TKTCamera *c : Cameras)
        EXPECT_EQ(c, nullptr);
    // The SDK still holds the old user value: the callback must not touch the freed object.
    RunOnSdkThread([&] { OnIcePlate(user, "a", "闽A1", "", nullptr, 0, nullptr, 0, nullptr, nullptr); });
    drainEvents();
    EXPECT_TRUE(console.ids.empty());
}

// One thread delivers 300 plates while the main thread keeps copying the result. Each copy must
// come from a single event, so storing and copying have to exclude each other for the whole
// result, not field by field.
TEST_F(CameraSet, ConsoleNeverCopiesAMixedPlateResult)
{
    TKTCamera *camera = FindCameraById(cidALeft);
    ASSERT_TRUE(camera->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.21")));
    const IceHandle handle = camera->iceHandle();
    constexpr int kEvents = 300;

    std::atomic<int> bad{0};
    // Tests a copy against itself: both pictures, the number and the file path must all contain
    // the plate of that same copy. An empty plate is the state before the first event and is
    // skipped.
    auto check = [&](const TCameraPlateResult &r) {
        if (r.plate.isEmpty())
            return;
        const QByteArray plate = Gbk::encode(r.plate);
        if (r.picture != "FULL:" + plate + QByteArray(50000, 'x') || r.closeup != "CLOSE:" + plate
            || r.carNumber != r.plate
            || !r.carImage.contains(r.plate))
            ++bad;
    };
    // The result may already belong to a later event than the one announced. That is allowed,
    // because check() does not expect a certain plate.
    console.onPlate = [&](int id) { check(FindCameraById(id)->CopyPlateResult()); };

    std::atomic<bool> done{false};
    std::thread sdkThread([&] {
        for (int i = 0; i < kEvents; ++i) {
            // The number is padded to five digits, so i = 7 gives "闽A00007" and the last event, i
            // = 299, gives "闽A00299".
            const QString plate = QStringLiteral("闽A%1").arg(i, 5, 10, QLatin1Char('0'));
            FakeIcePlate p = icePlate(plate, "CLOSE:" + Gbk::encode(plate));
            p.picture = "FULL:" + Gbk::encode(plate) + QByteArray(50000, 'x'); // a copy that takes a while
            sdks.ice.callPlate(handle, p);
        }
        done = true;
    });
    // Copies as often as it can while the thread writes. The spin limit ends the loop even if done
    // is not set; the join below waits for the thread in either case.
    for (int spins = 0; spins < 1000000 && !done; ++spins) {
        check(camera->CopyPlateResult());
        QCoreApplication::processEvents();
    }
    sdkThread.join();
    // After the join nothing more can be posted, so this delivers the rest and the count below can
    // be exact: one message per event, none merged or lost.
    drainEvents();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(console.ids.size(), static_cast<size_t>(kEvents));
    EXPECT_EQ(camera->carNumber(), QStringLiteral("闽A00299"));
}

// No ScopedCameraSdks here, so logins have no scripted SDK to reach. Each type has to fail with a
// plain false, and the calls after it have to do the same.
TEST(CameraSetWithoutLibraries, CamerasStayOfflineAndTheStationGoesOn)
{
    ScopedProgramFolder folder;
    CreateCameras();
    QWidget video;
    QObject console;
    for (TKTCamera *camera : Cameras) {
        for (int type : {int(ctIce), int(ctDahuaIpc), int(ctDahuaPlay), int(ctDahuaItc)}) {
            EXPECT_FALSE(camera->Login(&console, type, &video, QString(), QString(), QStringLiteral("10.0.0.9")));
            EXPECT_FALSE(camera->status());
        }
        EXPECT_FALSE(camera->GetStatus());
        EXPECT_FALSE(camera->OpenGate());
        EXPECT_FALSE(camera->Announce(QStringLiteral("x")));
    }
    // Must get through a set in which no camera has a connection, and leave it fit to be freed.
    LogoutAllCameras();
    FreeCameras();
}
