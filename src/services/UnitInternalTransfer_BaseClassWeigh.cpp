/*
 * Looks up, adds and counts the uses of a truck's shift tare and reads the current shift's times,
 * each through one post to the internal-transfer service. The two reading routines empty the shift
 * fields first and then fill them from the answer's result, so a failed call leaves no values of
 * an earlier truck or shift. The two writing routines share SendPair, which sends just two fields
 * of the record. Errors in reading an answer are caught here and show as code and return value.
 */
#include "UnitInternalTransfer_BaseClassWeigh.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using B = TITBaseClassWeigh;

// The shift and tare fields the two reading routines empty first.
void ClearShiftFields(B &rec)
{
    // Fields outside this list, such as carNumber, printTime and the loadometer pair, survive;
    // SelectCar still needs carNumber for its request.
    B::Fields().clear(rec, {"id", "tareWeigh", "useCount", "createTime", "className", "startTime", "endTime",
                            "startDateClass", "endDateClass"});
}

QString TrimmedText(const QJsonObject &obj, const char *key)
{
    return KtTrim(JsonText(obj, QLatin1String(key)));
}

// Sends two fields when both are filled; code 0 on "0", else the service's message.
bool SendPair(B &rec, const QString &path, const char *first, const char *second)
{
    // Tested before code and msg are reset: with a blank field nothing is sent and the record
    // keeps the state of its previous call.
    if (KtTrim(B::Fields().ref(rec, first)).isEmpty() || KtTrim(B::Fields().ref(rec, second)).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    QJsonObject body;
    B::Fields().put(body, rec, {first, second});
    QString raw;
    QString text;
    return ServiceChange(InternalTransfer_Profile(), path, body, rec.code, rec.msg, QString(), raw, text)
           == ServiceAnswer::Accepted;
}
} // namespace

const FieldTable<TITBaseClassWeigh> &TITBaseClassWeigh::Fields()
{
    static const FieldTable<B> table{
        RECORD_FIELD(B, printTime),   RECORD_FIELD(B, reprintMark),    RECORD_FIELD(B, id),
        RECORD_FIELD(B, startTime),   RECORD_FIELD(B, endTime),        RECORD_FIELD(B, className),
        RECORD_FIELD(B, startDateClass), RECORD_FIELD(B, endDateClass), RECORD_FIELD(B, carNumber),
        RECORD_FIELD(B, tareWeigh),   RECORD_FIELD(B, createTime),     RECORD_FIELD(B, useCount),
        RECORD_FIELD(B, loadometerNo), RECORD_FIELD(B, loadometerName),
    };
    return table;
}

bool ITBaseClassWeigh_SelectCar(TITBaseClassWeigh &rec)
{
    if (KtTrim(rec.carNumber).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    ClearShiftFields(rec);
    QJsonObject body;
    body.insert(QStringLiteral("carNumber"), rec.carNumber);
    const QString raw = ITPost(QStringLiteral("api/class/weigh/select_car"), body);
    bool result = false;
    try {
        const QJsonObject answer = AnswerObject(raw);
        if (!CodeTextIsZero(answer)) {
            rec.msg = JsonText(answer, QStringLiteral("msg"));
            LogTag(raw, QStringLiteral("BaseClassWeigh"));
            return false;
        }
        // Success is settled before the tare is looked at. An exception further down therefore
        // still returns true, with code 0 and tareWeigh "0", the same picture as a truck without a
        // tare.
        result = true;
        rec.code = 0;
        rec.tareWeigh = QStringLiteral("0");
        if (JsonText(answer, QStringLiteral("result")).isEmpty())
            return result;
        const QJsonObject tare = ObjectAt(answer, "result");
        const double weight = StrToFloatDef(TrimmedText(tare, "tareWeigh"), 0);
        // A weight that is zero, negative or no number counts as no tare: the id and shift fields
        // stay empty and tareWeigh stays "0".
        if (weight > 0) {
            // Filled as a copy and taken over in one step, so an exception midway cannot leave an
            // id without its weight.
            B found = rec;
            found.id = TrimmedText(tare, "id");
            found.tareWeigh = FormatWeight(weight);
            for (const char *k : {"useCount", "createTime", "className", "startTime", "endTime"})
                B::Fields().ref(found, k) = TrimmedText(tare, k);
            rec = found;
        }
    } catch (const std::exception &) {
        // The answer said "0"; what could not be read stays empty.
    }
    return result;
}

bool ITBaseClassWeigh_GetClassTime(TITBaseClassWeigh &rec)
{
    rec.code = -1;
    rec.msg.clear();
    // The result describes a shift and no truck, so the car number is emptied as well; a caller
    // that needs it later must keep its own copy.
    rec.carNumber.clear();
    ClearShiftFields(rec);
    try {
        const QJsonObject answer = AnswerObject(ITPost(QStringLiteral("api/base/class/class_time"), QJsonObject()));
        // An accepted answer with an empty result also counts as a failure here, unlike in
        // SelectCar, and code stays -1.
        if (!CodeTextIsZero(answer) || JsonText(answer, QStringLiteral("result")).isEmpty()) {
            rec.msg = JsonText(answer, QStringLiteral("msg"));
            return false;
        }
        const QJsonObject shift = ObjectAt(answer, "result");
        // The service's keys startDateTime and endDateTime differ from the field names, so the
        // field table cannot do this copy.
        rec.startTime = TrimmedText(shift, "startDateTime");
        rec.endTime = TrimmedText(shift, "endDateTime");
        rec.startDateClass = TrimmedText(shift, "startDateClass");
        rec.endDateClass = TrimmedText(shift, "endDateClass");
        // Set last, so code 0 means that the whole shift has been read.
        rec.code = 0;
        return true;
    } catch (const std::exception &) {
        // An unreadable answer leaves code -1 and an empty msg; nothing is logged here.
        return false;
    }
}

bool ITBaseClassWeigh_Add(TITBaseClassWeigh &rec)
{
    return SendPair(rec, QStringLiteral("api/class/weigh/add"), "carNumber", "tareWeigh");
}

bool ITBaseClassWeigh_UpdateUseCount(TITBaseClassWeigh &rec)
{
    return SendPair(rec, QStringLiteral("api/class/weigh/update"), "id", "useCount");
}
