#pragma once
#include <QByteArray>
#include <QtGlobal>

// CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF, no final inversion),
// the checksum that ends every Modbus RTU and LED/voice board frame.

// The CRC of the bytes with its two bytes swapped: the high byte of the answer is the byte
// sent first on the wire (the standard CRC's low byte).
quint16 Crc16Modbus(const QByteArray &bytes);
// The two checksum bytes in wire order (standard CRC's low byte, then its high byte), ready to
// be appended to a frame.
QByteArray Crc16ModbusText(const QByteArray &bytes);
