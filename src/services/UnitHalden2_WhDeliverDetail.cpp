/*
 * Sends the gross and tare weighings of a ship's truck loads and finds the lines they created. A
 * gross weighing returns the new line's id, which the later tare weighing needs; when the caller
 * has lost it, the lookups by plate or ID card bring it back. Both tare routines share one
 * request, and the outside-ship gross weighing shares its answer handling with them, while the
 * inside-ship one handles its answer itself. Reading a line also reads the delivery nested in it.
 */
#include "UnitHalden2_WhDeliverDetail.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "ServiceCore.h"
#include "UnitHalden2_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using L = THL2WhDeliveryDetails;

const QString kArrivePath = QStringLiteral("api/sys/arrive_weigh");
const QString kLeavePath = QStringLiteral("api/sys/leave_weigh");
const QString kArriveOutsideTag = QStringLiteral("HL2WhDeliveryDetails_arriveWeight_shipOutside");
const QString kLeaveTag = QStringLiteral("HL2WhDeliveryDetails_leaveWeight_shipOutside");
const QString kArriveInsideTag = QStringLiteral("HL2WhDeliveryDetails_arriveWeight_shipInside");
const QString kIdTag = QStringLiteral("HL2WhDeliverDetail_id");
const QString kCarNoTag = QStringLiteral("HL2WhDeliverDetail_carNo");
const QString kIdCardTag = QStringLiteral("HL2WhDeliverDetail_idCard");
const QString kNoOpenLine = QStringLiteral("未找到 过毛重的车号");
const QString kNoDeliver = QStringLiteral("应答缺少whDeliver");

bool blank(const QString &text)
{
    return KtTrim(text).isEmpty();
}

// A weighing starts with no answer yet: no code, message or notes of an earlier one.
template <class R>
void startWeighing(R &rec)
{
    // A template because THL2WhWeigh and THL2WhDeliveryDetails share no base type, only these four
    // field names.
    rec.code = -1;
    rec.msg.clear();
    rec.text1.clear();
    rec.text2.clear();
}

// An outside-ship weighing: the accepted exchange is logged under tag, a refusal goes to the
// failure log. A gross weighing (newId given) takes the new line's id from the answer; the
// weighing stands once the service accepted it, even when that id cannot be read (msg then
// says why), so that the caller does not weigh the truck twice.
bool weighOutside(const QString &path, const QJsonObject &body, const QString &tag, int &code, QString &msg,
                  QString *newId)
{
    QString response;
    HL2_Post(path, body, response);
    QJsonObject answer;
    QString text;
    switch (HL2_ReadAnswer(response, answer, text)) {
    case HL2Answer::Accepted: {
        // Set before the id is looked for, so a missing id cannot turn an accepted weighing into a
        // failed one.
        code = 0;
        QJsonObject data;
        // A tare weighing passes no newId, so its answer is never searched for a data object.
        if (newId && !HL2_Data(answer, data, text)) {
            msg = text;
            LogTag(text, tag);
            // The caller gets true with an empty id and a filled msg, so msg alone is no sign of
            // failure.
            return true;
        }
        if (newId)
            *newId = JsonText(data, QStringLiteral("id"));
        LogTag(JsonToText(body), tag);
        LogTag(MaskSecrets(response), tag);
        return true;
    }
    case HL2Answer::Refused:
        msg = text;
        FailLog(MaskSecrets(answer));
        return false;
    case HL2Answer::Unreadable:
        msg = text;
        LogTag(text, tag);
        return false;
    }
    return false;
}

// The tare weighing of a line, the same request for outside and inside ships.
bool leaveShip(THL2WhDeliveryDetails &rec)
{
    // Checked before the reset: when a required field is blank, nothing is posted and code and msg
    // keep the values of an earlier call. Callers must therefore look at the return value first.
    if (blank(rec.id) || blank(rec.deliverId) || blank(rec.carNo) || blank(rec.tareWeight))
        return false;
    startWeighing(rec);
    QJsonObject body;
    // The line's id travels under the key detailId, so it is inserted by hand; the fields below
    // are sent under their own names.
    body.insert(QStringLiteral("detailId"), KtTrim(rec.id));
    THL2WhDeliveryDetails::Fields().put(
        body, rec, {"deliverId", "carNo", "tareWeight", "planStartDate", "placeId", "placeName", "weighPerson2"},
        PutMode::Trimmed);
    return weighOutside(kLeavePath, body, kLeaveTag, rec.code, rec.msg, nullptr);
}

