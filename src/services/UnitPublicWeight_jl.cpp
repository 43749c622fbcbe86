/*
 * Runs the tracking calls to the back office: look-ups by plate or driver id, and the first and
 * second weighing. Each call builds a body from the record and hands it with a copy step to one
 * shared routine, which posts it, tests the code and writes status and msg. The look-ups put
 * arriveType and the driver's details into the record and the first weighing sends them on, so the
 * same record has to go through both.
 */
#include "UnitPublicWeight_jl.h"

#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

#include <functional>

namespace {

// What tells one call from another apart from its body and copy step. The calls fill it with brace
// lists, so the order of these members must not change.
struct TrackingCall {
    QString path;
    QString tag;
    bool lookup;   // look-ups reset status first and report the refusal code in it
    // A refusal that is an ordinary answer: the second-weighing lookup refuses every truck that
    // comes for its first weighing ("未查询到该车辆的一次过磅记录").
    bool refusalIsAnswer = false;
};

QJsonObject pageHead()
{
    return QJsonObject{{QStringLiteral("pageNum"), 1}, {QStringLiteral("pageSize"), 50}};
}

// The pattern all six calls share: post, log the body, test the code, copy the answer's data.
bool runTracking(TPWBaseWeight &rec, const TrackingCall &call, const QJsonObject &body,
                 const std::function<void(TPWBaseWeight &, const QJsonObject &data)> &copy)
{
    // Look-ups start from -1, so an unreadable answer stays apart from a refusal, which puts its
    // own code there, such as 500. A failed save keeps the earlier status, so only the return
    // value tells.
    if (call.lookup)
        rec.status = -1;
    const QString bodyText = JsonToText(body);
    QString response;
    if (call.refusalIsAnswer)
        PublicWeight_PostLookupJson(call.path, bodyText, true, response);
    else
        PublicWeight_PostJson(call.path, bodyText, true, response);
    LogFile(bodyText, call.tag, true);
    bool result = false;
    QJsonObject answer;
    if (!ParseJsonObject(response, answer)) {
        rec.msg = QStringLiteral("应答不是JSON对象");
        LogFile(QStringLiteral("error_") + rec.msg, call.tag, true);
    } else if (!CodeTextIsZero(answer)) {
        rec.msg = JsonText(answer, QStringLiteral("msg"));
        if (call.lookup)
            rec.status = JsonInt(answer, QStringLiteral("code"));
    } else {
        const QJsonValue data = answer.value(QStringLiteral("data"));
        // Accepted without data is a success here: status becomes 0 and the copy step is skipped.
        // The saves in UnitPublicWeight_BaseWeight.cpp count the same answer as a fault.
        if (KtTrim(JsonText(data)).isEmpty()) {
            result = true; // nothing to copy
            rec.status = 0;
        } else if (!data.isObject()) {
            rec.msg = QStringLiteral("应答的data不是JSON对象");
            LogFile(QStringLiteral("error_") + rec.msg, call.tag, true);
        } else {
            // msg is not cleared on success, so it may still hold the text of an earlier failure.
            result = true;
            rec.status = 0;
            copy(rec, data.toObject());
        }
    }
    LogFile(MaskSecrets(response), call.tag, true);
    return result;
}

void putTrimmed(QJsonObject &body, const TPWBaseWeight &rec, std::initializer_list<const char *> keys)
{
    TPWBaseWeight::Fields().put(body, rec, keys, PutMode::Trimmed);
}

} // namespace

bool BaseWeightQdx_IsInfo(TPWBaseWeight &rec, int type)
{
    QJsonObject body = pageHead();
    putTrimmed(body, rec, {"carNo"});
    // The search goes by plate; the driver's id is sent as an empty text even if the record has
    // one.
    body.insert(QStringLiteral("driverId"), QString());
    body.insert(QStringLiteral("type"), type);
    return runTracking(rec, {QStringLiteral("/api/sys/getTrackingInfo"), QStringLiteral("BaseWeightQdx_isInfo"), true},
                       body, [](TPWBaseWeight &r, const QJsonObject &data) {
                           TPWBaseWeight::Fields().read(r, data,
                                                        {"carNo", "trackingNumber", "arriveType", "arriveTypeName",
                                                         "driver", "driverMobile", "driverId", "minWeight",
                                                         "maxWeight"});
                       });
}

// Takes tFlag from the answer besides the driver's details, but leaves carNo and the weight limits
// alone, which BaseWeightQdx_IsInfo overwrites.
bool BaseWeightQdx_IsArrive(TPWBaseWeight &rec, int type)
{
    QJsonObject body = pageHead();
    putTrimmed(body, rec, {"carNo"});
    body.insert(QStringLiteral("type"), type);
    return runTracking(rec, {QStringLiteral("/api/sys/checkCarNo"), QStringLiteral("BaseWeightQdx_isArrive"), true},
                       body, [](TPWBaseWeight &r, const QJsonObject &data) {
                           TPWBaseWeight::Fields().read(r, data,
                                                        {"trackingNumber", "arriveType", "arriveTypeName", "driver",
                                                         "driverMobile", "driverId", "tFlag"});
                       });
}

