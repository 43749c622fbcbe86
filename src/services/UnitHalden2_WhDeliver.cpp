/*
 * Fetches delivery notes by id, by page or as the first open delivery of an outside ship. Answers
 * are read through the field table of the base record TITWhDeliver, and the weights are
 * re-formatted right after. The outside-ship search builds its own filter, runs the page query and
 * keeps the raw answer beside the record it read.
 */
#include "UnitHalden2_WhDeliver.h"

#include "NumberText.h"
#include "ServiceCore.h"
#include "UnitHalden2_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
const QString kIdTag = QStringLiteral("HL2WhDeliver_deliverId");
const QString kShipOutsideTag = QStringLiteral("HL2WhDeliver_shipOutside");
} // namespace

bool HL2WhDeliver_ReadJson(THL2WhDeliver &rec, const QJsonValue &item)
{
    if (!item.isObject())
        return false;
    // The shared table holds the answer's fields only, so the query bounds stay the caller's.
    const auto &t = TITWhDeliver::Fields();
    // The table is typed for the base record, so the base part of rec is filled in place through
    // this reference.
    TITWhDeliver &note = rec;
    t.readAll(note, item.toObject());
    HL2_ReformatWeights(t, note, {"grossWeight", "tareWeight", "weigh", "Impurities"});
    return true;
}

void HL2WhDeliver_QueryPage(THL2WhDeliver &filter, int pageNum, int pageSize, QString &response)
{
    QJsonObject keys = FilterKeys(filter, {"id", "deliverNo", "mark", "carNumber"});
    const std::pair<const char *, const QString &> bounds[] = {{"markStart", filter.markStart},
                                                               {"markEnd", filter.markEnd},
                                                               {"flagStart", filter.flagStart},
                                                               {"flagEnd", filter.flagEnd}};
    // A blank bound is left out of the request.
    for (const auto &[key, value] : bounds)
        FieldTable<THL2WhDeliver>::putOne(keys, QLatin1String(key), value, PutMode::TrimmedNonEmpty);
    HL2_ListQuery(filter, pageNum, pageSize, QStringLiteral("api/sys/getWhDeliverPage"), keys, response);
}

bool HL2WhDeliver_GetById(THL2WhDeliver &rec)
{
    return HL2_GetById(rec, QStringLiteral("api/sys/getWhDeliver"), "deliverNo", kIdTag, HL2WhDeliver_ReadJson);
}

bool HL2WhDeliver_FindShipOutside(THL2WhDeliver &rec)
{
    rec.code = -1;
    rec.msg.clear();
    // A fresh filter keeps the record's id, carNumber and other old values from narrowing the
    // search.
    THL2WhDeliver filter;
    filter.markStart = rec.markStart;
    filter.markEnd = rec.markEnd;
    filter.flagStart = QStringLiteral("1");
    filter.flagEnd = QStringLiteral("3");
    if (!KtTrim(rec.deliverNo).isEmpty())
        filter.deliverNo = rec.deliverNo;
    QString response;
    HL2WhDeliver_QueryPage(filter, 1, 100, response);
    // When no delivery is read, shipOutsideAnswer keeps the answer of an earlier search.
    if (!HL2_ReadFirstInto(rec, response, kShipOutsideTag, HL2WhDeliver_ReadJson))
        return false;
    // The selection screen lists every delivery of this answer.
    rec.shipOutsideAnswer = response;
    return true;
}
