// The camera object against the scripted SDKs: logins, logouts, live video, snapshots,
// barrier and picture files.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QWidget>

#include "FakeCameraSdks.h"
#include "TestFolder.h"
#include "dhTypes.h"
#include "ktCamera.h"

namespace {
// One camera on its own, without the set. It is declared last and so destroyed first, while the
// window, the receiver, the scripted SDKs and the folder still exist.
class CameraObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The password used when a login passes an empty one.
        WriteFileBytes(folder.file("bin/Installation.ini"), "[INSTALLATION]\r\nCAMERAPASSWORD=Cam0123456\r\n");
        // The id shows up in the log name, ktCamera21, and in the names of saved pictures.
        camera.msgHint = 21;
    }
    QString full(const QString &relative) const { return folder.file(QString(relative).replace('\\', '/')); }

    ScopedProgramFolder folder;
    ScopedCameraSdks sdks;
    QObject receiver;
    QWidget video;
    TKTCamera camera;
};
} // namespace

TEST_F(CameraObject, IceLoginClosesTheOldConnectionFirst)
{
    ASSERT_TRUE(camera.Login(&receiver, ctIce, &video, QString(), QString(), QStringLiteral(" 10.0.0.21 ")));
    // Kept because the second login replaces the camera's handle, and the check below needs the
    // old one.
    const IceHandle first = camera.iceHandle();
    ASSERT_TRUE(camera.Login(&receiver, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.22")));

    ASSERT_EQ(sdks.ice.opens.size(), 2u);
    EXPECT_TRUE(sdks.ice.openFor(first)->closed);
    EXPECT_FALSE(sdks.ice.openFor(camera.iceHandle())->closed);
    // The reference is used up before the next Login adds to opens, since a growing container may
    // move its entries.
    const FakeIceSdk::Open &open = sdks.ice.opens[0];
    EXPECT_EQ(open.address, QStringLiteral("10.0.0.21")); // trimmed
    EXPECT_TRUE(open.preview);
    EXPECT_EQ(open.stream, 1);
    EXPECT_EQ(open.mode, 1);
    EXPECT_EQ(open.window, video.winId());
    // The camera's own address is the user value, which is how a plate callback finds its camera
    // again.
    EXPECT_EQ(open.user, &camera);
    EXPECT_EQ(camera.msgType, ctIce);
    EXPECT_EQ(camera.ip, QStringLiteral("10.0.0.22"));
    EXPECT_EQ(camera.videoHwnd, video.winId());
    EXPECT_EQ(camera.msgHandle(), &receiver);
    EXPECT_TRUE(camera.status());
    EXPECT_TRUE(ReadLogText(QStringLiteral("ktCamera21")).contains(QStringLiteral("登录成功 华夏智信10.0.0.22")));

    // Without a video window: a plain device connection.
    ASSERT_TRUE(camera.Login(&receiver, ctIce, nullptr, QString(), QString(), QStringLiteral("10.0.0.23")));
    EXPECT_FALSE(sdks.ice.opens.back().preview);

    EXPECT_TRUE(camera.Logout());
    EXPECT_TRUE(sdks.ice.opens.back().closed);
    // Logout has to reset the handle, window, address and receiver together; a leftover receiver
    // would still be sent messages.
    EXPECT_EQ(camera.iceHandle(), 0u);
    EXPECT_FALSE(camera.status());
    EXPECT_TRUE(camera.ip.isEmpty());
    EXPECT_EQ(camera.videoHwnd, 0u);
    EXPECT_EQ(camera.msgHandle(), nullptr);
    EXPECT_EQ(camera.msgType, ctIce); // the type stays
}

// A failed login must leave no handle, no online status and no type behind. The cases share one
// camera, so each also shows that the failure before it left nothing that disturbs the next.
TEST_F(CameraObject, FailedLoginsLeaveTheCameraOffline)
{
    // Answers false here, whereas a camera that has logged in and out before answers true to a
    // further logout.
    EXPECT_FALSE(camera.Logout()); // never logged in
    // An address of blanks is empty after trimming and is refused before the SDK is asked to open
    // anything.
    EXPECT_FALSE(camera.Login(&receiver, ctIce, &video, QString(), QString(), QStringLiteral("  ")));
    EXPECT_TRUE(sdks.ice.opens.empty());
    sdks.ice.failOpen = true;
    EXPECT_FALSE(camera.Login(&receiver, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.21")));
    EXPECT_FALSE(camera.Login(&receiver, 7, &video, QString(), QString(), QStringLiteral("10.0.0.21")));
    EXPECT_TRUE(ReadLogText(QStringLiteral("ktCamera21")).isEmpty()); // nothing logged

    // Scripts a refusal with error 1 and three attempts left, the two numbers expected in the log
    // lines below.
    sdks.net.loginFails = true;
    sdks.net.loginError = 1;
    sdks.net.attemptsLeft = 3;
    EXPECT_FALSE(camera.Login(&receiver, ctDahuaIpc, &video, QStringLiteral("wrong"), QString(), QStringLiteral("10.0.0.41")));
    EXPECT_EQ(camera.loginHandle(), 0);
    EXPECT_FALSE(camera.status());
    EXPECT_EQ(camera.msgType, 0);
    const QString log = ReadLogText(QStringLiteral("ktCamera21"));
    EXPECT_TRUE(log.contains(QStringLiteral("登录失败1")));
    EXPECT_TRUE(log.contains(QStringLiteral("登录失败 密码不正确,剩余登录次数3")));
    // The password that was tried must not appear in the log.
    EXPECT_FALSE(log.contains(QStringLiteral("wrong")));
}

TEST_F(CameraObject, NetworkLoginBlockAndDefaultPassword)
{
    // An empty password takes the one from the ini file. The fifth argument has no effect on the
    // request, which still carries "admin".
    ASSERT_TRUE(camera.Login(&receiver, ctDahuaIpc, nullptr, QString(), QStringLiteral("ignored"),
                             QStringLiteral("10.0.0.41")));
    // A password passed by the caller goes before the ini file's and is trimmed: " own " becomes
    // "own".
    ASSERT_TRUE(camera.Login(&receiver, ctDahuaIpc, nullptr, QStringLiteral(" own "), QString(),
                             QStringLiteral("10.0.0.41")));
    ASSERT_EQ(sdks.net.logins.size(), 2u);
    EXPECT_TRUE(sdks.net.logins[0].loggedOut); // a new login ends the old one
    const QByteArray request = sdks.net.logins[0].request;
    // Pins the layout of the login block: the texts take 64 bytes each, so the address covers 4 to
    // 67, a number follows at 68, and the next texts start at 72 and 136.
    EXPECT_EQ(DhReadInt32(request, 0), 212);
    EXPECT_EQ(DhReadText(request, 4, 64), QStringLiteral("10.0.0.41"));
    EXPECT_EQ(DhReadInt32(request, 68), 37777);
    EXPECT_EQ(DhReadText(request, 72, 64), QStringLiteral("admin"));
    EXPECT_EQ(DhReadText(request, 136, 64), QStringLiteral("Cam0123456"));
    EXPECT_EQ(DhReadText(sdks.net.logins[1].request, 136, 64), QStringLiteral("own"));
    EXPECT_TRUE(sdks.net.plays.empty()); // no video window, no live video
    const QString log = ReadLogText(QStringLiteral("ktCamera21"));
    EXPECT_TRUE(log.contains(QStringLiteral("登录成功 大华设备 10.0.0.41 通道数量为1 登录时间限制为5")));
    EXPECT_FALSE(log.contains(QStringLiteral("Cam0123456")));
}

// With a video window this type opens two things on top of the login, live video and an event
// subscription, and one Logout has to end all three.
TEST_F(CameraObject, TrafficCameraPlaysSubscribesAndEndsBothAtLogout)
{
    ASSERT_TRUE(camera.Login(&receiver, ctDahuaItc, &video, QStringLiteral("pw"), QString(), QStringLiteral("10.0.0.22")));
    ASSERT_EQ(sdks.net.plays.size(), 1u);
    EXPECT_EQ(sdks.net.plays[0].window, video.winId());
    EXPECT_EQ(sdks.net.plays[0].channel, 0);
    ASSERT_EQ(sdks.net.subscriptions.size(), 1u);
    EXPECT_EQ(sdks.net.subscriptions[0].eventType, 1u);
    EXPECT_TRUE(sdks.net.subscriptions[0].needPicture);
    EXPECT_EQ(camera.videoHwnd, video.winId());

    // The barrier keeps the subscription and sends a placeholder plate when none is known.
    EXPECT_TRUE(camera.OpenGate());
    EXPECT_FALSE(sdks.net.subscriptions[0].stopped);
    ASSERT_EQ(sdks.net.controls.size(), 1u);
    // The command block is 76 bytes: the plate text covers 8 to 71 and the last number 72 to 75.
    const QByteArray gate = sdks.net.controls[0].input;
    EXPECT_EQ(sdks.net.controls[0].code, 263);
    EXPECT_EQ(gate.size(), 76);
    EXPECT_EQ(DhReadInt32(gate, 4), 0);
    EXPECT_EQ(DhReadText(gate, 8, 64), QStringLiteral("无牌车"));
    EXPECT_EQ(DhReadInt32(gate, 72), 1);

    EXPECT_TRUE(camera.Logout());
    EXPECT_TRUE(sdks.net.subscriptions[0].stopped);
    EXPECT_TRUE(sdks.net.plays[0].stopped);
    EXPECT_TRUE(sdks.net.logins[0].loggedOut);
    EXPECT_EQ(camera.subscribeHandle(), 0);
    EXPECT_EQ(camera.realPlayHandle(), 0);
    EXPECT_FALSE(camera.status());
    EXPECT_EQ(camera.msgHandle(), nullptr);
    EXPECT_TRUE(camera.Logout()); // nothing left to end
    // The type stays set after a logout, so the refusal has to come from the missing login.
    EXPECT_FALSE(camera.OpenGate());

    // A refused logout keeps the login.
    ASSERT_TRUE(camera.Login(&receiver, ctDahuaIpc, nullptr, QString(), QString(), QStringLiteral("10.0.0.22")));
    sdks.net.logoutResult = false;
    EXPECT_FALSE(camera.Logout());
    // The handle is kept because the SDK still regards the login as open; dropping it would leave
    // no way to end it later.
    EXPECT_NE(camera.loginHandle(), 0);
    EXPECT_TRUE(ReadLogText(QStringLiteral("ktCamera21")).contains(QStringLiteral("注销失败")));
    // Put back so that a logout during the end of the test is accepted.
    sdks.net.logoutResult = true;
}

// For this type the SDK delivers the stream without a window and the player does the drawing. The
// player port is the camera id, so msgHint must be set before Login.
TEST_F(CameraObject, DecodingCameraFeedsThePlayer)
{
    camera.msgHint = 44;
    ASSERT_TRUE(camera.Login(&receiver, ctDahuaPlay, &video, QString(), QString(), QStringLiteral("10.0.0.44")));
    ASSERT_EQ(sdks.net.plays.size(), 1u);
    EXPECT_EQ(sdks.net.plays[0].window, 0u); // the player draws, not the SDK
    EXPECT_EQ(sdks.net.plays[0].flag, 31u);
    // The stream has to be open before it can play; the buffer size is 524288 bytes, 512 KiB.
    EXPECT_EQ(sdks.player.calls, (std::vector<QString>{QStringLiteral("OpenStream 44 524288"), QStringLiteral("Play 44")}));
    EXPECT_TRUE(camera.Logout());
    EXPECT_EQ(sdks.player.calls.back(), QStringLiteral("CloseStream 44"));
    EXPECT_FALSE(camera.Snapshot(QStringLiteral("x"))); // no snapshot for this type
}

TEST_F(CameraObject, NetworkSnapshotNeedsLiveVideo)
{
    ASSERT_TRUE(camera.Login(&receiver, ctDahuaIpc, nullptr, QString(), QString(), QStringLiteral("10.0.0.41")));
    // A marker: a refused snapshot must leave the earlier file name as it is.
    camera.setSnapFileName(QStringLiteral("image\\old.jpg"));
    EXPECT_FALSE(camera.Snapshot(QStringLiteral("闽A1")));
    EXPECT_EQ(camera.snapFileName(), QStringLiteral("image\\old.jpg"));
    EXPECT_TRUE(sdks.net.captures.empty());

    // Live video is the one thing that was missing; the same login now allows snapshots.
    ASSERT_TRUE(camera.StartPlay(0, video.winId()));
    // Format asked for, code passed to the SDK, and file ending. The unknown format 5 falls back
    // to code 1 and ".jpg".
    const struct {
        int format;
        int code;
        const char *ext;
    } cases[] = {{2, 2, ".jpg"}, {0, 0, ".bmp"}, {3, 3, ".jpg"}, {5, 1, ".jpg"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(camera.SnapshotAs(QStringLiteral(" 闽A/../1 "), c.format));
        EXPECT_EQ(sdks.net.captures.back().format, c.code);
        const QString rel = camera.snapFileName();
        EXPECT_TRUE(rel.startsWith(QStringLiteral("image\\") + QDate::currentDate().toString("yyyy-MM") + "\\"
                                   + QDate::currentDate().toString("dd") + "\\"));
        EXPECT_TRUE(rel.endsWith(QString::fromUtf8(c.ext)));
        EXPECT_TRUE(rel.contains(QStringLiteral("-21闽A.1-"))) << rel.toStdString(); // plate cleaned
        // The SDK writes the file itself, so it gets the absolute path while the camera keeps the
        // relative one.
        EXPECT_EQ(QDir::cleanPath(sdks.net.captures.back().path), QDir::cleanPath(full(rel)));
        EXPECT_TRUE(QFile::exists(full(rel)));
        // The number is kept as it was given, blanks and slashes included; just the file name uses
        // the cleaned form.
        EXPECT_EQ(camera.snapCarNumber(), QStringLiteral(" 闽A/../1 "));
    }
    const QString last = camera.snapFileName();
    sdks.net.captureResult = false;
    EXPECT_FALSE(camera.Snapshot(QStringLiteral("闽A2")));
    EXPECT_EQ(camera.snapFileName(), last);
    EXPECT_TRUE(ReadLogText(QStringLiteral("ktCamera21")).contains(QStringLiteral("本地抓图失败")));
}

TEST_F(CameraObject, IceSnapshotGateAndStatus)
{
    EXPECT_FALSE(camera.OpenGate());
    EXPECT_FALSE(camera.GetStatus());
    ASSERT_TRUE(camera.Login(&receiver, ctIce, nullptr, QString(), QString(), QStringLiteral("10.0.0.21")));
    EXPECT_TRUE(camera.OpenGate());
    EXPECT_EQ(sdks.ice.gates, std::vector<IceHandle>{camera.iceHandle()});
    EXPECT_TRUE(camera.GetStatus());
    // A status query that finds the device offline also updates the stored status, as the check
    // after it shows.
    sdks.ice.statusResult = 0;
    EXPECT_FALSE(camera.GetStatus());
    EXPECT_FALSE(camera.status());

    // The length is given explicitly: two bytes written as escapes plus the seven letters of
    // "picture" make 9.
    sdks.ice.captureBytes = QByteArray("\xFF\xD8picture", 9);
    ASSERT_TRUE(camera.Snapshot(QStringLiteral("闽A12345")));
    EXPECT_EQ(camera.snapCarNumber(), QStringLiteral("闽A12345"));
    EXPECT_TRUE(camera.snapFileName().endsWith(QStringLiteral(".jpg")));
    // The "_plate" ending marks saved close-ups, so a snapshot must not carry it.
    EXPECT_FALSE(camera.snapFileName().contains(QStringLiteral("_plate")));
    EXPECT_EQ(ReadFileBytes(full(camera.snapFileName())), sdks.ice.captureBytes);
    const QString saved = camera.snapFileName();
    sdks.ice.captureResult = 0;
    EXPECT_FALSE(camera.Snapshot(QStringLiteral("闽A2")));
    EXPECT_EQ(camera.snapFileName(), saved);

    // Captured but not written (the picture folder cannot be made): no snapshot, and the
    // previous truck's picture is not handed on as this one's.
    sdks.ice.captureResult = 1;
    // The folder has to go first, since a file of the same name cannot be made while it exists;
    // the file then blocks the creation of the picture folder.
    QDir(folder.file("image")).removeRecursively();
    WriteFileBytes(folder.file("image"), "not a folder");
    EXPECT_FALSE(camera.Snapshot(QStringLiteral("闽A3")));
    EXPECT_EQ(camera.snapFileName(), saved);
}

TEST_F(CameraObject, SavePictureNamesAndFailures)
{
    const QByteArray bytes("0123456789");
    // Any old text will do: SavePicture must replace it, both on success and on failure.
    QString path = QStringLiteral("stale");
    camera.SavePicture(QStringLiteral("..\\..\\etc/闽A\x01"), bytes, path, true, 4);
    ASSERT_FALSE(path.isEmpty());
    const QString name = path.section(QLatin1Char('\\'), -1);
    // Expected name: 14 digits, the id 21, the cleaned plate, 32 hex digits and the ending. Of
    // "..\..\etc/闽A" and a control character, ".etc闽A" remains: separators and control character
    // go, and the dots shrink to one.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}-21.etc闽A-[0-9A-F]{32}_plate\\.jpg$")).match(name).hasMatch())
        << name.toStdString();
    // Length 4 takes the first four of the ten bytes.
    EXPECT_EQ(ReadFileBytes(full(path)), QByteArray("0123"));
    // A length beyond the bytes given never reads past them.
    camera.SavePicture(QString(), bytes, path, false, 1000);
    // Length 1000 is cut to the ten bytes there are.
    EXPECT_EQ(ReadFileBytes(full(path)), bytes);

    // The picture folder cannot be made: empty path, nothing raised.
    QDir(folder.path()).removeRecursively();
    // Makes the program folder again but empty, so that "image" can be created as a file in its
    // place.
    QDir().mkpath(folder.path());
    WriteFileBytes(folder.file("image"), "not a folder");
    camera.SavePicture(QStringLiteral("闽A1"), bytes, path, true, 10);
    // The path of the previous picture must not survive the failure, or the caller would take it
    // for this one's.
    EXPECT_TRUE(path.isEmpty());
}
