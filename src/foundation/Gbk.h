#pragma once
#include <QByteArray>
#include <QString>

// GBK (code page 936) at the edges of the program: files, LED/voice frames and every rule
// that counts bytes. Characters GBK cannot hold become '?'.
namespace Gbk {
// True when every byte is ASCII, which GBK and UTF-8 read alike.
bool isAscii(const QByteArray &bytes);
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// Length of the text in GBK bytes.
int byteLength(const QString &text);
// The longest leading part of text whose GBK form holds at most maxBytes bytes; never splits
// a character.
QString cutToBytes(const QString &text, int maxBytes);
// The characters of text that GBK cannot hold (each once, in the order of the text); empty when
// the text's GBK form reads back as the text.
QString unencodable(const QString &text);
// The same on GBK bytes: at most maxBytes bytes, never ending inside a double-byte character.
QByteArray cutBytes(const QByteArray &gbk, int maxBytes);
} // namespace Gbk
