// Device connection through the camera SDK fakes and a libmodbus PLC on loopback, the
// announcement that reaches memo, voice and the lane cameras' boards, and speech.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "ConsoleFixture.h"
#include "DahuaTestRecords.h"
#include "Gbk.h"
#include "FakeIdcardLibrary.h"
#include "ModbusTestServer.h"
#include "SettingsWindowsSupport.h"
#include "UnitPublicWeight.h"
#include "UnitPLC_XinJe.h"
#include "ketraLogUnit.h"
#include "ktCamera.h"

namespace {

// Lane A's two plate cameras as ICE cameras: left on screen "0" (no panel), right on screen 2.
QByteArray laneAIni(const char *extra = "")
{
    return QByteArray("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\n"
                      "ALEFTIP=192.168.1.21\r\nALEFTTYPE=1\r\nALEFTSCREEN=0\r\nALEFTREFRESH=1\r\n"
                      "ARIGHTIP= 192.168.1.31 \r\nARIGHTTYPE=1\r\nARIGHTSCREEN=2\r\nARIGHTREFRESH=2\r\n") +
           extra;
}

int opensTo(FakeIceSdk &ice, const QString &address)
{
    std::lock_guard<std::mutex> lock(ice.lock());
    int n = 0;
    for (const auto &o : ice.opens)
        if (o.address == address)
            ++n;
    return n;
}

QList<QByteArray> framesTo(FakeIceSdk &ice, IceHandle handle)
{
    std::lock_guard<std::mutex> lock(ice.lock());
    QList<QByteArray> out;
    for (const auto &s : ice.serial)
        if (s.first == handle)
            out << s.second;
    return out;
}

} // namespace

TEST(ConsoleDevices, FullConnectionOfTheCameraTable)
{
    ConsoleFixture f;
    f.writeIni(laneAIni("AMIDIP=192.168.1.41\r\nAMIDSCREEN=3\r\nAMIDIP2=192.168.1.42\r\nAMIDSCREEN2=0\r\n"
                        "BLEFTIP=192.168.1.22\r\nBMIDIP=camera-b\r\nBMIDSCREEN=4\r\n"));
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);

    TKTCamera *left = FindCameraById(cidALeft);
    TKTCamera *right = FindCameraById(cidARight);
    // Lane A's left camera has no panel: it is logged in without video, with its plate callback.
    ASSERT_NE(left->iceHandle(), 0u);
    const FakeIceSdk::Open *leftOpen = f.sdks.ice.openFor(left->iceHandle());
    ASSERT_NE(leftOpen, nullptr);
    EXPECT_EQ(leftOpen->window, 0u);
    EXPECT_NE(leftOpen->callback, nullptr);
    // The right camera shows its video in column 2's plate panel, with the trimmed address.
    const FakeIceSdk::Open *rightOpen = f.sdks.ice.openFor(right->iceHandle());
    ASSERT_NE(rightOpen, nullptr);
    EXPECT_TRUE(rightOpen->preview);
    EXPECT_EQ(rightOpen->address, QStringLiteral("192.168.1.31"));
    EXPECT_EQ(rightOpen->window, w.carPanels[1]->winId());
    EXPECT_EQ(w.carPanels[1]->toolTip(), QStringLiteral("在线"));
    for (int i : {0, 2, 3})
        EXPECT_EQ(w.carPanels[i]->toolTip(), QString());

    // Monitor camera 1 on column 3; monitor 2 without a panel stays logged out, lane B's left
    // plate camera without a panel is logged in without video; an address without "." is
    // never connected.
    EXPECT_EQ(FindCameraById(cidAMid)->videoHwnd, w.monitorPanels[2]->winId());
    EXPECT_EQ(FindCameraById(cidAMid2)->loginHandle(), 0u);
    EXPECT_NE(FindCameraById(cidBLeft)->loginHandle(), 0u);
    EXPECT_EQ(FindCameraById(cidBLeft)->videoHwnd, 0u);
    EXPECT_EQ(FindCameraById(cidBMid)->loginHandle(), 0u);
    {
        std::lock_guard<std::mutex> lock(f.sdks.net.lock());
        EXPECT_EQ(f.sdks.net.logins.size(), 2u); // monitor 1 and lane B's left plate camera
    }

    // Columns: 2 (plate) and 3 (monitor) share the strip; 1 and 4 are closed.
    EXPECT_EQ(w.RzPanel_TopLeft->width(), 0);
    EXPECT_EQ(w.RzPanel_TopRight->width(), 0);
    EXPECT_EQ(w.RzPanel_TopMidLeft->width(), w.RzPanel_Top->width() / 2);

    // Online plate cameras show today's date on line 0.
    const QByteArray date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray expected = LedVoiceFrame(QString::fromLatin1(date), kLedDisplayCommand, 0);
    EXPECT_TRUE(framesTo(f.sdks.ice, left->iceHandle()).contains(expected));
    EXPECT_TRUE(framesTo(f.sdks.ice, right->iceHandle()).contains(expected));

    const QByteArray log = ReadFileBytes(LogFileNameForTag(QStringLiteral("aketraCamera")));
    EXPECT_TRUE(Gbk::decode(log).contains(QStringLiteral("连接左边摄像头成功(离场重连) 地磅A")));
    EXPECT_TRUE(Gbk::decode(log).contains(QStringLiteral("连接右边摄像头成功(离场重连) 地磅A")));
}

