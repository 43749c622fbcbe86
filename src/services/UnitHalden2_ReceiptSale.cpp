/*
 * Reads, queries, creates and updates receipt-sale documents by posting JSON to the service. The
 * lookups hand a path, a log tag and the reader HL2ReceiptSale_ReadJson to shared helpers, and the
 * lookup by card runs through the page query. The update builds its body from the record, while
 * the save posts a body the caller has prepared; both sort the answer into accepted, refused or
 * unreadable and log the exchange. Separately, a weighing detail line can be turned into the text
 * of one goods line, which the caller has to place in a save body itself.
 */
#include "UnitHalden2_ReceiptSale.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "ServiceCore.h"
#include "UnitHalden2.h"
#include "UnitHalden2_Endpoint.h"
#include "ketraLogUnit.h"

#include <QJsonArray>

namespace {
using S = THL2ReceiptSale;

const QString kUpdateTag = QStringLiteral("halden2_ReceiptSale_update");
const QString kSaveTag = QStringLiteral("halden2_ReceiptSale_save");
const QString kIdTag = QStringLiteral("HL2ReceiptSale_Id");
const QString kIdCardTag = QStringLiteral("HL2ReceiptSale_idCard");

// A weight of the update is sent only when it reads as a number above 0.
void putPositiveWeight(QJsonObject &body, const char *key, const QString &value)
{
    // Text that is no number counts as 0 and is left out like an empty weight. What is sent is the
    // trimmed text, not the parsed number, so " 12.50 " goes out as "12.50".
    const QString t = KtTrim(value);
    if (StrToFloatDef(t, 0) > 0)
        body.insert(QLatin1String(key), t);
}
} // namespace

const FieldTable<THL2ReceiptSale> &THL2ReceiptSale::Fields()
{
    // Built once, on the first call, and kept for the whole run, so the returned reference stays
    // valid. freeItem0 to freeItem2 are left out on purpose of the read path: the update names
    // them one by one.
    static const FieldTable<S> table{
        RECORD_FIELD(S, id),           RECORD_FIELD(S, serialNumber), RECORD_FIELD(S, grossWeight),
        RECORD_FIELD(S, tareWeight),   RECORD_FIELD(S, netWeight),    RECORD_FIELD(S, assistWeight),
        RECORD_FIELD(S, impurities),   RECORD_FIELD(S, totalWeigh),   RECORD_FIELD(S, totalPrice),
        RECORD_FIELD(S, totalAmount),  RECORD_FIELD(S, carNo),        RECORD_FIELD(S, remark),
        RECORD_FIELD(S, createTime),   RECORD_FIELD(S, tFlag),        RECORD_FIELD(S, tMark),
        RECORD_FIELD(S, idCard),       RECORD_FIELD(S, goodId),       RECORD_FIELD(S, goodName),
        RECORD_FIELD(S, loadId1),      RECORD_FIELD(S, loadName1),    RECORD_FIELD(S, loadId2),
        RECORD_FIELD(S, loadName2),    RECORD_FIELD(S, supplierId),   RECORD_FIELD(S, supplierName),
        RECORD_FIELD(S, numberCases),
    };
    return table;
}

bool HL2ReceiptSale_ReadJson(THL2ReceiptSale &rec, const QJsonValue &item)
{
    return HL2_ReadAllFields(rec, item);
}

bool HL2ReceiptSale_Update(THL2ReceiptSale &rec)
{
    // The reset comes before the id check, so a blank id also ends with code -1, an empty msg and
    // no serialNumber, and nothing is posted.
    rec.code = -1;
    rec.msg.clear();
    rec.serialNumber.clear();
    if (KtTrim(rec.id).isEmpty())
        return false;

    QJsonObject body;
    // The list goes out empty in each update; only the document's own fields below carry values.
    body.insert(QStringLiteral("receiptSaleInfoUpdateFormList"), QJsonArray());
    body.insert(QStringLiteral("id"), KtTrim(rec.id));
    // With tareWeight "0" and grossWeight "32.5" the body holds grossWeight alone, so a truck
    // weighed once does not send a zero for the other weighing.
    putPositiveWeight(body, "tareWeight", rec.tareWeight);
    FieldTable<S>::putOne(body, QStringLiteral("carNo"), rec.carNo, PutMode::TrimmedNonEmpty);
    putPositiveWeight(body, "grossWeight", rec.grossWeight);
    FieldTable<S>::putOne(body, QStringLiteral("freeItem0"), rec.freeItem0, PutMode::TrimmedNonEmpty);
    FieldTable<S>::putOne(body, QStringLiteral("freeItem1"), rec.freeItem1, PutMode::TrimmedNonEmpty);
    FieldTable<S>::putOne(body, QStringLiteral("freeItem2"), rec.freeItem2, PutMode::TrimmedNonEmpty);

    QString response;
    HL2_Post(QStringLiteral("api/sys/updateReceiptSale"), body, response);
    QJsonObject answer;
    QString text;
    // code leaves -1 only on acceptance, and the return value rests on it. The request is logged
    // only when it was refused; the masked answer is logged in each case.
    switch (HL2_ReadAnswer(response, answer, text)) {
    case HL2Answer::Accepted:
        rec.code = 0;
        break;
    case HL2Answer::Refused:
        rec.msg = text;
        LogTag(JsonToText(body), kUpdateTag);
        break;
    case HL2Answer::Unreadable:
        rec.msg = text;
        LogTag(text, kUpdateTag);
        break;
    }
    LogTag(MaskSecrets(response), kUpdateTag);
    return rec.code == 0;
}

