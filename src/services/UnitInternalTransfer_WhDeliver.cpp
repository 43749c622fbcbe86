/*
 * Finds delivery notes by id, by number or by the plate of a truck whose delivery is still open,
 * and copies the match into the caller's record. The two single-key lookups share LookUpBy; the
 * plate lookup builds its own filter, because it also needs bounds on the state. All of them end
 * in ITWhDeliver_QueryList for the request and ITWhDeliver_ReadJson for the item. Results are told
 * by code, id and the returned bool or response together, since code 0 alone also covers an answer
 * without a match.
 */
#include "UnitInternalTransfer_WhDeliver.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using D = TITWhDeliver;

// By id or by number: a copy of the service's first match, code 0 whenever it answered "0".
bool LookUpBy(D &rec, const char *key, const char *alsoCleared, const QString &tag)
{
    // A blank key returns before the record is touched, so code and msg keep what an earlier call
    // left there.
    if (KtTrim(D::Fields().ref(rec, key)).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    // The key not searched by is emptied, so that an old number cannot stand beside a new id, or
    // the reverse, when nothing is read.
    D::Fields().ref(rec, alsoCleared).clear();
    return ITLookUpByKey(rec, key, ITWhDeliver_QueryList, ITWhDeliver_ReadJson, {ITLookupSpec::Records::ResultList, tag})
           == ITLookupOutcome::Read;
}
} // namespace

const FieldTable<TITWhDeliver> &TITWhDeliver::Fields()
{
    static const FieldTable<D> table{
        RECORD_FIELD(D, id),            RECORD_FIELD(D, deliverNo),     RECORD_FIELD(D, supplierId),
        RECORD_FIELD(D, supplierName),  RECORD_FIELD(D, consignorId),   RECORD_FIELD(D, consignorName),
        RECORD_FIELD(D, carNumber),     RECORD_FIELD(D, driverName),    RECORD_FIELD(D, phone),
        RECORD_FIELD(D, goodsId),       RECORD_FIELD(D, goodsName),     RECORD_FIELD(D, goodsName2),
        RECORD_FIELD(D, goodsClass),    RECORD_FIELD(D, departureId),   RECORD_FIELD(D, departureName),
        RECORD_FIELD(D, placeId),       RECORD_FIELD(D, placeName),     RECORD_FIELD(D, arriveTime),
        RECORD_FIELD(D, grossWeight),   RECORD_FIELD(D, tareWeight),    RECORD_FIELD(D, weigh),
        RECORD_FIELD(D, Impurities),    RECORD_FIELD(D, countPrint),    RECORD_FIELD(D, remark),
        RECORD_FIELD(D, createTime),    RECORD_FIELD(D, flag),          RECORD_FIELD(D, mark),
        RECORD_FIELD(D, checkFlag),     RECORD_FIELD(D, valueMethod),   RECORD_FIELD(D, personId),
        RECORD_FIELD(D, personName),    RECORD_FIELD(D, contractNo),    RECORD_FIELD(D, contractPrice),
        RECORD_FIELD(D, contractAmount), RECORD_FIELD(D, settleFlag),   RECORD_FIELD(D, settleNo),
        RECORD_FIELD(D, settleTime),    RECORD_FIELD(D, settleId),      RECORD_FIELD(D, settleName),
        RECORD_FIELD(D, settleLog),     RECORD_FIELD(D, editFlag),      RECORD_FIELD(D, priceEditId),
        RECORD_FIELD(D, priceEditName), RECORD_FIELD(D, priceEditTime), RECORD_FIELD(D, priceCheckId),
        RECORD_FIELD(D, priceCheckName), RECORD_FIELD(D, priceCheckTime), RECORD_FIELD(D, priceEditLog),
        RECORD_FIELD(D, priceCheckLog), RECORD_FIELD(D, priceAdjust),   RECORD_FIELD(D, pastPrice),
    };
    return table;
}

bool ITWhDeliver_ReadJson(TITWhDeliver &rec, const QJsonObject &item)
{
    D::Fields().readAll(rec, item);
    // Writes the four weights a second time in their number format, so it has to come after
    // readAll.
    ReadWeights(D::Fields(), rec, item, {"grossWeight", "tareWeight", "weigh", "Impurities"});
    return true;
}

void ITWhDeliver_QueryList(TITWhDeliver &filter, int pageNumber, int pageSize, QString &response)
{
    QJsonObject keys = FilterKeys(filter, {"id", "deliverNo", "mark", "carNumber"});
    // flagStart and flagEnd are search bounds and not in Fields(), so they are put one by one
    // under their own names.
    FieldTable<D>::putOne(keys, QStringLiteral("flagStart"), filter.flagStart, PutMode::TrimmedNonEmpty);
    FieldTable<D>::putOne(keys, QStringLiteral("flagEnd"), filter.flagEnd, PutMode::TrimmedNonEmpty);
    ITListQuery(filter, pageNumber, pageSize, QStringLiteral("api/deliver/list"), keys, response);
}

bool ITWhDeliver_GetById(TITWhDeliver &rec)
{
    return LookUpBy(rec, "id", "deliverNo", QStringLiteral("ITWhDeliver_deliverId"));
}

bool ITWhDeliver_GetByDeliverNo(TITWhDeliver &rec)
{
    // Without a number the service would list every delivery and hand back another truck's.
    if (KtTrim(rec.deliverNo).isEmpty()) {
        // Done here because LookUpBy leaves the record alone on a blank key; otherwise the id of
        // an earlier delivery would remain.
        rec.code = -1;
        rec.msg.clear();
        rec.id.clear();
        return false;
    }
    return LookUpBy(rec, "deliverNo", "id", QStringLiteral("ITWhDeliver_deliverNo"));
}

void ITWhDeliver_GetOpenByCarNumber(TITWhDeliver &rec, QString &response)
{
    // The reset comes before the plate check, so a blank plate ends with code -1, an empty id and
    // an empty response.
    response.clear();
    rec.code = -1;
    rec.msg.clear();
    rec.id.clear();
    if (KtTrim(rec.carNumber).isEmpty())
        return;
    // A fresh filter is used because rec may still hold a deliverNo or mark from an earlier
    // delivery, which would narrow the search.
    TITWhDeliver filter;
    filter.carNumber = rec.carNumber;
    filter.flagStart = QStringLiteral("0");
    filter.flagEnd = QStringLiteral("3");
    // The answer is held apart and handed out only after a delivery was read; an answer without
    // one leaves response empty.
    QString raw;
    ITWhDeliver_QueryList(filter, 0, 0, raw);
    const QString tag = QStringLiteral("ITWhDeliver_carNumber");
    if (ITLookup(rec, raw, {ITLookupSpec::Records::ResultList, tag, tag}, ITWhDeliver_ReadJson)
        == ITLookupOutcome::Read)
        response = raw;
}