TEST(ConsoleDevices, PlateCamerasWithoutAPanelDeliverPlatesOnBothLanes)
{
    ConsoleFixture f;
    // Every plate camera on screen "0": no panel, no video anywhere.
    f.writeIni(laneAIni("ALEFTENABLED=1\r\nINPUTOPENGATE=0\r\n"
                        "BLEFTIP=192.168.1.22\r\nBLEFTSCREEN=0\r\nBLEFTENABLED=1\r\n"
                        "BRIGHTIP=192.168.1.32\r\nBRIGHTSCREEN=0\r\nBRIGHTENABLED=1\r\n"));
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);

    // Lane B's left traffic camera: logged in, no live video, its plate events subscribed.
    TKTCamera *bLeft = FindCameraById(cidBLeft);
    ASSERT_NE(bLeft->loginHandle(), 0u);
    ASSERT_NE(bLeft->subscribeHandle(), 0u);
    {
        std::lock_guard<std::mutex> lock(f.sdks.net.lock());
        EXPECT_TRUE(f.sdks.net.plays.empty());
    }
    // Lane B's right ICE camera and lane A's left one: opened with the plate callback, no window.
    for (int id : {int(cidBRight), int(cidALeft)}) {
        const FakeIceSdk::Open *open = f.sdks.ice.openFor(FindCameraById(id)->iceHandle());
        ASSERT_NE(open, nullptr) << id;
        EXPECT_EQ(open->window, 0u) << id;
    }
    for (int i : {0, 2, 3}) // column 2 is lane A's right camera
        EXPECT_EQ(w.carPanels[i]->toolTip(), QString());
    const QString log = ReadLogText(QStringLiteral("aketraCamera"));
    EXPECT_TRUE(log.contains(QStringLiteral("连接左边摄像头成功(离场重连) 地磅B")));
    EXPECT_TRUE(log.contains(QStringLiteral("连接右边摄像头成功(离场重连) 地磅B")));

    // Their plates reach the lanes, each from the SDK's own thread.
    ASSERT_TRUE(f.sdks.net.fireTrafficEvent(bLeft->subscribeHandle(), 23, FakeJunctionRecord(QStringLiteral("闽C12345")),
                                            QByteArray("FULLCLOS")));
    EXPECT_TRUE(WaitUntil([&] { return w.edt_outputPlate->text() == QStringLiteral("闽C12345"); }));
    FakeIcePlate plate;
    plate.plate = Gbk::encode(QStringLiteral("闽D67890"));
    plate.colour = Gbk::encode(QStringLiteral("蓝色"));
    ASSERT_TRUE(f.sdks.ice.firePlate(FindCameraById(cidBRight)->iceHandle(), plate));
    EXPECT_TRUE(WaitUntil([&] { return w.edt_outputPlate->text() == QStringLiteral("闽D67890"); }));
    plate.plate = Gbk::encode(QStringLiteral("闽A12345"));
    ASSERT_TRUE(f.sdks.ice.firePlate(FindCameraById(cidALeft)->iceHandle(), plate));
    EXPECT_TRUE(WaitUntil([&] { return w.edt_inputPlate->text() == QStringLiteral("闽A12345"); }));
}

