#include "PlateRules.h"

#include "Gbk.h"
#include "NumberText.h"

namespace PlateRules {

bool IsInternalPlate(const QString &plate)
{
    return KtTrim(plate).toUpper().contains(kInternalPrefix);
}

QString NormalizePlate(const QString &plate, const QString &colour)
{
    QString result = plate;
    const QString upper = KtTrim(plate).toUpper();
    if (!upper.contains(kInternalPrefix))
        return result;
    result = upper;
    result.replace(QLatin1Char('D'), QLatin1Char('0'));
    if (colour.compare(QStringLiteral("黄色"), Qt::CaseInsensitive) == 0) {
        const QByteArray bytes = Gbk::encode(result);
        if (bytes.size() == 9 && bytes.at(8) == '1')
            result = KtTrim(Gbk::decode(bytes.left(8))); // "闽HL123 1" must not keep a blank
    }
    return result;
}

bool IsNoPlate(const QString &plate)
{
    return plate.isEmpty() || plate == QStringLiteral("无牌车") || plate == QStringLiteral("无牌");
}

} // namespace PlateRules
