#pragma once
#include <QJsonValue>
#include <QString>

#include "UnitInternalTransfer_WhDeliver.h"

// Delivery notes of the second-site service: one by its id, or the first delivery of an
// outside ship that is open for weighing. The note has the fields, keys and weight form of the
// internal-transfer service's delivery note, and adds the bounds of `mark` for its page queries.
// Weights are kept "0.####" (an empty weight reads "0").
struct THL2WhDeliver : TITWhDeliver {
    QString shipOutsideAnswer;     // raw answer of the last outside-ship lookup that found a delivery
    QString markStart, markEnd;    // query bounds of mark, never read from an answer
};

// Copies an answer's delivery into the record (weights re-formatted, query bounds kept); code
// and msg stay. False (record unchanged) when item is no object. The outside-ship selection
// screen reads the elements of shipOutsideAnswer with it.
bool HL2WhDeliver_ReadJson(THL2WhDeliver &rec, const QJsonValue &item);
// One page of deliveries matching the filter's id, deliverNo, mark, mark and flag bounds and
// carNumber; response is the raw answer.
void HL2WhDeliver_QueryPage(THL2WhDeliver &filter, int pageNum, int pageSize, QString &response);
// True when the delivery named by id was read.
bool HL2WhDeliver_GetById(THL2WhDeliver &rec);
// The first delivery of an outside ship open for weighing (flag 1 to 3) between the record's
// markStart and markEnd, of its deliverNo when one is given. True when one was read; the raw
// answer then stands in shipOutsideAnswer.
bool HL2WhDeliver_FindShipOutside(THL2WhDeliver &rec);