TEST(ConsoleDevices, ReconnectModesFollowTheRefreshSetting)
{
    ConsoleFixture f;
    f.writeIni(laneAIni());
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);
    const QString leftIp = QStringLiteral("192.168.1.21"), rightIp = QStringLiteral("192.168.1.31");
    ASSERT_EQ(opensTo(f.sdks.ice, leftIp), 1);
    ASSERT_EQ(opensTo(f.sdks.ice, rightIp), 1);

    // Manual reconnect: refresh 1 and 2 both reconnect, even while online.
    w.ConnectDevices(1);
    EXPECT_EQ(opensTo(f.sdks.ice, leftIp), 2);
    EXPECT_EQ(opensTo(f.sdks.ice, rightIp), 2);

    // Automatic reconnect: only refresh 2, only while offline.
    w.ConnectDevices(2);
    EXPECT_EQ(opensTo(f.sdks.ice, rightIp), 2);
    f.sdks.ice.statusResult = 0;
    w.ConnectDevices(2);
    EXPECT_EQ(opensTo(f.sdks.ice, leftIp), 2);
    EXPECT_EQ(opensTo(f.sdks.ice, rightIp), 3);

    // A login that fails leaves the camera offline with its panel hint.
    f.sdks.ice.failOpen = true;
    w.ConnectDevices(1);
    EXPECT_EQ(w.carPanels[1]->toolTip(), QStringLiteral("离线"));
    EXPECT_TRUE(ReadLogText(QStringLiteral("aketraCamera"))
                    .contains(QStringLiteral("连接右边摄像头失败！地磅A")));
}

TEST(ConsoleDevices, CameraTimerLeavesABusyLaneAlone)
{
    ConsoleFixture f;
    f.writeIni(laneAIni());
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);
    f.sdks.ice.statusResult = 0; // the right camera reports offline
    const QString rightIp = QStringLiteral("192.168.1.31");

    w.edt_carNo_input->setText(QStringLiteral("苏A12345"));
    w.cameraTimerTimer();
    EXPECT_EQ(opensTo(f.sdks.ice, rightIp), 1);

    w.edt_carNo_input->clear();
    w.cameraReconnectBusy = true;
    w.cameraTimerTimer();
    EXPECT_EQ(opensTo(f.sdks.ice, rightIp), 1);

    w.cameraReconnectBusy = false;
    w.cameraTimerTimer();
    EXPECT_EQ(opensTo(f.sdks.ice, rightIp), 2);
    EXPECT_FALSE(w.cameraReconnectBusy);
}

