#include "PlateRules.h"

#include "Gbk.h"
#include "NumberText.h"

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
} // namespace

bool IsInternalPlate(const QString &plate)
{
    return HalfWidthUpper(KtTrim(plate)).contains(kInternalPrefix);
}

QString NormalizePlate(const QString &plate, const QString &colour)
{
    QString result = HalfWidthUpper(KtTrim(plate));
    if (result.contains(kInternalPrefix)) {
        result.replace(QLatin1Char('D'), QLatin1Char('0'));
        if (colour.compare(QStringLiteral("黄色"), Qt::CaseInsensitive) == 0) {
            // Counted before the blanks go: "闽HL123 1" is the 9-byte reading that ends in "1".
            const QByteArray bytes = Gbk::encode(result);
            if (bytes.size() == 9 && bytes.at(8) == '1')
                result = Gbk::decode(bytes.left(8));
        }
    }
    result.removeIf([](QChar c) { return c.isSpace() || c.unicode() < 0x20; });
    return result;
}

bool IsNoPlate(const QString &plate)
{
    return plate.isEmpty() || plate == QStringLiteral("无牌车") || plate == QStringLiteral("无牌");
}

} // namespace PlateRules
