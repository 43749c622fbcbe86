/*
 * Reads the detail lines of a weighing from the main back office into a record, and decides
 * whether a line's weight is in kilograms. The page query only fetches the answer text; the
 * first-line look-up builds on it, judges that text and fills the record. status and msg in the
 * record carry the outcome.
 */
#include "UnitPublicWeight_BaseWeightDetail.h"

#include "NumberText.h"
#include "ServiceEndpoint.h"
#include "UnitPublicWeight.h"

namespace {
using D = TPWBaseWeightDetail;
}

// status and msg have no entry, so reading a line through the table cannot overwrite the outcome
// of a query.
const FieldTable<TPWBaseWeightDetail> &TPWBaseWeightDetail::Fields()
{
    static const FieldTable<D> table{
        RECORD_FIELD(D, id),
        RECORD_FIELD(D, arriveNo),
        RECORD_FIELD(D, carNo),
        RECORD_FIELD(D, carNoLike),
        RECORD_FIELD(D, arriveType),
        RECORD_FIELD(D, carType),
        RECORD_FIELD(D, shipNo),
        RECORD_FIELD(D, deliverLabel),
        RECORD_FIELD(D, goodsNo),
        RECORD_FIELD(D, goodsName),
        RECORD_FIELD(D, goodsName2),
        RECORD_FIELD(D, goodsModel),
        RECORD_FIELD(D, goodsModel2),
        RECORD_FIELD(D, goodsUnit),
        RECORD_FIELD(D, goodsClass),
        RECORD_FIELD(D, goodsClass2),
        RECORD_FIELD(D, steelGrade),
        RECORD_FIELD(D, qrCode),
        RECORD_FIELD(D, batch),
        RECORD_FIELD(D, weight),
        RECORD_FIELD(D, richardWeight),
        RECORD_FIELD(D, quantity),
        RECORD_FIELD(D, price),
        RECORD_FIELD(D, taxRate),
        RECORD_FIELD(D, amount),
        RECORD_FIELD(D, orderNo),
        RECORD_FIELD(D, orderTime),
        RECORD_FIELD(D, customerNo),
        RECORD_FIELD(D, customerName),
        RECORD_FIELD(D, supplierNo),
        RECORD_FIELD(D, supplierName),
        RECORD_FIELD(D, outOrderNo),
        RECORD_FIELD(D, outWarehouseNo),
        RECORD_FIELD(D, outWarehouseName),
        RECORD_FIELD(D, outDeliverNo),
        RECORD_FIELD(D, outDeliverName),
        RECORD_FIELD(D, outDeliverTime),
        RECORD_FIELD(D, inOrderNo),
        RECORD_FIELD(D, inWarehouseNo),
        RECORD_FIELD(D, inWarehouseName),
        RECORD_FIELD(D, inDeliverNo),
        RECORD_FIELD(D, inDeliverName),
        RECORD_FIELD(D, inDeliverTime),
        RECORD_FIELD(D, createTime),
        RECORD_FIELD(D, updateTime),
        RECORD_FIELD(D, ts),
        RECORD_FIELD(D, deliverGuid)
    };
    return table;
}

bool BaseWeightDetail_ReadJson(TPWBaseWeightDetail &rec, const QJsonValue &item)
{
    if (!item.isObject())
        return false;
    const QJsonObject obj = item.toObject();
    const QString like = rec.carNoLike; // a query filter, never read from an answer
    // Goes over the whole table, carNoLike included, which is why that text is saved before and
    // put back after.
    TPWBaseWeightDetail::Fields().readAll(rec, obj);
    rec.carNoLike = like;
    return true;
}

void BaseWeightDetail_QueryPage(TPWBaseWeightDetail &filter, int pageNum, int pageSize, QString &response)
{
    response.clear();
    // Stays -1 even after a good answer: nothing here judges the response, that is the caller's
    // part.
    filter.status = -1;
    filter.msg.clear();
    response = ServicePageQuery(PublicWeight_Profile(), pageNum, pageSize, 50,
                                QStringLiteral("api/sys/getBaseWeightDetailPage"),
                                FilterKeys(filter, {"id", "arriveNo", "carNo", "carNoLike", "arriveType", "carType",
                                                    "shipNo"}));
}

// Status 0 with an id is a line found, status 0 with an empty id a weighing without lines, -1 with
// msg a refusal or no key given, -1 without msg an unreadable answer. Other line fields are not
// emptied first, so check id before using them.
void BaseWeightDetail_GetFirst(TPWBaseWeightDetail &rec, QString &response)
{
    response.clear();
    rec.status = -1;
    rec.msg.clear();
    rec.id.clear();
    // Without either key the query would list the lines of every weighing and hand back an
    // unrelated one.
    if (KtTrim(rec.arriveNo).isEmpty() && KtTrim(rec.carNo).isEmpty()) {
        rec.msg = QStringLiteral("进场编号和车号不能都为空");
        return;
    }
    // A fresh filter, so that only the two keys select; a shipNo or carType left in the record
    // would narrow the query.
    TPWBaseWeightDetail filter;
    filter.arriveNo = rec.arriveNo;
    filter.carNo = rec.carNo;
    QString answerText;
    // The page is this large because response is to hand over all lines, not just the first.
    BaseWeightDetail_QueryPage(filter, 1, 9999, answerText);
    // An answer that cannot be read (no page, a first line that is no object) ends silently with
    // status -1; only an accepted page without lines counts as "no lines".
    QJsonObject first;
    QString text;
    switch (ServiceFirstRecord(PublicWeight_Profile(), answerText, ServiceRecords::PayloadList, first, text)) {
    case ServicePage::Unreadable:
        return;
    case ServicePage::Refused:
        rec.msg = text;
        return;
    case ServicePage::Empty:
        break;
    case ServicePage::Found:
        BaseWeightDetail_ReadJson(rec, first);
        response = answerText;
        break;
    }
    rec.status = 0;
}

// Blanks around the unit and the case of KG do not count: " kg " gives true, "吨" and an empty unit
// give false.
bool BaseWeightDetail_InKilograms(const QString &goodsUnit)
{
    const QString unit = KtTrim(goodsUnit);
    return unit.compare(QLatin1String("KG"), Qt::CaseInsensitive) == 0 || unit == QStringLiteral("公斤");
}
