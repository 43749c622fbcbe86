#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// Lane B's cement purchase and sales weighings on the main back office: the line of a truck
// (TVCarWeightInfo), its look-up by plate, the first and second weighing of a purchase or a
// sale, the gate passage of a small vehicle, and the warehouse of material group "2".

struct TVCarWeightInfo {
    int code = -1;          // -1 not done or failed, 0 done; after a refused look-up the service's code
    QString msg;
    QString spare1, spare2;
    // Print parameters set by the weight-info ticket before it calls a ticket printer.
    QString printerName, printMode, printTitle, ticketTime, reprintMark, reprintTime;
    // The line as the service sends it (read by VCarWeightInfo_ReadJson, tableCode..entryCancelStatusName).
    QString tableCode, tableName, sortDate, tissueId, tissueName, billId, billNo, billDate;
    QString partnerId, partnerCode, partnerName, settlePartnerId, settlePartnerCode, settlePartnerName;
    QString saleType, saleArea, areaId, areaName, projectId, projectName;
    QString receiveAddress, receiveName, receivePhone, stockId, stockName;
    QString materialId, materialNo, materialName, materialSpec, unitName;
    QString bagFlag, bagGg, bagError, bagQuantity, baseQuantity, basePrice, taxRate, taxPrice;
    QString weightBeginTime, grossWeight, tareWeight, netWeight, settleQuantity, weightEndTime;
    QString printFlag, printTime, entryId, shipFlag, shipNo, carFlag, carFlagName, carFlagList;
    QString carNo, carDriver, carPhone, carNoLike, carMachine;
    QString carArriveMachine, carArriveNo, carArriveWeightTime, carArriveWeightAmount, carArriveTime, carArriveImage;
    QString carLeaveMachine, carLeaveNo, carLeaveWeightTime, carLeaveWeightAmount, carLeaveTime, carLeaveImage;
    QString carGrossWeight, carTareWeight, carNetWeight, carSettleQuantity;
    QString entryRemark, entryCancelStatus, entryCancelStatusName;
    // Set by the weight-info ticket for the stock tickets.
    QString stockBillNo;
    // From the answers of the second weighings.
    QString sourceVoucherId, sourceVoucherEntryId, billRemark;

    // Every text field under its key, in the order above (msg and the spares included).
    static const FieldTable<TVCarWeightInfo> &Fields();
};

struct TBaseStock {
    int code = -1;
    QString msg;
    QString spare1, spare2, spare3, spare4, spare5, spare6, spare7, spare8;
    QString tissueId, tissueName, stockId, stockNo, stockName, stockGroup, stockRemark, stockBarcode;

    // The eight warehouse fields.
    static const FieldTable<TBaseStock> &Fields();
};

// Look-up types of VCarWeightInfo_IsWeigh are the service's (the lanes pass 1..3 and 11..13).
bool VCarWeightInfo_IsWeigh(TVCarWeightInfo &rec, int type);
bool VCarWeightInfo_SaveCarLog(TVCarWeightInfo &rec);
bool VCarWeightInfo_PurOnceWeigh(TVCarWeightInfo &rec);
bool VCarWeightInfo_PurTwiceWeigh(TVCarWeightInfo &rec);
bool VCarWeightInfo_SalFirstWeigh(TVCarWeightInfo &rec);
bool VCarWeightInfo_SalSecondWeigh(TVCarWeightInfo &rec);
void VCarWeightInfo_Clear(TVCarWeightInfo &rec);
// Resets the result and the ticket's time and reprint mark, then copies the line's fields
// (tableCode..entryCancelStatusName) from item.
void VCarWeightInfo_ReadJson(TVCarWeightInfo &rec, const QJsonObject &item);

bool BaseStock_GetMaterialGroupStock(TBaseStock &stock);
void BaseStock_ReadJson(TBaseStock &stock, const QJsonObject &item);
void BaseStock_QueryPage(const TBaseStock &filter, int pageNum, int pageSize, QString &response);
