#include "UnitInternalTransfer_Endpoint.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

QJsonObject AnswerObject(const QString &response)
{
    QJsonObject obj;
    if (!ParseJsonObject(response, obj))
        throw AnswerReadError(QStringLiteral("应答不是JSON对象"));
    return obj;
}

QJsonObject ObjectAt(const QJsonObject &obj, const char *key)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (!v.isObject())
        throw AnswerReadError(QStringLiteral("应答缺少对象 ") + QLatin1String(key));
    return v.toObject();
}

QJsonArray ArrayAt(const QJsonObject &obj, const char *key)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (!v.isArray())
        throw AnswerReadError(QStringLiteral("应答缺少数组 ") + QLatin1String(key));
    return v.toArray();
}

QJsonArray PageList(const QJsonObject &answer, const char *payloadKey)
{
    return ArrayAt(ObjectAt(answer, payloadKey), "list");
}

QString WeightText(const QString &text)
{
    return FormatWeight(StrToFloatDef(KtTrim(text), 0));
}

QString JsonWeight(const QJsonObject &obj, const char *key)
{
    return WeightText(JsonText(obj, QLatin1String(key)));
}

QJsonObject PageBody(const ServiceProfile &profile, int page, int size, int defaultSize)
{
    QJsonObject body;
    body.insert(profile.pageNumKey, page < 1 ? 1 : page);
    body.insert(profile.pageSizeKey, size < 1 ? defaultSize : size);
    return body;
}

QString ExceptionText(const std::exception &e)
{
    if (const auto *read = dynamic_cast<const AnswerReadError *>(&e))
        return read->text();
    return QString::fromLocal8Bit(e.what());
}

QString ITPost(const QString &path, const QJsonObject &body)
{
    QString response;
    InternalTransfer_PostJson(path, JsonToText(body), true, response);
    return response;
}

QString PWPost(const QString &path, const QJsonObject &body)
{
    QString response;
    PublicWeight_PostJson(path, JsonToText(body), true, response);
    return response;
}

ITLookupOutcome ITLookupRun(const QString &raw, const ITLookupSpec &spec, int &code, QString &msg,
                            const std::function<bool(const QJsonObject &first)> &readFirst)
{
    ITLookupOutcome outcome = ITLookupOutcome::Failed;
    try {
        const QJsonObject answer = AnswerObject(raw);
        if (CodeTextIsZero(answer)) {
            const QJsonArray records = spec.records == ITLookupSpec::Records::ResultList
                                           ? PageList(answer, "result")
                                           : ArrayAt(answer, "result");
            if (records.isEmpty()) {
                outcome = ITLookupOutcome::NoRecord;
            } else {
                if (!readFirst(records.first().toObject()))
                    throw AnswerReadError(QStringLiteral("应答记录无法读取"));
                outcome = ITLookupOutcome::Read;
            }
            code = 0;
        } else {
            msg = JsonText(answer, QStringLiteral("msg"));
            outcome = ITLookupOutcome::Refused;
            if (!spec.tag.isEmpty() && !spec.refusedText.isEmpty())
                LogTag(spec.refusedText, spec.tag);
        }
    } catch (const std::exception &e) {
        if (!spec.exceptionTag.isEmpty())
            LogTag(ExceptionText(e), spec.exceptionTag);
        outcome = ITLookupOutcome::Failed;
    }
    if (!spec.tag.isEmpty())
        LogTag(raw, spec.tag);
    return outcome;
}
