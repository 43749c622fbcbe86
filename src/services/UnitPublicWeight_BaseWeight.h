#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// A weighing on the main back office: created by the first weighing, completed by the second,
// found again by plate, entry number or NFC card. Numbers, weights and times are the service's
// texts. The spareNN fields are declared texts that no routine reads or writes.
struct TPWBaseWeight {
    QString id;
    QString spare2;
    QString carNo;
    QString carNoLike;           // query filter only
    QString driver;
    QString driverMobile;
    QString driverId;
    QString spare8, spare9, spare10;
    QString arriveNo;
    QString arriveSerial;
    QString arriveType;
    QString arriveTypeName;
    QString arriveTime;
    QString arriveWeighAmount;
    QString arriveWeighTime;
    QString spare18;
    QString arriveWeighSerial;   // query filter only
    QString arriveWeighImage;
    QString arriveLoadometerNo;
    QString arriveLoadometerName;
    QString nfcId;
    QString nfcUuid;
    QString nfcIsTare;
    QString leaveWeighAmount;
    QString leaveWeighTime;
    QString spare28;
    QString leaveWeighSerial;    // query filter only
    QString leaveWeighImage;
    QString leaveLoadometerNo;
    QString leaveLoadometerName;
    QString leaveTime;
    QString leaveNo;
    QString leaveSerial;
    QString realQuantity;
    QString logicQuantity;
    QString tFlag;               // "1" in the yard; "2" in a first save: the second weighing goes with it
    QString tMark;
    QString note;
    QString spare41;
    QString printTime;
    QString reprintMark;
    QString loadometerNo1;
    QString loadometerName1;
    QString loadometerNo2;
    QString loadometerName2;
    QString arriveImage;
    QString leaveImage;
    QString externalFlag;
    QString spare51;
    QString externalCode;
    QString externalTime;
    QString spare54, spare55, spare56;
    QString sort;                // query filter only
    QString goodsNames;
    QString outWarehouseNames;
    QString inWarehouseNames;
    QString minWeight;
    QString maxWeight;
    QString trackingNumber;
    QString spare64, spare65, spare66, spare67, spare68, spare69, spare70, spare71, spare72;
    QString msg;
    int status = -1;             // -1 not done or failed, 0 done
    QString remark;
    QString spare76, spare77, spare78;

    // Every text field, in the order above, under its own name.
    static const FieldTable<TPWBaseWeight> &Fields();
};

void BaseWeight_Clear(TPWBaseWeight &rec);
bool BaseWeight_SaveArrive(TPWBaseWeight &rec);
bool BaseWeight_SaveLeave(TPWBaseWeight &rec);
bool BaseWeight_UpdateExternalCode(TPWBaseWeight &rec);
bool BaseWeight_DeleteArrive(TPWBaseWeight &rec);
// One page of weighings matching the filter's non-empty fields; response is the answer text.
void BaseWeight_QueryPage(const TPWBaseWeight &filter, int pageNum, int pageSize, QString &response);
bool BaseWeight_GetInYardByCarNo(TPWBaseWeight &rec);
bool BaseWeight_GetByArriveNo(TPWBaseWeight &rec);
bool BaseWeight_GetByNfcUuid(TPWBaseWeight &rec);
// The stored weighing by its id (the list page filtered by id); false also when the page answers
// with another weighing.
bool BaseWeight_GetById(TPWBaseWeight &rec);
