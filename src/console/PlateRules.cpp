#include "PlateRules.h"

#include "Gbk.h"

namespace PlateRules {

namespace {
// Full-width letters and digits (an input method's default) as ASCII, ASCII letters upper-cased.
QString HalfWidthUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        ushort u = c.unicode();
        if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
            u = ushort(u - 0xFF00 + 0x20);
        if (u >= 'a' && u <= 'z')
            u = ushort(u - ('a' - 'A'));
        c = QChar(u);
    }
    return out;
}

// The plate as the rules see it: blanks and invisible characters go before any rule looks at it,
// so that the rules see the plate a second lookup will see ("闽H L123D" is an internal plate, and
// a yellow "闽HL1234 1" is the 9-byte reading that ends in "1").
QString Cleaned(const QString &plate)
{
    QString out = HalfWidthUpper(plate);
    out.removeIf([](QChar c) {
        const QChar::Category cat = c.category();
        return c.isSpace() || cat == QChar::Other_Control || cat == QChar::Other_Format;
    });
    return out;
}
} // namespace

bool IsInternalPlate(const QString &plate)
{
    return Cleaned(plate).contains(kInternalPrefix);
}

QString NormalizePlate(const QString &plate, const QString &colour)
{
    QString result = Cleaned(plate);
    if (result.contains(kInternalPrefix)) {
        result.replace(QLatin1Char('D'), QLatin1Char('0'));
        if (colour.compare(QStringLiteral("黄色"), Qt::CaseInsensitive) == 0) {
            // A 9th byte "1" is a character of its own (no GBK character ends in that byte).
            if (Gbk::byteLength(result) == 9 && result.endsWith(QLatin1Char('1')))
                result.chop(1);
        }
    }
    return result;
}

bool IsNoPlate(const QString &plate)
{
    return plate.isEmpty() || plate == QStringLiteral("无牌车") || plate == QStringLiteral("无牌");
}

} // namespace PlateRules
