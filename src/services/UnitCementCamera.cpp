/*
 * Sends a truck's look-up, weighings and gate log entry to the back office and copies what the
 * answers tell into the same record. Each TVCarWeightInfo call builds a JSON body from the record,
 * posts it through CementCall and reports through its result, code and msg. The field tables tie
 * key texts to members, so bodies are filled and answers are read by key name. Weighings send
 * billId, and second weighings also entryId, so these must be in the record beforehand; the
 * look-up fills them from the line it reads. The warehouse query posts through ServicePageQuery
 * and shares only the answer handling, CementAnswerRun.
 */
#include "UnitCementCamera.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

#include <functional>

namespace {
using V = TVCarWeightInfo;
using S = TBaseStock;

// The shared course of the cement calls: post, take a "0" answer through onSuccess, copy a
// refusal's message (and, for the look-up, its code), and log the answer under the tag.
bool CementCall(V &rec, const QString &path, const QJsonObject &body, const QString &tag, bool keepRefusedCode,
                const std::function<void(const QJsonObject &answer)> &onSuccess)
{
    // onSuccess has no result of its own, so the wrapper reports true for an accepted answer even
    // when it carried no data. BaseStock_GetMaterialGroupStock passes its own handler because it
    // has to answer false for an empty list.
    return CementAnswerRun(PWPost(path, body), tag, rec.code, rec.msg, keepRefusedCode,
                           [&onSuccess](const QJsonObject &answer) {
                               onSuccess(answer);
                               return true;
                           });
}

void PutTrimmed(QJsonObject &body, const V &rec, std::initializer_list<const char *> keys)
{
    // Each key is both the name of a field in V::Fields() and the JSON key sent. Where the
    // service's key differs from the member's name, as with deviceNo, the caller inserts the value
    // by hand.
    V::Fields().put(body, rec, keys, PutMode::Trimmed);
}

QJsonObject FirstPage()
{
    // The paging keys for page 1 with 50 records are the starting body of the calls here, except
    // the purchase second weighing, which starts from an empty one.
    return PageBody(PublicWeight_Profile(), 1, 50, 50);
}

// The keys of a first weighing (purchase and sales alike).
QJsonObject FirstWeighBody(const V &rec)
{
    QJsonObject body = FirstPage();
    PutTrimmed(body, rec, {"billId", "carNo", "carArriveWeightAmount", "carArriveNo", "carArriveMachine",
                           "carArriveImage"});
    return body;
}

// Copies the keys from the answer's data object, when there is one.
std::function<void(const QJsonObject &)> TakeFromData(V &rec, std::initializer_list<const char *> keys)
{
    // An initializer_list does not own its elements, and their array ends with the calling
    // expression, so the keys are copied for the returned function. rec is held by reference and
    // must outlive that function.
    const QList<const char *> list(keys);
    return [&rec, list](const QJsonObject &answer) {
        // Set before data is looked at: acceptance alone makes the call done, and an answer
        // without a data object leaves the record's fields as they were.
        rec.code = 0;
        const QJsonValue data = answer.value(QStringLiteral("data"));
        if (!data.isObject())
            return;
        for (const char *k : list)
            V::Fields().ref(rec, k) = JsonText(data.toObject(), QLatin1String(k));
    };
}
} // namespace

