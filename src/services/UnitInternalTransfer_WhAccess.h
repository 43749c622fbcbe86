#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>

#include "RecordFields.h"

// The grading (acceptance) of a delivery's scrap on the internal-transfer service: a header
// with its grade lines.

struct TITWhAccessDetail {
    QString accessId, ord, rankId, wLevel, wRank, grade;
    QString proportion, priceAdjust;   // "0.####"

    static const FieldTable<TITWhAccessDetail> &Fields();
};

inline constexpr int kITWhAccessMaxDetails = 128;

struct TITWhAccess {
    int code = -1;
    QString msg;
    QString spare1, spare2;
    QString deliverId, deliverNo, carNumber, supplierName, consignorName, id, accessNo, accessFlag, over60;
    QString priceAdjust, sumAdjust, remark, createTime, flag, mark, editFlag;
    // The grade lines held (at most kITWhAccessMaxDetails); detailCount is their number.
    int detailCount = 0;
    QList<TITWhAccessDetail> details;

    static const FieldTable<TITWhAccess> &Fields();
};

// Reads the header and its grade lines; an item without detailList is no grading and leaves
// rec as it was (false).
bool ITWhAccess_ReadJson(TITWhAccess &rec, const QJsonObject &item);
void ITWhAccess_QueryList(TITWhAccess &filter, int pageNumber, int pageSize, QString &response);
// The grading of rec.deliverId, as ITWhWeigh_GetByDeliverId does it; nothing is logged.
void ITWhAccess_GetByDeliverId(TITWhAccess &rec, QString &response);
