/*
 * Turns one exchange with a back-office service into a judged result: a JSON body is posted, the
 * answer text is parsed, its code is tested and its payload unpacked. ReadServiceAnswer makes the
 * first judgement for changes, saves and lookups alike; later steps can still turn an accepted
 * answer into an unreadable one when the payload or record is not of the expected kind. Nothing is
 * kept between calls: the ServiceProfile passed in supplies address, keys and wording, and results
 * go back through reference parameters. ServiceLookup posts nothing itself but works on a raw
 * answer fetched beforehand.
 */
#include "ServiceEndpoint.h"

#include "JsonRead.h"
#include "ketraLogUnit.h"

const QString kServiceAnswerNotObject = QStringLiteral("应答不是JSON对象");

QString ServicePostObject(const ServiceProfile &profile, const QString &path, const QJsonObject &body)
{
    // The answer comes back through the response parameter. baseUrl is a pointer, so it is read at
    // each call, and a null one gives an empty address instead of being dereferenced.
    QString response;
    ServicePostJson(profile, profile.baseUrl ? *profile.baseUrl : QString(), path, JsonToText(body), true, response,
                    kServiceTimeoutMs);
    return response;
}

ServiceAnswer ReadServiceAnswer(const QString &response, QJsonObject &answer, QString &text)
{
    // Cleared first so that text is empty after an accepted answer and no reason from an earlier
    // exchange survives in the caller's variable.
    text.clear();
    if (!ParseJsonObject(response, answer)) {
        text = kServiceAnswerNotObject;
        return ServiceAnswer::Unreadable;
    }
    if (!CodeTextIsZero(answer)) {
        text = JsonText(answer, QStringLiteral("msg"));
        return ServiceAnswer::Refused;
    }
    return ServiceAnswer::Accepted;
}

ServiceAnswer ServiceChange(const ServiceProfile &profile, const QString &path, const QJsonObject &body, int &code,
                            QString &msg, const QString &doneText, QString &raw, QString &text)
{
    // raw is filled before the answer is judged, so the caller has it for its log whatever the
    // result is.
    raw = ServicePostObject(profile, path, body);
    QJsonObject answer;
    const ServiceAnswer read = ReadServiceAnswer(raw, answer, text);
    // A refusal changes msg but not code, so a caller that reads code afterwards must have set it
    // to its failure value before the call.
    if (read == ServiceAnswer::Accepted) {
        code = 0;
        msg = doneText;
    } else if (read == ServiceAnswer::Refused) {
        msg = text;
    }
    return read;
}

bool ServiceChangeLogged(const ServiceProfile &profile, const QString &path, const QJsonObject &body, int &code,
                         QString &msg, const QString &doneText, const QString &tag)
{
    QString raw;
    QString text;
    const ServiceAnswer read = ServiceChange(profile, path, body, code, msg, doneText, raw, text);
    // Only the unreadable case is logged here. A refusal also gives false, but its reason reaches
    // the caller through msg alone.
    if (read == ServiceAnswer::Unreadable)
        LogExchangeFailure(tag, text, body, ServiceLoggedAnswer(profile, raw));
    return read == ServiceAnswer::Accepted;
}

QString ServiceLoggedAnswer(const ServiceProfile &profile, const QString &response)
{
    return profile.maskLoggedAnswers ? MaskSecrets(response) : response;
}

ServiceAnswer ServiceSave(const ServiceProfile &profile, const QString &path, const QJsonObject &body,
                          const QString &tag, QString &msg, QJsonObject &data)
{
    const QString raw = ServicePostObject(profile, path, body);
    QString text;
    // Reading the payload in the same step means that an answer with code "0" but no payload
    // object ends as Unreadable, and msg is then left as it was.
    const ServiceAnswer read = ServiceReadRecord(profile, raw, data, text);
    if (read == ServiceAnswer::Refused) {
        msg = text;
        LogTag(JsonToText(body), tag);
        LogTag(ServiceLoggedAnswer(profile, raw), tag);
    } else if (read == ServiceAnswer::Unreadable) {
        LogExchangeFailure(tag, text, body, ServiceLoggedAnswer(profile, raw));
    }
    return read;
}

void LogExchangeFailure(const QString &tag, const QString &why, const QJsonObject &body, const QString &answer)
{
    LogTag(why, tag);
    LogTag(JsonToText(body), tag);
    LogTag(answer, tag);
}

bool ServiceObjectAt(const ServiceProfile &profile, const QJsonObject &obj, const QString &key, QJsonObject &out,
                     QString &failure)
{
    // value() gives an undefined value for a missing key, so the one kind test below covers both a
    // missing key and a wrong kind. out is written only after the test and keeps its content on
    // failure.
    const QJsonValue v = obj.value(key);
    if (!v.isObject()) {
        failure = profile.noObjectText + key;
        return false;
    }
    out = v.toObject();
    return true;
}

bool ServiceArrayAt(const ServiceProfile &profile, const QJsonObject &obj, const QString &key, QJsonArray &out,
                    QString &failure)
{
    const QJsonValue v = obj.value(key);
    if (!v.isArray()) {
        failure = profile.noArrayText + key;
        return false;
    }
    out = v.toArray();
    return true;
}

