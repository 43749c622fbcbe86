/*
 * Computes the checksum with one table lookup per byte, the table being built at compile time; the
 * swapped number and its two-byte form both come from the same loop.
 */
#include "UnitCRC16.h"

#include <array>

namespace {
constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = static_cast<quint16>(i);
        // Eight shifts, low bit first, turn index 1 into 0xC0C1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
        table[static_cast<size_t>(i)] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> kTable = makeTable();

quint16 standardCrc(const QByteArray &bytes)
{
    // Empty input returns this start value unchanged.
    quint16 crc = 0xFFFF;
    for (char c : bytes)
        crc = static_cast<quint16>((crc >> 8) ^ kTable[(crc ^ static_cast<quint8>(c)) & 0xFF]);
    return crc;
}
} // namespace

quint16 Crc16Modbus(const QByteArray &bytes)
{
    const quint16 crc = standardCrc(bytes);
    // The cast drops the bits shifted above 16: 0x1234 gives 0x3412.
    return static_cast<quint16>((crc << 8) | (crc >> 8));
}

QByteArray Crc16ModbusText(const QByteArray &bytes)
{
    const quint16 swapped = Crc16Modbus(bytes);
    QByteArray out(2, '\0');
    out[0] = static_cast<char>(swapped >> 8);
    out[1] = static_cast<char>(swapped & 0xFF);
    return out;
}
