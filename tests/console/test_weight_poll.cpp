// The weight poll against a fake weight service on loopback: readings, panels, lamps, test
// weights, failures and the restart of a local service.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDevice>

#include <unistd.h>

#include <algorithm>

#include "../services/ServiceTestSupport.h"
#include "ConsoleFixture.h"
#include "FakeWeightService.h"
#include "Gbk.h"
#include "LoopbackSocket.h"
#include "ModbusTestServer.h"
#include "LaneAStation.h"
#include "ProgramFolder.h"
#include "SettingsWindowsSupport.h"
#include "UFrmTareWeighUpdate.h"

namespace {

struct PollStation {
    PollStation()
    {
        w = &f.open();
        w->weightIP = scale.address();
        w->aEnabled = true;
        w->aCaption = QStringLiteral("comm");
        w->bEnabled = true;
        w->bCaption = QStringLiteral("comm2");
    }
    ConsoleFixture f;
    FakeWeightService scale;
    TFrmMain_publicWeight *w = nullptr;
};

QString lamp(const TFrmMain_publicWeight &w, QFrame *shape)
{
    return w.LampIsYellow(shape) ? QStringLiteral("yellow") : QStringLiteral("lime");
}

} // namespace

TEST(WeightPoll, ReadingsPanelsAndLamps)
{
    const struct {
        double kg;
        const char *stable;
        const char *shown;
        const char *lamp;
    } cases[] = {{12345, "true", "12.345", "lime"},
                 {12345, "TRUE", "12.345", "lime"},
                 {800, "false", "0.8", "yellow"},
                 {-20, "true", "-0.02", "lime"}};
    for (const auto &c : cases) {
        PollStation s;
        s.scale.set(QStringLiteral("comm"), 0, true);
        s.w->PollWeights();
        // The service's own spelling of "stable" is compared without regard to case.
        QJsonObject ch{{QStringLiteral("value"), ShortestText(c.kg)}, {QStringLiteral("stable"), QLatin1String(c.stable)}};
        FakeBackOffice raw;
        raw.reply(QStringLiteral("getdata"),
                  FakeReply::json(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("comm"), ch},
                                              {QStringLiteral("comm2"), ch}}));
        s.w->weightIP = raw.baseUrlWithoutSlash();
        s.w->PollWeights();
        EXPECT_EQ(s.w->Edt_weightValue, QLatin1String(c.shown)) << c.kg;
        EXPECT_EQ(s.w->Edt_weightValue2, QStringLiteral("0"));
        EXPECT_EQ(s.w->StaticText_AutoGetWeight->text(), QLatin1String(c.shown) + QStringLiteral(" 吨"));
        EXPECT_EQ(lamp(*s.w, s.w->Shape1), QLatin1String(c.lamp)) << c.stable;
        EXPECT_EQ(s.w->Edt_weightValue11, QLatin1String(c.shown));
        const RecordedRequest r = raw.requests().first();
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.header("Connection"), QByteArray("close"));
        EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }
}

