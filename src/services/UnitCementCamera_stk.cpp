/*
 * Turns a finished weighing into a stock-in or stock-out document on the back office and finds
 * such documents again. Both saves run one path that builds a JSON body, posts it and reports
 * through the weighing's code and msg. Both lookups use the record itself as the filter, fetch a
 * page and read its first entry back into that record. Shared templates and helpers do the work,
 * while the public functions supply the service path, the log tag and the filter keys. The field
 * tables decide which members an answer can fill.
 */
#include "UnitCementCamera_stk.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

#include <QJsonArray>

namespace {
using V = TVCarWeightInfo;
using P = TStkInPurchase;
using O = TStkOutSale;

QString Trimmed(const QString &text)
{
    return KtTrim(text);
}

// net weight x price, "0.####"; a text that is no number counts 0.
QString Product(const QString &net, const QString &price)
{
    // Net "12.5" at price "300.5" gives 3756.25, sent as "3756.25". A blank price gives "0", not
    // an empty text, so the money keys carry a number even for an unpriced weighing.
    return FormatFloat(QStringLiteral("0.####"), StrToFloatDef(KtTrim(net), 0) * StrToFloatDef(KtTrim(price), 0));
}

// Picks the branches in StockDocumentBody; posting and judging the answer are the same for both
// kinds.
enum class StockKind { Purchase, Sale };

// The body of a stock document from a finished weighing; the two kinds differ only in where
// the source voucher comes from, the purchase's arrival number, the sales fields and the name
// of the entry list.
QJsonObject StockDocumentBody(const V &w, StockKind kind)
{
    const auto &f = V::Fields();
    const bool purchase = kind == StockKind::Purchase;
    QJsonObject body;
    // A purchase points back to the voucher the weighing refers to, a sale to the weighing's own
    // billId. StkOutSale_GetBySourceVoucherId filters on this key, so its caller looks for a sale
    // with that billId.
    body.insert(QStringLiteral("sourceVoucherId"), Trimmed(purchase ? w.sourceVoucherId : w.billId));
    // The weighing's billNo travels under another name here, and StkInPurchase_GetByArrivalBillNo
    // filters on that name.
    if (purchase)
        body.insert(QStringLiteral("arrivalBillNo"), Trimmed(w.billNo));
    // The listed names select fields in the weighing's table, not in the stock document's, so a
    // name added here has to exist in TVCarWeightInfo.
    f.put(body, w, {"tissueId", "tissueName"}, PutMode::Trimmed);
    // Only the date part is kept: "2024-05-01 08:30:00" becomes "2024-05-01". Trimming comes first
    // because a leading blank would use up one of the ten characters.
    body.insert(QStringLiteral("billDate"), Trimmed(w.carLeaveWeightTime).left(10));
    f.put(body, w, {"billRemark"}, PutMode::Trimmed);
    body.insert(QStringLiteral("isFlag"), QStringLiteral("1"));
    if (!purchase)
        f.put(body, w, {"areaId", "areaName", "projectId", "projectName"}, PutMode::Trimmed);
    f.put(body, w, {"stockId", "stockName", "partnerId", "partnerName", "settlePartnerId", "settlePartnerName"},
          PutMode::Trimmed);
    // The quantity goes out as the trimmed text, while the money goes through a number conversion.
    // A net weight that is no number is therefore sent unchanged beside amounts of "0".
    body.insert(QStringLiteral("totalQuantity"), Trimmed(w.netWeight));
    body.insert(QStringLiteral("totalMoney"), Product(w.netWeight, w.basePrice));
    body.insert(QStringLiteral("totalTaxMoney"), Product(w.netWeight, w.taxPrice));

    QJsonObject entry;
    // Links the entry to the matching line of the purchase's source voucher; a sale has only the
    // link in the document head.
    if (purchase)
        entry.insert(QStringLiteral("entrySourceVoucherEntryId"), Trimmed(w.sourceVoucherEntryId));
    f.put(entry, w,
          {"tissueId", "stockId", "stockName", "materialId", "materialNo", "materialName", "materialSpec", "unitName",
           "basePrice", "taxRate", "taxPrice"},
          PutMode::Trimmed);
    // The document has one entry, so its three amounts equal the totals in the head. Change the
    // formulas in both places, or head and entry no longer agree.
    entry.insert(QStringLiteral("baseQuantity"), Trimmed(w.netWeight));
    entry.insert(QStringLiteral("baseMoney"), Product(w.netWeight, w.basePrice));
    entry.insert(QStringLiteral("taxMoney"), Product(w.netWeight, w.taxPrice));
    // The entry list has a different key for each kind, but in both cases it is an array holding
    // this single object.
    body.insert(purchase ? QStringLiteral("stkInPurchaseEntrySaveFormList") : QStringLiteral("outSaleEntrySaveFormList"),
                QJsonArray{entry});
    return body;
}

// Builds, posts and judges one document. The weighing is not passed to the post, so when no
// response comes back its code and msg still hold what they held before the call, and only the
// false result tells of the failure.
bool SaveStockDocument(V &w, StockKind kind, const QString &path, const QString &tag)
{
    const QJsonObject body = StockDocumentBody(w, kind);
    const QString response = PWPost(path, body);
    if (response.isEmpty())
        return false;
    // Both callbacks refer to locals and parameters of this function, so they may run only during
    // this call and must not be kept for later. The second one logs the body that was sent, not
    // the answer.
    return CementAnswerRun(
        response, tag, w.code, w.msg, false,
        [&w](const QJsonObject &) {
            w.code = 0;
            return true;
        },
        [&body, &tag] { LogTag(JsonToText(body), tag); });
}

// Resets the bookkeeping members, then fills the document through its field table. It leaves code
// at -1 even after a good read; setting 0 is left to the caller, as LookUpDocument does.
template <class D>
void ReadDocument(D &doc, const QJsonObject &item)
{
    doc.code = -1;
    doc.msg.clear();
    // The spares are not in the field table, so readAll does not reach them. Without this loop
    // they would keep values from the record read before.
    for (QString *s : {&doc.spare1, &doc.spare2, &doc.spare3, &doc.spare4, &doc.spare5, &doc.spare6, &doc.spare7,
                       &doc.spare8})
        s->clear();
    D::Fields().readAll(doc, item);
}

// Only the members named in filterKeys take part in the search. The lookups pass 0 for page and
// size, which leaves the paging to ServicePageQuery and the 50 given to it.
template <class D>
void QueryDocuments(const D &doc, int pageNum, int pageSize, const QString &path,
                    std::initializer_list<const char *> filterKeys, QString &response)
{
    response = ServicePageQuery(PublicWeight_Profile(), pageNum, pageSize, 50, path, FilterKeys(doc, filterKeys));
}

// Finds the first document the filter matches; a read that fails leaves the document's
// fields as they were.
template <class D>
bool LookUpDocument(D &doc, const QString &key, void (*query)(const D &, int, int, QString &),
                    void (*read)(D &, const QJsonObject &), const QString &tag)
{
    // A blank key ends the lookup before anything is sent, and code and msg stay as the caller
    // left them.
    if (KtTrim(key).isEmpty())
        return false;
    QString response;
    // The query also filters on billId and billNo. Values left in doc from an earlier read narrow
    // the search, so fill only the key to search by the key alone.
    query(doc, 0, 0, response);
    if (response.isEmpty())
        return false;
    // A "0" answer without a list is no document, not an error.
    return CementAnswerRun(response, tag, doc.code, doc.msg, true, [&doc, read](const QJsonObject &answer) {
        // A missing "data" turns into an empty object and a missing "list" into an undefined
        // value, so the isArray test below covers both.
        const QJsonValue list = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("list"));
        if (!list.isArray() || list.toArray().isEmpty())
            return false;
        return ReadIntoCopy(doc, list.toArray().first().toObject(), [read](D &found, const QJsonObject &item) {
            read(found, item);
            // This has to follow the read, because the reader sets code to -1; in the other order
            // a found document would still show -1.
            found.code = 0;
            return true;
        });
    });
}
} // namespace

