#pragma once
#include <QJsonValue>
#include <QString>

#include "RecordFields.h"

// Ship-weighing lines of the second site: the gross and tare weighings of a ship's truck loads
// against a delivery, for outside ships and for the site's own ("inside") ships. Weights are
// kept "0.####" (an empty weight reads "0").
struct THL2WhDeliveryDetails {
    int code = -1;   // -1 while a request runs or after it failed, 0 after an answer with code "0"
    QString msg;
    QString text1, text2, text3, text4;   // carry no data; the weighings empty the first two
    QString id;
    QString carNo;
    QString deliverId;
    // From the line's delivery (`whDeliver` of the answer).
    QString deliverNo;
    QString deliverMark;   // the delivery's `mark`
    QString carNumber;     // the delivery's plate
    QString supplierId, supplierName;
    QString text5, text6;  // carried along, used by no routine
    QString goodsId, goodsName;
    QString goodsName2;    // a second goods name for the tickets; filled by no routine
    QString departureId, departureName;
    // The line's own.
    QString grossWeight, tareWeight, netWeigh;   // weights
    QString placeId, placeName;
    QString idCard;
    QString isPut;
    QString remark;
    QString flag;          // "1" gross weighed
    QString mark;
    QString driver, driverTel;
    QString planStartDate, planEndDate;
    QString weighPerson, weighPerson2;   // set by the callers and sent, never read
    QString accessId;

    // The fields id to accessId (keys of the line; the delivery's fields by their own names).
    static const FieldTable<THL2WhDeliveryDetails> &Fields();
};

// A truck weighing of the second site, filled by the outside-ship flow; no answer is read into it.
struct THL2WhWeigh {
    int code = -1;
    QString msg;
    QString text1, text2, text3, text4;   // carry no data; the gross weighing empties the first two
    QString deliverId;
    QString id;
    QString weighNo;
    QString arriveWeigh, arriveWeighTime;
    QString leaveWeigh, leaveWeighTime;
    QString netWeigh;
    QString Impurities;
    QString flag;
    QString mark;
    QString weighPerson, weighPerson2;
    QString employeeId, employeeId2;
    QString gpsPicture;
    QString deliverNo;
    QString carNumber;
    QString supplierId, supplierName;
    QString consignorId, consignorName;
    QString placeId, placeName;
    QString goodsId, goodsName, goodsName2;
    QString goodsClass;
    QString goodsSpec, goodsSpec2;
    QString model1, model2;
    QString remark;
};

// Gross weighing of an outside ship's truck (deliverId, carNumber, arriveWeigh required); the
// new line's id goes into weigh.id.
bool HL2WhDeliveryDetails_ArriveShipOutside(THL2WhWeigh &weigh);
// Tare weighing of the truck's line (id, deliverId, carNo, tareWeight required).
bool HL2WhDeliveryDetails_LeaveShipOutside(THL2WhDeliveryDetails &rec);
// Gross weighing of an inside ship's truck (idCard, deliverId, carNo, grossWeight required);
// the new line's id goes into rec.id.
bool HL2WhDeliveryDetails_ArriveShipInside(THL2WhDeliveryDetails &rec);
// Tare weighing of an inside ship's truck: the same request as for an outside ship.
bool HL2WhDeliveryDetails_LeaveShipInside(THL2WhDeliveryDetails &rec);
// Copies an answer's line and its delivery (`whDeliver`) into the record; code and msg stay.
// False, with the record unchanged, when item is no object or has no `whDeliver` object.
bool HL2WhDeliveryDetails_ReadJson(THL2WhDeliveryDetails &rec, const QJsonValue &item);
// True when the line named by id was read.
bool HL2WhDeliveryDetails_GetById(THL2WhDeliveryDetails &rec);
// One page of lines matching the filter's deliverId, carNo, flag and idCard; response is the
// raw answer.
void HL2WhDeliveryDetails_QueryPage(THL2WhDeliveryDetails &filter, int pageNum, int pageSize, QString &response);
// The gross-weighed line of the truck carNo on the delivery deliverId: true with its id. None
// found gives code -1 and msg "未找到 过毛重的车号".
bool HL2WhDeliveryDetails_FindOpenIdByCarNo(THL2WhDeliveryDetails &rec);
// The line of the ID card idCard: true with its id. None found gives code 0 and the same msg.
bool HL2WhDeliveryDetails_FindIdByIdCard(THL2WhDeliveryDetails &rec);
