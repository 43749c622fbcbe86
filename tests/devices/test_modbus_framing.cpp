// The Read Coils framing byte for byte, without a socket.
#include <gtest/gtest.h>

#include "UnitModbusTcp.h"

namespace {

// "00 06 01" -> bytes (fromHex skips the blanks).
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Twelve bytes with the high byte first: transaction and protocol id (both 0), the length 6 of
// what follows, unit, function 1, first coil and count. A count of 2000 becomes 07 d0.
TEST(ModbusFraming, ReadCoilsRequestBytes)
{
    struct Case {
        uint8_t unit;
        uint16_t first;
        uint16_t count;
        const char *bytes;
    } cases[] = {
        {0, 0x5000, 12, "00 00 00 00 00 06 00 01 50 00 00 0c"},
        {1, 0x6000, 8, "00 00 00 00 00 06 01 01 60 00 00 08"},
        {0xFF, 0x0000, 2000, "00 00 00 00 00 06 ff 01 00 00 07 d0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ModbusTcp::BuildReadCoilsRequest(c.unit, c.first, c.count).toHex(' '), Hex(c.bytes).toHex(' '));
    }
}

// Two bytes starting at index 1 need a buffer of three, so it grows by one, and byte 0 keeps its
// value.
TEST(ModbusFraming, PutWordWritesHighByteFirstAndGrowsTheBuffer)
{
    QByteArray buffer(2, '\0');
    ModbusTcp::PutWord(buffer, 1, 0xABCD);
    EXPECT_EQ(buffer.toHex(' '), QByteArray("00 ab cd"));
}

// Nine bytes come before the coil data, then one for each started group of eight: 9 coils need two
// data bytes, which gives 11.
TEST(ModbusFraming, ReplyLengthCountsStartedBytes)
{
    const std::pair<int, int> cases[] = {{1, 10}, {8, 10}, {9, 11}, {12, 11}, {16, 11}, {17, 12}};
    for (auto [count, length] : cases)
        EXPECT_EQ(ModbusTcp::ReadCoilsReplyLength(count), length) << count << " coils";
}

// The length field is not compared: the request says 6 and the matching reply 5.
TEST(ModbusFraming, ReplyMustEchoIdsUnitAndFunction)
{
    const QByteArray request = Hex("00 00 00 00 00 06 00 01 50 00 00 0c");
    struct Case {
        const char *reply;
        bool matches;
    } cases[] = {
        {"00 00 00 00 00 05 00 01 02 05 01", true},
        {"00 00 00 00 00 05 00 01", true},            // the ids alone decide; the caller reads the rest
        {"00 01 00 00 00 05 00 01 02 05 01", false},  // another transaction
        {"00 00 00 01 00 05 00 01 02 05 01", false},  // another protocol
        {"00 00 00 00 00 05 07 01 02 05 01", false},  // another unit
        {"00 00 00 00 00 03 00 81 02", false},        // exception reply
        {"00 00 00 00 00 05 00", false},              // too short to tell
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModbusTcp::ReplyMatchesRequest(request, Hex(c.reply)), c.matches) << c.reply;
}

// Within a byte the lowest bit is the first coil, so 05 reads "10100000". The byte count in the
// reply is not relied on: one that announces 9 but holds 2 gives the 16 coils that are there.
TEST(ModbusFraming, DecodeCoilsLowestCoilFirst)
{
    struct Case {
        const char *reply;
        int count;
        const char *coils;
    } cases[] = {
        {"00 00 00 00 00 04 00 01 01 05", 8, "10100000"},
        {"00 00 00 00 00 05 00 01 02 00 01", 12, "000000001000"},   // X10 is the 9th coil
        {"00 00 00 00 00 05 00 01 02 ff 0f", 12, "111111111111"},   // cut to the count
        {"00 00 00 00 00 05 00 01 09 80 01", 16, "0000000110000000"}, // announces more than it holds
        {"00 00 00 00 00 03 00 81 02", 8, ""},                       // not a Read Coils reply
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModbusTcp::DecodeCoils(Hex(c.reply), c.count), QString::fromLatin1(c.coils)) << c.reply;
}

TEST(ModbusFraming, ByteToBitString)
{
    struct Case {
        uint8_t value;
        // Bit at which the text starts. It ends after "most" bits or at the end of the byte: 0xF0
        // from bit 4 gives four digits although eight are allowed.
        int firstBit;
        int most;
        const char *text;
    } cases[] = {
        {0x05, 0, 8, "10100000"},
        {0x80, 0, 8, "00000001"},
        {0x05, 0, 3, "101"},
        {0xF0, 4, 8, "1111"},
        {0xFF, 8, 8, ""},
    };
    for (const Case &c : cases) {
        // Filled beforehand to show that the call replaces the text, even when no bit is left to
        // write.
        QString text = QStringLiteral("old");
        ByteToBitString(c.value, c.firstBit, c.most, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << int(c.value) << " from bit " << c.firstBit;
    }
}

} // namespace