// The line of a truck: by plate on a delivery (gross-weighed lines only) or by ID card.
bool findLine(THL2WhDeliveryDetails &rec, bool byIdCard)
{
    const QString tag = byIdCard ? kIdCardTag : kCarNoTag;
    rec.code = -1;
    rec.msg.clear();
    // Cleared after the callers have checked their search fields, so a failed lookup leaves no id
    // of another line behind.
    rec.id.clear();
    // Only the search fields go into this new filter. Passing rec itself would let an old flag,
    // plate or card number narrow the query as well.
    THL2WhDeliveryDetails filter;
    if (byIdCard) {
        filter.idCard = rec.idCard;
    } else {
        filter.deliverId = rec.deliverId;
        filter.carNo = KtTrim(rec.carNo);
        // Flag "1" limits the plate search to gross-weighed lines. The card search sets no flag
        // and so takes a line in whatever state the service returns it.
        filter.flag = QStringLiteral("1");
    }
    QString response;
    HL2WhDeliveryDetails_QueryPage(filter, 1, 100, response);

    QJsonObject item;
    QString text;
    const HL2Page page = HL2_FirstOfPage(response, item, text);
    switch (page) {
    case HL2Page::Found:
        // Only the id is taken over; weights, goods and the other fields stay the caller's.
        // HL2WhDeliveryDetails_GetById can then load the whole line.
        rec.id = JsonText(item, QStringLiteral("id"));
        rec.code = 0;
        break;
    case HL2Page::Empty:
        rec.msg = kNoOpenLine;
        // Callers tell "no line for this card" (code 0) from a failed lookup by plate (code -1).
        if (byIdCard)
            rec.code = 0;
        break;
    case HL2Page::Refused:
        rec.msg = text;
        break;
    // The reason goes to the log only: msg stays empty and code stays -1.
    case HL2Page::Unreadable:
        LogTag(text, tag);
        return false;
    }
    LogTag(rec.msg, tag);
    return page == HL2Page::Found;
}
} // namespace

const FieldTable<THL2WhDeliveryDetails> &THL2WhDeliveryDetails::Fields()
{
    static const FieldTable<L> table{
        RECORD_FIELD(L, id),            RECORD_FIELD(L, carNo),        RECORD_FIELD(L, deliverId),
        RECORD_FIELD(L, deliverNo),     RECORD_FIELD(L, deliverMark),  RECORD_FIELD(L, carNumber),
        RECORD_FIELD(L, supplierId),    RECORD_FIELD(L, supplierName), RECORD_FIELD(L, goodsId),
        RECORD_FIELD(L, goodsName),     RECORD_FIELD(L, goodsName2),   RECORD_FIELD(L, departureId),
        RECORD_FIELD(L, departureName), RECORD_FIELD(L, grossWeight),  RECORD_FIELD(L, tareWeight),
        RECORD_FIELD(L, netWeigh),      RECORD_FIELD(L, placeId),      RECORD_FIELD(L, placeName),
        RECORD_FIELD(L, idCard),        RECORD_FIELD(L, isPut),        RECORD_FIELD(L, remark),
        RECORD_FIELD(L, flag),          RECORD_FIELD(L, mark),         RECORD_FIELD(L, driver),
        RECORD_FIELD(L, driverTel),     RECORD_FIELD(L, planStartDate), RECORD_FIELD(L, planEndDate),
        RECORD_FIELD(L, weighPerson),   RECORD_FIELD(L, weighPerson2), RECORD_FIELD(L, accessId),
    };
    return table;
}

bool HL2WhDeliveryDetails_ReadJson(THL2WhDeliveryDetails &rec, const QJsonValue &item)
{
    if (!item.isObject())
        return false;
    const QJsonObject line = item.toObject();
    const QJsonValue deliver = line.value(QStringLiteral("whDeliver"));
    // A line without its delivery is not read at all, so the caller never holds half of one.
    if (!deliver.isObject())
        return false;
    const auto &t = THL2WhDeliveryDetails::Fields();
    // The line and its delivery are read with separate key lists because both have a `mark`.
    // weighPerson and weighPerson2 are in neither list, so the values set by the caller survive a
    // read.
    t.read(rec, line,
           {"id", "carNo", "deliverId", "grossWeight", "tareWeight", "netWeigh", "placeId", "placeName", "idCard",
            "isPut", "remark", "flag", "mark", "driver", "driverTel", "planStartDate", "planEndDate", "accessId"});
    // Runs after the read, so it works on the new weights; an empty one becomes "0".
    HL2_ReformatWeights(t, rec, {"grossWeight", "tareWeight", "netWeigh"});
    const QJsonObject d = deliver.toObject();
    t.read(rec, d, {"deliverNo", "carNumber", "supplierId", "supplierName", "goodsId", "goodsName", "departureId",
                    "departureName"});
    // Reading this key through the table would overwrite the line's own mark, which was read
    // above.
    rec.deliverMark = JsonText(d, QStringLiteral("mark"));
    return true;
}

bool HL2WhDeliveryDetails_ArriveShipOutside(THL2WhWeigh &weigh)
{
    if (blank(weigh.deliverId) || blank(weigh.carNumber) || blank(weigh.arriveWeigh))
        return false;
    startWeighing(weigh);
    // The id belongs to the line about to be created. Emptied here, it cannot point to an earlier
    // truck after a refusal or an unreadable id.
    weigh.id.clear();
    QJsonObject body;
    // THL2WhWeigh has no field table and other names: carNumber is sent as carNo and arriveWeigh
    // as grossWeight.
    body.insert(QStringLiteral("deliverId"), KtTrim(weigh.deliverId));
    body.insert(QStringLiteral("carNo"), KtTrim(weigh.carNumber));
    body.insert(QStringLiteral("grossWeight"), KtTrim(weigh.arriveWeigh));
    body.insert(QStringLiteral("weighPerson"), KtTrim(weigh.weighPerson));
    return weighOutside(kArrivePath, body, kArriveOutsideTag, weigh.code, weigh.msg, &weigh.id);
}

