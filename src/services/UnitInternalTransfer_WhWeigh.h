#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// Truck weighings against a delivery on the internal-transfer service (gross on arrival, tare
// on leaving), and the consignor that takes a supplier's goods on a given day.

struct TITWhWeigh {
    int code = -1;          // -1 while a request runs or after it failed, 0 after a success
    QString msg;
    QString printTime;      // set by the caller for the ticket
    QString reprintMark;    // "补打" on a reprint, set by the caller
    QString deliverId, id, weighNo;
    QString arriveWeigh, arriveWeighTime, leaveWeigh, leaveWeighTime, netWeigh;   // weights "0.####"
    QString Impurities;     // kilograms, "0.####"
    QString flag, mark, weighPerson, weighPerson2, employeeId, employeeId2, gpsPicture;
    QString deliverNo, carNumber, supplierId, supplierName, consignorId, consignorName, placeId, placeName;
    QString goodsId, goodsName, goodsName2, goodsClass, goodsSpec, goodsSpec2, model1, model2, remark;

    // The fields read from the service, under their keys.
    static const FieldTable<TITWhWeigh> &Fields();
};

struct TITBaseConsignorRowClass {
    int code = -1;          // not touched by the routines here
    QString msg;
    QString spare1, spare2, spare3;
    QString supplierId, supplierName, consignorId, consignorName;
    QString duringDay;      // "yyyy-MM-dd"
    QString spare4, spare5, spare6, spare7, spare8;

    static const FieldTable<TITBaseConsignorRowClass> &Fields();
};

bool ITWhWeigh_ReadJson(TITWhWeigh &rec, const QJsonObject &item);
void ITWhWeigh_QueryList(TITWhWeigh &filter, int pageNumber, int pageSize, QString &response);
// The weighing of rec.deliverId. Found: code 0, the record read, response = the answer. None:
// code 0 and an empty response. An empty deliverId asks nothing: code -1.
void ITWhWeigh_GetByDeliverId(TITWhWeigh &rec, QString &response);
bool ITWhWeigh_Arrive(TITWhWeigh &rec);
bool ITWhWeigh_Leave(TITWhWeigh &rec);

// The consignor of rec.supplierId on rec.duringDay: from the schedule, else the service's choice.
bool ITBaseConsignorRowClass_Get(TITBaseConsignorRowClass &rec);
bool ITBaseConsignorRowClass_SelectConsignor(TITBaseConsignorRowClass &rec);