// The table is built on the first call and shared by later ones. A new document text needs a
// member in the struct and an entry here; code, msg and the spares stay out because they do not
// come from the service.
const FieldTable<TStkInPurchase> &TStkInPurchase::Fields()
{
    static const FieldTable<P> table{
        RECORD_FIELD(P, serialVersionUID), RECORD_FIELD(P, billId), RECORD_FIELD(P, tissueId),
        RECORD_FIELD(P, tissueName), RECORD_FIELD(P, billNo), RECORD_FIELD(P, billDate),
        RECORD_FIELD(P, businessType), RECORD_FIELD(P, stockId), RECORD_FIELD(P, stockName),
        RECORD_FIELD(P, deptId), RECORD_FIELD(P, deptName), RECORD_FIELD(P, partnerId),
        RECORD_FIELD(P, partnerName), RECORD_FIELD(P, settlePartnerId), RECORD_FIELD(P, settlePartnerName),
        RECORD_FIELD(P, employeeId), RECORD_FIELD(P, employeeName), RECORD_FIELD(P, printFlag),
        RECORD_FIELD(P, printCount), RECORD_FIELD(P, printTime), RECORD_FIELD(P, billRemark),
        RECORD_FIELD(P, totalQuantity), RECORD_FIELD(P, totalMoney), RECORD_FIELD(P, totalTaxMoney),
        RECORD_FIELD(P, sourceVoucherType), RECORD_FIELD(P, sourceVoucherValue),
        RECORD_FIELD(P, sourceVoucherName), RECORD_FIELD(P, sourceVoucherId),
        RECORD_FIELD(P, sourceVoucherCode), RECORD_FIELD(P, sourceVoucherDate), RECORD_FIELD(P, arrivalBillNo),
        RECORD_FIELD(P, createDeptId), RECORD_FIELD(P, createDeptName), RECORD_FIELD(P, createId),
        RECORD_FIELD(P, createName), RECORD_FIELD(P, createTime), RECORD_FIELD(P, updateId),
        RECORD_FIELD(P, updateName), RECORD_FIELD(P, updateTime), RECORD_FIELD(P, auditStatus),
        RECORD_FIELD(P, auditId), RECORD_FIELD(P, auditName), RECORD_FIELD(P, auditTime),
        RECORD_FIELD(P, settleStatus), RECORD_FIELD(P, settleId), RECORD_FIELD(P, settleName),
        RECORD_FIELD(P, settleTime), RECORD_FIELD(P, cancleStatus), RECORD_FIELD(P, cancleId),
        RECORD_FIELD(P, cancleName), RECORD_FIELD(P, cancleTime), RECORD_FIELD(P, closeStatus),
        RECORD_FIELD(P, closeFlag), RECORD_FIELD(P, closeId), RECORD_FIELD(P, closeName),
        RECORD_FIELD(P, closeTime), RECORD_FIELD(P, tFlag), RECORD_FIELD(P, tMark), RECORD_FIELD(P, ts),
        RECORD_FIELD(P, freeItem0), RECORD_FIELD(P, freeItem1), RECORD_FIELD(P, freeItem2),
        RECORD_FIELD(P, freeItem3), RECORD_FIELD(P, freeItem4), RECORD_FIELD(P, freeItem5),
        RECORD_FIELD(P, startDate), RECORD_FIELD(P, endDate),
    };
    return table;
}