const FieldTable<TVCarWeightInfo> &TVCarWeightInfo::Fields()
{
    // The order matters: VCarWeightInfo_ReadJson reads the range from tableCode to
    // entryCancelStatusName, so a field placed between them is taken from the service's line, and
    // one placed outside is not. The table is built once, at the first call. code is an int and
    // has no entry.
    static const FieldTable<V> table{
        RECORD_FIELD(V, msg), RECORD_FIELD(V, spare1), RECORD_FIELD(V, spare2),
        RECORD_FIELD(V, printerName), RECORD_FIELD(V, printMode), RECORD_FIELD(V, printTitle),
        RECORD_FIELD(V, ticketTime), RECORD_FIELD(V, reprintMark), RECORD_FIELD(V, reprintTime),
        RECORD_FIELD(V, tableCode), RECORD_FIELD(V, tableName), RECORD_FIELD(V, sortDate),
        RECORD_FIELD(V, tissueId), RECORD_FIELD(V, tissueName), RECORD_FIELD(V, billId), RECORD_FIELD(V, billNo),
        RECORD_FIELD(V, billDate), RECORD_FIELD(V, partnerId), RECORD_FIELD(V, partnerCode),
        RECORD_FIELD(V, partnerName), RECORD_FIELD(V, settlePartnerId), RECORD_FIELD(V, settlePartnerCode),
        RECORD_FIELD(V, settlePartnerName), RECORD_FIELD(V, saleType), RECORD_FIELD(V, saleArea),
        RECORD_FIELD(V, areaId), RECORD_FIELD(V, areaName), RECORD_FIELD(V, projectId), RECORD_FIELD(V, projectName),
        RECORD_FIELD(V, receiveAddress), RECORD_FIELD(V, receiveName), RECORD_FIELD(V, receivePhone),
        RECORD_FIELD(V, stockId), RECORD_FIELD(V, stockName), RECORD_FIELD(V, materialId),
        RECORD_FIELD(V, materialNo), RECORD_FIELD(V, materialName), RECORD_FIELD(V, materialSpec),
        RECORD_FIELD(V, unitName), RECORD_FIELD(V, bagFlag), RECORD_FIELD(V, bagGg), RECORD_FIELD(V, bagError),
        RECORD_FIELD(V, bagQuantity), RECORD_FIELD(V, baseQuantity), RECORD_FIELD(V, basePrice),
        RECORD_FIELD(V, taxRate), RECORD_FIELD(V, taxPrice), RECORD_FIELD(V, weightBeginTime),
        RECORD_FIELD(V, grossWeight), RECORD_FIELD(V, tareWeight), RECORD_FIELD(V, netWeight),
        RECORD_FIELD(V, settleQuantity), RECORD_FIELD(V, weightEndTime), RECORD_FIELD(V, printFlag),
        RECORD_FIELD(V, printTime), RECORD_FIELD(V, entryId), RECORD_FIELD(V, shipFlag), RECORD_FIELD(V, shipNo),
        RECORD_FIELD(V, carFlag), RECORD_FIELD(V, carFlagName), RECORD_FIELD(V, carFlagList),
        RECORD_FIELD(V, carNo), RECORD_FIELD(V, carDriver), RECORD_FIELD(V, carPhone), RECORD_FIELD(V, carNoLike),
        RECORD_FIELD(V, carMachine), RECORD_FIELD(V, carArriveMachine), RECORD_FIELD(V, carArriveNo),
        RECORD_FIELD(V, carArriveWeightTime), RECORD_FIELD(V, carArriveWeightAmount),
        RECORD_FIELD(V, carArriveTime), RECORD_FIELD(V, carArriveImage), RECORD_FIELD(V, carLeaveMachine),
        RECORD_FIELD(V, carLeaveNo), RECORD_FIELD(V, carLeaveWeightTime), RECORD_FIELD(V, carLeaveWeightAmount),
        RECORD_FIELD(V, carLeaveTime), RECORD_FIELD(V, carLeaveImage), RECORD_FIELD(V, carGrossWeight),
        RECORD_FIELD(V, carTareWeight), RECORD_FIELD(V, carNetWeight), RECORD_FIELD(V, carSettleQuantity),
        RECORD_FIELD(V, entryRemark), RECORD_FIELD(V, entryCancelStatus), RECORD_FIELD(V, entryCancelStatusName),
        RECORD_FIELD(V, stockBillNo), RECORD_FIELD(V, sourceVoucherId), RECORD_FIELD(V, sourceVoucherEntryId),
        RECORD_FIELD(V, billRemark),
    };
    return table;
}

const FieldTable<TBaseStock> &TBaseStock::Fields()
{
    // msg and the eight spares are not listed, so readAll does not touch them and
    // BaseStock_ReadJson clears them itself.
    static const FieldTable<S> table{
        RECORD_FIELD(S, tissueId),  RECORD_FIELD(S, tissueName), RECORD_FIELD(S, stockId),
        RECORD_FIELD(S, stockNo),   RECORD_FIELD(S, stockName),  RECORD_FIELD(S, stockGroup),
        RECORD_FIELD(S, stockRemark), RECORD_FIELD(S, stockBarcode),
    };
    return table;
}

void VCarWeightInfo_Clear(TVCarWeightInfo &rec)
{
    // clearAll works through the field table, which has no entry for code, so code is reset
    // separately.
    rec.code = -1;
    V::Fields().clearAll(rec);
}

