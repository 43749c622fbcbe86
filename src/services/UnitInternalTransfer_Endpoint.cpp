/*
 * Adapts the shared Service routines to the endpoint units by supplying the profile and turning a
 * wrongly shaped answer into an AnswerReadError. An answer text becomes an object in AnswerObject,
 * and ObjectAt, ArrayAt and PageList then step into it; the first step that fails throws, so
 * callers need a catch around the whole reading. ITLookupRun and CementAnswerRun wrap complete
 * courses and report through code, msg and their result.
 */
#include "UnitInternalTransfer_Endpoint.h"

#include "JsonRead.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

QJsonObject AnswerObject(const QString &response)
{
    QJsonObject obj;
    if (!ParseJsonObject(response, obj))
        throw AnswerReadError(kServiceAnswerNotObject);
    return obj;
}

namespace {
// The part of an answer at key, read by readAt; a part that is missing or of another kind throws.
template <class Part>
Part PartAt(bool (*readAt)(const ServiceProfile &, const QJsonObject &, const QString &, Part &, QString &),
            const QJsonObject &obj, const char *key)
{
    // The shared readers report failure by false and a text; this puts that text into the
    // exception, where ExceptionText finds it again.
    Part out;
    QString failure;
    if (!readAt(InternalTransfer_Profile(), obj, QLatin1String(key), out, failure))
        throw AnswerReadError(failure);
    return out;
}
} // namespace

QJsonObject ObjectAt(const QJsonObject &obj, const char *key)
{
    return PartAt(ServiceObjectAt, obj, key);
}

QJsonArray ArrayAt(const QJsonObject &obj, const char *key)
{
    return PartAt(ServiceArrayAt, obj, key);
}

QJsonArray PageList(const QJsonObject &answer, const char *payloadKey)
{
    return ArrayAt(ObjectAt(answer, payloadKey), "list");
}

QString WeightText(const QString &text)
{
    return ServiceWeightText(text);
}

QString JsonWeight(const QJsonObject &obj, const char *key)
{
    return WeightText(JsonText(obj, QLatin1String(key)));
}

QJsonObject PageBody(const ServiceProfile &profile, int page, int size, int defaultSize)
{
    return ServicePageBody(profile, page, size, defaultSize);
}

QString ExceptionText(const std::exception &e)
{
    // The class's own QString is preferred because what() holds UTF-8 from toStdString, which
    // fromLocal8Bit would garble under a different local encoding, for example with Chinese texts.
    if (const auto *read = dynamic_cast<const AnswerReadError *>(&e))
        return read->text();
    return QString::fromLocal8Bit(e.what());
}

QString ITPost(const QString &path, const QJsonObject &body)
{
    return ServicePostObject(InternalTransfer_Profile(), path, body);
}

QString PWPost(const QString &path, const QJsonObject &body)
{
    return ServicePostObject(PublicWeight_Profile(), path, body);
}

ITLookupOutcome ITLookupRun(const QString &raw, const ITLookupSpec &how, int &code, QString &msg,
                            const std::function<bool(const QJsonObject &first)> &readFirst)
{
    ServiceLookupSpec lookup;
    lookup.records = how.records == ITLookupSpec::Records::ResultList ? ServiceRecords::PayloadList
                                                                       : ServiceRecords::PayloadArray;
    lookup.tag = how.tag;
    lookup.failureTag = how.exceptionTag;
    lookup.refusedText = how.refusedText;
    return ServiceLookup(InternalTransfer_Profile(), raw, lookup, code, msg, readFirst);
}

bool CementAnswerRun(const QString &response, const QString &tag, int &code, QString &msg, bool keepRefusedCode,
                     const std::function<bool(const QJsonObject &answer)> &onAccepted,
                     const std::function<void()> &onRefused)
{
    bool result = false;
    try {
        const QJsonObject answer = AnswerObject(response);
        if (CodeTextIsZero(answer)) {
            // Runs inside the try, so onAccepted may use ObjectAt and the like without a catch of
            // its own. code is not touched on this path; setting it is up to onAccepted.
            result = onAccepted(answer);
        } else {
            msg = JsonText(answer, QStringLiteral("msg"));
            if (keepRefusedCode)
                code = JsonInt(answer, QStringLiteral("code"));
            // onRefused is empty by default, and calling an empty std::function throws, which
            // would replace the refusal's msg. It runs after msg and code are set and may change
            // them.
            if (onRefused)
                onRefused();
        }
    } catch (const std::exception &e) {
        msg = ExceptionText(e);
        LogTag(QStringLiteral("error_") + msg, tag);
        result = false;
    }
    // Outside the try, so accepted, refused and unreadable answers all reach the log, after an
    // "error_" line if there is one.
    LogTag(response, tag);
    return result;
}