// A stored address that cannot be used (an older station's file, a hand edit) is told at the
// reload, naming its field and the value as stored and the window where it is mended, in the
// memo and the error log; the poll never dials it, its log says why, and its every-tenth failure
// tells it again. A mistyped scheme before a login is told as such, the login hidden.
TEST(WeightPoll, AnUnusableStoredAddressIsToldByFieldAndValue)
{
    ConsoleFixture f;
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nWEIGHTIP=10.0.0.999\r\nAENABLED=1\r\nACAPTION=comm\r\n"
               "RASTERIP=192.168.1.5.6:502\r\nPW_PLATFORMURL=htp//op:Qz7Wy@10.0.0.5:26040/\r\n");
    TFrmMain_publicWeight &w = f.open();
    w.ReloadConfiguration();
    const QString weight = QStringLiteral("地磅IP【10.0.0.999】不是可用的地址：主机“10.0.0.999”不是有效的IPv4地址");
    const QString plc = QStringLiteral("光栅IP【192.168.1.5.6:502】不是可用的地址：主机“192.168.1.5.6”不是有效的IPv4地址");
    const QString backOffice = QStringLiteral("后台地址 htp//***@10.0.0.5:26040/ 不是可用的地址：开头“htp//”应为“http://”或“https://”"
                                              "（应为 http://地址:端口/ 或 https://地址:端口/）。请在后台设置（Ctrl+W）中改正");
    auto countIn = [](const QStringList &lines, const QString &text) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(text); });
    };
    EXPECT_EQ(countIn(f.memoLines(), weight), 1) << f.memoLines().join('\n').toStdString();
    EXPECT_EQ(countIn(f.memoLines(), plc), 1);
    EXPECT_TRUE(LogTextOf(QStringLiteral("ErrorLog_")).contains(weight));
    EXPECT_TRUE(LogTextOf(QStringLiteral("ErrorLog_")).contains(plc));
    EXPECT_EQ(countIn(f.memoLines(), backOffice), 1) << f.memoLines().join('\n').toStdString();
    EXPECT_TRUE(LogTextOf(QStringLiteral("ErrorLog_")).contains(backOffice));
    EXPECT_FALSE(AllLogText().contains(QLatin1String("Qz7Wy")));

    for (int i = 0; i < 10; ++i)
        w.PollWeights();
    EXPECT_EQ(w.Edt_weightValue, QStringLiteral("0.001"));
    EXPECT_TRUE(w.LampIsYellow(w.Shape1));
    EXPECT_EQ(countIn(f.memoLines(), weight), 2) << "the tenth failure says it again";
    EXPECT_EQ(countIn(f.memoLines(), QStringLiteral("读取地磅数值失败")), 0);
    const QString commLog = LogTextOf(QStringLiteral("ketraCommLog"));
    EXPECT_TRUE(commLog.contains(QStringLiteral("读取当前重量: 失败10") + weight)) << commLog.toStdString();
    EXPECT_FALSE(commLog.contains(QStringLiteral("url不能为空")));
}

