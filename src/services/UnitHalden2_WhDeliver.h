#pragma once
#include <QJsonValue>
#include <QString>

#include "RecordFields.h"

// Delivery notes of the second-site service: one by its id, or the first delivery of an
// outside ship that is open for weighing. Weights are kept "0.####" (an empty weight reads "0").
struct THL2WhDeliver {
    int code = -1;   // -1 while a request runs or after it failed, 0 after an answer with code "0"
    QString msg;
    QString text1;                 // carried along, used by no routine
    QString shipOutsideAnswer;     // raw answer of the last outside-ship lookup that found a delivery
    QString text2, text3;          // carried along, used by no routine
    QString id;
    QString deliverNo;
    QString supplierId, supplierName;
    QString consignorId, consignorName;
    QString carNumber;
    QString text4;                 // carried along, used by no routine
    QString driverName;
    QString phone;
    QString goodsId, goodsName, goodsName2, goodsClass;
    QString departureId, departureName;
    QString placeId, placeName;
    QString arriveTime;
    QString grossWeight, tareWeight, weigh, Impurities;   // weights
    QString countPrint;
    QString remark;
    QString createTime;
    QString flag;
    QString flagStart, flagEnd;    // query bounds, never read from an answer
    QString mark;
    QString markStart, markEnd;    // query bounds, never read from an answer
    QString checkFlag;
    QString valueMethod;
    QString personId, personName;
    QString contractNo, contractPrice, contractAmount;
    QString settleFlag, settleNo, settleTime, settleId, settleName, settleLog;
    QString editFlag;
    QString priceEditId, priceEditName, priceEditTime;
    QString priceCheckId, priceCheckName, priceCheckTime;
    QString priceEditLog, priceCheckLog;
    QString priceAdjust;
    QString pastPrice;

    // The fields id to pastPrice, the query bounds included.
    static const FieldTable<THL2WhDeliver> &Fields();
};

// Copies an answer's delivery into the record (weights re-formatted, query bounds kept); code
// and msg stay. False (record unchanged) when item is no object. The outside-ship selection
// screen reads the elements of shipOutsideAnswer with it.
bool HL2WhDeliver_ReadJson(THL2WhDeliver &rec, const QJsonValue &item);
// One page of deliveries matching the filter's id, deliverNo, mark, mark and flag bounds and
// carNumber; response is the raw answer.
void HL2WhDeliver_QueryPage(THL2WhDeliver &filter, int pageNum, int pageSize, QString &response);
// True when the delivery named by id was read.
bool HL2WhDeliver_GetById(THL2WhDeliver &rec);
// The first delivery of an outside ship open for weighing (flag 1 to 3) between the record's
// markStart and markEnd, of its deliverNo when one is given. True when one was read; the raw
// answer then stands in shipOutsideAnswer.
bool HL2WhDeliver_FindShipOutside(THL2WhDeliver &rec);
