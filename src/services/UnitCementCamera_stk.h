/*
 * Declares the two stock document records and the functions that save, query and read them. A
 * record is filter and result at once: the caller fills the key member, runs the lookup and finds
 * the match in the same record. The saves take the weighing instead and report through its code
 * and msg. Document values are held as text, amounts and dates included.
 */
#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"
#include "UnitCementCamera.h"

// Stock documents of lane B's finished cement weighings on the main back office: a purchase
// becomes a stock-in document, a sale a stock-out document; the tickets look them up again.

struct TStkInPurchase {
    int code = -1;   // -1 after the reader started, 0 found, the service's code when refused
    QString msg;
    // Outside the field table and emptied by each read, so anything stored here must be set after
    // the read.
    QString spare1, spare2, spare3, spare4, spare5, spare6, spare7, spare8;
    QString serialVersionUID, billId, tissueId, tissueName, billNo, billDate, businessType, stockId, stockName;
    QString deptId, deptName, partnerId, partnerName, settlePartnerId, settlePartnerName, employeeId, employeeName;
    QString printFlag, printCount, printTime, billRemark, totalQuantity, totalMoney, totalTaxMoney;
    // On saving, arrivalBillNo is filled from the weighing's billNo.
    QString sourceVoucherType, sourceVoucherValue, sourceVoucherName, sourceVoucherId, sourceVoucherCode,
        sourceVoucherDate, arrivalBillNo;
    QString createDeptId, createDeptName, createId, createName, createTime, updateId, updateName, updateTime;
    QString auditStatus, auditId, auditName, auditTime, settleStatus, settleId, settleName, settleTime;
    QString cancleStatus, cancleId, cancleName, cancleTime, closeStatus, closeFlag, closeId, closeName, closeTime;
    QString tFlag, tMark, ts, freeItem0, freeItem1, freeItem2, freeItem3, freeItem4, freeItem5, startDate, endDate;

    // The 67 document texts.
    static const FieldTable<TStkInPurchase> &Fields();
};

// Shares most members with TStkInPurchase, but it is a separate type with its own table; a change
// to a common field has to be made in both.
struct TStkOutSale {
    int code = -1;
    QString msg;
    QString spare1, spare2, spare3, spare4, spare5, spare6, spare7, spare8;
    QString serialVersionUID, billId, tissueId, tissueName, billNo, billDate, businessType, stockId, stockName;
    QString deptId, deptName, partnerId, partnerName, settlePartnerId, settlePartnerName, employeeId, employeeName;
    // Saving a weighing sends the area and project pairs; saleType and saleArea are filled only by
    // reading a document.
    QString saleType, saleArea, areaId, areaName, projectId, projectName;
    QString printFlag, printCount, printTime, billRemark, totalQuantity, totalMoney, totalTaxMoney;
    QString sourceVoucherType, sourceVoucherValue, sourceVoucherName, sourceVoucherId, sourceVoucherCode,
        sourceVoucherDate;
    QString createDeptId, createDeptName, createId, createName, createTime, updateId, updateName, updateTime;
    QString auditStatus, auditId, auditName, auditTime, settleStatus, settleId, settleName, settleTime;
    QString cancleStatus, cancleId, cancleName, cancleTime, closeStatus, closeFlag, closeId, closeName, closeTime;
    QString tFlag, tMark, ts, freeItem0, freeItem1, freeItem2, freeItem3, freeItem4, freeItem5;

    // The 70 document texts.
    static const FieldTable<TStkOutSale> &Fields();
};

// False covers both a missing response and an answer that was not accepted; weighing.code becomes
// 0 on success.
bool StkInPurchase_SaveFromWeighing(TVCarWeightInfo &weighing);
bool StkOutSale_SaveFromWeighing(TVCarWeightInfo &weighing);
// False without any request when the key is blank.
bool StkInPurchase_GetByArrivalBillNo(TStkInPurchase &doc);
bool StkOutSale_GetBySourceVoucherId(TStkOutSale &doc);
void StkInPurchase_QueryPage(const TStkInPurchase &doc, int pageNum, int pageSize, QString &response);
void StkOutSale_QueryPage(const TStkOutSale &doc, int pageNum, int pageSize, QString &response);
// Overwrites code and msg too, so keep them beforehand if they are still needed.
void StkInPurchase_ReadJson(TStkInPurchase &doc, const QJsonObject &item);
void StkOutSale_ReadJson(TStkOutSale &doc, const QJsonObject &item);