// The addresses sites store with the typos of device labels and hurried hands, read as their
// digits say: a letter for a digit, a hex or exponent part, a name, a public address, an empty
// port or a full-width colon is told at the reload naming its field and value (never a user
// part), and never dialled; the controls are dialled in decimal. Listeners on 127.0.0.8 and
// 127.0.0.16 at the ports of the weight service and the PLC on 127.0.0.10 show that nothing
// reaches an address that octal ("010" as 8) or hex ("0x10" as 16) would make of the digits.
TEST(WeightPoll, StoredAddressesAreReadAsTheirDigitsSay)
{
    FakeWeightService scale("127.0.0.10");
    scale.set(QStringLiteral("comm"), 12345, true);
    ModbusTestServer plc;
    ASSERT_TRUE(plc.start("127.0.0.10"));
    const QString P = QString::number(scale.port()), Q = QString::number(plc.port());
    int unused = 0;
    const int others[] = {ListenOnLoopback(unused, 16, "127.0.0.8", scale.port()),
                          ListenOnLoopback(unused, 16, "127.0.0.16", scale.port()),
                          ListenOnLoopback(unused, 16, "127.0.0.8", plc.port()),
                          ListenOnLoopback(unused, 16, "127.0.0.16", plc.port())};
    for (int fd : others)
        ASSERT_GE(fd, 0) << "a loopback address other than 127.0.0.1 must bind here";
    const struct {
        QString weightIP, rasterIP;
        bool usable; // dialled (the loopback ones reach 127.0.0.10), else told
    } cases[] = {
        {QStringLiteral("192.168.1.1O"), QStringLiteral("192.168.1.1O"), false},
        {QStringLiteral("192.168.1.l0"), QStringLiteral("192.168.1.l0:502"), false},
        {QStringLiteral("127.0.0.0x10:") + P, QStringLiteral("127.0.0.0x10:") + Q, false},
        {QStringLiteral("http://127.0.0.0x10:") + P + QStringLiteral("/getdata"), QStringLiteral("127.0.0.0x10"), false},
        {QStringLiteral("192.168.1.1e2"), QStringLiteral("192.168.1.1e2"), false},
        {QStringLiteral("10.scale.lan"), QStringLiteral("10.scale.lan"), false},
        {QStringLiteral("8.8.8.8"), QStringLiteral("8.8.8.8"), false},
        {QStringLiteral("192.168.1.8:"), QStringLiteral("192.168.1.8:"), false},
        {QStringLiteral("127.0.0.1：") + P, QStringLiteral("127.0.0.1：502"), false},
        {QStringLiteral("http://op:Pw7731@127.0.0.10:") + P, QStringLiteral("127.0.0.10:0"), false},
        {QStringLiteral("127.0.0.10:") + P, QStringLiteral("127.0.0.10:") + Q, true},
        {QStringLiteral("127.0.0.010:") + P, QStringLiteral("127.0.0.010:") + Q, true},
        {QStringLiteral("http://127.000.000.010:") + P + QStringLiteral("/getdata"), QStringLiteral("127.0.0.010:") + Q, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.weightIP.toStdString());
        ConsoleFixture f;
        f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nAENABLED=1\r\nACAPTION=comm\r\nWEIGHTIP="
                   + Gbk::encode(c.weightIP) + "\r\nRASTERIP=" + Gbk::encode(c.rasterIP) + "\r\n");
        const int polls = scale.polls(), plcConnections = plc.connectionCount();
        TFrmMain_publicWeight &w = f.open();
        w.ReloadConfiguration(); // tells, and connects the PLC
        w.PollWeights();
        const QStringList memo = f.memoLines();
        const QString errors = LogTextOf(QStringLiteral("ErrorLog_"));
        auto told = [&](const QString &field, const QString &value) {
            const QString text = field + QStringLiteral("【") + value + QStringLiteral("】不是可用的地址：");
            return std::any_of(memo.begin(), memo.end(), [&](const QString &l) { return l.contains(text); })
                   && errors.contains(text);
        };
        if (c.usable) {
            EXPECT_FALSE(told(QStringLiteral("地磅IP"), c.weightIP)) << memo.join('\n').toStdString();
            EXPECT_FALSE(told(QStringLiteral("光栅IP"), c.rasterIP));
            EXPECT_EQ(scale.polls(), polls + 1);
            EXPECT_EQ(w.Edt_weightValue, QStringLiteral("12.345"));
            EXPECT_GT(plc.connectionCount(), plcConnections);
            EXPECT_EQ(w.plc->Host(), QStringLiteral("127.0.0.10"));
        } else {
            const QString weightShown = QString(c.weightIP).replace(QStringLiteral("op:Pw7731@"), QStringLiteral("***@"));
            EXPECT_TRUE(told(QStringLiteral("地磅IP"), weightShown)) << memo.join('\n').toStdString();
            EXPECT_TRUE(told(QStringLiteral("光栅IP"), c.rasterIP)) << memo.join('\n').toStdString();
            EXPECT_EQ(scale.polls(), polls);
            EXPECT_EQ(plc.connectionCount(), plcConnections);
            EXPECT_EQ(w.Edt_weightValue, QStringLiteral("0.001"));
            EXPECT_FALSE(errors.contains(QStringLiteral("Pw7731")));
        }
        for (int fd : others)
            EXPECT_FALSE(ConnectionWaiting(fd)) << "a connection reached an address the digits do not name";
    }
    for (int fd : others)
        ::close(fd);
}

TEST(WeightPoll, NoAddressMeansNoRequestAndUnchangedReadings)
{
    PollStation s;
    s.w->weightIP.clear();
    s.w->Edt_weightValue = QStringLiteral("3.5");
    s.w->Edt_weightValue2 = QStringLiteral("3.4");
    s.w->edt_time->clear();
    s.w->PollWeights();
    EXPECT_EQ(s.w->Edt_weightValue, QStringLiteral("3.5"));
    EXPECT_EQ(s.w->Edt_weightValue2, QStringLiteral("3.4"));
    EXPECT_FALSE(s.w->edt_time->text().isEmpty());
    EXPECT_EQ(s.scale.polls(), 0);
}

