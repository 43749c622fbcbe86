#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// Ship-weighing lines of a delivery on the internal-transfer service: the gross and tare
// weighing of a truck that carries a ship's load, and their lookup by id or ID card.

struct TITWhDeliveryDetails {
    int code = -1;
    QString msg;
    QString spare1, spare2;
    QString id, carNo, deliverId;
    QString deliverNo;      // filled by the caller from the delivery; printed, never sent
    QString shipNo;         // filled by the caller from the card; printed, never sent
    QString consignorId, consignorName, goodsId, goodsName;   // filled by the caller, sent with the gross weighing
    QString goodsName2;     // printed after goodsName when set
    QString grossWeight, tareWeight, netWeigh;                // weights "0.####"
    QString placeId, placeName, idCard, isPut, remark, flag, mark, driver, driverTel;
    QString planStartDate, planEndDate, accessId;

    // Every text field under its key (the reader takes only the service's ones).
    static const FieldTable<TITWhDeliveryDetails> &Fields();
};

bool ITWhDeliveryDetails_InShipWeight(TITWhDeliveryDetails &rec);
bool ITWhDeliveryDetails_OutShipWeight(TITWhDeliveryDetails &rec);
bool ITWhDeliveryDetails_ReadJson(TITWhDeliveryDetails &rec, const QJsonObject &item);
void ITWhDeliveryDetails_QueryList(TITWhDeliveryDetails &filter, int pageNumber, int pageSize, QString &response);
void ITWhDeliveryDetails_GetById(TITWhDeliveryDetails &rec, QString &response);
void ITWhDeliveryDetails_GetByIdCard(TITWhDeliveryDetails &rec, QString &response);
