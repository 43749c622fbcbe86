// The PLC client against a real Modbus TCP server (libmodbus) on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include <QThread>
#include <netdb.h>
#include <unistd.h>

#include "LoopbackSocket.h"
#include "MessagePump.h"
#include "ModbusTestServer.h"
#include "PostedClick.h"
#include "UnitModbusTcp.h"
#include "UnitPLC_XinJe.h"

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

// Connect plus three attempts of (reply wait + pause) with the defaults, and ample slack;
// only a client that waits without limit gets anywhere near it.
constexpr qint64 kGiveUpBoundMs = 1000 + 3 * (600 + 600) + 4000;

struct Plc {
    TModbusTcpClient client;
    TPLC_XinJe plc;
    bool connectTo(const ModbusTestServer &server)
    {
        plc.Port = server.port();
        return plc.Connect(&client, kLoopback, 0);
    }
};

TEST(PlcClient, ReadsTwelveInputsWithTheExactRequestAndReply)
{
    ModbusTestServer server;
    ASSERT_TRUE(server.start());
    server.setInputs(QStringLiteral("000000001000")); // X10 on
    Plc p;
    ASSERT_TRUE(p.connectTo(server));
    EXPECT_TRUE(p.plc.Status);
    EXPECT_EQ(p.plc.AppCaption, QStringLiteral("在线"));
    EXPECT_FALSE(p.client.Connected()) << "the connect only proves the PLC is there";

    ASSERT_TRUE(p.plc.ReadArea(QStringLiteral("X"), 12));
    EXPECT_EQ(server.lastRequest().toHex(' '), QByteArray("00 00 00 00 00 06 00 01 50 00 00 0c"));
    EXPECT_EQ(server.lastReplyLength(), 11);
    EXPECT_EQ(p.plc.CoilValue, QStringLiteral("000000001000"));
    QString x10, x0;
    p.plc.GetInput(QStringLiteral("X10"), x10);
    p.plc.GetInput(QStringLiteral("X0"), x0);
    EXPECT_EQ(x10, QStringLiteral("1"));
    EXPECT_EQ(x0, QStringLiteral("0"));
    EXPECT_FALSE(p.client.Connected()) << "each exchange closes its connection";
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(PlcClient, CoilMapsAndAreas)
{
    ModbusTestServer server;
    ASSERT_TRUE(server.start());
    Plc p;
    ASSERT_TRUE(p.connectTo(server));
    struct Case {
        const char *area;
        int address;
        const char *coils;
        int count;
    } cases[] = {
        {"X", ModbusTestServer::XArea, "10100000", 8}, // data byte 0x05
        {"x", ModbusTestServer::XArea, "111111111111", 12},
        {"X", ModbusTestServer::XArea, "0110100111001011", 16},
        {"y", ModbusTestServer::YArea, "0001", 4},
        {"M", 0, "110", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coils);
        server.setCoils(c.address, QString::fromLatin1(c.coils));
        ASSERT_TRUE(p.plc.ReadArea(QString::fromLatin1(c.area), c.count));
        EXPECT_EQ(p.plc.CoilValue, QString::fromLatin1(c.coils));
    }
}

TEST(PlcClient, RefusedRepliesGiveUpAfterThreeAttemptsInBoundedTime)
{
    using B = ModbusTestServer::Behaviour;
    const std::pair<B, const char *> cases[] = {
        {B::Exception, "exception reply"},
        {B::ShortReply, "short reply"},
        {B::Silent, "accepts and never answers"},
    };
    for (auto [behaviour, name] : cases) {
        SCOPED_TRACE(name);
        ModbusTestServer server(behaviour);
        ASSERT_TRUE(server.start());
        Plc p;
        ASSERT_TRUE(p.connectTo(server));
        p.plc.CoilValue = QStringLiteral("111111111111");
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(p.plc.ReadArea(QStringLiteral("X"), 12));
        EXPECT_LT(timer.elapsed(), kGiveUpBoundMs);
        EXPECT_TRUE(p.plc.CoilValue.isEmpty());
        EXPECT_EQ(server.requestCount(), 3);
        EXPECT_TRUE(p.plc.Status) << "a PLC that does not answer stays configured";
        EXPECT_FALSE(p.client.Connected());
        QString x0 = QStringLiteral("1");
        p.plc.GetInput(QStringLiteral("X0"), x0);
        EXPECT_EQ(x0, QStringLiteral("0"));
    }
}

// While a silent PLC is waited for (three attempts with their pauses), a timer tick and a
// click posted from outside run, in that order; the read still ends false in bounded time.
TEST(PlcClient, SilentPlcLetsTheConsoleRunDuringItsAttempts)
{
    ModbusTestServer server(ModbusTestServer::Behaviour::Silent);
    ASSERT_TRUE(server.start());
    Plc p;
    ASSERT_TRUE(p.connectTo(server));
    QStringList seen;
    std::atomic<bool> ticked{false};
    PostedClick click(seen);
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!ticked && server.requestCount() >= 1) {
            seen << QStringLiteral("tick");
            ticked = true;
        }
    });
    timer.start();
    click.postWhen([&] { return ticked.load(); });
    QElapsedTimer clock;
    clock.start();
    const bool read = p.plc.ReadArea(QStringLiteral("X"), 12);
    const qint64 took = clock.elapsed();
    click.join();
    seen << QStringLiteral("read done");
    EXPECT_FALSE(read);
    EXPECT_LT(took, kGiveUpBoundMs);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(seen.join(QStringLiteral(" | ")).toStdString(), "tick | click | read done");
}