bool HL2WhDeliveryDetails_LeaveShipOutside(THL2WhDeliveryDetails &rec)
{
    // Any change in leaveShip reaches outside and inside ships alike.
    return leaveShip(rec);
}

bool HL2WhDeliveryDetails_LeaveShipInside(THL2WhDeliveryDetails &rec)
{
    return leaveShip(rec);
}

bool HL2WhDeliveryDetails_ArriveShipInside(THL2WhDeliveryDetails &rec)
{
    // As with the other weighings, a blank required field returns before the reset and leaves the
    // record untouched.
    if (blank(rec.idCard) || blank(rec.deliverId) || blank(rec.carNo) || blank(rec.grossWeight))
        return false;
    startWeighing(rec);
    rec.id.clear();
    const auto &t = THL2WhDeliveryDetails::Fields();
    QJsonObject body;
    // The first group holds the required fields plus weighPerson and remark; the second group is
    // optional, and its blank fields are left out of the body.
    t.put(body, rec, {"idCard", "deliverId", "carNo", "grossWeight", "weighPerson", "remark"}, PutMode::Trimmed);
    t.put(body, rec, {"mark", "tareWeight", "planEndDate", "placeId", "placeName", "weighPerson2"},
          PutMode::TrimmedNonEmpty);
    QString response;
    HL2_Post(kArrivePath, body, response);

    QJsonObject data;
    QString text;
    QJsonObject answer;
    const HL2Answer read = HL2_ReadAnswer(response, answer, text);
    rec.msg = text;
    if (read == HL2Answer::Accepted) {
        // Weighed once the service accepted, even when the new line's id cannot be read.
        rec.code = 0;
        // HL2_Data is asked only after acceptance. If it fails, rec.id stays empty and msg gives
        // the reason, yet the routine still returns true.
        if (HL2_Data(answer, data, text)) {
            rec.id = JsonText(data, QStringLiteral("id"));
            LogTag(JsonToText(body), kArriveInsideTag);
        } else {
            rec.msg = text;
            LogTag(text, kArriveInsideTag);
        }
    } else if (read == HL2Answer::Unreadable) {
        LogTag(text, kArriveInsideTag);
    }
    LogTag(MaskSecrets(response), kArriveInsideTag);
    // Decided by the service's answer and not by rec.id, so that a truck is not weighed again
    // because its id is missing.
    return read == HL2Answer::Accepted;
}

bool HL2WhDeliveryDetails_GetById(THL2WhDeliveryDetails &rec)
{
    if (blank(rec.id))
        return false;
    rec.code = -1;
    rec.msg.clear();
    QJsonObject body;
    THL2WhDeliveryDetails::Fields().put(body, rec, {"id"}, PutMode::Trimmed);
    QString response;
    HL2_Post(QStringLiteral("api/sys/getWhDeliverDetail"), body, response);

    QJsonObject data;
    QString text;
    HL2Answer read = HL2_ReadRecord(response, data, text);
    // An accepted answer without a `whDeliver` object is turned into an unreadable one. The reader
    // checks for that object before it writes, so rec still holds its old fields then.
    if (read == HL2Answer::Accepted && !HL2WhDeliveryDetails_ReadJson(rec, data)) {
        read = HL2Answer::Unreadable;
        text = kNoDeliver;
    }
    switch (read) {
    case HL2Answer::Accepted:
        rec.code = 0;
        LogTag(MaskSecrets(response), kIdTag);
        return true;
    case HL2Answer::Refused:
        rec.msg = text;
        LogTag(JsonToText(body), kIdTag);
        LogTag(MaskSecrets(response), kIdTag);
        return false;
    // msg stays empty here; the reason is written to the log together with the request and the
    // answer.
    case HL2Answer::Unreadable:
        LogExchangeFailure(kIdTag, text, body, MaskSecrets(response));
        return false;
    }
    return false;
}

void HL2WhDeliveryDetails_QueryPage(THL2WhDeliveryDetails &filter, int pageNum, int pageSize, QString &response)
{
    HL2_ListQuery(filter, pageNum, pageSize, QStringLiteral("api/sys/getWhDeliverDetailPage"),
                  FilterKeys(filter, {"deliverId", "carNo", "flag", "idCard"}), response);
}

bool HL2WhDeliveryDetails_FindOpenIdByCarNo(THL2WhDeliveryDetails &rec)
{
    // Both values are needed: the plate alone could match a line of another delivery.
    if (blank(rec.deliverId) || blank(rec.carNo))
        return false;
    return findLine(rec, false);
}

bool HL2WhDeliveryDetails_FindIdByIdCard(THL2WhDeliveryDetails &rec)
{
    if (blank(rec.idCard))
        return false;
    return findLine(rec, true);
}