// Compared with the purchase table this one lacks arrivalBillNo, startDate and endDate and adds
// six sales fields: 67 - 3 + 6 = 70 entries.
const FieldTable<TStkOutSale> &TStkOutSale::Fields()
{
    static const FieldTable<O> table{
        RECORD_FIELD(O, serialVersionUID), RECORD_FIELD(O, billId), RECORD_FIELD(O, tissueId),
        RECORD_FIELD(O, tissueName), RECORD_FIELD(O, billNo), RECORD_FIELD(O, billDate),
        RECORD_FIELD(O, businessType), RECORD_FIELD(O, stockId), RECORD_FIELD(O, stockName),
        RECORD_FIELD(O, deptId), RECORD_FIELD(O, deptName), RECORD_FIELD(O, partnerId),
        RECORD_FIELD(O, partnerName), RECORD_FIELD(O, settlePartnerId), RECORD_FIELD(O, settlePartnerName),
        RECORD_FIELD(O, employeeId), RECORD_FIELD(O, employeeName), RECORD_FIELD(O, saleType),
        RECORD_FIELD(O, saleArea), RECORD_FIELD(O, areaId), RECORD_FIELD(O, areaName),
        RECORD_FIELD(O, projectId), RECORD_FIELD(O, projectName), RECORD_FIELD(O, printFlag),
        RECORD_FIELD(O, printCount), RECORD_FIELD(O, printTime), RECORD_FIELD(O, billRemark),
        RECORD_FIELD(O, totalQuantity), RECORD_FIELD(O, totalMoney), RECORD_FIELD(O, totalTaxMoney),
        RECORD_FIELD(O, sourceVoucherType), RECORD_FIELD(O, sourceVoucherValue),
        RECORD_FIELD(O, sourceVoucherName), RECORD_FIELD(O, sourceVoucherId),
        RECORD_FIELD(O, sourceVoucherCode), RECORD_FIELD(O, sourceVoucherDate), RECORD_FIELD(O, createDeptId),
        RECORD_FIELD(O, createDeptName), RECORD_FIELD(O, createId), RECORD_FIELD(O, createName),
        RECORD_FIELD(O, createTime), RECORD_FIELD(O, updateId), RECORD_FIELD(O, updateName),
        RECORD_FIELD(O, updateTime), RECORD_FIELD(O, auditStatus), RECORD_FIELD(O, auditId),
        RECORD_FIELD(O, auditName), RECORD_FIELD(O, auditTime), RECORD_FIELD(O, settleStatus),
        RECORD_FIELD(O, settleId), RECORD_FIELD(O, settleName), RECORD_FIELD(O, settleTime),
        RECORD_FIELD(O, cancleStatus), RECORD_FIELD(O, cancleId), RECORD_FIELD(O, cancleName),
        RECORD_FIELD(O, cancleTime), RECORD_FIELD(O, closeStatus), RECORD_FIELD(O, closeFlag),
        RECORD_FIELD(O, closeId), RECORD_FIELD(O, closeName), RECORD_FIELD(O, closeTime),
        RECORD_FIELD(O, tFlag), RECORD_FIELD(O, tMark), RECORD_FIELD(O, ts), RECORD_FIELD(O, freeItem0),
        RECORD_FIELD(O, freeItem1), RECORD_FIELD(O, freeItem2), RECORD_FIELD(O, freeItem3),
        RECORD_FIELD(O, freeItem4), RECORD_FIELD(O, freeItem5),
    };
    return table;
}