// Fetches the first weighing of a truck by its plate. False with the refusal's code in status can
// simply mean that the truck has not been weighed yet; false with -1 points to an answer that
// could not be read.
bool BaseWeightQdx_IsLeave(TPWBaseWeight &rec, int type)
{
    QJsonObject body = pageHead();
    putTrimmed(body, rec, {"carNo"});
    body.insert(QStringLiteral("type"), type);
    return runTracking(
        rec, {QStringLiteral("api/sys/getTracking"), QStringLiteral("BaseWeightQdx_isLeave"), true, true}, body,
        [](TPWBaseWeight &r, const QJsonObject &data) {
            const auto &t = TPWBaseWeight::Fields();
            t.read(r, data,
                   {"id", "tFlag", "arriveType", "arriveTypeName", "arriveWeighAmount", "arriveWeighTime",
                    "arriveLoadometerNo", "arriveLoadometerName", "arriveWeighImage", "minWeight", "maxWeight"});
            // At most five decimals and no trailing zeros: "12.50000" becomes "12.5". A text that
            // is no number, an empty one included, becomes "0".
            r.arriveWeighAmount = FormatFloat(QStringLiteral("0.#####"), StrToFloatDef(r.arriveWeighAmount, 0));
            // The driver's details that the arrival already knows stay as they are.
            for (const char *k : {"trackingNumber", "driver", "driverMobile", "driverId"}) {
                const QString value = JsonText(data, QLatin1String(k));
                // An empty text from the answer replaces nothing, and a field of blanks counts as
                // filled, since the test does not trim.
                if (t.ref(r, k).isEmpty() && !value.isEmpty())
                    t.ref(r, k) = value;
            }
        });
}

// Saves the first weighing. The clock is read once, so weigh time and arrival time in the body are
// the same.
bool BaseWeightQdx_OnceWeigh(TPWBaseWeight &rec)
{
    const QString now = ServiceNowText();
    QJsonObject body = pageHead();
    putTrimmed(body, rec,
               {"carNo", "arriveWeighAmount", "driver", "driverMobile", "driverId", "arriveType", "arriveTypeName",
                "arriveNo", "arriveLoadometerNo", "arriveLoadometerName", "arriveWeighImage"});
    body.insert(QStringLiteral("arriveWeighTime"), now);
    body.insert(QStringLiteral("arriveTime"), now);
    putTrimmed(body, rec, {"arriveImage"});
    TPWBaseWeight::Fields().put(body, rec, {"note"}, PutMode::TrimmedNonEmpty);
    const bool saved =
        runTracking(rec, {QStringLiteral("api/sys/saveFirstWeight"), QStringLiteral("BaseWeightQdx_onceWeigh"), false},
                    body, [](TPWBaseWeight &r, const QJsonObject &data) {
                        TPWBaseWeight::Fields().read(r, data, {"id", "arriveTime", "arriveType", "arriveTypeName"});
                    });
    // The weigh time the back office now holds: the ticket prints this text, not a later clock.
    if (saved)
        rec.arriveWeighTime = now;
    return saved;
}

// Saves the second weighing. No weighing id is sent, so carNo has to name the truck.
bool BaseWeightQdx_TwiceWeigh(TPWBaseWeight &rec)
{
    const QString now = ServiceNowText();
    QJsonObject body;
    putTrimmed(body, rec,
               {"carNo", "leaveWeighAmount", "arriveType", "arriveTypeName", "leaveNo", "leaveLoadometerNo",
                "leaveLoadometerName", "leaveWeighImage"});
    body.insert(QStringLiteral("leaveWeighTime"), now);
    body.insert(QStringLiteral("leaveTime"), now);
    putTrimmed(body, rec, {"leaveImage"});
    TPWBaseWeight::Fields().put(body, rec, {"note"}, PutMode::TrimmedNonEmpty);
    const bool saved =
        runTracking(rec, {QStringLiteral("api/sys/saveSecondWeight"), QStringLiteral("BaseWeightQdx_TwiceWeigh"), false},
                    body, [](TPWBaseWeight &r, const QJsonObject &data) {
                        TPWBaseWeight::Fields().read(r, data, {"realQuantity", "leaveTime"});
                    });
    // Only after acceptance, so a failed save leaves the earlier leaveWeighTime in place.
    if (saved)
        rec.leaveWeighTime = now;
    return saved;
}

// Goes the other way from BaseWeightQdx_IsInfo: driverId is the key and the plate comes from the
// answer. driverId is not read back, so the number searched for stays.
bool BaseWeightQdx_GetCarNoByIdNumber(TPWBaseWeight &rec)
{
    QJsonObject body = pageHead();
    putTrimmed(body, rec, {"driverId"});
    return runTracking(
        rec, {QStringLiteral("/api/sys/getTrackingInfoById"), QStringLiteral("BaseWeightQdx_getCarNoByIdNumber"), true},
        body, [](TPWBaseWeight &r, const QJsonObject &data) {
            TPWBaseWeight::Fields().read(r, data,
                                         {"carNo", "trackingNumber", "arriveType", "arriveTypeName", "driver",
                                          "driverMobile", "minWeight", "maxWeight"});
        });
}
