/*
 * Handles the weighings of inside transfers: one request opens a record with the gross weight, a
 * second adds the tare, and lookups by id, page or ID card read records back. The arrival stores
 * the id the service assigns, and the departure cannot be sent without it. Lookups go through the
 * shared HL2 helpers, whereas the two weighings call the general service routines with this site's
 * profile.
 */
#include "UnitHalden2_WhInsideWeigh.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "ServiceCore.h"
#include "UnitHalden2_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using I = THL2WhInsideWeigh;

const QString kIdTag = QStringLiteral("HL2WhInsideWeigh_Id");
const QString kIdCardTag = QStringLiteral("HL2WhInsideWeigh_idCard");
const QString kArriveTag = QStringLiteral("HL2WhInsideWeigh_arrive");
const QString kLeaveTag = QStringLiteral("HL2WhInsideWeigh_leave");
const QString kWritten = QStringLiteral("内转称重回写皮重成功");

// Puts each key whose text is not empty, as it is.
void putNonEmpty(QJsonObject &body, const THL2WhInsideWeigh &rec, std::initializer_list<const char *> keys)
{
    const auto &t = THL2WhInsideWeigh::Fields();
    // The test does not trim, so a text made only of spaces is still sent, unchanged.
    for (const char *k : keys)
        if (!t.ref(rec, k).isEmpty())
            body.insert(QLatin1String(k), t.ref(rec, k));
}
} // namespace

const FieldTable<THL2WhInsideWeigh> &THL2WhInsideWeigh::Fields()
{
    static const FieldTable<I> table{
        RECORD_FIELD(I, idCard),          RECORD_FIELD(I, carNo),           RECORD_FIELD(I, id),
        RECORD_FIELD(I, inWeighNo),       RECORD_FIELD(I, inGrossWeigh),    RECORD_FIELD(I, inGrossWeighTime),
        RECORD_FIELD(I, inTareWeigh),     RECORD_FIELD(I, inTareWeighTime), RECORD_FIELD(I, inNetWeigh),
        RECORD_FIELD(I, impurities),      RECORD_FIELD(I, flag),            RECORD_FIELD(I, mark),
        RECORD_FIELD(I, mark2),           RECORD_FIELD(I, goodsId),         RECORD_FIELD(I, goodsName),
        RECORD_FIELD(I, loadId),          RECORD_FIELD(I, loadName),        RECORD_FIELD(I, loadId2),
        RECORD_FIELD(I, loadName2),       RECORD_FIELD(I, weighPerson),     RECORD_FIELD(I, employeeId),
        RECORD_FIELD(I, weighPerson2),    RECORD_FIELD(I, employeeId2),     RECORD_FIELD(I, remark),
        RECORD_FIELD(I, createTime),
    };
    return table;
}

bool HL2WhInsideWeigh_ReadJson(THL2WhInsideWeigh &rec, const QJsonValue &item)
{
    return HL2_ReadAllFields(rec, item);
}

bool HL2WhInsideWeigh_GetById(THL2WhInsideWeigh &rec)
{
    return HL2_GetById(rec, QStringLiteral("api/sys/inside/getWhInsideWeigh"), "inWeighNo", kIdTag,
                       HL2WhInsideWeigh_ReadJson);
}

void HL2WhInsideWeigh_QueryPage(THL2WhInsideWeigh &filter, int pageNum, int pageSize, QString &response)
{
    HL2_ListQuery(filter, pageNum, pageSize, QStringLiteral("api/sys/inside/getWhInsideWeighPage"),
                  FilterKeys(filter, {"idCard", "id", "inWeighNo"}), response);
}

bool HL2WhInsideWeigh_GetByIdCard(THL2WhInsideWeigh &rec)
{
    // The card search runs through the page query above, which has to keep idCard among its filter
    // keys.
    return HL2_LookUpByIdCard(rec, HL2WhInsideWeigh_QueryPage, kIdCardTag, HL2WhInsideWeigh_ReadJson);
}

bool HL2WhInsideWeigh_Arrive(THL2WhInsideWeigh &rec)
{
    // A blank card or plate returns before the reset, so the record keeps its old id, code and
    // msg. The gross weight is not checked here.
    if (KtTrim(rec.idCard).isEmpty() || KtTrim(rec.carNo).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    // The service assigns both numbers anew; clearing them keeps a failed arrival from leaving
    // those of an earlier weighing, which a later departure would then write to.
    rec.id.clear();
    rec.inWeighNo.clear();
    // Set before the body is built, so "0" is sent whatever the caller had put there.
    rec.impurities = QStringLiteral("0");
    const auto &t = THL2WhInsideWeigh::Fields();
    QJsonObject body;
    // A tare already known travels with the gross weighing; inTareWeigh is sent even when empty.
    t.put(body, rec, {"idCard", "carNo", "inGrossWeigh", "impurities", "inTareWeigh"});
    t.put(body, rec, {"mark2"}, PutMode::AsIsNonBlank);
    t.put(body, rec, {"goodsId", "goodsName", "loadId", "loadName"});
    putNonEmpty(body, rec, {"loadId2", "loadName2", "remark"});
    t.put(body, rec, {"inTareWeighTime"}, PutMode::TrimmedNonEmpty);
    QJsonObject data;
    if (ServiceSave(Halden2_Profile(), QStringLiteral("api/sys/inside/arrive"), body, kArriveTag, rec.msg, data)
        != HL2Answer::Accepted)
        return false;
    // Only these two fields come back from the answer; the rest of the record stays as it was
    // sent.
    t.read(rec, data, {"id", "inWeighNo"});
    rec.code = 0;
    rec.msg = kWritten;
    return true;
}

bool HL2WhInsideWeigh_Leave(THL2WhInsideWeigh &rec)
{
    // The id comes from a successful arrival or from a lookup.
    if (KtTrim(rec.id).isEmpty() || KtTrim(rec.inTareWeigh).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    QJsonObject body;
    // Just the id, the tare and the second weigher are sent; changes to other fields of rec do not
    // reach the service with this call.
    THL2WhInsideWeigh::Fields().put(body, rec, {"id", "inTareWeigh", "weighPerson2"});
    return ServiceChangeLogged(Halden2_Profile(), QStringLiteral("api/sys/inside/leave"), body, rec.code, rec.msg,
                               kWritten, kLeaveTag);
}
