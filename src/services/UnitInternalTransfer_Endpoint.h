#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <stdexcept>

#include "RecordFields.h"
#include "ServiceCore.h"
#include "ServiceEndpoint.h"
#include "UnitInternalTransfer.h"

// What the endpoint units of the internal-transfer service (and the cement units of the main
// back office) share: reading an answer whose shape is wrong as an error with a text, weight
// texts, the page keys of a list query, and the body of a lookup. The reading itself is
// ServiceEndpoint's; these routines give it the internal-transfer profile and its error style.

// An answer that cannot be read the way the routine needs it (no JSON object, a payload that
// is missing or of the wrong kind). The routines catch it and report its text.
class AnswerReadError : public std::runtime_error {
public:
    explicit AnswerReadError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The response as a JSON object; throws when it is none.
QJsonObject AnswerObject(const QString &response);
// obj[key] as an object / array; throws when it is missing or of another kind.
QJsonObject ObjectAt(const QJsonObject &obj, const char *key);
QJsonArray ArrayAt(const QJsonObject &obj, const char *key);
// The list of a page answer: the array `list` inside the payload object.
QJsonArray PageList(const QJsonObject &answer, const char *payloadKey);

// A weight as the internal-transfer readers store it: the trimmed text as a number (0 when it
// is none), written "0.####"; an empty weight reads "0".
QString WeightText(const QString &text);
QString JsonWeight(const QJsonObject &obj, const char *key);

template <class R>
void ReadWeights(const FieldTable<R> &table, R &rec, const QJsonObject &obj, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        table.ref(rec, k) = JsonWeight(obj, k);
}

// The paging keys of the profile's service with the page rules of its list queries: a page
// below 1 is 1, a size below 1 is defaultSize.
QJsonObject PageBody(const ServiceProfile &profile, int page, int size, int defaultSize);

// The text of a caught exception of any kind.
QString ExceptionText(const std::exception &e);

// One post to the internal-transfer service with the token; the answer text.
QString ITPost(const QString &path, const QJsonObject &body);
// The same to the main back office.
QString PWPost(const QString &path, const QJsonObject &body);

// The course of a main-back-office call of the cement lanes, on its raw answer: a "0" answer
// goes to onAccepted, whose result is the call's; a refusal copies the answer's msg (and, with
// keepRefusedCode, its code) and then runs onRefused; an answer that cannot be read (also one
// that onAccepted throws on) puts the reason into msg and logs it under tag after "error_".
// The raw answer is logged under tag last.
bool CementAnswerRun(const QString &response, const QString &tag, int &code, QString &msg, bool keepRefusedCode,
                     const std::function<bool(const QJsonObject &answer)> &onAccepted,
                     const std::function<void()> &onRefused = {});

// Copies the fields from first to last (table order) from the keys of the same names.
template <class R>
void ReadRange(const FieldTable<R> &table, R &rec, const QJsonObject &obj, const char *first, const char *last)
{
    bool inside = false;
    for (const RecordField<R> &f : table.fields()) {
        if (qstrcmp(f.key, first) == 0)
            inside = true;
        if (inside)
            rec.*f.member = JsonText(obj, QLatin1String(f.key));
        if (qstrcmp(f.key, last) == 0)
            break;
    }
}

// The course of a lookup on the internal-transfer service: query, text test, the first record
// of the answer read into a copy of the record and then taken over (a read that fails keeps
// the record as it was), and the log lines.
struct ITLookupSpec {
    enum class Records { ResultList, ResultArray };  // result.list or result itself
    ITLookupSpec(Records where, QString rawTag = QString(), QString failureTag = QString(),
                 QString refused = QString())
        : records(where), tag(std::move(rawTag)), exceptionTag(std::move(failureTag)), refusedText(std::move(refused))
    {
    }
    Records records;
    QString tag;               // the raw answer goes here ("" nothing is logged)
    QString exceptionTag;      // the text of a failed read goes here ("" not logged)
    QString refusedText;       // logged under tag before the raw answer when the service refuses
};
using ITLookupOutcome = ServiceLookupOutcome;

ITLookupOutcome ITLookupRun(const QString &raw, const ITLookupSpec &how, int &code, QString &msg,
                            const std::function<bool(const QJsonObject &first)> &readFirst);

// A list query of the internal-transfer service: the page keys (a size below 1 is 100), the
// filter's keys, and the filter's bookkeeping (code -1, msg empty). Empties response first and
// hands the raw answer back in it.
template <class R>
QJsonObject ITListQuery(R &filter, int pageNumber, int pageSize, const QString &path, const QJsonObject &filterKeys,
                        QString &response)
{
    return ServiceListQuery(InternalTransfer_Profile(), filter, pageNumber, pageSize, 100, path, filterKeys, response);
}

// code 0 and the first record read into rec when the answer has one. readJson answers false
// when the record cannot be read; rec then keeps what it held.
template <class R>
ITLookupOutcome ITLookup(R &rec, const QString &raw, const ITLookupSpec &how,
                         bool (*readJson)(R &, const QJsonObject &))
{
    return ITLookupRun(raw, how, rec.code, rec.msg,
                       [&rec, readJson](const QJsonObject &first) { return ReadIntoCopy(rec, first, readJson); });
}

// A lookup by one key of the record, queried (page 1, 100 records) with a fresh filter that
// holds only that key. A blank key asks nothing (Failed): the service would answer with its
// first record, which belongs to another truck. The caller resets its fields first; on Read
// the raw answer goes into *answerOut.
template <class R>
ITLookupOutcome ITLookUpByKey(R &rec, const char *key, void (*query)(R &, int, int, QString &),
                              bool (*readJson)(R &, const QJsonObject &), const ITLookupSpec &how,
                              QString *answerOut = nullptr)
{
    QString raw;
    if (!QueryByKey(rec, key, query, raw))
        return ITLookupOutcome::Failed;
    const ITLookupOutcome outcome = ITLookup(rec, raw, how, readJson);
    if (outcome == ITLookupOutcome::Read && answerOut)
        *answerOut = raw;
    return outcome;
}
