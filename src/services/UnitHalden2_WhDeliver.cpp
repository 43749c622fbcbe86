#include "UnitHalden2_WhDeliver.h"

#include "NumberText.h"
#include "ServiceCore.h"
#include "UnitHalden2_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using D = THL2WhDeliver;

const QString kIdTag = QStringLiteral("HL2WhDeliver_deliverId");
const QString kShipOutsideTag = QStringLiteral("HL2WhDeliver_shipOutside");
} // namespace

const FieldTable<THL2WhDeliver> &THL2WhDeliver::Fields()
{
    static const FieldTable<D> table{
        RECORD_FIELD(D, id),             RECORD_FIELD(D, deliverNo),      RECORD_FIELD(D, supplierId),
        RECORD_FIELD(D, supplierName),   RECORD_FIELD(D, consignorId),    RECORD_FIELD(D, consignorName),
        RECORD_FIELD(D, carNumber),      RECORD_FIELD(D, driverName),     RECORD_FIELD(D, phone),
        RECORD_FIELD(D, goodsId),        RECORD_FIELD(D, goodsName),      RECORD_FIELD(D, goodsName2),
        RECORD_FIELD(D, goodsClass),     RECORD_FIELD(D, departureId),    RECORD_FIELD(D, departureName),
        RECORD_FIELD(D, placeId),        RECORD_FIELD(D, placeName),      RECORD_FIELD(D, arriveTime),
        RECORD_FIELD(D, grossWeight),    RECORD_FIELD(D, tareWeight),     RECORD_FIELD(D, weigh),
        RECORD_FIELD(D, Impurities),     RECORD_FIELD(D, countPrint),     RECORD_FIELD(D, remark),
        RECORD_FIELD(D, createTime),     RECORD_FIELD(D, flag),           RECORD_FIELD(D, flagStart),
        RECORD_FIELD(D, flagEnd),        RECORD_FIELD(D, mark),           RECORD_FIELD(D, markStart),
        RECORD_FIELD(D, markEnd),        RECORD_FIELD(D, checkFlag),      RECORD_FIELD(D, valueMethod),
        RECORD_FIELD(D, personId),       RECORD_FIELD(D, personName),     RECORD_FIELD(D, contractNo),
        RECORD_FIELD(D, contractPrice),  RECORD_FIELD(D, contractAmount), RECORD_FIELD(D, settleFlag),
        RECORD_FIELD(D, settleNo),       RECORD_FIELD(D, settleTime),     RECORD_FIELD(D, settleId),
        RECORD_FIELD(D, settleName),     RECORD_FIELD(D, settleLog),      RECORD_FIELD(D, editFlag),
        RECORD_FIELD(D, priceEditId),    RECORD_FIELD(D, priceEditName),  RECORD_FIELD(D, priceEditTime),
        RECORD_FIELD(D, priceCheckId),   RECORD_FIELD(D, priceCheckName), RECORD_FIELD(D, priceCheckTime),
        RECORD_FIELD(D, priceEditLog),   RECORD_FIELD(D, priceCheckLog),  RECORD_FIELD(D, priceAdjust),
        RECORD_FIELD(D, pastPrice),
    };
    return table;
}

bool HL2WhDeliver_ReadJson(THL2WhDeliver &rec, const QJsonValue &item)
{
    if (!item.isObject())
        return false;
    const auto &t = THL2WhDeliver::Fields();
    const THL2WhDeliver bounds = rec;
    t.readAll(rec, item.toObject());
    for (const char *k : {"flagStart", "flagEnd", "markStart", "markEnd"})
        t.ref(rec, k) = t.ref(bounds, k);
    HL2_ReformatWeights(t, rec, {"grossWeight", "tareWeight", "weigh", "Impurities"});
    return true;
}

void HL2WhDeliver_QueryPage(THL2WhDeliver &filter, int pageNum, int pageSize, QString &response)
{
    response.clear();
    QJsonObject body = HL2_PageBody(pageNum, pageSize);
    filter.code = -1;
    filter.msg.clear();
    THL2WhDeliver::Fields().put(body, filter,
                                {"id", "deliverNo", "mark", "markStart", "markEnd", "carNumber", "flagStart", "flagEnd"},
                                PutMode::TrimmedNonEmpty);
    HL2_Post(QStringLiteral("api/sys/getWhDeliverPage"), body, response);
}

bool HL2WhDeliver_GetById(THL2WhDeliver &rec)
{
    if (KtTrim(rec.id).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    rec.deliverNo.clear();
    QJsonObject body;
    THL2WhDeliver::Fields().put(body, rec, {"id"}, PutMode::Trimmed);
    QString response;
    HL2_Post(QStringLiteral("api/sys/getWhDeliver"), body, response);
    return HL2_ReadRecordInto(rec, response, kIdTag, HL2WhDeliver_ReadJson);
}

bool HL2WhDeliver_FindShipOutside(THL2WhDeliver &rec)
{
    rec.code = -1;
    rec.msg.clear();
    THL2WhDeliver filter;
    filter.markStart = rec.markStart;
    filter.markEnd = rec.markEnd;
    filter.flagStart = QStringLiteral("1");
    filter.flagEnd = QStringLiteral("3");
    if (!KtTrim(rec.deliverNo).isEmpty())
        filter.deliverNo = rec.deliverNo;
    QString response;
    HL2WhDeliver_QueryPage(filter, 1, 100, response);
    if (!HL2_ReadFirstInto(rec, response, kShipOutsideTag, HL2WhDeliver_ReadJson))
        return false;
    // The selection screen lists every delivery of this answer.
    rec.shipOutsideAnswer = response;
    return true;
}
