// Layout arithmetic, device connection rules and the Ctrl shortcuts of the console.
#include <gtest/gtest.h>

#include <Qt>

#include "StationAddresses.h"
#include "UFrmMain_publicWeight.h"

using namespace Console;

// Checks the console's rules as plain functions: numbers, setting texts or key codes go in, and
// the result is compared with an expected value, so no window or device is needed. Larger rule
// sets stand as tables whose loop streams the row's input into the failure message, and EXPECT
// lets the remaining rows run after a mismatch. The address readers and the bill type mapping
// instead fill or change a record passed to them, so their loops build a new record for each row.
// The tests share no state and can run in any order.
TEST(ConsoleLayout, TopPanelIsHalfTheWindowAtLeast300)
{
    // Halving drops the fraction: 601 gives 300, which equals the minimum, while 603 gives 301 and
    // is the first row just above it.
    const struct {
        int window, top;
    } cases[] = {{500, 300}, {1000, 500}, {601, 300}, {603, 301}, {0, 300}};
    for (const auto &c : cases)
        EXPECT_EQ(TopPanelHeight(c.window), c.top) << c.window;
}

TEST(ConsoleLayout, OtherPanelRules)
{
    // The button is centred in its panel, (100 - 40) / 2 = 30. With 45 the same sum gives 2 and
    // with 51 it gives 5, so both are raised to 10.
    EXPECT_EQ(FlowButtonTop(100, 40), 30);
    EXPECT_EQ(FlowButtonTop(45, 40), 10); // at least 10
    EXPECT_EQ(FlowButtonTop(51, 40), 10);
    // The left edge stays 140 short of the width: 800 - 140 = 660.
    EXPECT_EQ(CloseButtonLeft(800), 660);
    // Half the width with a floor of 870: 1000 would give 500 and is raised, and 1741 halves to
    // 870 by its whole part.
    EXPECT_EQ(MidLeftWidth(2000), 1000);
    EXPECT_EQ(MidLeftWidth(1000), 870);
    EXPECT_EQ(MidLeftWidth(1741), 870);
}

TEST(ConsoleLayout, VideoColumns)
{
    // One plate camera on column 2 and monitor cameras on column 3, strip 1700 wide.
    VideoColumns v = LayoutVideoColumns(1700, 500, {false, true, false, false}, {false, false, true, false});
    // Array indexes count from 0, so column 2 is index 1. The two used columns halve 1700 and the
    // unused ones get width 0. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(v.width, (std::array<int, 4>{0, 850, 850, 0}));
    EXPECT_EQ(v.plateHeight[1], 500);
    EXPECT_EQ(v.monitorHeight[1], 0);
    EXPECT_EQ(v.plateHeight[2], 0);
    EXPECT_EQ(v.monitorHeight[2], 500);

    // Plate and monitor camera on one column of height 490.
    v = LayoutVideoColumns(1000, 490, {true, false, false, false}, {true, false, false, false});
    EXPECT_EQ(v.width[0], 1000);
    // A shared column gives the plate camera two fifths of the height, 490 * 2 / 5 = 196, and the
    // monitor camera the other 294; together they fill the column.
    EXPECT_EQ(v.plateHeight[0], 196);
    EXPECT_EQ(v.monitorHeight[0], 294);
    EXPECT_EQ(v.width[1], 0);

    // Nothing used: four equal columns (whole part of a quarter).
    v = LayoutVideoColumns(1003, 400, {}, {});
    // 1003 / 4 is 250 with 3 left over, and no column takes up the rest.
    EXPECT_EQ(v.width, (std::array<int, 4>{250, 250, 250, 250}));

    // Three used columns share the width by its whole part.
    v = LayoutVideoColumns(1000, 300, {true, true, false, true}, {});
    EXPECT_EQ(v.width, (std::array<int, 4>{333, 333, 0, 333}));
}