bool HL2ReceiptSale_Save(const QString &jsonText, QString *failure)
{
    QJsonObject body;
    // Text that does not parse to a JSON object ends here, before anything is posted.
    if (!ParseJsonObject(jsonText, body)) {
        const QString notObject = QStringLiteral("保存参数不是JSON对象");
        LogTag(notObject, kSaveTag);
        if (failure)
            *failure = notObject;
        return false;
    }
    QString response;
    HL2_Post(QStringLiteral("api/sys/saveReceiptSale"), body, response);
    QJsonObject answer;
    QString text;
    const HL2Answer read = HL2_ReadAnswer(response, answer, text);
    if (read == HL2Answer::Refused)
        LogTag(JsonToText(body), kSaveTag);
    else if (read == HL2Answer::Unreadable)
        LogTag(text, kSaveTag);
    LogTag(MaskSecrets(response), kSaveTag);
    // On success failure keeps whatever it held, so callers must go by the return value and not by
    // an empty text.
    if (failure && read != HL2Answer::Accepted)
        *failure = text;
    return read == HL2Answer::Accepted;
}

void HL2ReceiptSale_DetailJson(const TPWBaseWeightDetail &detail, QString &jsonText)
{
    const auto &t = TPWBaseWeightDetail::Fields();
    // goods-line key of the receipt -> field of the weighing detail line
    static const std::initializer_list<std::pair<const char *, const char *>> kLineKeys{
        {"carNo", "carNo"},
        {"deliverLabel", "deliverLabel"},
        {"goodsNo", "goodsNo"},
        {"goodsName1", "goodsName"},
        {"goodsName2", "goodsName2"},
        {"goodsModel1", "goodsModel"},
        {"goodsModel2", "goodsModel2"},
        {"goodsClass", "goodsClass"},
        {"steelGrade", "steelGrade"},
        {"qrCode", "qrCode"},
        {"batch", "batch"},
        {"price", "price"},
        {"amount", "amount"},
        {"orderNo", "orderNo"},
        {"customerNo", "customerNo"},
        {"customerName", "customerName"},
        {"deliverNo", "outOrderNo"},
        {"outWarehouseId", "outWarehouseNo"},
        {"outWarehouse", "outWarehouseName"},
        {"deliverId", "outDeliverNo"},
        {"deliverName", "outDeliverName"},
        {"deliverTime", "outDeliverTime"},
    };
    QJsonObject line;
    // These keys are inserted even when their field is empty, unlike inWarehouse below. The
    // right-hand names must exist in the field table of TPWBaseWeightDetail, because they are
    // looked up there by text.
    for (const auto &[key, field] : kLineKeys)
        line.insert(QLatin1String(key), t.ref(detail, field));

    // The receipt counts in tonnes; lines weighed in kilograms are converted.
    QString weight = KtTrim(detail.weight);
    // An empty weight becomes "0", so the line carries a number in either unit.
    if (weight.isEmpty())
        weight = QStringLiteral("0");
    // 1234.5 kg becomes "1.2345"; up to seven decimals are kept. A weight in another unit passes
    // on as its trimmed text, without being parsed.
    if (BaseWeightDetail_InKilograms(detail.goodsUnit))
        weight = FormatFloat(QStringLiteral("0.#######"), StrToFloatDef(weight, 0) * 0.001);
    // The detail line gives one weight, which fills both keys.
    line.insert(QStringLiteral("weight"), weight);
    line.insert(QStringLiteral("suttleWeight"), weight);
    FieldTable<TPWBaseWeightDetail>::putOne(line, QStringLiteral("inWarehouse"), detail.inWarehouseName,
                                            PutMode::TrimmedNonEmpty);
    jsonText = JsonToText(line);
}

bool HL2ReceiptSale_GetById(THL2ReceiptSale &rec)
{
    return HL2_GetById(rec, QStringLiteral("api/sys/getReceiptSale"), "serialNumber", kIdTag, HL2ReceiptSale_ReadJson);
}

void HL2ReceiptSale_QueryPage(THL2ReceiptSale &filter, int pageNum, int pageSize, QString &response)
{
    HL2_ListQuery(filter, pageNum, pageSize, QStringLiteral("api/sys/getReceiptSalePage"),
                  FilterKeys(filter, {"idCard", "id", "serialNumber"}), response);
}

bool HL2ReceiptSale_GetByIdCard(THL2ReceiptSale &rec)
{
    // The helper searches through the page query, so idCard has to stay among that query's filter
    // keys.
    return HL2_LookUpByIdCard(rec, HL2ReceiptSale_QueryPage, kIdCardTag, HL2ReceiptSale_ReadJson);
}
