/*
 * Reads loosely typed JSON fields as text or integers, so callers need not care whether a number
 * came as a number or as text. The overloads that take a key look the field up and pass it to the
 * value overloads, where a missing field lands in the default branch. The two code tests build on
 * these readers but let different answers pass.
 */
#include "JsonRead.h"

#include "NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <climits>
#include <cmath>

QString JsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // The variant tells whether Qt holds the number as an integer; printing that directly
        // keeps 9007199254740993 exact, where a double would round it to 9007199254740992.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong
            || v.typeId() == QMetaType::Int)
            return v.toString();
        const double d = value.toDouble();
        int64_t whole = 0;
        if (d == std::floor(d) && DoubleToInt64(d, whole))
            return QString::number(whole);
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
        int64_t whole = 0;
        return DoubleToInt64(value.toDouble(), whole) ? whole : def;
    }
    case QJsonValue::String: {
        // Whole numbers exactly; other number texts ("12.5", "1e3") by their whole part. Texts
        // beyond the 64-bit range ("9223372036854775808", "1e30") have none and give def.
        const QString t = KtTrim(value.toString());
        const int64_t i = StrToInt64Def(t, 0);
        // One call cannot tell a real 0 from a failed read: "0" gives 0 under both defaults and
        // returns, while "abc" gives 0, then 1, and goes on.
        if (i != 0 || StrToInt64Def(t, 1) == 0) // read as a whole number (0 under both defaults)
            return i;
        // NaN stands for a text that is no number at all; it has no whole part, so def is
        // returned.
        const double d = StrToFloatDef(t, std::nan(""));
        int64_t whole = 0;
        return DoubleToInt64(d, whole) ? whole : def;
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
    // Outside the int range there is no such number: cutting 4294967296 to 0 would read as a
    // success code.
    const int64_t v = JsonInt64(obj.value(key), def);
    return v < INT_MIN || v > INT_MAX ? def : static_cast<int>(v);
}

bool CodeTextIsZero(const QJsonObject &answer)
{
    // The number 0 and the text "0" pass; a missing code reads as "" and false as "false", so both
    // fail.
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
        // Emptied so that a caller reusing the object sees no fields of an earlier answer; valid
        // JSON with an array at the top ends here too.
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
