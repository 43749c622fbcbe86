#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <initializer_list>

#include "NumberText.h"
#include "RecordFields.h"
#include "ServiceCore.h"

// The endpoint code written once for the three services: the text test on `code`, the payload
// object, the first record of a page, page queries, weight texts and the courses of a lookup,
// a change and a save. What differs between the services (payload and paging keys, the texts
// of answers that cannot be read, masked or raw answers in the logs) comes from their
// ServiceProfile.

// The answer is no JSON object.
extern const QString kServiceAnswerNotObject;

// One post with the token through the profile's unit; the raw answer (or the error object).
QString ServicePostObject(const ServiceProfile &profile, const QString &path, const QJsonObject &body);

enum class ServiceAnswer {
    Unreadable,  // no JSON object; text says so
    Refused,     // the text test on `code` failed; text is the answer's `msg`
    Accepted,    // code "0"
};
ServiceAnswer ReadServiceAnswer(const QString &response, QJsonObject &answer, QString &text);

// A change sent with the token (a weighing write-back, a flag, a binding): once the service
// answered "0" code becomes 0 and msg doneText; a refusal puts the answer's `msg` into msg; an
// answer that cannot be read changes neither. raw gets the answer and text why it could not be
// read, for the caller's log lines.
ServiceAnswer ServiceChange(const ServiceProfile &profile, const QString &path, const QJsonObject &body, int &code,
                            QString &msg, const QString &doneText, QString &raw, QString &text);

// ServiceChange for a write-back whose unreadable answer is logged under tag: why, the body and
// the answer as the profile logs it. True once the service accepted the change.
bool ServiceChangeLogged(const ServiceProfile &profile, const QString &path, const QJsonObject &body, int &code,
                         QString &msg, const QString &doneText, const QString &tag);

// An answer as the profile's service writes it to its tag logs (masked or raw).
QString ServiceLoggedAnswer(const ServiceProfile &profile, const QString &response);

// A save whose answer's payload object tells what was made (the arrivals): Accepted with data
// set; a refusal puts the answer's `msg` into msg and logs the body and the answer under tag;
// an answer that cannot be read, or lacks its payload, logs why, the body and the answer.
ServiceAnswer ServiceSave(const ServiceProfile &profile, const QString &path, const QJsonObject &body,
                          const QString &tag, QString &msg, QJsonObject &data);

// The lines of a failed exchange under tag: why, the body sent, the answer as the caller logs it.
void LogExchangeFailure(const QString &tag, const QString &why, const QJsonObject &body, const QString &answer);

// obj[key] as an object / an array; false with failure set (in the profile's words) when it is
// missing or of another kind.
bool ServiceObjectAt(const ServiceProfile &profile, const QJsonObject &obj, const QString &key, QJsonObject &out,
                     QString &failure);
bool ServiceArrayAt(const ServiceProfile &profile, const QJsonObject &obj, const QString &key, QJsonArray &out,
                    QString &failure);

// Where the records of an answer stand: the `list` inside the payload object (a page), or the
// payload itself as an array.
enum class ServiceRecords { PayloadList, PayloadArray };

enum class ServicePage {
    Unreadable,  // text says why (no object, no payload or list, a first record that is no object)
    Refused,     // text is the answer's `msg`
    Empty,       // accepted, no record
    Found,       // accepted; item is the first record
};
// The first record of an answer.
ServicePage ServiceFirstRecord(const ServiceProfile &profile, const QString &response, ServiceRecords where,
                               QJsonObject &item, QString &text);

// An answer whose payload is one record: Accepted with data set, or the reason.
ServiceAnswer ServiceReadRecord(const ServiceProfile &profile, const QString &response, QJsonObject &data,
                                QString &text);

// The paging keys of the profile's service: a page below 1 asks for page 1, a size below 1 for
// defaultSize records.
QJsonObject ServicePageBody(const ServiceProfile &profile, int page, int size, int defaultSize);

// The filter's fields that are not blank, trimmed, under their own keys.
template <class R>
QJsonObject FilterKeys(const R &filter, std::initializer_list<const char *> keys)
{
    QJsonObject out;
    R::Fields().put(out, filter, keys, PutMode::TrimmedNonEmpty);
    return out;
}

// One page query with the token: the paging keys (ServicePageBody) and the filter's keys; the
// raw answer. sent, when given, gets the body.
QString ServicePageQuery(const ServiceProfile &profile, int page, int size, int defaultSize, const QString &path,
                         const QJsonObject &filterKeys, QJsonObject *sent = nullptr);

// The same for a filter record, with its bookkeeping (code -1, msg empty): response is emptied
// first and gets the raw answer. The body sent is returned.
template <class R>
QJsonObject ServiceListQuery(const ServiceProfile &profile, R &filter, int page, int size, int defaultSize,
                             const QString &path, const QJsonObject &filterKeys, QString &response)
{
    response.clear();
    filter.code = -1;
    filter.msg.clear();
    QJsonObject body;
    response = ServicePageQuery(profile, page, size, defaultSize, path, filterKeys, &body);
    return body;
}

// A weight as the station keeps it: the text as a number (0 when it is none), written "0.####".
QString ServiceWeightText(const QString &text);

// Reads into a copy of the record and takes it over only when the read worked, so that a read
// that fails half-way keeps the record as it was.
template <class R, class Item, class Read>
bool ReadIntoCopy(R &rec, const Item &item, Read read)
{
    R copy = rec;
    if (!read(copy, item))
        return false;
    rec = copy;
    return true;
}

// The query of a lookup by one key of the record: a fresh filter that holds only that key,
// page 1 of 100 records; raw gets the answer. A blank key asks nothing and answers false: the
// service would list every record and hand back the first, which belongs to another truck.
template <class R>
bool QueryByKey(const R &rec, const char *key, void (*query)(R &, int, int, QString &), QString &raw)
{
    const QString &value = R::Fields().ref(rec, key);
    if (KtTrim(value).isEmpty())
        return false;
    R filter;
    R::Fields().ref(filter, key) = value;
    query(filter, 1, 100, raw);
    return true;
}

// The course of a lookup: the first record of the answer read through readFirst; code becomes
// 0 whenever the service accepted and the answer could be read, found or not; a refusal puts
// the answer's `msg` into msg; the log lines go to the tags of the lookup description.
struct ServiceLookupSpec {
    ServiceRecords records = ServiceRecords::PayloadList;
    QString tag;             // the answer goes here, last ("" nothing is logged)
    QString failureTag;      // why an answer could not be read goes here ("" not logged)
    QString refusedText;     // logged under tag before the raw answer when the service refuses
};
enum class ServiceLookupOutcome { Read, NoRecord, Refused, Failed };

ServiceLookupOutcome ServiceLookup(const ServiceProfile &profile, const QString &raw, const ServiceLookupSpec &how,
                                   int &code, QString &msg,
                                   const std::function<bool(const QJsonObject &first)> &readFirst);
