#pragma once
#include <QJsonValue>
#include <QString>

#include "RecordFields.h"
#include "UnitPublicWeight_BaseWeightDetail.h"

// Receipt-sale documents of the second-site service: what a truck took away or brought, with
// its weights and goods lines. Every text is the service's, unchanged.
struct THL2ReceiptSale {
    int code = -1;   // -1 while a request runs or after it failed, 0 after an answer with code "0"
    QString msg;
    QString text1, text2, text3, text4;   // carried along, used by no routine
    QString id;
    QString serialNumber;
    QString grossWeight;
    QString tareWeight;
    QString netWeight;
    QString assistWeight;
    QString impurities;
    QString totalWeigh;
    QString totalPrice;
    QString totalAmount;
    QString carNo;
    QString remark;
    QString createTime;
    QString tFlag;
    QString tMark;
    QString idCard;
    QString goodId;
    QString goodName;
    QString loadId1, loadName1;
    QString loadId2, loadName2;
    QString supplierId, supplierName;
    QString numberCases;
    // Set by the callers and sent with an update; never read from an answer.
    QString freeItem0, freeItem1, freeItem2;

    // The fields read from the service, id to numberCases.
    static const FieldTable<THL2ReceiptSale> &Fields();
};

// Changes the weights of the document named by id (tare and gross only when above 0).
bool HL2ReceiptSale_Update(THL2ReceiptSale &rec);
// Creates a document from the whole request body built by the caller (a JSON object text).
// When it fails and failure is given, failure receives the reason (the service's msg).
bool HL2ReceiptSale_Save(const QString &jsonText, QString *failure = nullptr);
// One goods line of a document from a weighing detail line of the main back office; the line
// replaces jsonText. Weights in kilograms ("KG", "公斤") are sent in tonnes.
void HL2ReceiptSale_DetailJson(const TPWBaseWeightDetail &detail, QString &jsonText);
// Copies an answer's document into the record; false (record unchanged) when item is no object.
bool HL2ReceiptSale_ReadJson(THL2ReceiptSale &rec, const QJsonValue &item);
// True when the document named by id was read.
bool HL2ReceiptSale_GetById(THL2ReceiptSale &rec);
// One page of documents matching the filter's idCard, id and serialNumber; response is the
// raw answer.
void HL2ReceiptSale_QueryPage(THL2ReceiptSale &filter, int pageNum, int pageSize, QString &response);
// True when a document of the record's idCard was read (the first of the page).
bool HL2ReceiptSale_GetByIdCard(THL2ReceiptSale &rec);