void VCarWeightInfo_ReadJson(TVCarWeightInfo &rec, const QJsonObject &item)
{
    rec.code = -1;
    // Only these five are emptied. The printer's name, mode and title, stockBillNo and the fields
    // from second weighings lie outside the range read below and keep their values.
    V::Fields().clear(rec, {"msg", "spare1", "spare2", "ticketTime", "reprintMark"});
    ReadRange(V::Fields(), rec, item, "tableCode", "entryCancelStatusName");
}

bool VCarWeightInfo_IsWeigh(TVCarWeightInfo &rec, int type)
{
    rec.code = -1;
    QJsonObject body = FirstPage();
    // The plate travels under the key "code", which has nothing to do with the record's own code
    // member.
    body.insert(QStringLiteral("code"), KtTrim(rec.carNo));
    body.insert(QStringLiteral("type"), type);
    // The line's reader starts by resetting code, so a line read here leaves code -1: the lanes
    // go by the result.
    return CementCall(rec, QStringLiteral("api/sys/pur/isWeigh"), body, QStringLiteral("VCarWeightInfo_isWeigh"),
                      true, [&rec](const QJsonObject &answer) {
                          rec.code = 0;
                          const QJsonValue data = answer.value(QStringLiteral("data"));
                          // Without a data object the fields of an earlier line stay in the record
                          // and the 0 set above stands. With one, the reader also empties msg.
                          if (data.isObject())
                              VCarWeightInfo_ReadJson(rec, data.toObject());
                      });
}

bool VCarWeightInfo_SaveCarLog(TVCarWeightInfo &rec)
{
    QJsonObject body = FirstPage();
    // The device's number is taken from carLeaveMachine and its name from carArriveMachine,
    // whatever the direction of the passage, so the caller has to fill both members that way
    // before the call.
    body.insert(QStringLiteral("deviceNo"), KtTrim(rec.carLeaveMachine));
    body.insert(QStringLiteral("deviceName"), KtTrim(rec.carArriveMachine));
    PutTrimmed(body, rec, {"carNo", "carDriver", "carPhone"});
    body.insert(QStringLiteral("carType"), QStringLiteral("0"));
    body.insert(QStringLiteral("entryExitFlag"), KtTrim(rec.carFlag));
    const QString images = KtTrim(rec.carArriveImage);
    // The whole picture text is sent here even when it is empty; the two separate picture keys
    // below are added only when there is something to split.
    body.insert(QStringLiteral("freeItem0"), images);
    // Weight and number are joined by a hyphen: "12.5" and "3" give "12.5-3". With both blank the
    // remark is a lone "-".
    body.insert(QStringLiteral("carLogRemark"), KtTrim(rec.carArriveWeightAmount) + QLatin1Char('-') + KtTrim(rec.carArriveNo));
    if (!images.isEmpty()) {
        // Two picture addresses travel joined by a comma: the driver's and the vehicle's.
        const int comma = images.indexOf(QLatin1Char(','));
        // For "a.jpg, b.jpg" the comma is at 5: left gives "a.jpg" and mid from 6 gives "b.jpg"
        // after trimming. Without a comma the whole text is the driver's picture and the vehicle's
        // is empty. Only the first comma splits, so further ones stay in the vehicle's part.
        body.insert(QStringLiteral("carDriverImage"), KtTrim(comma < 0 ? images : images.left(comma)));
        body.insert(QStringLiteral("carImage"), comma < 0 ? QString() : KtTrim(images.mid(comma + 1)));
    }
    // The empty key list means that nothing is copied from the answer: success only sets code to
    // 0.
    return CementCall(rec, QStringLiteral("api/sys/saveBaseCarLog"), body, QStringLiteral("VCarWeightInfo_baseCarLog"),
                      false, TakeFromData(rec, {}));
}

bool VCarWeightInfo_PurOnceWeigh(TVCarWeightInfo &rec)
{
    // The answer's data is not read, so an entryId needed for the second weighing does not come
    // from this call; the record gets it when the line is read by the look-up.
    return CementCall(rec, QStringLiteral("api/sys/pur/onceWeigh"), FirstWeighBody(rec),
                      QStringLiteral("VCarWeightInfo_purOnceWeigh"), false, TakeFromData(rec, {}));
}

