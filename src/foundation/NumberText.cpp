/*
 * Turns typed text into numbers and numbers back into plain decimal text, whatever the locale. The
 * text readers end in parseDouble or parseInt64, which trim, check the characters and write their
 * result only on success, so that the wrappers can fall back to the caller's default. Output goes
 * through plainDigits, which lays out the shortest digits without an exponent; FormatFloat then
 * has roundDecimal round that string rather than the binary value. The digits are those of the
 * magnitude, so the minus sign is put back last. Nothing is kept between calls.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <string>

// Compares UTF-16 units, so a no-break space (U+00A0) or an ideographic space (U+3000) stays. For
// text of blanks only, b meets e and the result is empty.
QString KtTrim(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

namespace {
bool parseDouble(const QString &text, double &out)
{
    const QString t = KtTrim(text);
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return false;
    }
    bool ok = false;
    double v = t.toDouble(&ok);
    // A magnitude too large for a double, such as "1e999", ends here, so callers never receive an
    // infinity.
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseInt64(const QString &text, int64_t &out)
{
    QString t = KtTrim(text);
    if (t.isEmpty())
        return false;
    // The sign comes off before the prefix is looked for, so "-$10" is read as neg, base 16 and
    // magnitude 16, which gives -16.
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // Catches a lone sign or prefix, such as "-" or "0x".
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qulonglong mag = t.toULongLong(&ok, base);
    if (!ok)
        return false;
    for (QChar c : t) // toULongLong accepts blanks and signs we do not want here
        if (!c.isLetterOrNumber())
            return false;
    if (neg) {
        // The negative side reaches one further than the positive, so a magnitude of 2^63 is
        // accepted only with a minus. It maps straight to INT64_MIN because it does not fit an
        // int64_t that could then be negated.
        if (mag > static_cast<qulonglong>(INT64_MAX) + 1)
            return false;
        out = mag == static_cast<qulonglong>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(mag);
    } else {
        if (mag > static_cast<qulonglong>(INT64_MAX))
            return false;
        out = static_cast<int64_t>(mag);
    }
    return true;
}

// Shortest round-trip digits of |value| as a plain decimal string (no exponent), at any
// magnitude: 1e64 gives "1" and 64 zeros, 1e-64 gives "0." and 63 zeros before the "1".
std::string plainDigits(double value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    if (res.ec != std::errc())
        return "0";
    const std::string sci(buf, res.ptr); // "d.ddde+XX"
    const size_t e = sci.find('e');
    if (e == std::string::npos)
        return "0";
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // For 1234.5 the text is "1.2345e+03": digits "12345", intLen 4, result "1234.5". For 0.05 it
    // is "5e-02": intLen -1 puts one zero between "0." and the "5".
    const int intLen = std::atoi(sci.c_str() + e + 1) + 1; // digits before the point
    if (intLen <= 0)
        return "0." + std::string(static_cast<size_t>(-intLen), '0') + digits;
    if (static_cast<size_t>(intLen) >= digits.size())
        return digits + std::string(static_cast<size_t>(intLen) - digits.size(), '0');
    return digits.substr(0, static_cast<size_t>(intLen)) + "." + digits.substr(static_cast<size_t>(intLen));
}

// Rounds a plain decimal string half away from zero to `decimals` places.
std::string roundDecimal(const std::string &digits, int decimals)
{
    std::string intPart = digits, frac;
    auto dot = digits.find('.');
    if (dot != std::string::npos) {
        intPart = digits.substr(0, dot);
        frac = digits.substr(dot + 1);
    }
    // Must be decided before frac is cut below, and looks at the first dropped digit only. As the
    // digits are the shortest ones, 1.005 to two places gives "1.01", although the stored double
    // lies slightly below 1.005.
    bool roundUp = static_cast<int>(frac.size()) > decimals && frac[static_cast<size_t>(decimals)] >= '5';
    if (static_cast<int>(frac.size()) > decimals)
        frac.resize(static_cast<size_t>(decimals));
    std::string all = intPart + frac;
    if (roundUp) {
        // Carries through the nines. "9.996" to two places leaves "999", which turns into "000"
        // and gets a "1" in front; intLen, counted from the end, is then 2 and the result "10.00".
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0) {
            if (all[static_cast<size_t>(i)] == '9') {
                all[static_cast<size_t>(i)] = '0';
                --i;
            } else {
                ++all[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0)
            all.insert(all.begin(), '1');
    }
    const size_t intLen = all.size() - frac.size();
    std::string out = all.substr(0, intLen);
    if (out.empty())
        out = "0";
    if (!frac.empty())
        out += "." + all.substr(intLen);
    return out;
}
} // namespace

double StrToFloatDef(const QString &text, double def)
{
    double v;
    return parseDouble(text, v) ? v : def;
}

int64_t StrToInt64Def(const QString &text, int64_t def)
{
    int64_t v;
    return parseInt64(text, v) ? v : def;
}

bool DecimalToInt64(const QString &text, int64_t &out)
{
    const QString t = KtTrim(text);
    // Skips one sign; an empty text or a sign alone fails the next test. With only digits let
    // through, parseInt64 can find no prefix and is left to judge the range.
    qsizetype i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t.at(i).unicode() < '0' || t.at(i).unicode() > '9')
            return false;
    return parseInt64(t, out);
}

bool DoubleToInt64(double value, int64_t &out)
{
    // Strictly inside +-2^63: a double of -2^63 may stand for a text just beyond the range
    // ("-9223372036854775809"); -2^63 itself is read as a whole number before it gets here.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return false;
    // Casting a value outside the range of int64_t is undefined, hence the test above. It is
    // written negated so that NaN, for which both comparisons are false, is turned away too.
    out = static_cast<int64_t>(value);
    return true;
}

int StrToIntDef(const QString &text, int def)
{
    // Reads in 64 bits and checks the range afterwards, so "$FFFFFFFF" is 4294967295 and gives def
    // instead of wrapping to -1.
    int64_t v;
    if (!parseInt64(text, v) || v < INT32_MIN || v > INT32_MAX)
        return def;
    return static_cast<int>(v);
}

bool IsNumberText(const QString &text)
{
    double v;
    return parseDouble(text, v);
}

QString FormatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        value = 0;
    int required = 0, optional = 0;
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        for (qsizetype i = dot + 1; i < pattern.size(); ++i) {
            if (pattern.at(i) == QLatin1Char('0'))
                ++required;
            else if (pattern.at(i) == QLatin1Char('#'))
                ++optional;
        }
    }
    const int decimals = required + optional;
    std::string s = roundDecimal(plainDigits(value), decimals);
    // Trim optional trailing zeros, keep the required ones.
    auto p = s.find('.');
    if (p != std::string::npos) {
        std::string frac = s.substr(p + 1);
        while (static_cast<int>(frac.size()) > required && !frac.empty() && frac.back() == '0')
            frac.pop_back();
        s = s.substr(0, p);
        if (!frac.empty())
            s += "." + frac;
    } else if (required > 0) {
        s += "." + std::string(static_cast<size_t>(required), '0');
    }
    // Looks at the rounded text, not at value: -0.00001 with "0.####" has become "0" and must not
    // be shown as "-0".
    bool allZero = s.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !allZero)
        s.insert(s.begin(), '-');
    return QString::fromStdString(s);
}

QString FormatWeight(double value)
{
    return FormatFloat(QStringLiteral("0.####"), value);
}

QString ShortestText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    std::string s = plainDigits(value);
    if (value < 0 && s.find_first_not_of("0.") != std::string::npos)
        s.insert(s.begin(), '-');
    return QString::fromStdString(s);
}

QString ReformatNumberText(const QString &text, const QString &pattern)
{
    // The text comes back untrimmed when it does not parse, so a caller can pass any cell or field
    // through here without losing what was written.
    double v;
    if (!parseDouble(text, v))
        return text;
    return FormatFloat(pattern, v);
}
