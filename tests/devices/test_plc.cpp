// The PLC client against a real Modbus TCP server (libmodbus) on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "ModbusTestServer.h"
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
