#pragma once
#include <QJsonValue>
#include <QString>

#include "RecordFields.h"

// Inside transfers of the second site: a truck, known by its ID card, is weighed full (gross,
// which creates the record) and empty afterwards (tare, written back). Weights are tonnes, the
// service's texts unchanged.
struct THL2WhInsideWeigh {
    int code = -1;   // -1 while a request runs or after it failed, 0 after an answer with code "0"
    QString msg;
    QString text1, text2, text3, text4;   // carried along, used by no routine
    QString idCard;
    QString carNo;
    QString id;
    QString inWeighNo;
    QString inGrossWeigh, inGrossWeighTime;
    QString inTareWeigh, inTareWeighTime;
    QString inNetWeigh;
    QString impurities;
    QString flag;
    QString mark, mark2;
    QString goodsId, goodsName;
    QString loadId, loadName;     // load place
    QString loadId2, loadName2;   // unload place
    QString weighPerson, employeeId;
    QString weighPerson2, employeeId2;
    QString text5, text6, text7;  // carried along, used by no routine
    QString remark;
    QString createTime;

    // The fields read from the service, idCard to createTime.
    static const FieldTable<THL2WhInsideWeigh> &Fields();
};

// Copies an answer's record; code, msg and the unused texts stay. False (record unchanged) when
// item is no object.
bool HL2WhInsideWeigh_ReadJson(THL2WhInsideWeigh &rec, const QJsonValue &item);
// True when the record named by id was read.
bool HL2WhInsideWeigh_GetById(THL2WhInsideWeigh &rec);
// One page of records matching the filter's idCard, id and inWeighNo; response is the raw answer.
void HL2WhInsideWeigh_QueryPage(THL2WhInsideWeigh &filter, int pageNum, int pageSize, QString &response);
// True when a record of the ID card idCard was read (the first of the page); none found gives
// false with code 0.
bool HL2WhInsideWeigh_GetByIdCard(THL2WhInsideWeigh &rec);
// Gross weighing (idCard and carNo required): creates the record, with its tare when the record
// already holds one; id and inWeighNo come back.
bool HL2WhInsideWeigh_Arrive(THL2WhInsideWeigh &rec);
// Tare write-back of the record id (id and inTareWeigh required).
bool HL2WhInsideWeigh_Leave(THL2WhInsideWeigh &rec);
