#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// NFC cards of the internal-transfer service (the binding of a card to goods, places, a truck
// or ship and a delivery) and the goods that may be loaded at an unload place.

struct TITNFCMaterial {
    int code = -1;          // -1 while a request runs or after it failed, 0 after an answer "0"
    QString msg;
    QString spare1, spare2;
    QString id;             // the binding record
    QString goodsId, goodsName;
    QString loadId1, loadName1;   // load place
    QString loadId2, loadName2;   // unload place
    QString NFCId;          // the card's number: "NFCId" in answers, sent as "nfcid"
    QString serialNumber, flag, isTare;
    QString carType;        // "0" a site truck, "1" a truck with a ship's load
    QString shipNo, carNo, deliverId, consignorId, consignorName, remark;
    QString project;        // site phase; "一期" when the card lookup finds none

    static const FieldTable<TITNFCMaterial> &Fields();
};

struct TITBaseInLoadGood {
    int code = -1;          // not touched here
    QString msg;
    QString spare1, spare2;
    QString id, loadId, loadNo, loadName;
    QString loadGoodCount;  // a decimal integer text; "0" when the service's value is no integer
    QString goodsId, goodsCode, goodsName, flag;

    static const FieldTable<TITBaseInLoadGood> &Fields();
};

// Empties the binding's nineteen service fields.
bool ITNFCMaterial_Clear(TITNFCMaterial &rec);
void ITNFCMaterial_ReadJson(TITNFCMaterial &rec, const QJsonObject &item);
void ITNFCMaterial_QueryList(TITNFCMaterial &filter, int pageNumber, int pageSize, QString &response);
// The binding of a card by NFCId and/or serialNumber; with neither nothing is asked (false, code -1).
bool ITNFCMaterial_GetByNfcId(TITNFCMaterial &rec);
bool ITNFCMaterial_GetAllNfc(TITNFCMaterial &rec);
bool ITNFCMaterial_AddCar(TITNFCMaterial &rec);
bool ITNFCMaterial_SetFlagUsed(TITNFCMaterial &rec);

void ITBaseInLoadGood_ReadJson(TITBaseInLoadGood &rec, const QJsonObject &item);
void ITBaseInLoadGood_GetByLoadId(TITBaseInLoadGood &rec, QString &response);
void ITBaseInLoadGood_GetCount(QString &response);
