/*
 * Records the gross and tare weighing of trucks that carry a ship's load and looks their lines up
 * by id or ID card. InShipWeight comes first: it stores the line's id and start time in the
 * record, and OutShipWeight sends that start time back with the delivery and the truck. Both clear
 * the old result, check their keys, post, and then set code and msg from the answer. The lookups
 * share LookUpBy and read only the service's own fields, so what the caller filled in for printing
 * stays.
 */
#include "UnitInternalTransfer_WhDeliveryDetails.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using L = TITWhDeliveryDetails;

const QString kPath = QStringLiteral("api/delicer/detail/list");   // the service's own spelling
// Takes the exception texts of both weighings, while their requests and answers are logged under
// the tag of the call.
const QString kGeneralTag = QStringLiteral("ITWhDeliveryDetails");

void LookUpBy(L &rec, QString &response, const char *key, const QString &tag)
{
    response.clear();
    // Only response has been emptied at this point; with a blank key code and msg stay as they
    // were.
    if (KtTrim(L::Fields().ref(rec, key)).isEmpty())
        return;
    rec.code = -1;
    rec.msg.clear();
    // For the key "id" the member is the search value itself and must survive; only a card lookup
    // may empty it. qstrcmp compares the characters, where == would compare two addresses.
    if (qstrcmp(key, "idCard") == 0)
        rec.id.clear();
    ITLookUpByKey(rec, key, ITWhDeliveryDetails_QueryList, ITWhDeliveryDetails_ReadJson,
                  {ITLookupSpec::Records::ResultArray, tag, kGeneralTag}, &response);
}
} // namespace

const FieldTable<TITWhDeliveryDetails> &TITWhDeliveryDetails::Fields()
{
    static const FieldTable<L> table{
        RECORD_FIELD(L, id),          RECORD_FIELD(L, carNo),       RECORD_FIELD(L, deliverId),
        RECORD_FIELD(L, deliverNo),   RECORD_FIELD(L, shipNo),      RECORD_FIELD(L, consignorId),
        RECORD_FIELD(L, consignorName), RECORD_FIELD(L, goodsId),   RECORD_FIELD(L, goodsName),
        RECORD_FIELD(L, goodsName2),  RECORD_FIELD(L, grossWeight), RECORD_FIELD(L, tareWeight),
        RECORD_FIELD(L, netWeigh),    RECORD_FIELD(L, placeId),     RECORD_FIELD(L, placeName),
        RECORD_FIELD(L, idCard),      RECORD_FIELD(L, isPut),       RECORD_FIELD(L, remark),
        RECORD_FIELD(L, flag),        RECORD_FIELD(L, mark),        RECORD_FIELD(L, driver),
        RECORD_FIELD(L, driverTel),   RECORD_FIELD(L, planStartDate), RECORD_FIELD(L, planEndDate),
        RECORD_FIELD(L, accessId),
    };
    return table;
}

bool ITWhDeliveryDetails_ReadJson(TITWhDeliveryDetails &rec, const QJsonObject &item)
{
    const auto &f = L::Fields();
    // Keys are named instead of using readAll because deliverNo, shipNo and the consignor and
    // goods members are filled by the caller and must not be overwritten by an item.
    f.read(rec, item, {"id", "carNo", "deliverId"});
    ReadWeights(f, rec, item, {"grossWeight", "tareWeight", "netWeigh"});
    f.read(rec, item, {"placeId", "placeName", "idCard", "isPut", "remark", "flag", "mark", "driver", "driverTel",
                       "planStartDate", "planEndDate", "accessId"});
    return true;
}

void ITWhDeliveryDetails_QueryList(TITWhDeliveryDetails &filter, int pageNumber, int pageSize, QString &response)
{
    ITListQuery(filter, pageNumber, pageSize, kPath, FilterKeys(filter, {"deliverId", "id", "idCard"}), response);
}