ServiceAnswer ServiceReadRecord(const ServiceProfile &profile, const QString &response, QJsonObject &data,
                                QString &text)
{
    QJsonObject answer;
    const ServiceAnswer read = ReadServiceAnswer(response, answer, text);
    if (read != ServiceAnswer::Accepted)
        return read;
    // text receives the missing-payload reason here, so Unreadable has two possible causes and
    // text tells which one applies.
    return ServiceObjectAt(profile, answer, profile.payloadKey, data, text) ? ServiceAnswer::Accepted
                                                                             : ServiceAnswer::Unreadable;
}

ServicePage ServiceFirstRecord(const ServiceProfile &profile, const QString &response, ServiceRecords where,
                               QJsonObject &item, QString &text)
{
    QJsonObject answer;
    switch (ReadServiceAnswer(response, answer, text)) {
    case ServiceAnswer::Unreadable:
        return ServicePage::Unreadable;
    case ServiceAnswer::Refused:
        return ServicePage::Refused;
    case ServiceAnswer::Accepted:
        break;
    }
    QJsonArray records;
    // For PayloadList the path is payload object, then its "list"; for PayloadArray the payload is
    // the array itself. The || stops at the first failing step, so text names the key that was
    // really missing.
    if (where == ServiceRecords::PayloadList) {
        QJsonObject data;
        if (!ServiceObjectAt(profile, answer, profile.payloadKey, data, text)
            || !ServiceArrayAt(profile, data, QStringLiteral("list"), records, text))
            return ServicePage::Unreadable;
    } else if (!ServiceArrayAt(profile, answer, profile.payloadKey, records, text)) {
        return ServicePage::Unreadable;
    }
    // Must come before first(): on an empty array that gives an undefined value, which the object
    // test below would report as unreadable instead of as no record.
    if (records.isEmpty())
        return ServicePage::Empty;
    // A first record that is no object is no record of this truck: it is not read as an empty one.
    const QJsonValue first = records.first();
    if (!first.isObject()) {
        text = profile.badRecordText;
        return ServicePage::Unreadable;
    }
    item = first.toObject();
    return ServicePage::Found;
}

QJsonObject ServicePageBody(const ServiceProfile &profile, int page, int size, int defaultSize)
{
    QJsonObject body;
    // With defaultSize 50, page 0 and size 0 become page 1 and 50 records, while page 3 and size
    // 20 pass unchanged. There is no upper limit.
    body.insert(profile.pageNumKey, page < 1 ? 1 : page);
    body.insert(profile.pageSizeKey, size < 1 ? defaultSize : size);
    return body;
}

QString ServicePageQuery(const ServiceProfile &profile, int page, int size, int defaultSize, const QString &path,
                         const QJsonObject &filterKeys, QJsonObject *sent)
{
    QJsonObject body = ServicePageBody(profile, page, size, defaultSize);
    // Filter keys go in after the paging keys, and insert replaces an existing key, so a filter
    // key with a paging key's name would override the paging.
    for (auto it = filterKeys.begin(); it != filterKeys.end(); ++it)
        body.insert(it.key(), it.value());
    if (sent)
        *sent = body;
    return ServicePostObject(profile, path, body);
}

QString ServiceWeightText(const QString &text)
{
    // Text such as " 12.50 " is trimmed, read as 12.5 and written again as "12.5".
    return FormatWeight(StrToFloatDef(KtTrim(text), 0));
}

ServiceLookupOutcome ServiceLookup(const ServiceProfile &profile, const QString &raw, const ServiceLookupSpec &how,
                                   int &code, QString &msg,
                                   const std::function<bool(const QJsonObject &first)> &readFirst)
{
    QJsonObject item;
    QString text;
    ServicePage page = ServiceFirstRecord(profile, raw, how.records, item, text);
    if (page == ServicePage::Found) {
        bool read = false;
        // A standard exception from readFirst counts as a failed read, so one odd record does not
        // break the caller. Exceptions of other types still pass through.
        try {
            read = readFirst(item);
        } catch (const std::exception &) {
            read = false;
        }
        if (!read) {
            // Changing page sends a failed read through the Unreadable branch below, so it is
            // logged like any broken answer and code keeps the caller's value.
            page = ServicePage::Unreadable;
            text = profile.badRecordText;
        }
    }
    ServiceLookupOutcome outcome = ServiceLookupOutcome::Failed;
    switch (page) {
    case ServicePage::Found:
        code = 0;
        outcome = ServiceLookupOutcome::Read;
        break;
    case ServicePage::Empty:
        code = 0;
        outcome = ServiceLookupOutcome::NoRecord;
        break;
    case ServicePage::Refused:
        msg = text;
        outcome = ServiceLookupOutcome::Refused;
        // The refusal line needs both a tag and a text, and it is written before the raw answer
        // that follows at the end.
        if (!how.tag.isEmpty() && !how.refusedText.isEmpty())
            LogTag(how.refusedText, how.tag);
        break;
    case ServicePage::Unreadable:
        if (!how.failureTag.isEmpty())
            LogTag(text, how.failureTag);
        outcome = ServiceLookupOutcome::Failed;
        break;
    }
    if (!how.tag.isEmpty())
        LogTag(ServiceLoggedAnswer(profile, raw), how.tag);
    return outcome;
}