TEST(ConsoleDevices, PlcConnectsOnlyToAPlainAddress)
{
    ModbusTestServer server;
    ASSERT_TRUE(server.start());
    const struct {
        const char *rasterIp;
        bool connects;
    } cases[] = {{"http://127.0.0.1", false}, {" 127.0.0.1 ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rasterIp);
        ConsoleFixture f;
        f.writeIni(QByteArray("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nRASTERIP=") + c.rasterIp + "\r\n");
        TFrmMain_publicWeight &w = f.open();
        w.plc->Port = server.port();
        w.ConnectDevices(0);
        EXPECT_EQ(w.plc->Connected(), c.connects);
        if (c.connects) {
            EXPECT_EQ(w.plc->Host(), QStringLiteral("127.0.0.1"));
            EXPECT_EQ(w.plc->AppCaption, QStringLiteral("在线"));
        }
    }
}

namespace {

// A weight service on one loopback address that answers every poll with one reading of "comm".
struct WeightServiceAt {
    WeightServiceAt(const char *host, int port, int kilograms)
    {
        const std::string body =
            QStringLiteral(R"({"code":0,"comm":{"value":"%1","stable":"true"}})").arg(kilograms).toStdString();
        server.Post("/getdata", [this, body](const httplib::Request &, httplib::Response &res) {
            ++polls;
            res.set_content(body, "application/json");
        });
        bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
        if (bound > 0)
            thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~WeightServiceAt()
    {
        server.stop();
        if (thread.joinable())
            thread.join();
    }
    httplib::Server server;
    std::thread thread;
    int bound = -1;
    std::atomic<int> polls{0};
};

} // namespace

// Addresses copied from device labels pad their parts with zeros. Each part is decimal, for the
// curtain PLC and the weight poll alike: 127.0.0.010 is the device at .10 and 127.0.0.09 the
// one at .9; nothing ever reaches .8 (010 read as octal).
TEST(ConsoleDevices, ZeroPaddedAddressesReachTheDeviceTheyNameInDecimal)
{
    const char *const hosts[] = {"127.0.0.8", "127.0.0.9", "127.0.0.10"};
    const char *const inputs[] = {"100000000000", "010000000000", "001000000000"};
    std::array<ModbusTestServer, 3> plcs;
    std::vector<std::unique_ptr<WeightServiceAt>> scales;
    int scalePort = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(plcs[i].start(hosts[i], plcs[0].port())) << hosts[i];
        plcs[i].setInputs(QLatin1String(inputs[i]));
        scales.push_back(std::make_unique<WeightServiceAt>(hosts[i], scalePort, 8000 + 1000 * i));
        ASSERT_GT(scales.back()->bound, 0) << hosts[i];
        scalePort = scales.front()->bound;
    }
    const struct {
        const char *typed;
        int device;
    } cases[] = {{"127.0.0.010", 2}, {"127.0.0.09", 1}, {"127.000.000.009", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ConsoleFixture f;
        f.writeIni(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nRASTERIP=%1:%2\r\nWEIGHTIP=%1:%3\r\n"
                                  "AENABLED=1\r\nACAPTION=comm\r\n")
                       .arg(QLatin1String(c.typed))
                       .arg(plcs[0].port())
                       .arg(scalePort)
                       .toUtf8());
        TFrmMain_publicWeight &w = f.open();
        w.ConnectDevices(0);
        ASSERT_TRUE(w.plc->Connected());
        ASSERT_TRUE(w.plc->ReadArea(QStringLiteral("X"), 12));
        EXPECT_EQ(w.plc->CoilValue, QLatin1String(inputs[c.device]));
        w.PollWeights();
        EXPECT_EQ(w.Edt_weightValue, QString::number(8 + c.device));
        // A padded address is a usable one: nothing is said of it.
        EXPECT_FALSE(f.memoLines().join(QLatin1Char('\n')).contains(QStringLiteral("不是可用的地址")));
    }
    EXPECT_EQ(plcs[0].connectionCount(), 0);
    EXPECT_EQ(scales[0]->polls.load(), 0);
}

TEST(ConsoleDevices, WeightServiceIsStartedFromTheProgramFolder)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    const QString exe = f.folder.file(QStringLiteral("ketraComm.exe"));
    QFile script(exe);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho started > \"$(dirname \"$0\")/comm-started\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    w.ConnectDevices(0);
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(f.folder.file(QStringLiteral("comm-started"))) && waited.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(f.folder.file(QStringLiteral("comm-started"))));
    EXPECT_TRUE(ReadLogText(QStringLiteral("ketraCommLog"))
                    .contains(QStringLiteral("ketraComm服务 未开启，关联启动")));
}

