#include <gtest/gtest.h>

#include "UnitCRC16.h"

// Golden values of the standard CRC-16/MODBUS; the wire order is its low byte first.
TEST(Crc16Modbus, GoldenValuesInWireOrder)
{
    struct Case { QByteArray input; quint16 standard; };
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    const Case cases[] = {
        {QByteArray("123456789"), 0x4B37},                       // catalogue check value
        {QByteArray(), 0xFFFF},                                  // initial value only
        {QByteArray::fromHex("01030000000A"), 0xCDC5},          // read 10 holding registers
        {QByteArray::fromHex("0207"), 0x1241},                   // serial-line guide example
        {QByteArray::fromHex("010402FFFF"), 0x80B8},
        {QByteArray(1, '\0'), 0x40BF},
        {QByteArray(4, '\xFF'), 0xB001},
        {all, 0xDE6C},
    };
    for (const Case &c : cases) {
        const quint16 swapped = static_cast<quint16>((c.standard << 8) | (c.standard >> 8));
        EXPECT_EQ(Crc16Modbus(c.input), swapped) << c.input.toHex().constData();
        const QByteArray wire = Crc16ModbusText(c.input);
        ASSERT_EQ(wire.size(), 2);
        EXPECT_EQ(static_cast<quint8>(wire[0]), c.standard & 0xFF) << c.input.toHex().constData();
        EXPECT_EQ(static_cast<quint8>(wire[1]), c.standard >> 8) << c.input.toHex().constData();
    }
}

// A frame with its checksum appended checks to zero, the receiver's test of a whole frame.
TEST(Crc16Modbus, FrameWithItsChecksumChecksToZero)
{
    const QByteArray frame = QByteArray::fromHex("00640000000C3100") + QByteArray("\xC7\xEB\xC9\xCF\xB0\xF5", 6);
    EXPECT_EQ(Crc16Modbus(frame + Crc16ModbusText(frame)), 0);
}
