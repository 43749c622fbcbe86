#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>

// Reading service answers. Integers that fit in 64 bits stay exact.

// Missing or null -> ""; text -> itself; number -> its decimal text (whole numbers without
// ".0", 64-bit exact); true/false -> "true"/"false"; object or array -> compact JSON.
QString JsonText(const QJsonValue &value);
QString JsonText(const QJsonObject &obj, const QString &key);
// Missing, null or not a number -> def; a number text ("12") counts; a fraction is truncated.
int64_t JsonInt64(const QJsonValue &value, int64_t def = 0);
int64_t JsonInt64(const QJsonObject &obj, const QString &key, int64_t def = 0);
int JsonInt(const QJsonObject &obj, const QString &key, int def = 0);
// The text test of an answer: `code` read as text equals "0".
bool CodeTextIsZero(const QJsonObject &answer);
// The integer test: `code` read as an integer equals 0 (a missing or null code and a text that
// is no whole number read as 0 and pass too).
bool CodeIntIsZero(const QJsonObject &answer);
// Parses a JSON object text; false (and an empty object) when it is not one.
bool ParseJsonObject(const QString &text, QJsonObject &out);
QString JsonToText(const QJsonObject &obj);