bool ITWhDeliveryDetails_InShipWeight(TITWhDeliveryDetails &rec)
{
    rec.code = -1;
    rec.msg.clear();
    rec.id.clear();
    // Both keys are needed before anything is posted; since the reset ran first, a missing one
    // gives false with code -1 and an empty msg.
    if (KtTrim(rec.deliverId).isEmpty() || KtTrim(rec.idCard).isEmpty())
        return false;
    QJsonObject body;
    L::Fields().put(body, rec,
                    {"idCard", "deliverId", "consignorId", "consignorName", "goodsId", "goodsName", "carNo",
                     "grossWeight"},
                    PutMode::Trimmed);
    // These are optional and go out only when filled, whereas the keys above are put in the body
    // even when blank.
    L::Fields().put(body, rec, {"mark", "placeId", "placeName", "remark"}, PutMode::TrimmedNonEmpty);
    const QString tag = QStringLiteral("ITWhDeliveryDetails_inShipWeight");
    const QString raw = ITPost(QStringLiteral("api/weigh/inShipWeight"), body);
    bool result = false;
    try {
        const QJsonObject answer = AnswerObject(raw);
        if (CodeTextIsZero(answer)) {
            // The load is weighed once the service says so, even when its line cannot be read
            // from the answer: the caller must not weigh it a second time.
            result = true;
            rec.code = 0;
            const QJsonObject saved = ObjectAt(answer, "result");
            // Cut to 19 characters, the length of "yyyy-MM-dd HH:mm:ss", which drops fractions of
            // a second or a zone; OutShipWeight cuts the value to the same length.
            rec.planStartDate = JsonText(saved, QStringLiteral("planStartDate")).left(19);
            rec.id = JsonText(saved, QStringLiteral("id"));
        } else {
            rec.msg = JsonText(answer, QStringLiteral("msg"));
        }
        LogTag(JsonToText(body), tag);
        LogTag(raw, tag);
    } catch (const std::exception &e) {
        // When reading fails after the acceptance, result stays true and code 0, so msg can hold a
        // text although the load was weighed.
        rec.msg = ExceptionText(e);
        LogTag(rec.msg, kGeneralTag);
        LogTag(JsonToText(body), tag);
        LogTag(raw, tag);
    }
    return result;
}

bool ITWhDeliveryDetails_OutShipWeight(TITWhDeliveryDetails &rec)
{
    rec.code = -1;
    rec.msg.clear();
    // The id is not refilled by this call, not even on success; a caller that still needs it has
    // to keep a copy.
    rec.id.clear();
    if (KtTrim(rec.deliverId).isEmpty() || KtTrim(rec.carNo).isEmpty())
        return false;
    QJsonObject body;
    body.insert(QStringLiteral("deliverId"), KtTrim(rec.deliverId));
    // No id is sent: the body names the load by deliverId, carNo and this start time, so the
    // record should still hold the planStartDate that InShipWeight stored.
    body.insert(QStringLiteral("planStartDate"), KtTrim(rec.planStartDate).left(19));
    L::Fields().put(body, rec, {"carNo", "tareWeight", "placeId", "placeName"}, PutMode::Trimmed);
    L::Fields().put(body, rec, {"mark"}, PutMode::TrimmedNonEmpty);
    const QString tag = QStringLiteral("ITWhDeliveryDetails_outShipWeight");
    const QString raw = ITPost(QStringLiteral("api/weigh/outShipWeight"), body);
    try {
        const QJsonObject answer = AnswerObject(raw);
        if (!CodeTextIsZero(answer)) {
            rec.msg = JsonText(answer, QStringLiteral("msg"));
            FailLog(JsonToText(answer));
            return false;
        }
        rec.code = 0;
        LogTag(JsonToText(body), tag);
        LogTag(raw, tag);
        return true;
    } catch (const std::exception &e) {
        // Unlike the gross weighing, an answer that cannot be read counts as a failure here.
        rec.msg = ExceptionText(e);
        LogTag(rec.msg, kGeneralTag);
        return false;
    }
}

void ITWhDeliveryDetails_GetById(TITWhDeliveryDetails &rec, QString &response)
{
    LookUpBy(rec, response, "id", QStringLiteral("ITWhDeliveryDetails_id"));
}

void ITWhDeliveryDetails_GetByIdCard(TITWhDeliveryDetails &rec, QString &response)
{
    LookUpBy(rec, response, "idCard", QStringLiteral("ITWhDeliveryDetails_idCard"));
}