TEST(ConsoleDevices, LaneAReaderOpensWhenEnabled)
{
    const struct {
        int openPort;
        const char *memo;
    } cases[] = {
        {1003, "成功启动刷卡器 连接成功！"},
        {0, "刷卡器未连接 或 端口打开失败！（安装的USB口） 连接失败！"},
    };
    for (const auto &c : cases) {
        ScopedFakeIdcardLibrary library;
        library->openPort = c.openPort;
        ConsoleFixture f;
        f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nIDCARD_AENABLED=1\r\n");
        TFrmMain_publicWeight &w = f.open();
        w.ConnectDevices(0);
        EXPECT_TRUE(f.memoLines().first().endsWith(QString::fromUtf8(c.memo))) << f.memoLines().first().toStdString();
        // An open reader is left alone by the next connection.
        const int opens = library->initPorts.size();
        w.ConnectDevices(1);
        if (c.openPort != 0) {
            EXPECT_EQ(static_cast<int>(library->initPorts.size()), opens);
        }
    }
}

TEST(ConsoleServices, AnnounceReachesMemoVoiceAndTheLaneCameras)
{
    ConsoleFixture f;
    f.writeIni(laneAIni());
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);
    RecordingVoice *voice = f.giveVoice();
    const IceHandle left = FindCameraById(cidALeft)->iceHandle();
    const IceHandle right = FindCameraById(cidARight)->iceHandle();
    const int leftBefore = framesTo(f.sdks.ice, left).size();
    const int rightBefore = framesTo(f.sdks.ice, right).size();

    EXPECT_TRUE(w.Announce(QStringLiteral("请上磅"), 1));
    EXPECT_TRUE(f.memoLines().first().endsWith(QStringLiteral(" 请上磅")));
    ASSERT_EQ(voice->log->size(), 1u);
    EXPECT_EQ(voice->log->at(0).text, QStringLiteral("请上磅"));
    EXPECT_EQ(voice->log->at(0).flags, KtVoice::SpeakAsync);
    const QList<QByteArray> leftFrames = framesTo(f.sdks.ice, left);
    ASSERT_EQ(leftFrames.size(), leftBefore + 1);
    EXPECT_EQ(leftFrames.last().at(4), char(kLedAnnounceCommand));
    EXPECT_TRUE(leftFrames.last().contains(Gbk::encode(QStringLiteral("请上磅"))));
    EXPECT_EQ(framesTo(f.sdks.ice, right).size(), rightBefore + 1);

    // Lane B's cameras only: nothing reaches lane A's boards; the memo and voice still do.
    EXPECT_TRUE(w.Announce(QStringLiteral("B道"), 2));
    EXPECT_EQ(framesTo(f.sdks.ice, left).size(), leftBefore + 1);
    EXPECT_EQ(voice->log->size(), 2u);

    // A new prompt cuts off the one still being spoken.
    *voice->speaking = true;
    w.Announce(QStringLiteral("第二句"), 0);
    ASSERT_EQ(voice->log->size(), 4u);
    EXPECT_EQ(voice->log->at(2).flags, KtVoice::PurgeBeforeSpeak);
    EXPECT_EQ(voice->log->at(3).text, QStringLiteral("第二句"));
    EXPECT_EQ(framesTo(f.sdks.ice, left).size(), leftBefore + 2);

    // Speech off: Speak answers true and says nothing; the boards still get the text.
    w.speechEnabled = false;
    EXPECT_TRUE(w.Announce(QStringLiteral("静音"), 1));
    EXPECT_EQ(voice->log->size(), 4u);
    EXPECT_EQ(framesTo(f.sdks.ice, left).size(), leftBefore + 3);

    // The memo log gets every line, also one kept off the screen.
    w.AddMemoLog(QStringLiteral("只写日志"), true);
    EXPECT_FALSE(f.memoLines().first().endsWith(QStringLiteral("只写日志")));
    EXPECT_TRUE(ReadLogText(QStringLiteral("ketraCementCamera_memo"))
                    .contains(QStringLiteral("只写日志")));
}

