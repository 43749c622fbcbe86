/*
 * Follows the trip of a site truck: Arrive records the full weighing and gets the trip's id and
 * number, Leave adds the empty weight to that id, and EditUnloadPlace changes the trip's
 * destination. A later call can find the trip again by ID card or weighing number, which fills the
 * same record. The id links the steps, so Leave and EditUnloadPlace need a record that Arrive or a
 * lookup has filled. Values go out and come in as plain texts, without weight formatting.
 */
#include "UnitInternalTransfer_WhInsideWeigh.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using I = TITWhInsideWeigh;

const QString kWriteBackDone = QStringLiteral("内转称重回写皮重成功");

// Wraps ITWhInsideWeigh_ReadJson, which returns nothing, as a reader with a bool result for the
// lookup; an item is always accepted.
bool ReadInside(I &rec, const QJsonObject &item)
{
    ITWhInsideWeigh_ReadJson(rec, item);
    return true;
}

bool LookUp(I &rec, const char *key, const QString &tag)
{
    rec.code = -1;
    rec.msg.clear();
    // Neither idCard nor InWeighNo is cleared here, because one of them is the key about to be
    // searched.
    rec.id.clear();
    return ITLookUpByKey(rec, key, ITWhInsideWeigh_QueryList, ReadInside, {ITLookupSpec::Records::ResultList, tag, tag})
           == ITLookupOutcome::Read;
}
} // namespace

const FieldTable<TITWhInsideWeigh> &TITWhInsideWeigh::Fields()
{
    static const FieldTable<I> table{
        RECORD_FIELD(I, idCard),       RECORD_FIELD(I, carNo),        RECORD_FIELD(I, id),
        RECORD_FIELD(I, InWeighNo),    RECORD_FIELD(I, InGrossWeigh), RECORD_FIELD(I, InGrossWeighTime),
        RECORD_FIELD(I, InTareWeigh),  RECORD_FIELD(I, InTareWeighTime), RECORD_FIELD(I, InNetWeigh),
        RECORD_FIELD(I, Impurities),   RECORD_FIELD(I, flag),         RECORD_FIELD(I, mark),
        RECORD_FIELD(I, mark2),        RECORD_FIELD(I, goodsId),      RECORD_FIELD(I, goodsName),
        RECORD_FIELD(I, loadId),       RECORD_FIELD(I, loadName),     RECORD_FIELD(I, loadId2),
        RECORD_FIELD(I, loadName2),    RECORD_FIELD(I, weighPerson),  RECORD_FIELD(I, employeeId),
        RECORD_FIELD(I, weighPerson2), RECORD_FIELD(I, employeeId2),  RECORD_FIELD(I, remark),
        RECORD_FIELD(I, createTime),
    };
    return table;
}

void ITWhInsideWeigh_ReadJson(TITWhInsideWeigh &rec, const QJsonObject &item)
{
    I::Fields().readAll(rec, item);
}

void ITWhInsideWeigh_QueryList(TITWhInsideWeigh &filter, int pageNumber, int pageSize, QString &response)
{
    QJsonObject keys = FilterKeys(filter, {"idCard", "id"});
    // The table knows this member as "InWeighNo", but requests spell it "inWeighNo", so it is put
    // by hand.
    FieldTable<I>::putOne(keys, QStringLiteral("inWeighNo"), filter.InWeighNo, PutMode::TrimmedNonEmpty);
    ITListQuery(filter, pageNumber, pageSize, QStringLiteral("api/inside/list"), keys, response);
}

bool ITWhInsideWeigh_GetByIdCard(TITWhInsideWeigh &rec)
{
    return LookUp(rec, "idCard", QStringLiteral("ITWhInsideWeigh_idCard"));
}

bool ITWhInsideWeigh_GetByInWeighNo(TITWhInsideWeigh &rec)
{
    // The key is the member's name in the table; ITWhInsideWeigh_QueryList turns it into the
    // request's spelling.
    return LookUp(rec, "InWeighNo", QStringLiteral("ITWhInsideWeigh_inWeighNo"));
}

bool ITWhInsideWeigh_Arrive(TITWhInsideWeigh &rec)
{
    // Checked before the reset: with a blank card or plate the record, including an earlier code,
    // stays unchanged.
    if (KtTrim(rec.idCard).isEmpty() || KtTrim(rec.carNo).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    rec.id.clear();
    rec.InWeighNo.clear();
    // The record is set to the same "0" that the request sends below, so both agree whatever the
    // caller had there.
    rec.Impurities = QStringLiteral("0");
    const auto &f = I::Fields();
    QJsonObject body;
    f.put(body, rec, {"idCard", "carNo"});
    // Inserted by hand because f.put would use the table's spelling "InGrossWeigh".
    body.insert(QStringLiteral("inGrossWeigh"), rec.InGrossWeigh);
    body.insert(QStringLiteral("impurities"), QStringLiteral("0"));
    // Optional values are left out of the body when blank, while the goods and load place are put
    // in any case.
    f.put(body, rec, {"mark2"}, PutMode::AsIsNonBlank);
    f.put(body, rec, {"goodsId", "goodsName", "loadId", "loadName"});
    f.put(body, rec, {"loadId2", "loadName2", "remark"}, PutMode::AsIsNonBlank);

    QJsonObject saved;
    if (ServiceSave(InternalTransfer_Profile(), QStringLiteral("api/inside/arrive_app"), body,
                    QStringLiteral("ITWhInsideWeigh_arrive"), rec.msg, saved)
        != ServiceAnswer::Accepted)
        return false;
    // This id is what Leave and EditUnloadPlace require later. The number comes back as
    // "inWeighNo" here, not under the table's "InWeighNo", so it is read by its own key.
    rec.id = JsonText(saved, QStringLiteral("id"));
    rec.InWeighNo = JsonText(saved, QStringLiteral("inWeighNo"));
    rec.code = 0;
    rec.msg = kWriteBackDone;
    return true;
}

bool ITWhInsideWeigh_Leave(TITWhInsideWeigh &rec)
{
    // A blank id or tare returns with the record unchanged, code included.
    if (KtTrim(rec.id).isEmpty() || KtTrim(rec.InTareWeigh).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    QJsonObject body;
    body.insert(QStringLiteral("id"), rec.id);
    body.insert(QStringLiteral("inTareWeigh"), rec.InTareWeigh);
    // Sent even when empty, unlike mark2 in Arrive.
    body.insert(QStringLiteral("mark"), rec.mark);
    // code and msg are handed over to be filled by the call, which is why they are reset first.
    return ServiceChangeLogged(InternalTransfer_Profile(), QStringLiteral("api/inside/leave"), body, rec.code,
                               rec.msg, kWriteBackDone, QStringLiteral("ITWhInsideWeigh_leave"));
}

bool ITWhInsideWeigh_EditUnloadPlace(TITWhInsideWeigh &rec)
{
    if (KtTrim(rec.id).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    QJsonObject body;
    body.insert(QStringLiteral("id"), rec.id);
    // Goes into the request only; rec.flag keeps its old value until the record is read again.
    body.insert(QStringLiteral("flag"), QStringLiteral("3"));
    I::Fields().put(body, rec, {"loadId2", "loadName2"});
    // The call needs places for the raw answer and its text; the caller of this function gets only
    // code, msg and the result.
    QString raw;
    QString text;
    return ServiceChange(InternalTransfer_Profile(), QStringLiteral("api/inside/edit_app"), body, rec.code, rec.msg,
                         QStringLiteral("修改卸载地成功"), raw, text)
           == ServiceAnswer::Accepted;
}
