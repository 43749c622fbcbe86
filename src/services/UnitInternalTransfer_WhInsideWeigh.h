#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// Inside transfers of the internal-transfer service: a site truck, known by its ID card, weighed
// full at its load place and empty afterwards; one record per trip. Values are the service's
// texts (no re-formatting).

struct TITWhInsideWeigh {
    int code = -1;          // -1 while a request runs or after it failed, 0 after a success
    QString msg;
    QString spare1, spare2;
    QString idCard, carNo, id;
    QString InWeighNo;      // answers say "InWeighNo", requests "inWeighNo"
    QString InGrossWeigh, InGrossWeighTime, InTareWeigh, InTareWeighTime, InNetWeigh;
    QString Impurities;
    QString flag;           // "3" after an unload-place change
    QString mark, mark2;
    QString goodsId, goodsName;
    QString loadId, loadName;     // load place
    QString loadId2, loadName2;   // unload place
    QString weighPerson, employeeId, weighPerson2, employeeId2;
    QString spare3, spare4, spare5;
    QString remark, createTime;

    static const FieldTable<TITWhInsideWeigh> &Fields();
};

void ITWhInsideWeigh_ReadJson(TITWhInsideWeigh &rec, const QJsonObject &item);
void ITWhInsideWeigh_QueryList(TITWhInsideWeigh &filter, int pageNumber, int pageSize, QString &response);
// Lookups by one key; an empty key asks nothing (false, code -1).
bool ITWhInsideWeigh_GetByIdCard(TITWhInsideWeigh &rec);
bool ITWhInsideWeigh_GetByInWeighNo(TITWhInsideWeigh &rec);
bool ITWhInsideWeigh_Arrive(TITWhInsideWeigh &rec);
bool ITWhInsideWeigh_Leave(TITWhInsideWeigh &rec);
bool ITWhInsideWeigh_EditUnloadPlace(TITWhInsideWeigh &rec);
