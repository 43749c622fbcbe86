#include "JsonRead.h"

#include "NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <cmath>

QString JsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong
            || v.typeId() == QMetaType::Int)
            return v.toString();
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return QString::number(static_cast<qint64>(d));
        return ShortestText(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

QString JsonText(const QJsonObject &obj, const QString &key)
{
    return JsonText(obj.value(key));
}

int64_t JsonInt64(const QJsonValue &value, int64_t def)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return v.toLongLong();
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return def;
        return static_cast<int64_t>(d);
    }
    case QJsonValue::String: {
        const QString t = KtTrim(value.toString());
        int64_t i = StrToInt64Def(t, INT64_MIN);
        if (i != INT64_MIN)
            return i;
        if (IsNumberText(t))
            return static_cast<int64_t>(StrToFloatDef(t, 0));
        return def;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return def;
    }
}

int64_t JsonInt64(const QJsonObject &obj, const QString &key, int64_t def)
{
    return JsonInt64(obj.value(key), def);
}

int JsonInt(const QJsonObject &obj, const QString &key, int def)
{
    return static_cast<int>(JsonInt64(obj.value(key), def));
}

bool CodeTextIsZero(const QJsonObject &answer)
{
    return JsonText(answer, QStringLiteral("code")) == QLatin1String("0");
}

bool CodeIntIsZero(const QJsonObject &answer)
{
    const QJsonValue code = answer.value(QStringLiteral("code"));
    // A text that is no whole number reads as 0 here, as a missing or null code does.
    if (code.isString())
        return StrToInt64Def(code.toString(), 0) == 0;
    return JsonInt64(code, 0) == 0;
}

bool ParseJsonObject(const QString &text, QJsonObject &out)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        out = QJsonObject();
        return false;
    }
    out = doc.object();
    return true;
}

QString JsonToText(const QJsonObject &obj)
{
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}
