/*
 * Records the arrival and leaving weights of a delivery's truck, reads weighings back, and finds
 * the consignor for a supplier. Arrive and Leave check their inputs, build a body and pass it to
 * SaveWeighing, which alone decides between saved, refused and unreadable. The consignor functions
 * do the same through ConsignorQuery: the schedule of the day is asked first, and the service's
 * own choice is the fallback. The bool result and code can differ after a save, so a caller
 * deciding whether to weigh again must go by the result.
 */
#include "UnitInternalTransfer_WhWeigh.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "ketraLogUnit.h"

#include <functional>

namespace {
using W = TITWhWeigh;
using C = TITBaseConsignorRowClass;

// Takes addresses so that the texts are not copied; each pointer is dereferenced and must not be
// null. One blank text is enough for false.
bool AllFilled(std::initializer_list<const QString *> texts)
{
    for (const QString *t : texts)
        if (KtTrim(*t).isEmpty())
            return false;
    return true;
}

// The course of a weighing save: true once the service answered "0" (onSaved then reads what
// it needs; code 0 when that worked), the refusal's message, and the log lines under the tag.
bool SaveWeighing(W &rec, const QString &path, const QJsonObject &body, const QString &tag, bool failLogRefusal,
                  const std::function<void(const QJsonObject &answer)> &onSaved)
{
    const QString raw = ITPost(path, body);
    bool result = false;
    try {
        const QJsonObject answer = AnswerObject(raw);
        if (CodeTextIsZero(answer)) {
            // Set before onSaved, which may throw. Saved and read gives true with code 0; saved
            // but unreadable gives true with the caller's code -1 and a msg; refused gives false
            // with code -1 and the service's msg.
            result = true;
            onSaved(answer);
            rec.code = 0;
        } else {
            rec.msg = JsonText(answer, QStringLiteral("msg"));
            // Arrive asks for this extra log entry, Leave does not; the body is logged under the
            // tag for both.
            if (failLogRefusal)
                FailLog(JsonToText(answer));
            LogTag(JsonToText(body), tag);
        }
        LogTag(raw, tag);
    } catch (const std::exception &e) {
        rec.msg = ExceptionText(e);
        // Gets body and raw as well, because the normal log lines may not have been reached.
        LogExchangeFailure(tag, rec.msg, body, raw);
    }
    return result;
}
// The course of the consignor queries (integer test): the first row's keys into the record, or
// whenNone when the service lists none; the request body is logged whenever nothing was read
// from the answer itself, the raw answer always.
bool ConsignorQuery(C &rec, const QString &path, const QJsonObject &body, const QString &tag, bool rowsInList,
                    std::initializer_list<const char *> keys, const std::function<bool()> &whenNone)
{
    const QString raw = ITPost(path, body);
    bool result = false;
    try {
        const QJsonObject answer = AnswerObject(raw);
        if (!CodeIntIsZero(answer)) {
            LogTag(JsonToText(body), tag);
        } else {
            // The schedule list wraps its rows in a page under "result", while select_consignor
            // gives the array directly; rowsInList picks the matching reader.
            const QJsonArray rows = rowsInList ? PageList(answer, "result") : ArrayAt(answer, "result");
            if (!rows.isEmpty()) {
                // Only the first row counts, and only the keys named by the caller are taken from
                // it; further rows are ignored.
                C::Fields().read(rec, rows.first().toObject(), keys);
                result = true;
            } else {
                // May run a whole second query, whose log lines then come before this query's own.
                // Its result becomes the result of this one.
                result = whenNone();
                LogTag(JsonToText(body), tag);
            }
        }
        LogTag(raw, tag);
    } catch (const std::exception &e) {
        // The exception text goes to the log only; the record gets no message from a failed
        // consignor query.
        LogExchangeFailure(tag, ExceptionText(e), body, raw);
        // Takes back a true set before the exception, contrary to SaveWeighing: a query changes
        // nothing at the service and can be asked again.
        result = false;
    }
    return result;
}
} // namespace

const FieldTable<TITWhWeigh> &TITWhWeigh::Fields()
{
    static const FieldTable<W> table{
        RECORD_FIELD(W, deliverId),    RECORD_FIELD(W, id),            RECORD_FIELD(W, weighNo),
        RECORD_FIELD(W, arriveWeigh),  RECORD_FIELD(W, arriveWeighTime), RECORD_FIELD(W, leaveWeigh),
        RECORD_FIELD(W, leaveWeighTime), RECORD_FIELD(W, netWeigh),    RECORD_FIELD(W, Impurities),
        RECORD_FIELD(W, flag),         RECORD_FIELD(W, mark),          RECORD_FIELD(W, weighPerson),
        RECORD_FIELD(W, weighPerson2), RECORD_FIELD(W, employeeId),    RECORD_FIELD(W, employeeId2),
        RECORD_FIELD(W, gpsPicture),   RECORD_FIELD(W, deliverNo),     RECORD_FIELD(W, carNumber),
        RECORD_FIELD(W, supplierId),   RECORD_FIELD(W, supplierName),  RECORD_FIELD(W, consignorId),
        RECORD_FIELD(W, consignorName), RECORD_FIELD(W, placeId),      RECORD_FIELD(W, placeName),
        RECORD_FIELD(W, goodsId),      RECORD_FIELD(W, goodsName),     RECORD_FIELD(W, goodsName2),
        RECORD_FIELD(W, goodsClass),   RECORD_FIELD(W, goodsSpec),     RECORD_FIELD(W, goodsSpec2),
        RECORD_FIELD(W, model1),       RECORD_FIELD(W, model2),        RECORD_FIELD(W, remark),
    };
    return table;
}