// Code that runs during a waiting read: a second read is refused at once (it would share the
// connection); a disconnect or a connect elsewhere ends the waiting read, which then leaves the
// new state alone. The console runs inside the wait for the reply itself, not only in the pauses
// between attempts: a PLC that answers only once the console has run answers the first attempt.
TEST(PlcClient, ReentryDuringAWaitingRead)
{
    using B = ModbusTestServer::Behaviour;
    struct Case {
        const char *name;
        std::function<void(Plc &, const ModbusTestServer &)> duringWait;
        bool statusAfter;
        int requests; // reached the PLC in all
        QString nested; // what the code run during the wait saw
        B behaviour = B::Silent;
        bool read = false;
        int replyTimeoutMs = 600; // long: only a reply wait that lets the console run ends early
    };
    QString nestedAnswer;
    const Case cases[] = {
        {"second read", [&](Plc &p, const ModbusTestServer &) {
             nestedAnswer = p.plc.ReadArea(QStringLiteral("X"), 12) ? QStringLiteral("read") : QStringLiteral("refused");
         }, true, 3, QStringLiteral("refused")},
        {"disconnect", [](Plc &p, const ModbusTestServer &) { p.plc.Disconnect(); }, false, 1, {}},
        {"connect anew", [](Plc &p, const ModbusTestServer &s) { p.connectTo(s); }, true, 1, {}},
        {"a tick inside the reply wait", [](Plc &, const ModbusTestServer &s) { s.release(); }, true, 1, {}, B::Held,
         true, 30000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModbusTestServer server(c.behaviour);
        ASSERT_TRUE(server.start());
        Plc p;
        p.plc.ReplyTimeoutMs = c.replyTimeoutMs;
        ASSERT_TRUE(p.connectTo(server));
        nestedAnswer.clear();
        bool ran = false;
        SetMessagePumpHook([&] {
            if (!ran && server.requestCount() >= 1) {
                ran = true;
                c.duringWait(p, server);
            }
        });
        QElapsedTimer clock;
        clock.start();
        const bool read = p.plc.ReadArea(QStringLiteral("X"), 12);
        SetMessagePumpHook({});
        EXPECT_TRUE(ran);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(p.plc.Status, c.statusAfter);
        EXPECT_FALSE(p.client.Connected());
        EXPECT_EQ(server.requestCount(), c.requests);
        EXPECT_LT(clock.elapsed(), kGiveUpBoundMs);
        EXPECT_EQ(nestedAnswer, c.nested);
    }
}

// A host name is looked up within the connect time-out while the console runs; a numeric
// address needs no look-up.
TEST(PlcClient, HostNamesAreLookedUpWithinTheConnectTimeOut)
{
    ModbusTestServer server;
    ASSERT_TRUE(server.start());
    server.setInputs(QStringLiteral("1"));
    Plc p;
    p.plc.Port = server.port();
    ASSERT_TRUE(p.plc.Connect(&p.client, QStringLiteral("localhost"), 0)) << p.plc.AppCaption.toStdString();
    EXPECT_TRUE(p.plc.ReadArea(QStringLiteral("X"), 12));
    EXPECT_EQ(p.plc.CoilValue.left(1), QStringLiteral("1"));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(p.plc.Connect(&p.client, QStringLiteral("no-such-plc.invalid"), 0));
    EXPECT_TRUE(p.plc.AppCaption.startsWith(QStringLiteral("脱机Host"))) << p.plc.AppCaption.toStdString();
    EXPECT_LT(clock.elapsed(), 1000 + 2000);

    // A resolver that never answers (a name server that swallows the question): the connect
    // gives up at its time-out all the same, and the console runs meanwhile.
    auto answer = std::make_shared<std::atomic<bool>>(false);
    ModbusTcp::SetHostLookup([answer](const char *, const char *, const addrinfo *, addrinfo **) {
        while (!answer->load())
            QThread::msleep(20);
        return EAI_AGAIN;
    });
    int pumped = 0;
    SetMessagePumpHook([&] { ++pumped; });
    clock.restart();
    EXPECT_FALSE(p.plc.Connect(&p.client, QStringLiteral("hanging-plc.example"), 0));
    const qint64 took = clock.elapsed();
    SetMessagePumpHook({});
    *answer = true;
    ModbusTcp::SetHostLookup({});
    EXPECT_TRUE(p.plc.AppCaption.contains(QStringLiteral("timed out"))) << p.plc.AppCaption.toStdString();
    EXPECT_LT(took, 1000 + 2000);
    EXPECT_GT(pumped, 0);
}

TEST(PlcClient, LostPlcFailsEachReadInItsReconnect)
{
    ModbusTestServer server;
    ASSERT_TRUE(server.start());
    Plc p;
    ASSERT_TRUE(p.connectTo(server));
    server.stop();
    EXPECT_FALSE(p.plc.ReadArea(QStringLiteral("X"), 12));
    EXPECT_TRUE(p.plc.Status);
    EXPECT_FALSE(p.plc.AppCaption.isEmpty());
    EXPECT_FALSE(p.plc.AppCaption.startsWith(QStringLiteral("脱机"))) << "a failed reconnect leaves the error alone";
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(PlcClient, UnreachablePlcIsGivenUpAtTheConnectTimeOut)
{
    StalledListener stalled;
    ASSERT_TRUE(stalled.ok());
    Plc p;
    p.plc.Port = stalled.port();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(p.plc.Connect(&p.client, kLoopback, 0));
    EXPECT_EQ(p.plc.AppCaption, QStringLiteral("脱机Connect timed out"));

    // A PLC that goes dark after the connect: each read ends in the reconnect's time-out.
    ModbusTestServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(p.connectTo(server));
    p.plc.Port = stalled.port();
    EXPECT_FALSE(p.plc.ReadArea(QStringLiteral("X"), 12));
    EXPECT_EQ(p.plc.AppCaption, QStringLiteral("Connect timed out"));
    EXPECT_LT(timer.elapsed(), 2 * kGiveUpBoundMs);
}

TEST(PlcClient, FailedConnectToANewAddressDropsTheOldOne)
{
    ModbusTestServer server;
    ASSERT_TRUE(server.start());
    server.setInputs(QStringLiteral("1"));
    Plc p;
    ASSERT_TRUE(p.connectTo(server));
    ASSERT_TRUE(p.plc.ReadArea(QStringLiteral("X"), 12));
    const int requests = server.requestCount();

    // The operator clears the address: the old PLC must no longer count as connected.
    EXPECT_FALSE(p.plc.Connect(&p.client, QString(), 0));
    EXPECT_TRUE(p.plc.AppCaption.startsWith(QStringLiteral("脱机")));
    EXPECT_FALSE(p.plc.Status);
    EXPECT_TRUE(p.plc.Host().isEmpty());
    EXPECT_FALSE(p.plc.ReadArea(QStringLiteral("X"), 12));
    EXPECT_TRUE(p.plc.CoilValue.isEmpty());
    EXPECT_EQ(server.requestCount(), requests);

    // A refused connect (nothing listens any more) reports the same way.
    ASSERT_TRUE(p.connectTo(server));
    server.stop();
    EXPECT_FALSE(p.connectTo(server));
    EXPECT_TRUE(p.plc.AppCaption.startsWith(QStringLiteral("脱机")));
    EXPECT_GT(p.plc.AppCaption.size(), 2);
    EXPECT_FALSE(p.plc.Status);
}

TEST(PlcClient, NeverConnectedReadsNothing)
{
    TPLC_XinJe plc;
    EXPECT_EQ(plc.Port, 502);
    EXPECT_FALSE(plc.Status);
    EXPECT_FALSE(plc.ReadArea(QStringLiteral("X"), 12));
    EXPECT_FALSE(plc.Connect(nullptr, kLoopback, 0));
    EXPECT_FALSE(plc.Status);
}

TEST(PlcClient, InputNames)
{
    const QString coils = QStringLiteral("010100001011"); // X0..X7 then X10..X13
    struct Case {
        QString coilValue;
        const char *name;
        const char *value;
    } cases[] = {
        {coils, "x3", "1"},  // case ignored, 4th character
        {coils, "X1", "1"},
        {coils, "X7", "0"},
        {coils, "X10", "1"}, // 9th character
        {coils, "X11", "0"},
        {coils, "X13", "1"},
        {coils, "X8", "0"},  // not an octal input name
        {coils, "X14", "0"},
        {coils, "Y0", "0"},
        {QStringLiteral("0101000010"), "X13", "0"}, // text too short for the input
        {QStringLiteral("1111111"), "X0", "0"},     // 7 characters are not a reading
        {QStringLiteral("  11111111  "), "X7", "1"},
        {QString(), "X0", "0"},
        {QString(), "X10", "0"},
    };
    TPLC_XinJe plc;
    for (const Case &c : cases) {
        plc.CoilValue = c.coilValue;
        QString value = QStringLiteral("x");
        plc.GetInput(QString::fromLatin1(c.name), value);
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.name << " of \"" << c.coilValue.toStdString() << '"';
    }
}

} // namespace

// The PLC client dials a dotted-number host in decimal, as the station reads it: 127.0.0.010 is
// the PLC on 127.0.0.10, never 127.0.0.8 (octal) where a listener waits, and a hex part
// (0x10, 16 to the resolver) or a letter typed for a digit reaches nothing.
TEST(PlcClient, ADottedNumberHostIsDialledInDecimal)
{
    ModbusTestServer server;
    ASSERT_TRUE(server.start("127.0.0.10"));
    server.setInputs(QStringLiteral("1"));
    int unused = 0;
    const int others[] = {ListenOnLoopback(unused, 16, "127.0.0.8", server.port()),
                          ListenOnLoopback(unused, 16, "127.0.0.16", server.port())};
    for (int fd : others)
        ASSERT_GE(fd, 0);
    Plc p;
    p.plc.Port = server.port();
    ASSERT_TRUE(p.plc.Connect(&p.client, QStringLiteral("127.0.0.010"), 0)) << p.plc.AppCaption.toStdString();
    EXPECT_TRUE(p.plc.ReadArea(QStringLiteral("X"), 12));
    EXPECT_EQ(p.plc.CoilValue.left(1), QStringLiteral("1"));
    for (const char *host : {"127.0.0.0x10", "127.0.0.1O", "2130706448"}) {
        const int connections = server.connectionCount();
        EXPECT_FALSE(p.plc.Connect(&p.client, QString::fromLatin1(host), 0)) << host;
        EXPECT_TRUE(p.plc.AppCaption.startsWith(QStringLiteral("脱机Host"))) << p.plc.AppCaption.toStdString();
        EXPECT_EQ(server.connectionCount(), connections) << host;
    }
    for (int fd : others) {
        EXPECT_FALSE(ConnectionWaiting(fd));
        ::close(fd);
    }
}
