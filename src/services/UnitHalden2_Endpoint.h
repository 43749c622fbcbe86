#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <initializer_list>

#include "RecordFields.h"
#include "ServiceCore.h"
#include "ServiceEndpoint.h"
#include "UnitHalden2.h"
#include "ketraLogUnit.h"

// What the endpoint units of the second-site service share: the post with the token, the
// reading of an answer (the text test on `code`, the payload under `data`, a page in its
// `list`), the body of a page query, the weight texts and the lookups. The reading itself is
// ServiceEndpoint's; this unit gives it the second-site profile.

// Texts of the answers that cannot be read; they take the place of an error's message.
extern const QString kHL2Unreadable;   // the answer is no JSON object
extern const QString kHL2NoData;       // a success without its `data` object
extern const QString kHL2NoList;       // a success without the `list` of a page
extern const QString kHL2BadItem;      // a record of a page that is no JSON object
// The message of a lookup by ID card that has no card to look for (nothing is sent).
extern const QString kHL2NoIdCard;

// Posts body with the token; response is the raw answer (or the service error object).
void HL2_Post(const QString &path, const QJsonObject &body, QString &response);

// The shared readers of ServiceEndpoint.h with this service's payload key and texts.
using HL2Answer = ServiceAnswer;
HL2Answer HL2_ReadAnswer(const QString &response, QJsonObject &answer, QString &text);

using HL2Page = ServicePage;
// Reads the answer of a page query.
HL2Page HL2_FirstOfPage(const QString &response, QJsonObject &item, QString &text);

// Reads an answer whose payload is one record: Accepted with data set, or the reason.
HL2Answer HL2_ReadRecord(const QString &response, QJsonObject &data, QString &text);

// The payload object of an answer; false with failure set when it is missing or no object.
bool HL2_Data(const QJsonObject &answer, QJsonObject &data, QString &failure);

// The body of a page query: the paging keys as JSON integers, a page below 1 asks for page 1
// and a size below 1 for 100 records.
QJsonObject HL2_PageBody(int pageNum, int pageSize);

// A page query of the filter with the keys of its fields (FilterKeys) and its bookkeeping
// (ServiceListQuery); response gets the raw answer. The body sent is returned.
template <class R>
QJsonObject HL2_ListQuery(R &filter, int pageNum, int pageSize, const QString &path, const QJsonObject &filterKeys,
                          QString &response)
{
    return ServiceListQuery(Halden2_Profile(), filter, pageNum, pageSize, 100, path, filterKeys, response);
}

// A weight text as the station keeps it: read as a number (0 when it is none), written "0.####".
QString HL2_WeightText(const QString &text);

// Reads every field of rec that the item holds; an item that is no object reads nothing and
// gives false.
template <class R>
bool HL2_ReadAllFields(R &rec, const QJsonValue &item)
{
    if (!item.isObject())
        return false;
    R::Fields().readAll(rec, item.toObject());
    return true;
}

template <class R>
void HL2_ReformatWeights(const FieldTable<R> &table, R &rec, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        table.ref(rec, k) = HL2_WeightText(table.ref(rec, k));
}

// The lookup of one record whose answer carries it as `data` (the GetById routines): on
// acceptance read fills rec and code becomes 0; a refusal puts the answer's `msg` into msg; an
// answer that cannot be read changes nothing more. The raw answer is logged under tag. True
// when the record was read.
template <class R>
bool HL2_ReadRecordInto(R &rec, const QString &response, const QString &tag,
                        bool (*read)(R &, const QJsonValue &))
{
    QJsonObject data;
    QString text;
    const HL2Answer answer = HL2_ReadRecord(response, data, text);
    if (answer == HL2Answer::Accepted && read(rec, data))
        rec.code = 0;
    else if (answer == HL2Answer::Refused)
        rec.msg = text;
    LogTag(MaskSecrets(response), tag);
    return answer == HL2Answer::Accepted && rec.code == 0;
}

// The GetById routines: a blank id asks nothing; code, msg and the field alsoCleared are
// emptied, the trimmed id is sent to path, and the answer is read by HL2_ReadRecordInto.
template <class R>
bool HL2_GetById(R &rec, const QString &path, const char *alsoCleared, const QString &tag,
                 bool (*read)(R &, const QJsonValue &))
{
    if (KtTrim(rec.id).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    R::Fields().ref(rec, alsoCleared).clear();
    QJsonObject body;
    body.insert(QStringLiteral("id"), KtTrim(rec.id));
    QString response;
    HL2_Post(path, body, response);
    return HL2_ReadRecordInto(rec, response, tag, read);
}

// The first record of a page answer (the lookups by ID card and the outside-ship lookup): read
// fills rec with it; code becomes 0 whenever the service accepted, found or not; a refusal puts
// the answer's `msg` into msg; why an answer cannot be read goes to tag, then the raw answer.
// True when a record was read.
template <class R>
bool HL2_ReadFirstInto(R &rec, const QString &response, const QString &tag, bool (*read)(R &, const QJsonValue &))
{
    ServiceLookupSpec how;
    how.tag = tag;
    how.failureTag = tag;
    return ServiceLookup(Halden2_Profile(), response, how, rec.code, rec.msg,
                         [&rec, read](const QJsonObject &first) { return ReadIntoCopy(rec, QJsonValue(first), read); })
           == ServiceLookupOutcome::Read;
}

// The lookup of the record of an ID card (the first of a page asked with only that card); a
// blank card asks nothing and gives msg kHL2NoIdCard. The caller's id is emptied first.
template <class R>
bool HL2_LookUpByIdCard(R &rec, void (*query)(R &, int, int, QString &), const QString &tag,
                        bool (*read)(R &, const QJsonValue &))
{
    rec.code = -1;
    rec.msg.clear();
    rec.id.clear();
    QString response;
    if (!QueryByKey(rec, "idCard", query, response)) {
        rec.msg = kHL2NoIdCard;
        return false;
    }
    return HL2_ReadFirstInto(rec, response, tag, read);
}