TEST(ConsoleDevices, ConnectRuleByModeRefreshAndOnline)
{
    // Mode 0 connects in each of its rows, whatever the refresh text or online state. Mode 1
    // follows the refresh text: "1" and "2" connect even when online, "0" and the non-number "abc"
    // do not. Mode 2 connects an offline camera at "2" or "3", but neither an online one at "2"
    // nor an offline one at "1". Mode 3 does not connect.
    const struct {
        int mode;
        const char *refresh;
        bool online;
        bool connect;
    } cases[] = {
        {0, "0", true, true},   {0, "0", false, true},  {0, "2", true, true},
        {1, "0", false, false}, {1, "0", true, false},  {1, "1", true, true},
        {1, "2", true, true},   {1, "1", false, true},  {1, "abc", false, false},
        {2, "0", false, false}, {2, "1", false, false}, {2, "2", false, true},
        {2, "2", true, false},  {2, "3", false, true},  {3, "2", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShouldConnectCamera(c.mode, QString::fromLatin1(c.refresh), c.online), c.connect)
            << "mode " << c.mode << " refresh " << c.refresh << " online " << c.online;
}

TEST(ConsoleDevices, AddressesAndScreens)
{
    EXPECT_TRUE(CameraConfigured(QStringLiteral(" 192.168.1.20 ")));
    EXPECT_FALSE(CameraConfigured(QString()));
    EXPECT_FALSE(CameraConfigured(QStringLiteral("camera-left")));
    // Columns run from 1 to 4 after trimming; 0 means no column, which is what out-of-range
    // numbers and non-numbers give.
    EXPECT_EQ(ScreenColumn(QStringLiteral("1")), 1);
    EXPECT_EQ(ScreenColumn(QStringLiteral(" 4 ")), 4);
    EXPECT_EQ(ScreenColumn(QStringLiteral("5")), 0);
    EXPECT_EQ(ScreenColumn(QStringLiteral("0")), 0);
    EXPECT_EQ(ScreenColumn(QStringLiteral("x")), 0);
    EXPECT_TRUE(PlcAddressUsable(QStringLiteral("192.168.1.5")));
    EXPECT_FALSE(PlcAddressUsable(QStringLiteral("http://192.168.1.5")));
    EXPECT_FALSE(PlcAddressUsable(QStringLiteral("plc")));
    EXPECT_FALSE(PlcAddressUsable(QStringLiteral("  ")));
    EXPECT_TRUE(PlcAddressUsable(QStringLiteral("192.168.1.5:1502")));
}

// The forms a technician types for the weight service and the curtain PLC; what each gives, or
// that it gives nothing (a refusal in words).
TEST(ConsoleAddresses, TypedFormsOfTheWeightServiceAndThePlc)
{
    const std::pair<const char *, const char *> weight[] = {
        {"192.168.1.5", "http://192.168.1.5:44444/getdata"},
        {" 192.168.1.5:8080 ", "http://192.168.1.5:8080/getdata"},
        {"HTTP://192.168.1.5", "http://192.168.1.5:44444/getdata"},
        {"http://192.168.1.5:44444/", "http://192.168.1.5:44444/getdata"},
        {"https://192.168.1.5:9443/getdata", "https://192.168.1.5:9443/getdata"},
        {"192.168.1.5/getdata", "http://192.168.1.5:44444/getdata"},
        {"192.168.1.5:44444:44444", ""},
        {"192.168.1.5:0", ""},
        {"192.168.1.5:65536", ""},
        {"ftp://192.168.1.5", ""},
        {"http://user@192.168.1.5", ""},
        {"192.168.1.5/getdata?x=1", ""},
        {"http://192.168.1.5/getdata/getdata", ""},
        {"192.168.1. 5", ""},
        {"", ""},
        // Zero-padded parts, as device labels print them, are decimal: never octal or refused.
        {"192.168.001.010", "http://192.168.1.10:44444/getdata"},
        {"http://010.0.0.09:8080/", "http://10.0.0.9:8080/getdata"},
        {"10.0.0.0999", ""},
        // Names, letters for digits, hex parts, public addresses, empty ports are refused.
        {"Scale-Server.lan", ""},
        {"192.168.1.1O", ""},
        {"127.0.0.0x10", ""},
        {"8.8.8.8", ""},
        {"192.168.1.8:", ""},
        {"127.0.0.1：44444", ""},
    };
    for (const auto &[typed, url] : weight) {
        PeerAddress a;
        // UTF-8 decoding matters for the last row, whose colon is a full-width character.
        const QString why = ReadWeightServiceAddress(QString::fromUtf8(typed), a);
        EXPECT_EQ(a.url, QLatin1String(url)) << typed;
        // The returned reason and the URL must agree: a reason comes exactly when the URL stays
        // empty.
        EXPECT_EQ(why.isEmpty(), *url != 0) << typed;
    }
    const struct {
        const char *typed;
        const char *host; // empty: refused
        // 0 stands both for no port typed and for a refused address, so the host is what tells the
        // two apart.
        int port;
    } plc[] = {
        {"192.168.1.5", "192.168.1.5", 0}, {" 192.168.1.5:1502 ", "192.168.1.5", 1502},
        {"plc.site.lan:502", "", 0}, {"192.168.1.5:", "", 0},
        {":502", "", 0}, {"192.168.1.5:0", "", 0}, {"192.168.1.5:502:1", "", 0},
        {"http://192.168.1.5", "", 0}, {"[::1]:502", "", 0}, {"plc", "", 0},
        {"192.168.001.010:0502", "192.168.1.10", 502}, {"10.0.0.09", "10.0.0.9", 0},
    };
    for (const auto &c : plc) {
        PeerAddress a;
        const QString why = ReadPlcAddress(QString::fromUtf8(c.typed), a);
        EXPECT_EQ(a.host, QLatin1String(c.host)) << c.typed;
        EXPECT_EQ(a.port, c.port) << c.typed;
        EXPECT_EQ(why.isEmpty(), *c.host != 0) << c.typed;
    }
}

TEST(ConsoleKeys, CtrlShortcutsByVirtualKey)
{
    // Codes 101, 112, 113, 116 and 119 are also the ASCII codes of e, p, q, t and w, and each of
    // their rows includes the action of the matching capital letter: 113 holds action 1 of Q
    // beside its own 2. The lists are compared in order, so {1, 5} differs from {5, 1}.
    const struct {
        int vk;
        bool updateWeightZero;
        QList<int> actions;
    } cases[] = {
        {81, false, {1}},     // Ctrl+Q
        {87, false, {2}},     // Ctrl+W
        {69, true, {3}},      // Ctrl+E while updateWeight is "0"
        {69, false, {}},      // otherwise nothing
        {101, true, {3}},     // numeric-pad 5
        {84, false, {4}},     // Ctrl+T
        {80, false, {5}},     // Ctrl+P
        {113, false, {1, 2}}, // F2: dialogs 1 and 2
        {112, false, {1, 5}}, // F1: dialog 1, then reprint
        {119, false, {2}},    // F8
        {116, false, {4}},    // F5
        {65, false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CtrlKeyActions(c.vk, c.updateWeightZero), c.actions) << c.vk;
}

TEST(ConsoleKeys, QtKeysMapToVirtualKeyCodes)
{
    EXPECT_EQ(VirtualKeyCode(Qt::Key_F1, false), 112);
    EXPECT_EQ(VirtualKeyCode(Qt::Key_F8, false), 119);
    EXPECT_EQ(VirtualKeyCode(Qt::Key_Q, false), 81);
    // The second argument marks the numeric pad: Qt reports the same key for both fives, and this
    // flag alone separates 101 from 53.
    EXPECT_EQ(VirtualKeyCode(Qt::Key_5, true), 101);
    EXPECT_EQ(VirtualKeyCode(Qt::Key_5, false), 53);
    // A key without a mapping gives 0.
    EXPECT_EQ(VirtualKeyCode(Qt::Key_Escape, false), 0);
}

TEST(ConsoleTexts, BillTypesOfTrackingRecords)
{
    const struct {
        const char *billType;
        const char *arriveType;
        const char *name;
    } cases[] = {
        {"SALES", "04销售发货", "销售计量"},    {" sales ", "04销售发货", "销售计量"},
        {"Purchase", "05采购收货", "采购计量"}, {"TRANSFER", "TRANSFER", "old"},
        {"", "", "old"},
    };
    for (const auto &c : cases) {
        TPWBaseWeight rec;
        rec.arriveType = QString::fromUtf8(c.billType);
        // The placeholder name shows whether the mapping touched the record: unknown and empty
        // bill types must leave both fields as they were.
        rec.arriveTypeName = QStringLiteral("old");
        // True is returned even when no bill type matches; it does not mean that something was
        // changed.
        EXPECT_TRUE(TFrmMain_publicWeight::MapBillTypeNames(&rec));
        EXPECT_EQ(rec.arriveType, QString::fromUtf8(c.arriveType)) << c.billType;
        EXPECT_EQ(rec.arriveTypeName, QString::fromUtf8(c.name)) << c.billType;
    }
    EXPECT_FALSE(TFrmMain_publicWeight::MapBillTypeNames(static_cast<TPWBaseWeight *>(nullptr)));
}

TEST(ConsoleTexts, BusinessTypeTexts)
{
    // Every type has its own two-digit code, in rising order, followed by its name.
    int previous = -1;
    // The loop relies on atP2InternalIssue being the last enumerator and on values without gaps; a
    // type added after it would go unchecked until this bound is moved.
    for (int i = 0; i <= static_cast<int>(TArriveType::atP2InternalIssue); ++i) {
        const QString text = ArriveTypeText(static_cast<TArriveType>(i));
        // An ASSERT, because the code is cut from the first two characters and at least one more
        // must follow as the name.
        ASSERT_GT(text.size(), 2) << i;
        bool ok = false;
        const int code = text.left(2).toInt(&ok);
        EXPECT_TRUE(ok) << text.toStdString();
        // Strictly rising codes also rule out duplicates, while gaps are allowed. Starting from -1
        // lets the first code, 00, pass.
        EXPECT_GT(code, previous) << text.toStdString();
        previous = code;
    }
    const struct {
        TArriveType type;
        const char *text;
    } cases[] = {
        {TArriveType::atNone, "00无"},
        {TArriveType::atTruckStainlessScrap, "11车废不锈钢"},
        {TArriveType::atP2OtherReceipt, "24二期其他收料"},
        {TArriveType::atP2InternalIssue, "44内转发料"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArriveTypeText(c.type), QString::fromUtf8(c.text));
}
