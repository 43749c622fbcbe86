#pragma once
#include <QJsonValue>
#include <QString>

#include "RecordFields.h"

// Detail lines of a weighing (goods, quantities, orders, warehouses). The station only reads
// them; every field is the service's text, unchanged.
struct TPWBaseWeightDetail {
    int status = -1;   // -1 not done or failed, 0 done
    QString msg;
    QString id;
    QString arriveNo;  // the link to the weighing
    QString carNo;
    QString carNoLike; // query filter only
    QString arriveType;
    QString carType;
    QString shipNo;
    QString deliverLabel;
    QString goodsNo;
    QString goodsName, goodsName2;
    QString goodsModel, goodsModel2;
    QString goodsUnit;
    QString goodsClass, goodsClass2;
    QString steelGrade;
    QString qrCode;
    QString batch;
    QString weight;
    QString richardWeight;
    QString quantity;
    QString price;
    QString taxRate;
    QString amount;
    QString orderNo, orderTime;
    QString customerNo, customerName;
    QString supplierNo, supplierName;
    QString outOrderNo;
    QString outWarehouseNo, outWarehouseName;
    QString outDeliverNo, outDeliverName, outDeliverTime;
    QString inOrderNo;
    QString inWarehouseNo, inWarehouseName;
    QString inDeliverNo, inDeliverName, inDeliverTime;
    QString createTime, updateTime;
    QString ts;
    QString deliverGuid;

    // The line's fields from id to deliverGuid, carNoLike included.
    static const FieldTable<TPWBaseWeightDetail> &Fields();
};

// Copies one list item into the record (every line field but carNoLike; a missing key gives an
// empty text); status and msg stay. False when the item is no JSON object.
bool BaseWeightDetail_ReadJson(TPWBaseWeightDetail &rec, const QJsonValue &item);
// One page of lines matching the filter; response is the answer text.
void BaseWeightDetail_QueryPage(TPWBaseWeightDetail &filter, int pageNum, int pageSize, QString &response);
// The lines of the weighing named by the record's arriveNo and carNo: the first line goes into
// the record, the whole answer into response.
void BaseWeightDetail_GetFirst(TPWBaseWeightDetail &rec, QString &response);
// The unit rule of a line's weight: "KG" (any case) or "公斤" means kilograms; any other unit
// ("吨", "支", none) means tonnes.
bool BaseWeightDetail_InKilograms(const QString &goodsUnit);