TEST(WeightPoll, TestWeightReplacesLaneAWhileLaneBIsPolled)
{
    PollStation s;
    s.scale.set(QStringLiteral("comm"), 9000, false);
    s.scale.set(QStringLiteral("comm2"), 4000, true);
    s.w->testWeightA = QStringLiteral("2500");
    s.w->PollWeights();
    EXPECT_EQ(s.w->Edt_weightValue, QStringLiteral("2.5"));
    EXPECT_EQ(lamp(*s.w, s.w->Shape1), QStringLiteral("lime"));
    EXPECT_EQ(s.w->Edt_weightValue11, QStringLiteral("4"));
    // Both lanes on test weights: no request at all.
    s.w->testWeightB = QStringLiteral("100");
    const int before = s.scale.polls();
    s.w->PollWeights();
    EXPECT_EQ(s.scale.polls(), before);
    EXPECT_EQ(s.w->Edt_weightValue11, QStringLiteral("0.1"));
}

// Clearing a test weight the natural way on the pad (0, 0.0, or 确认 on an empty pad) switches
// it off: the lane shows its scale again, not a settled 0.
TEST(WeightPoll, ATestWeightThatReadsAsZeroShowsTheScaleAgain)
{
    PollStation s;
    s.scale.set(QStringLiteral("comm"), 9000, false);
    for (const char *typed : {"0", "0.0", ""}) {
        SCOPED_TRACE(typed);
        s.w->testWeightA = QStringLiteral("2500");
        s.w->PollWeights();
        ASSERT_EQ(s.w->Edt_weightValue, QStringLiteral("2.5"));
        OnNextModal<TFrmTareWeighUpdate>([typed](TFrmTareWeighUpdate &pad) {
            pad.edt_tareWeigh->setFocus();
            TypeText(pad.edt_tareWeigh, QString::fromLatin1(typed));
            pad.btn_confirm->click();
        });
        s.w->BtnTestA->click();
        EXPECT_EQ(s.w->testWeightA, QStringLiteral("0.00"));
        s.w->PollWeights();
        EXPECT_EQ(s.w->Edt_weightValue, QStringLiteral("9"));
        EXPECT_TRUE(s.w->LampIsYellow(s.w->Shape1));
    }
}

TEST(WeightPoll, FailuresShowStandInsAndRecoveryIsTold)
{
    PollStation s;
    s.w->bEnabled = false;
    s.scale.fail(3, QStringLiteral("串口未打开"));
    for (int i = 0; i < 3; ++i)
        s.w->PollWeights();
    EXPECT_EQ(s.w->Edt_weightValue, QStringLiteral("0.001"));
    EXPECT_TRUE(s.w->weightFailedA);
    EXPECT_EQ(s.w->Edt_weightValue11, QStringLiteral("0"));
    EXPECT_TRUE(s.w->LampIsYellow(s.w->Shape1));
    EXPECT_EQ(s.w->weightFailCount, 3);
    // A missing channel object ends the tick: the reading stays as it was.
    s.scale.set(QStringLiteral("other"), 5000, true);
    s.w->PollWeights();
    EXPECT_EQ(s.w->Edt_weightValue, QStringLiteral("0.001"));
    s.scale.set(QStringLiteral("comm"), 5000, true);
    s.w->PollWeights();
    EXPECT_EQ(s.w->Edt_weightValue, QStringLiteral("5"));
    EXPECT_FALSE(s.w->weightFailedA);
    EXPECT_EQ(s.w->weightFailCount, 0);
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("重新读取地磅数值成功！5 吨-0 吨")));
}

