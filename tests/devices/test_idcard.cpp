// The ID-card reader over a scripted reader library.
#include <gtest/gtest.h>

#include "FakeIdcardLibrary.h"
#include "MessagePump.h"
#include "TestFolder.h"
#include "ktIdcard.h"

namespace {

// Drives a TKTIdcard through connecting, authenticating, reading a card, reading its number and
// disconnecting, with a scripted library that logs each call as text such as "init:1001", "read:4"
// or "close". A test first sets what the fake answers (openPort, authCodes, readCodes, idCodes),
// then checks the return value, the status flags, the message and often the exact call log. The
// flags connectStatus, authStatus and readStatus carry the state from one call to the next, so the
// order of calls within a test matters. Where a fake is used, it is declared before the reader and
// therefore outlives it.
QStringList InitCalls(int from, int to)
{
    QStringList calls;
    // Both ends are included: 1001 to 1003 gives three entries. A start above the end gives an
    // empty list.
    for (int port = from; port <= to; ++port)
        calls << QStringLiteral("init:%1").arg(port);
    return calls;
}

// Library calls of one complete number read on an open reader, in this order. A reader that is
// still authenticated from an earlier read skips the first of them.
const QStringList kReadCalls = {QStringLiteral("auth"), QStringLiteral("read:4"), QStringLiteral("id")};

// openPort keeps its default here and no port answers, so the search runs through the whole range
// before it gives up.
TEST(IdcardReader, NoReaderTriesSixteenPortsThenFails)
{
    ScopedFakeIdcardLibrary fake;
    TKTIdcard reader;
    EXPECT_FALSE(reader.Connect(1, QStringLiteral("USB")));
    EXPECT_EQ(fake->calls, InitCalls(1001, 1016));
    EXPECT_EQ(reader.msg, QStringLiteral("刷卡器未连接 或 端口打开失败！（安装的USB口）"));
    EXPECT_FALSE(reader.connectStatus);
    EXPECT_EQ(reader.msgType, 0);
}

// The port search lets the console run between ports. A card read asked for meanwhile (the
// ID-card tick) is refused without a library call; a disconnect meanwhile ends the search with
// the reader closed.
TEST(IdcardReader, PortSearchLetsTheConsoleRunAndRefusesReentry)
{
    struct Case {
        const char *name;
        // Port on which the fake lets the opening succeed. 0 lies outside the searched range 1001
        // to 1016, so that search finds nothing.
        int openPort;
        bool disconnectDuringSearch;
        bool opens;
        // Ports tried before the search ends: 1005 is the fifth port, a miss uses up all 16, and a
        // disconnect in the first pump leaves it at 1.
        int initCalls;
    };
    const Case cases[] = {
        {"read during a search that finds the reader", 1005, false, true, 5},
        {"read during a search that finds none", 0, false, false, 16},
        {"disconnect during the search", 1005, true, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFakeIdcardLibrary fake;
        fake->openPort = c.openPort;
        TKTIdcard reader;
        int pumps = 0;
        QString nestedMsg;
        // Starts as true so that a hook that never ran would fail the check for a refused read.
        bool nestedRead = true;
        SetMessagePumpHook([&] {
            // Acts in the first pump alone, which comes after port 1001 has been tried. Later
            // pumps return at once, so there is a single nested read.
            if (++pumps != 1)
                return;
            nestedRead = reader.ReadIdNumber();
            nestedMsg = reader.msg;
            if (c.disconnectDuringSearch)
                reader.Disconnect();
        });
        const bool opened = reader.Connect(1, QStringLiteral("USB"));
        // The hook holds references to locals of this loop turn, so it has to be gone before they
        // are.
        SetMessagePumpHook({});
        EXPECT_GE(pumps, 1);
        EXPECT_FALSE(nestedRead);
        EXPECT_EQ(nestedMsg, QStringLiteral("刷卡器正在连接，请稍候"));
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(reader.connectStatus, c.opens);
        // The last port tried is 1000 + initCalls, so 5 stands for 1001 to 1005. The whole log is
        // compared, so a stray "auth" or "read:4" would fail here.
        EXPECT_EQ(fake->calls, InitCalls(1001, 1000 + c.initCalls)) << "no card call from the nested read";
        if (c.opens) {
            // The refusal lasts as long as the search does: once the port is open, the same read
            // goes through.
            EXPECT_TRUE(reader.ReadIdNumber());
        }
    }
}

// No fake is installed, so the reader works with the library the program binds by default. The
// outcome has to match a search in which no port answers, down to the message.
TEST(IdcardReader, ProductionLibraryHasNoReader)
{
    ScopedProgramFolder folder;
    TKTIdcard reader;
    EXPECT_FALSE(reader.Connect(1, QStringLiteral("USB")));
    EXPECT_EQ(reader.msg, QStringLiteral("刷卡器未连接 或 端口打开失败！（安装的USB口）"));
    EXPECT_FALSE(reader.ReadIdNumber());
}

// Connect accepts type 1 together with the kind "USB", compared without regard to case or
// surrounding blanks. Other types and kinds are refused.
TEST(IdcardReader, OpensOnTheFirstAnsweringPortOfAUsbKind)
{
    struct Case {
        int type;
        const char *kind;
        bool opens;
    } cases[] = {
        {1, "USB", true}, {1, " usb ", true}, {1, "", true}, // empty: the kept kind, "USB"
        {1, "COMM", false}, {2, "USB", false}, {0, "USB", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        ScopedFakeIdcardLibrary fake;
        fake->openPort = 1003;
        TKTIdcard reader;
        EXPECT_EQ(reader.Connect(c.type, QString::fromLatin1(c.kind)), c.opens);
        EXPECT_EQ(reader.connectStatus, c.opens);
        if (c.opens) {
            // The search stops at the first port that opens: 1001 and 1002 fail, 1003 answers, and
            // 1004 is not tried.
            EXPECT_EQ(fake->calls, InitCalls(1001, 1003));
            EXPECT_EQ(reader.msg, QStringLiteral("刷卡器 连接成功！"));
            EXPECT_EQ(reader.msgType, 1);
            EXPECT_EQ(reader.portNumber(), QStringLiteral("1003"));
        } else {
            // Port 1003 would have answered, so the empty log shows that a wrong type or kind is
            // refused before the search begins.
            EXPECT_TRUE(fake->calls.isEmpty());
            EXPECT_EQ(reader.msgType, 0);
        }
    }
}

// Port 1001 would answer, so an attempt to open it would show in the log. A reader that was never
// connected does not open itself on a read, unlike one that lost its connection during an
// authentication. It also leaves msg empty.
TEST(IdcardReader, NeverOpenedReaderAnswersFalseWithoutTheLibrary)
{
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1001;
    TKTIdcard reader;
    EXPECT_FALSE(reader.ReadIdNumber());
    EXPECT_FALSE(reader.Authenticate());
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_TRUE(reader.msg.isEmpty());
}

// A number read also brings in the holder data: the fake writes eight lines, and the reader
// spreads them over nine entries of psnMsg.texts because the last line is split in two.
TEST(IdcardReader, ReadsIdNumberAndHolderData)
{
    struct Case {
        const char *line8;
        const char *text8;
        const char *text9;
    } cases[] = {
        {"20200101-20400101", "20200101", "20400101"},
        {"2020-01-01", "2020", "01-01"}, // split at the first "-"
        {"长期", "长期", ""},            // no "-": the whole line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line8);
        ScopedProgramFolder folder;
        ScopedFakeIdcardLibrary fake;
        fake->openPort = 1001;
        fake->writeWz = true;
        fake->wzLines = {QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("汉"), QStringLiteral("19900101"),
                         QStringLiteral("北京市东城区"), QStringLiteral("110101199001011234"),
                         QStringLiteral("东城分局"), QString::fromUtf8(c.line8)};
        TKTIdcard reader;
        ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
        // Drops the "init" entry left by Connect, so that the log compared below holds the read
        // alone.
        fake->calls.clear();

        ASSERT_TRUE(reader.ReadIdNumber()) << reader.msg.toStdString();
        EXPECT_EQ(fake->calls, kReadCalls);
        EXPECT_EQ(reader.idNumber, QStringLiteral("110101199001011234"));
        EXPECT_EQ(reader.msg, QStringLiteral("读取身份证号成功"));
        EXPECT_TRUE(reader.authStatus && reader.readStatus);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(reader.psnMsg.texts[i], fake->wzLines[i]);
        EXPECT_EQ(reader.psnMsg.texts[7], QString::fromUtf8(c.text8));
        EXPECT_EQ(reader.psnMsg.texts[8], QString::fromUtf8(c.text9));
        EXPECT_TRUE(reader.psnMsg.texts[9].isEmpty() && reader.psnMsg.texts[10].isEmpty());
    }
}

// writeWz stays unset, so the fake writes no holder data. The read is judged by the library's
// codes alone, and the holder texts are simply empty.
TEST(IdcardReader, ReadWithoutHolderFileStillSucceeds)
{
    ScopedProgramFolder folder;
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1001;
    TKTIdcard reader;
    ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
    EXPECT_TRUE(reader.ReadCard());
    EXPECT_EQ(reader.msg, QStringLiteral("读卡成功"));
    EXPECT_TRUE(reader.psnMsg.texts[0].isEmpty());
}

TEST(IdcardReader, IdNumberStaysWithinItsField)
{
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1001;
    fake->idBytes = QByteArray(40, '7'); // no terminating zero within the 37-byte field
    TKTIdcard reader;
    ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
    ASSERT_TRUE(reader.ReadIdNumber());
    // 40 bytes are offered without a terminator, so the field size has to end the text. Reading on
    // to the next zero byte would run past the field.
    EXPECT_EQ(reader.idNumber, QString(TKTIdcard::kIdNumberBytes, QLatin1Char('7')));

    // The explicit length of 13 (five digits, the zero, seven letters) keeps the bytes behind the
    // zero. Without it QByteArray would stop at "12345" and the cut would not be tested.
    fake->idBytes = QByteArray("12345\0garbage", 13); // text ends at the first zero byte
    ASSERT_TRUE(reader.ReadIdNumber());
    EXPECT_EQ(reader.idNumber, QStringLiteral("12345"));
}

TEST(IdcardReader, CardTakenAwayAfterAuthentication)
{
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1001;
    TKTIdcard reader;
    ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
    ASSERT_TRUE(reader.ReadIdNumber());
    const QString firstId = reader.idNumber;

    // The card is gone: the read step fails without a new authentication...
    fake->calls.clear();
    fake->readCodes = {0};
    fake->authCodes = {2};
    EXPECT_FALSE(reader.ReadIdNumber());
    // The first read left authStatus set, so this one goes straight to the card content, and the
    // scripted authentication code 2 is still waiting.
    EXPECT_EQ(fake->calls, QStringList{QStringLiteral("read:4")});
    EXPECT_EQ(reader.msg, QStringLiteral("读身份证失败,请重放身份证"));
    // Clearing authStatus is what sends the next call back through the authentication, where code
    // 2 is then met.
    EXPECT_FALSE(reader.authStatus);
    EXPECT_FALSE(reader.readStatus);
    // ...and the next poll fails in the authentication.
    EXPECT_FALSE(reader.ReadIdNumber());
    EXPECT_EQ(reader.msg, QStringLiteral("认证失败！找卡失败"));
    // A missing card is not a missing reader: the connection stays open, so polling can go on
    // without a new port search.
    EXPECT_TRUE(reader.connectStatus);
    EXPECT_EQ(reader.idNumber, firstId) << "the earlier number stays until a later read";
}

TEST(IdcardReader, NoReaderFromAuthenticationReopensOnTheNextCall)
{
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1002;
    TKTIdcard reader;
    ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
    fake->calls.clear();
    // One scripted code serves one authentication, so the second one, after the reopening,
    // succeeds.
    fake->authCodes = {4};
    EXPECT_FALSE(reader.ReadIdNumber());
    EXPECT_EQ(reader.msg, QStringLiteral("认证失败！未连接读卡器"));
    // Code 4 clears the connection flag, unlike code 2 for a missing card.
    EXPECT_FALSE(reader.connectStatus);

    fake->calls.clear();
    EXPECT_TRUE(reader.ReadIdNumber());
    // The search starts again at 1001, not at the port that was open before, and the same call
    // then goes on to the full read.
    EXPECT_EQ(fake->calls, InitCalls(1001, 1002) + kReadCalls);
    EXPECT_TRUE(reader.connectStatus);
}

// The meaning of a code depends on the step: 0 reports an unloaded library in the authentication
// but asks for the card to be placed again in the content read, where 99 reports the unloaded
// library. Codes without a text of their own, here 9 and 7, give the bare prefix.
TEST(IdcardReader, LibraryCodesGiveTheirMessages)
{
    struct Case {
        bool inAuth; // code of the authentication, else of the content read
        int code;
        const char *msg;
    } cases[] = {
        {true, 0, "认证失败！动态库未加载"},
        {true, 2, "认证失败！找卡失败"},
        {true, 3, "认证失败！选卡失败，请移走重新放置"},
        {true, 4, "认证失败！未连接读卡器"},
        {true, 9, "认证失败！"},
        {false, 0, "读身份证失败,请重放身份证"},
        {false, 4, "读卡失败！未连接读卡器"},
        {false, 99, "读卡失败！动态库未加载"},
        {false, 7, "读卡失败！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg);
        ScopedFakeIdcardLibrary fake;
        fake->openPort = 1001;
        (c.inAuth ? fake->authCodes : fake->readCodes) = {c.code};
        TKTIdcard reader;
        ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
        EXPECT_FALSE(reader.ReadCard());
        EXPECT_EQ(reader.msg, QString::fromUtf8(c.msg));
        // Holds for the content read cases too: their authentication succeeded, yet the later
        // failure takes authStatus back.
        EXPECT_FALSE(reader.authStatus);
        EXPECT_FALSE(reader.readStatus);
    }
}

TEST(IdcardReader, FailedIdCallDropsBackToOpen)
{
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1001;
    fake->idCodes = {0};
    TKTIdcard reader;
    ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
    EXPECT_FALSE(reader.ReadIdNumber());
    EXPECT_EQ(reader.msg, QStringLiteral("读取身份证号失败"));
    EXPECT_FALSE(reader.readStatus);
    // The authentication and the content read both succeeded before the number call failed, and
    // still their flags are cleared. Only the connection survives, so the next read has to start
    // with a new authentication.
    EXPECT_FALSE(reader.authStatus);
    EXPECT_TRUE(reader.connectStatus);
    EXPECT_TRUE(reader.idNumber.isEmpty());
}

TEST(IdcardReader, DisconnectClosesOnlyAnOpenReader)
{
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1005;
    TKTIdcard reader;
    // On a reader that is not open, Disconnect returns false and makes no library call.
    EXPECT_FALSE(reader.Disconnect());
    EXPECT_TRUE(fake->calls.isEmpty());

    ASSERT_TRUE(reader.Connect(1, QStringLiteral("usb")));
    ASSERT_TRUE(reader.ReadCard());
    EXPECT_TRUE(reader.Disconnect());
    EXPECT_EQ(fake->calls.last(), QStringLiteral("close"));
    EXPECT_FALSE(reader.connectStatus || reader.authStatus || reader.readStatus);
    EXPECT_EQ(reader.msgType, 0);
    EXPECT_EQ(reader.portNumber(), QStringLiteral("0"));
    // The kind was given as "usb" and is reported in upper case. It survives the close, while the
    // port number falls back to "0".
    EXPECT_EQ(reader.portKind(), QStringLiteral("USB"));

    // Opening an open reader closes it first.
    ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
    fake->calls.clear();
    ASSERT_TRUE(reader.Connect(1, QStringLiteral("USB")));
    // A second Connect does not keep the port it has: the close comes first, then the search runs
    // again from 1001.
    EXPECT_EQ(fake->calls, QStringList{QStringLiteral("close")} + InitCalls(1001, 1005));
}

TEST(IdcardReader, StationReadersAreMadeAndFreed)
{
    ScopedFakeIdcardLibrary fake;
    fake->openPort = 1001;
    // Fills the global IdcardReaders, which outlive this test unless FreeIdcardReaders is called.
    CreateIdcardReaders();
    ASSERT_TRUE(IdcardReaders[0] && IdcardReaders[1]);
    EXPECT_EQ(IdcardReaders[0]->msgHint, 1);
    EXPECT_EQ(IdcardReaders[1]->msgHint, 2);
    EXPECT_NE(IdcardReaders[0]->msgRandom, IdcardReaders[1]->msgRandom);
    ASSERT_TRUE(IdcardReaders[0]->Connect(1, QStringLiteral("USB")));

    fake->calls.clear();
    FreeIdcardReaders();
    EXPECT_EQ(fake->calls, QStringList{QStringLiteral("close")}) << "an open reader is closed on the way out";
    // The global entries are reset as well as freed, so a later null check does not meet a
    // dangling pointer.
    EXPECT_EQ(IdcardReaders[0], nullptr);
    EXPECT_EQ(IdcardReaders[1], nullptr);
}

} // namespace
