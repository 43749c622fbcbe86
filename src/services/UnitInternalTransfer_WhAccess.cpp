/*
 * Reads gradings of the internal-transfer service into a header with its grade lines and finds the
 * grading of a delivery. A lookup resets the record, then gives ITLookUpByKey the list query and
 * the reader, which work through the field tables: a member missing from its table is not read.
 * The reader either replaces header, lines and line count together or leaves the record alone.
 */
#include "UnitInternalTransfer_WhAccess.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "ketraLogUnit.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
using A = TITWhAccess;
using D = TITWhAccessDetail;
} // namespace

const FieldTable<TITWhAccessDetail> &TITWhAccessDetail::Fields()
{
    static const FieldTable<D> table{
        RECORD_FIELD(D, accessId), RECORD_FIELD(D, ord),   RECORD_FIELD(D, rankId),     RECORD_FIELD(D, wLevel),
        RECORD_FIELD(D, wRank),    RECORD_FIELD(D, grade), RECORD_FIELD(D, proportion), RECORD_FIELD(D, priceAdjust),
    };
    return table;
}

const FieldTable<TITWhAccess> &TITWhAccess::Fields()
{
    static const FieldTable<A> table{
        RECORD_FIELD(A, deliverId),  RECORD_FIELD(A, deliverNo),  RECORD_FIELD(A, carNumber),
        RECORD_FIELD(A, supplierName), RECORD_FIELD(A, consignorName), RECORD_FIELD(A, id),
        RECORD_FIELD(A, accessNo),   RECORD_FIELD(A, accessFlag), RECORD_FIELD(A, over60),
        RECORD_FIELD(A, priceAdjust), RECORD_FIELD(A, sumAdjust), RECORD_FIELD(A, remark),
        RECORD_FIELD(A, createTime), RECORD_FIELD(A, flag),       RECORD_FIELD(A, mark),
        RECORD_FIELD(A, editFlag),
    };
    return table;
}

bool ITWhAccess_ReadJson(TITWhAccess &rec, const QJsonObject &item)
{
    const QJsonValue lines = item.value(QStringLiteral("detailList"));
    if (!lines.isArray())
        return false;
    const QJsonArray list = lines.toArray();
    // Reading goes into a copy that starts from rec, so members outside the table, such as code,
    // keep their values when the copy is assigned back.
    TITWhAccess read = rec;
    A::Fields().readAll(read, item);
    read.details.clear();
    for (const QJsonValue &v : list) {
        // With 130 lines in the answer, indexes 0 to 127 are kept and 128 and 129 go to the log
        // below.
        if (read.details.size() == kITWhAccessMaxDetails)
            break;
        TITWhAccessDetail line;
        // An element that is no object reads as an empty one and still takes a place in details.
        D::Fields().readAll(line, v.toObject());
        // Must follow readAll, which writes the same two members without the weight format.
        ReadWeights(D::Fields(), line, v.toObject(), {"proportion", "priceAdjust"});
        read.details.append(line);
    }
    read.detailCount = int(read.details.size());
    if (list.size() > kITWhAccessMaxDetails) {
        // The grading ticket has room for the first lines only; what is left out is kept here.
        QJsonArray dropped;
        for (qsizetype i = kITWhAccessMaxDetails; i < list.size(); ++i)
            dropped.append(list.at(i));
        ErrorLog(QStringLiteral("质检单") + read.accessNo + QStringLiteral("明细超过")
                 + QString::number(kITWhAccessMaxDetails) + QStringLiteral("条，舍弃")
                 + QString::number(dropped.size()) + QStringLiteral("条：")
                 + QString::fromUtf8(QJsonDocument(dropped).toJson(QJsonDocument::Compact)));
    }
    rec = read;
    return true;
}

void ITWhAccess_QueryList(TITWhAccess &filter, int pageNumber, int pageSize, QString &response)
{
    ITListQuery(filter, pageNumber, pageSize, QStringLiteral("api/access/list"), FilterKeys(filter, {"id", "deliverId"}),
                response);
}

void ITWhAccess_GetByDeliverId(TITWhAccess &rec, QString &response)
{
    response.clear();
    rec.code = -1;
    rec.msg.clear();
    // Emptied before asking, so a failed lookup cannot leave an earlier grading's id beside the
    // new deliverId.
    rec.id.clear();
    ITLookUpByKey(rec, "deliverId", ITWhAccess_QueryList, ITWhAccess_ReadJson, {ITLookupSpec::Records::ResultList},
                  &response);
}