bool VCarWeightInfo_SalFirstWeigh(TVCarWeightInfo &rec)
{
    // The service's sales first weighing has always logged under the purchase tag.
    return CementCall(rec, QStringLiteral("api/sys/sal/firstWeigh"), FirstWeighBody(rec),
                      QStringLiteral("VCarWeightInfo_purOnceWeigh"), false, TakeFromData(rec, {}));
}

bool VCarWeightInfo_PurTwiceWeigh(TVCarWeightInfo &rec)
{
    QJsonObject body;
    // The leave fields carry this weighing, while entryId and billId tell the service which line
    // it belongs to.
    PutTrimmed(body, rec, {"entryId", "billId", "carNo", "carLeaveWeightAmount", "carLeaveNo", "carLeaveMachine",
                           "carLeaveImage"});
    // Gross, tare and net are taken from the answer and not worked out here, so they replace
    // whatever weights the record held. A refusal leaves them unchanged, because the copying runs
    // only for an accepted answer.
    return CementCall(rec, QStringLiteral("api/sys/pur/twiceWeigh"), body,
                      QStringLiteral("VCarWeightInfo_purTwiceWeigh"), false,
                      TakeFromData(rec, {"grossWeight", "tareWeight", "netWeight", "sourceVoucherId",
                                         "sourceVoucherEntryId", "billRemark"}));
}

bool VCarWeightInfo_SalSecondWeigh(TVCarWeightInfo &rec)
{
    QJsonObject body = FirstPage();
    // Unlike the purchase, a sale also sends the warehouse, so stockId and stockName must hold the
    // chosen one before the call.
    PutTrimmed(body, rec, {"entryId", "billId", "carNo", "carLeaveWeightAmount", "carLeaveNo", "carLeaveMachine",
                           "carLeaveImage", "stockId", "stockName"});
    // The log tag says Twice although the path says second; look for this call's lines under that
    // tag. The answer's voucher ids are not copied here, so the record keeps its earlier ones.
    return CementCall(rec, QStringLiteral("api/sys/sal/secondWeigh"), body,
                      QStringLiteral("VCarWeightInfo_salTwiceWeigh"), false,
                      TakeFromData(rec, {"grossWeight", "tareWeight", "netWeight", "billRemark"}));
}

void BaseStock_ReadJson(TBaseStock &stock, const QJsonObject &item)
{
    // The record is left at -1 after a read, so a caller that counts the read as success must set
    // code to 0 afterwards.
    stock.code = -1;
    stock.msg.clear();
    for (QString *s : {&stock.spare1, &stock.spare2, &stock.spare3, &stock.spare4, &stock.spare5, &stock.spare6,
                       &stock.spare7, &stock.spare8})
        s->clear();
    S::Fields().readAll(stock, item);
}

void BaseStock_QueryPage(const TBaseStock &filter, int pageNum, int pageSize, QString &response)
{
    // The last 50 is the size used when pageSize is below 1. Blank filter fields are left out of
    // the body, so an empty filter asks for warehouses without restriction.
    response = ServicePageQuery(PublicWeight_Profile(), pageNum, pageSize, 50, QStringLiteral("api/sys/getBaseStockPage"),
                                FilterKeys(filter, {"stockId", "stockNo", "stockName", "stockGroup", "stockRemark"}));
}

bool BaseStock_GetMaterialGroupStock(TBaseStock &stock)
{
    const QString tag = QStringLiteral("BaseStock_materialGroup");
    stock.code = -1;
    // Has to be set before the query, because the record itself serves as the filter. A stockId,
    // stockNo, stockName or stockRemark still in it narrows the search as well.
    stock.stockGroup = QStringLiteral("2");
    QString response;
    BaseStock_QueryPage(stock, 1, 50, response);
    return CementAnswerRun(response, tag, stock.code, stock.msg, true, [&stock](const QJsonObject &answer) {
        const QJsonArray list = PageList(answer, "data");
        // An accepted answer without warehouses is reported as false, and the record's fields are
        // not overwritten.
        if (list.isEmpty())
            return false;
        BaseStock_ReadJson(stock, list.first().toObject());
        // Must follow BaseStock_ReadJson, which resets code to -1. That read also replaces the
        // stockGroup set for the query with the one in the answer.
        stock.code = 0;
        return true;
    });
}