TEST(WeightPoll, AnswerWithoutTheLanesChannelIsNoReadingAndNeverSettles)
{
    PollStation s;
    FakeBackOffice raw; // a service whose whole answer each step writes
    s.w->weightIP = raw.baseUrlWithoutSlash();
    s.w->edt_carNo_input->setText(QStringLiteral("闽A12345"));
    auto channel = [](double kg) {
        return QJsonObject{{QStringLiteral("value"), ShortestText(kg)}, {QStringLiteral("stable"), QStringLiteral("true")}};
    };
    const struct {
        bool laneAChannel;
        bool settled;
    } steps[] = {{true, false}, {true, false}, {true, true},
                 // The channel is missing: the old 5 t stays shown, but is no reading.
                 {false, false}, {false, false}, {false, false},
                 // Real readings again: settled only once three of them stand in the boxes.
                 {true, false}, {true, false}, {true, true}};
    int step = 0;
    for (const auto &st : steps) {
        SCOPED_TRACE(step);
        ++step;
        QJsonObject answer{{QStringLiteral("code"), 0}, {QStringLiteral("comm2"), channel(step * 1000)}};
        if (st.laneAChannel)
            answer.insert(QStringLiteral("comm"), channel(5000));
        raw.reply(QStringLiteral("getdata"), FakeReply::json(answer));
        s.w->PollWeights();
        EXPECT_EQ(s.w->Edt_weightValue, QStringLiteral("5"));
        EXPECT_EQ(s.w->StaticText_AutoGetWeight->text(), QStringLiteral("5 吨"));
        EXPECT_EQ(s.w->weightFailedA, !st.laneAChannel); // an empty-scale test takes it as no reading
        EXPECT_EQ(s.w->Edt_weightValue11, ShortestText(step)); // lane B is read in the same answer
        EXPECT_EQ(s.w->CheckCanWeighA(QString()), st.settled);
    }
}

TEST(WeightPoll, ClockShowsTheDateAndMinutesOnly)
{
    PollStation s;
    auto shown = [&] {
        const QDateTime now = QDateTime::currentDateTime();
        const QString text = s.w->edt_time->text();
        return text == now.toString(QStringLiteral("yy-MM-dd HH:mm"))
               || text == now.addSecs(-60).toString(QStringLiteral("yy-MM-dd HH:mm"));
    };
    EXPECT_TRUE(shown()) << s.w->edt_time->text().toStdString();
    // The clock's own tick and the weight poll write the same form: nothing alternates.
    QMetaObject::invokeMethod(s.w->clockTimer, "timeout", Qt::DirectConnection);
    EXPECT_TRUE(shown()) << s.w->edt_time->text().toStdString();
    s.scale.set(QStringLiteral("comm"), 0, true);
    s.w->PollWeights();
    EXPECT_TRUE(shown()) << s.w->edt_time->text().toStdString();
}

TEST(WeightPoll, LocalServiceIsRestartedFromTheTenthFailureOn)
{
    if (LoopbackPortTaken(44444))
        GTEST_SKIP() << "a weight service already listens on 127.0.0.1:44444; the station would reach it";
    PollStation s;
    s.w->bEnabled = false;
    // Nothing answers on the service's port of this address; a stand-in service that notes
    // each start and ends at once.
    s.w->weightIP = QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort());
    const QString marker = ExePath(QStringLiteral("started.txt"));
    const QString exe = ExePath(QStringLiteral("ketraComm.exe"));
    WriteFileBytes(exe, QByteArray("#!/bin/sh\necho x >> '") + marker.toUtf8() + "'\n");
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto starts = [&] { return ReadFileBytes(marker).count('x'); };
    const QString restartLine = QStringLiteral("ketraComm服务 意外关闭，重新启动");
    auto restartsLogged = [&] { return ReadLogText(QStringLiteral("ketraCommLog")).count(restartLine); };

    for (int i = 0; i < 9; ++i)
        s.w->PollWeights();
    EXPECT_EQ(restartsLogged(), 0);
    // Only a service at the station's own fixed address counts as local.
    s.w->PollWeights();
    EXPECT_EQ(s.w->weightFailCount, 10);
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("读取地磅数值失败，请稍等5秒 或 重启地磅服务【旧电脑】")));
    EXPECT_EQ(restartsLogged(), 0);

    // From now on every failing tick starts the service while none of that name runs. Another
    // station's test may run one for a moment: such a tick only notes that it runs.
    s.w->weightIP = QStringLiteral("127.0.0.1");
    for (int expected = 1; expected <= 2; ++expected) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (!IsProcessRunning(QStringLiteral("ketraComm.exe")))
                    s.w->PollWeights();
                return restartsLogged() == expected;
            },
            30000));
        ASSERT_TRUE(WaitUntil([&] { return starts() == expected; }, 30000));
    }
    EXPECT_EQ(starts(), 2);
}