// Each call posts a document. A caller that must not post the same weighing twice has to look for
// it first, for example with StkInPurchase_GetByArrivalBillNo.
bool StkInPurchase_SaveFromWeighing(TVCarWeightInfo &weighing)
{
    return SaveStockDocument(weighing, StockKind::Purchase, QStringLiteral("api/sys/stk/saveStkInPurchase"),
                             QStringLiteral("VCarWeightInfo_saveStkInPurchase"));
}

bool StkOutSale_SaveFromWeighing(TVCarWeightInfo &weighing)
{
    return SaveStockDocument(weighing, StockKind::Sale, QStringLiteral("api/sys/stk/saveStkOutSale"),
                             QStringLiteral("VCarWeightInfo_saveStkOutSale"));
}

// Also usable for the items of a page the caller fetched itself; code is -1 afterwards, which does
// not mean that the read failed.
void StkInPurchase_ReadJson(TStkInPurchase &doc, const QJsonObject &item)
{
    ReadDocument(doc, item);
}

void StkOutSale_ReadJson(TStkOutSale &doc, const QJsonObject &item)
{
    ReadDocument(doc, item);
}

// Hands back the raw answer without judging it, so the caller has to test for an empty response
// and for a refusal, as LookUpDocument does.
void StkInPurchase_QueryPage(const TStkInPurchase &doc, int pageNum, int pageSize, QString &response)
{
    QueryDocuments(doc, pageNum, pageSize, QStringLiteral("api/sys/stk/getStkInPurchasePage"),
                   {"arrivalBillNo", "billId", "billNo"}, response);
}

// Its signature must match the query pointer LookUpDocument takes, and the same holds for the
// purchase query and for both readers.
void StkOutSale_QueryPage(const TStkOutSale &doc, int pageNum, int pageSize, QString &response)
{
    QueryDocuments(doc, pageNum, pageSize, QStringLiteral("api/sys/stk/getStkOutSalePage"),
                   {"sourceVoucherId", "billId", "billNo"}, response);
}

// The key is read from doc and the match is written over doc, so a copy is needed if the earlier
// contents still matter.
bool StkInPurchase_GetByArrivalBillNo(TStkInPurchase &doc)
{
    return LookUpDocument(doc, doc.arrivalBillNo, StkInPurchase_QueryPage, StkInPurchase_ReadJson,
                          QStringLiteral("StkInPurchase_arrivalBillNo"));
}

// True means that doc now holds the first entry of the list; if several documents share the
// voucher, the service's order decides which one that is.
bool StkOutSale_GetBySourceVoucherId(TStkOutSale &doc)
{
    return LookUpDocument(doc, doc.sourceVoucherId, StkOutSale_QueryPage, StkOutSale_ReadJson,
                          QStringLiteral("StkOutSale_sourceVoucherId"));
}