const FieldTable<TITBaseConsignorRowClass> &TITBaseConsignorRowClass::Fields()
{
    static const FieldTable<C> table{
        RECORD_FIELD(C, supplierId), RECORD_FIELD(C, supplierName), RECORD_FIELD(C, consignorId),
        RECORD_FIELD(C, consignorName), RECORD_FIELD(C, duringDay),
    };
    return table;
}

bool ITWhWeigh_ReadJson(TITWhWeigh &rec, const QJsonObject &item)
{
    W::Fields().readAll(rec, item);
    // Repeats the four weights in their number format and therefore has to run after readAll.
    ReadWeights(W::Fields(), rec, item, {"arriveWeigh", "leaveWeigh", "netWeigh", "Impurities"});
    return true;
}

void ITWhWeigh_QueryList(TITWhWeigh &filter, int pageNumber, int pageSize, QString &response)
{
    ITListQuery(filter, pageNumber, pageSize, QStringLiteral("api/weigh/list"),
                FilterKeys(filter, {"deliverId", "id", "weighNo"}), response);
}

void ITWhWeigh_GetByDeliverId(TITWhWeigh &rec, QString &response)
{
    response.clear();
    rec.code = -1;
    rec.msg.clear();
    // Emptied so that a lookup without a match does not leave the id of an earlier weighing in the
    // record.
    rec.id.clear();
    const QString tag = QStringLiteral("ITWhWeigh_deliverId");
    ITLookUpByKey(rec, "deliverId", ITWhWeigh_QueryList, ITWhWeigh_ReadJson,
                  {ITLookupSpec::Records::ResultList, tag, tag}, &response);
}

bool ITWhWeigh_Arrive(TITWhWeigh &rec)
{
    rec.code = -1;
    // The service gives both values anew for an arrival. They are cleared before the check, so a
    // call with missing inputs also ends without an old number.
    W::Fields().clear(rec, {"id", "weighNo"});
    rec.msg.clear();
    if (!AllFilled({&rec.deliverId, &rec.carNumber, &rec.arriveWeigh}))
        return false;
    QJsonObject body;
    W::Fields().put(body, rec, {"deliverId", "deliverNo", "supplierId", "supplierName", "consignorId", "consignorName",
                                "carNumber"},
                    PutMode::Trimmed);
    // Arrive and Leave both send their weight as "weigh", and the path tells which one it is; an
    // arriveWeigh of " 32.5 " goes out as "32.5".
    body.insert(QStringLiteral("weigh"), KtTrim(rec.arriveWeigh));
    W::Fields().put(body, rec, {"goodsId", "goodsName", "goodsName2", "gpsPicture"}, PutMode::Trimmed);

    // The weighing is recorded once the service says so, even if its number cannot be read.
    return SaveWeighing(rec, QStringLiteral("api/weigh/arrive_weigh"), body, QStringLiteral("ITWhWeigh_arrive"), true,
                        [&rec](const QJsonObject &answer) {
                            // The lambda holds rec by reference, which is sound because
                            // SaveWeighing calls it before returning.
                            W::Fields().read(rec, ObjectAt(answer, "result"), {"id", "weighNo"});
                        });
}

bool ITWhWeigh_Leave(TITWhWeigh &rec)
{
    rec.code = -1;
    rec.msg.clear();
    // Stays empty after success too, since nothing is read from the answer; weighNo is kept. The
    // request finds its weighing by deliverId.
    rec.id.clear();
    if (!AllFilled({&rec.deliverId, &rec.leaveWeigh}))
        return false;
    QJsonObject body;
    body.insert(QStringLiteral("deliverId"), KtTrim(rec.deliverId));
    body.insert(QStringLiteral("weigh"), KtTrim(rec.leaveWeigh));
    W::Fields().put(body, rec, {"placeId", "placeName"}, PutMode::Trimmed);

    // With an empty onSaved there is nothing to fail after the acceptance, so code 0 follows
    // directly.
    return SaveWeighing(rec, QStringLiteral("api/weigh/leave_weigh"), body, QStringLiteral("ITWhWeigh_leave"), false,
                        [](const QJsonObject &) {});
}

bool ITBaseConsignorRowClass_SelectConsignor(TITBaseConsignorRowClass &rec)
{
    if (KtTrim(rec.supplierId).isEmpty())
        return false;
    QJsonObject body;
    body.insert(QStringLiteral("supplierId"), KtTrim(rec.supplierId));
    // Takes only the consignor's id and name, so the supplier members stay as the caller set them.
    // There is no further source to ask, hence false when no row comes back.
    return ConsignorQuery(rec, QStringLiteral("api/weigh/select_consignor"), body, QStringLiteral("ITWhWeigh_consignor"),
                          false, {"consignorId", "consignorName"}, [] { return false; });
}

// The fallback runs only when the service answered with code 0 and an empty list; after a refusal
// or an unreadable answer the result is false without a second question.
bool ITBaseConsignorRowClass_Get(TITBaseConsignorRowClass &rec)
{
    if (KtTrim(rec.supplierId).isEmpty() || KtTrim(rec.duringDay).isEmpty())
        return false;
    QJsonObject body;
    // One page is asked for and no further one is fetched, as only its first row is used.
    body.insert(QStringLiteral("pageSize"), 120);
    body.insert(QStringLiteral("pageNumber"), 1);
    C::Fields().put(body, rec, {"supplierId", "duringDay"}, PutMode::Trimmed);
    // No schedule row for the day: the service chooses.
    return ConsignorQuery(rec, QStringLiteral("api/consignor/row_class/list"), body,
                          QStringLiteral("ITWhWeigh_consignor_rowclass"), true,
                          {"supplierId", "supplierName", "consignorId", "consignorName"},
                          [&rec] { return ITBaseConsignorRowClass_SelectConsignor(rec); });
}