TEST(ConsoleServices, VoiceMissingMakesSpeakFail)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    EXPECT_FALSE(w.voiceReady);
    EXPECT_TRUE(w.Speak(QStringLiteral("无语音"))); // not ready: nothing to do
    w.voiceReady = true;                             // made ready without a voice object
    EXPECT_FALSE(w.Speak(QStringLiteral("无语音")));
}

TEST(ConsoleServices, OperatorPasswordGate)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    int asked = 0;
    w.passwordDialogHook = [&](const QString &) {
        ++asked;
        return false;
    };
    for (const char *value : {"0", " 0 "}) {
        PWBaseConfigs[TPWConfigKey::operatePWD].configName = QLatin1String(value);
        EXPECT_TRUE(w.CheckOperatorPassword(PWOperatePassword));
    }
    EXPECT_EQ(asked, 0);
    PWBaseConfigs[TPWConfigKey::operatePWD].configName = QStringLiteral("1");
    EXPECT_FALSE(w.CheckOperatorPassword(PWOperatePassword));
    EXPECT_EQ(asked, 1);
    PWBaseConfigs[TPWConfigKey::operatePWD].configName.clear();
}

TEST(ConsoleServices, LiveVideoByDoubleClick)
{
    ConsoleFixture f;
    f.writeIni(laneAIni());
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);
    QStringList opened;
    w.liveVideoHook = [&](int type, const QString &address, const QString &) {
        opened << QStringLiteral("%1 %2").arg(type).arg(address);
    };
    w.ShowCameraVideo(w.carPanels[1]);
    EXPECT_EQ(opened, QStringList{QStringLiteral("1 192.168.1.31")});
    w.ShowCameraVideo(w.monitorPanels[0]);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(f.memoLines().first().endsWith(QStringLiteral("选择的屏幕为:monitorPanel1")));
}

TEST(ConsoleKeys, CtrlShortcutsRunTheSettingsDispatcher)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    QList<int> kinds;
    w.settingsWindowHook = [&](int kind) {
        kinds << kind;
        return false;
    };
    w.HandleCtrlKey(113); // F2: dialogs 1 and 2
    EXPECT_EQ(kinds, (QList<int>{1, 2}));

    // The window sees Ctrl keys first, whichever box has the focus; other keys reach the box.
    kinds.clear();
    QKeyEvent ctrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(w.edt_carNo_input, &ctrlQ);
    EXPECT_EQ(kinds, QList<int>{1});
    QKeyEvent plainQ(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("Q"));
    QApplication::sendEvent(w.edt_carNo_input, &plainQ);
    EXPECT_EQ(kinds, QList<int>{1});
    EXPECT_EQ(w.edt_carNo_input->text(), QStringLiteral("Q"));
    w.edt_carNo_input->clear();

    // Kind 3 only shows lane A's test-weight button, and only while updateWeight is "0".
    w.BtnTestA->hide();
    w.HandleCtrlKey(69);
    EXPECT_TRUE(w.BtnTestA->isHidden());
    PWBaseConfigs[TPWConfigKey::updateWeight].configName = QStringLiteral("0");
    w.HandleCtrlKey(69);
    EXPECT_FALSE(w.BtnTestA->isHidden());
    PWBaseConfigs[TPWConfigKey::updateWeight].configName.clear();

    // Refused while a lane shows a plate.
    kinds.clear();
    w.edt_carNo_input->setText(QStringLiteral("苏A12345"));
    w.HandleCtrlKey(81);
    EXPECT_TRUE(kinds.isEmpty());
    EXPECT_TRUE(f.memoLines().first().endsWith(QStringLiteral("地磅上有车牌号,不能改配置")));
}
