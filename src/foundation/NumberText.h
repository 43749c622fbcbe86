#pragma once
#include <QString>
#include <cstdint>

// Number texts with the station's semantics: '.' as the decimal point whatever the locale,
// no exponent in output, decimal (not binary) rounding.

// Removes characters <= U+0020 from both ends (and nothing else).
QString KtTrim(const QString &text);
// Trimmed text as a decimal number ("1.5", "-2", "1e3"); anything else gives def.
double StrToFloatDef(const QString &text, double def);
// Trimmed text as a whole number (decimal, or hexadecimal after "$" or "0x"); else def.
int StrToIntDef(const QString &text, int def);
int64_t StrToInt64Def(const QString &text, int64_t def);
// Trimmed text as a decimal whole number only: an optional sign and the digits 0-9, nothing else
// (no "$" or "0x" prefix, no embedded NUL or blank); false when it is none or out of range.
bool DecimalToInt64(const QString &text, int64_t &out);
// The whole part of value (cut toward zero); false for NaN, infinities and values that reach
// +-2^63, which have no such number.
bool DoubleToInt64(double value, int64_t &out);
// True when the trimmed text is a decimal number.
bool IsNumberText(const QString &text);
// Formats by a "0.####"-style pattern: "0" integer part, then after '.' first the '0's (kept
// decimals) then the '#'s (optional decimals). "0.####" gives 1.5 -> "1.5", 2 -> "2",
// 0.00005 -> "0.0001", -3.25 -> "-3.25". Non-finite values give "0".
QString FormatFloat(const QString &pattern, double value);
// The "0.####" form used for weights.
QString FormatWeight(double value);
// Shortest decimal text that reads back to the same double ("0.1", "1234567.5", "-2").
QString ShortestText(double value);
// Reformats a number text with a pattern; a text that is not a number is returned unchanged.
QString ReformatNumberText(const QString &text, const QString &pattern = QStringLiteral("0.####"));
