#pragma once
#include <QJsonValue>
#include <QString>

#include "RecordFields.h"

// NFC card bindings of the second-site service: which goods, places and truck a card stands for.
struct THL2NFCMaterial {
    int code = -1;   // -1 while a request runs or after it failed, 0 after an answer with code "0"
    QString msg;
    QString text1, text2, text3, text4;   // carried along, used by no routine
    QString id;
    QString goodsId, goodsName;
    QString loadId1, loadName1;
    QString loadId2, loadName2;
    QString nfcSequence;   // the card's number
    QString nfcId;         // the card number looked up; a copy of nfcSequence after a read
    QString serialNumber;
    QString flag;
    QString isTare;
    QString carType;       // "0" a site truck, "1" a truck that carries a ship's load
    QString shipNo;
    QString carNo;
    QString deliverId;
    QString consignorId, consignorName;
    QString remark;
    QString project;       // the site phase

    // The fields read from the service (all but nfcId).
    static const FieldTable<THL2NFCMaterial> &Fields();
};

// Copies an answer's binding into the record and nfcSequence into nfcId; code, msg and the
// unused texts stay. False (record unchanged) when item is no object.
bool HL2NFCMaterial_ReadJson(THL2NFCMaterial &rec, const QJsonValue &item);
// One page of bindings matching the filter's flag, card number (nfcSequence, else nfcId),
// serialNumber and goodsId; response is the raw answer.
void HL2NFCMaterial_QueryPage(THL2NFCMaterial &filter, int pageNum, int pageSize, QString &response);
// The binding of the card in nfcId (or of serialNumber): true when one was read. A card the
// service does not know gives false with code 0 and msg "uuid不存在".
bool HL2NFCMaterial_GetByNfcSequence(THL2NFCMaterial &rec);
// Marks the binding record id with flag "1"; true when the service accepted.
bool HL2NFCMaterial_SetFlagUsed(THL2NFCMaterial &rec);
