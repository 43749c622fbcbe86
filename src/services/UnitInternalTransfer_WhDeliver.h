#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// Delivery notes of the internal-transfer service: the open delivery of a plate, a delivery by
// id or number.

struct TITWhDeliver {
    int code = -1;          // -1 while a lookup runs or after it failed, 0 when the service answered "0"
    QString msg;
    QString spare1, spare2;
    QString id, deliverNo, supplierId, supplierName, consignorId, consignorName, carNumber;
    QString spare3;
    QString driverName, phone, goodsId, goodsName, goodsName2, goodsClass, departureId, departureName;
    QString placeId, placeName, arriveTime;
    QString grossWeight, tareWeight, weigh, Impurities;   // weights "0.####"
    QString countPrint, remark, createTime;
    QString flag;           // state of the delivery, a small number in text
    // Query bounds of flag (not from the service).
    QString flagStart, flagEnd;
    QString mark, checkFlag, valueMethod, personId, personName, contractNo, contractPrice, contractAmount;
    QString settleFlag, settleNo, settleTime, settleId, settleName, settleLog, editFlag;
    QString priceEditId, priceEditName, priceEditTime, priceCheckId, priceCheckName, priceCheckTime;
    QString priceEditLog, priceCheckLog, priceAdjust, pastPrice;

    // The fields read from the service.
    static const FieldTable<TITWhDeliver> &Fields();
};

bool ITWhDeliver_ReadJson(TITWhDeliver &rec, const QJsonObject &item);
void ITWhDeliver_QueryList(TITWhDeliver &filter, int pageNumber, int pageSize, QString &response);
bool ITWhDeliver_GetById(TITWhDeliver &rec);
// An empty deliverNo asks nothing (false, code -1).
bool ITWhDeliver_GetByDeliverNo(TITWhDeliver &rec);
// The open delivery (state 0..3) of rec.carNumber. Found: code 0, a non-empty id, response = the
// answer. None: code 0, empty id and response. An empty plate asks nothing: code -1.
void ITWhDeliver_GetOpenByCarNumber(TITWhDeliver &rec, QString &response);
