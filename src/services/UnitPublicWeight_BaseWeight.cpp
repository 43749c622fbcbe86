/*
 * Creates, completes, deletes and finds weighings on the main back office by posting JSON and
 * reading the answer into the caller's record. A record is both input and output: its fields fill
 * the request body through the field table, and an accepted answer (code 0) overwrites some of
 * them. The two saves share one exchange routine; the look-ups share another, which uses the
 * record itself as the filter of a page query. The id from a first weighing or a look-up is what
 * the second weighing, the external code update and the deletion need.
 */
#include "UnitPublicWeight_BaseWeight.h"

#include "ServiceEndpoint.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

#include <QJsonArray>

#include <functional>

namespace {
using W = TPWBaseWeight;

const QString kUnreadable = QStringLiteral("应答不是JSON对象");
const QString kNoData = QStringLiteral("应答缺少data");

// A failure of the exchange or of the reading of a save: the line goes to the tag and the
// error log.
bool saveFault(const QString &label, const QString &failure)
{
    LogTag(label + failure, QStringLiteral("baseWeight"));
    ErrorLog(label + failure);
    return false;
}

// The exchange and the log lines both saves share. On a refusal the request body goes under the
// tag with bodyLabel; on success copy reads the answer's data (a success without data counts as
// a reading failure).
bool saveExchange(const QString &path, const QString &label, const QString &bodyLabel, const QString &tag,
                  const QJsonObject &body, const std::function<void(const QJsonObject &data)> &copy)
{
    QString response;
    QJsonObject answer;
    // An unreadable answer ends here, before copy can run, so the record keeps the state its
    // caller gave it.
    if (!PublicWeight_PostObject(path, body, true, response, answer))
        return saveFault(label + QStringLiteral("报错"), kUnreadable);
    bool saved = false;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!CodeIntIsZero(answer)) {
        FailLog(label + QStringLiteral("失败") + MaskSecrets(answer));
        LogTag(label + bodyLabel + JsonToText(body), tag);
    } else if (data.isObject()) {
        copy(data.toObject());
        saved = true;
    }
    LogTag(label + QStringLiteral("结果") + MaskSecrets(response), tag);
    // Code 0 with data null leaves saved false and is logged as a fault. A refusal, say code 500,
    // was logged above and just returns false.
    if (CodeIntIsZero(answer) && !saved)
        return saveFault(label + QStringLiteral("报错"), kNoData);
    return saved;
}

enum class LookupKey { CarNo, ArriveNo, NfcUuid, Id };

// Fills the record from the first weighing of a filtered page. False means a blank key or an
// answer that was unreadable, refused or not as expected; an empty list still gives true. Neither
// status nor msg is touched.
bool lookup(TPWBaseWeight &rec, LookupKey which)
{
    const auto &t = TPWBaseWeight::Fields();
    // NfcUuid is the last branch of both chains, so a value added to LookupKey without its own
    // branch would be searched and logged as nfcUuid.
    const char *key = which == LookupKey::CarNo      ? "carNo"
                      : which == LookupKey::ArriveNo ? "arriveNo"
                      : which == LookupKey::Id       ? "id"
                                                     : "nfcUuid";
    const QString label = which == LookupKey::CarNo      ? QStringLiteral("查询在场车辆接口")
                          : which == LookupKey::ArriveNo ? QStringLiteral("查询进场编号接口")
                          : which == LookupKey::Id       ? QStringLiteral("查询称重记录接口")
                                                         : QStringLiteral("查询nfcUuid接口");
    // A blank key would drop out of the query body, and the page would then list weighings
    // unrelated to the caller's. The test comes before the clearing, so the record is unchanged on
    // this path.
    if (KtTrim(t.ref(rec, key)).isEmpty())
        return false;
    const QString keep = t.ref(rec, key);
    // The record is also the query filter, so texts left here from an earlier weighing would
    // narrow the search. The key is among the emptied fields, hence the copy in keep.
    t.clear(rec, {"id", "driver", "driverMobile", "arriveNo", "arriveSerial", "arriveType", "arriveTime",
                  "arriveWeighAmount", "arriveWeighTime", "nfcId", "nfcUuid", "leaveWeighAmount", "leaveWeighTime",
                  "leaveTime", "leaveNo", "realQuantity", "logicQuantity", "tMark", "note", "spare41", "printTime",
                  "loadometerNo1", "loadometerName1", "loadometerNo2", "loadometerName2", "arriveImage",
                  "leaveImage", "externalFlag", "externalCode", "externalTime"});
    if (which == LookupKey::CarNo) {
        // A plate comes back with every visit, so only weighings still in the yard are asked for.
        rec.tFlag = QStringLiteral("1");
    } else {
        // An entry number, card or id is searched in any state. An empty tFlag or plate is left
        // out of the query, where a stale one could hide the record.
        rec.tFlag.clear();
        rec.carNo.clear();
    }
    t.ref(rec, key) = keep;

    QString response;
    // Returns nothing, so a failed exchange shows only in the response text, which is judged
    // below. Fifty records are asked for but only the first is used.
    BaseWeight_QueryPage(rec, 1, 50, response);
    QJsonObject answer;
    if (!ParseJsonObject(response, answer)) {
        FailLog(label + QStringLiteral("报错") + kUnreadable);
        return false;
    }
    if (!CodeIntIsZero(answer)) {
        FailLog(label + QStringLiteral("失败") + MaskSecrets(answer));
        return false;
    }
    // An accepted answer without its page, or with a first record that is no object, is a reading
    // failure: taken as "nothing found" it would send a truck in the yard to a new first weighing.
    const ServiceProfile &profile = PublicWeight_Profile();
    QJsonObject data;
    QJsonArray list;
    QString failure;
    if (!ServiceObjectAt(profile, answer, QStringLiteral("data"), data, failure)
        || !ServiceArrayAt(profile, data, QStringLiteral("list"), list, failure)) {
        FailLog(label + QStringLiteral("报错") + failure);
        return false;
    }
    if (list.isEmpty())
        return true; // nothing found: the caller sees an empty id
    if (!list.first().isObject()) {
        FailLog(label + QStringLiteral("报错") + profile.badRecordText);
        return false;
    }
    const QJsonObject item = list.first().toObject();
    // A page that ignored the id filter answers with some other weighing.
    if (which == LookupKey::Id && KtTrim(JsonText(item, QStringLiteral("id"))) != KtTrim(keep)) {
        FailLog(label + QStringLiteral("报错应答的记录不是所查的") + keep);
        return false;
    }
    for (const char *k : {"id", "carNo", "arriveType", "arriveNo", "arriveSerial", "arriveTime", "arriveWeighTime",
                          "arriveWeighAmount", "arriveImage", "leaveImage", "leaveNo", "leaveSerial", "leaveTime",
                          "leaveWeighTime", "leaveWeighAmount", "realQuantity", "logicQuantity", "loadometerNo1",
                          "loadometerName1", "loadometerNo2", "loadometerName2", "nfcId", "nfcUuid", "note", "tFlag",
                          "tMark", "externalFlag", "externalCode", "externalTime"}) {
        // The searched field keeps the caller's own text, whatever the answer holds. driver,
        // driverMobile and printTime were emptied above and are not in this list, so they are
        // empty after a hit.
        if (qstrcmp(k, key) != 0)
            t.ref(rec, k) = JsonText(item, QLatin1String(k));
    }
    return true;
}
} // namespace

// Built on the first call and shared from then on. The order matters: BaseWeight_Clear empties by
// position from id to externalTime, so a field placed between those two is wiped with them and one
// placed after is not. status is a number and has no entry.
const FieldTable<TPWBaseWeight> &TPWBaseWeight::Fields()
{
    static const FieldTable<W> table{
        RECORD_FIELD(W, id),
        RECORD_FIELD(W, spare2),
        RECORD_FIELD(W, carNo),
        RECORD_FIELD(W, carNoLike),
        RECORD_FIELD(W, driver),
        RECORD_FIELD(W, driverMobile),
        RECORD_FIELD(W, driverId),
        RECORD_FIELD(W, spare8),
        RECORD_FIELD(W, spare9),
        RECORD_FIELD(W, spare10),
        RECORD_FIELD(W, arriveNo),
        RECORD_FIELD(W, arriveSerial),
        RECORD_FIELD(W, arriveType),
        RECORD_FIELD(W, arriveTypeName),
        RECORD_FIELD(W, arriveTime),
        RECORD_FIELD(W, arriveWeighAmount),
        RECORD_FIELD(W, arriveWeighTime),
        RECORD_FIELD(W, spare18),
        RECORD_FIELD(W, arriveWeighSerial),
        RECORD_FIELD(W, arriveWeighImage),
        RECORD_FIELD(W, arriveLoadometerNo),
        RECORD_FIELD(W, arriveLoadometerName),
        RECORD_FIELD(W, nfcId),
        RECORD_FIELD(W, nfcUuid),
        RECORD_FIELD(W, nfcIsTare),
        RECORD_FIELD(W, leaveWeighAmount),
        RECORD_FIELD(W, leaveWeighTime),
        RECORD_FIELD(W, spare28),
        RECORD_FIELD(W, leaveWeighSerial),
        RECORD_FIELD(W, leaveWeighImage),
        RECORD_FIELD(W, leaveLoadometerNo),
        RECORD_FIELD(W, leaveLoadometerName),
        RECORD_FIELD(W, leaveTime),
        RECORD_FIELD(W, leaveNo),
        RECORD_FIELD(W, leaveSerial),
        RECORD_FIELD(W, realQuantity),
        RECORD_FIELD(W, logicQuantity),
        RECORD_FIELD(W, tFlag),
        RECORD_FIELD(W, tMark),
        RECORD_FIELD(W, note),
        RECORD_FIELD(W, spare41),
        RECORD_FIELD(W, printTime),
        RECORD_FIELD(W, reprintMark),
        RECORD_FIELD(W, loadometerNo1),
        RECORD_FIELD(W, loadometerName1),
        RECORD_FIELD(W, loadometerNo2),
        RECORD_FIELD(W, loadometerName2),
        RECORD_FIELD(W, arriveImage),
        RECORD_FIELD(W, leaveImage),
        RECORD_FIELD(W, externalFlag),
        RECORD_FIELD(W, spare51),
        RECORD_FIELD(W, externalCode),
        RECORD_FIELD(W, externalTime),
        RECORD_FIELD(W, spare54),
        RECORD_FIELD(W, spare55),
        RECORD_FIELD(W, spare56),
        RECORD_FIELD(W, sort),
        RECORD_FIELD(W, goodsNames),
        RECORD_FIELD(W, outWarehouseNames),
        RECORD_FIELD(W, inWarehouseNames),
        RECORD_FIELD(W, minWeight),
        RECORD_FIELD(W, maxWeight),
        RECORD_FIELD(W, trackingNumber),
        RECORD_FIELD(W, spare64),
        RECORD_FIELD(W, spare65),
        RECORD_FIELD(W, spare66),
        RECORD_FIELD(W, spare67),
        RECORD_FIELD(W, spare68),
        RECORD_FIELD(W, spare69),
        RECORD_FIELD(W, spare70),
        RECORD_FIELD(W, spare71),
        RECORD_FIELD(W, spare72),
        RECORD_FIELD(W, msg),
        RECORD_FIELD(W, remark),
        RECORD_FIELD(W, spare76),
        RECORD_FIELD(W, spare77),
        RECORD_FIELD(W, spare78)
    };
    return table;
}

// Fields behind externalTime, such as goodsNames, minWeight and trackingNumber, keep their text;
// sort and msg also lie behind it and are therefore cleared by name.
void BaseWeight_Clear(TPWBaseWeight &rec)
{
    const auto &t = TPWBaseWeight::Fields();
    t.clearRange(rec, "id", "externalTime", {"spare51"});
    rec.sort.clear();
    rec.msg.clear();
    rec.status = -1;
}

// Sends a first weighing and takes its id, numbers and times from the answer. Without a plate and
// an arriveSerial it returns false before touching the record. After a failed exchange status is
// -1 and msg empty, since the reason goes only to the logs.
bool BaseWeight_SaveArrive(TPWBaseWeight &rec)
{
    if (KtTrim(rec.carNo).isEmpty() || KtTrim(rec.arriveSerial).isEmpty())
        return false;
    const auto &t = TPWBaseWeight::Fields();
    const QString label = QStringLiteral("首次称重接口");
    const QString tag = QStringLiteral("baseWeight_save");
    // Emptied so that a failed save leaves no id or number of an earlier weighing behind. None of
    // these fields goes into the body, so the same record can be sent again; tFlag is input and
    // stays.
    t.clear(rec, {"id", "arriveNo", "arriveTime", "arriveWeighTime", "leaveNo", "leaveWeighTime", "leaveTime", "tMark"});
    rec.status = -1;
    rec.msg.clear();

    QJsonObject body;
    t.put(body, rec, {"carNo", "arriveSerial", "arriveType"});
    body.insert(QStringLiteral("arriveweighAmount"), rec.arriveWeighAmount); // the service spells it so
    t.put(body, rec, {"arriveImage", "loadometerNo1", "loadometerName1"});
    t.put(body, rec, {"nfcId", "nfcUuid"}, PutMode::AsIsNonBlank);
    t.put(body, rec, {"note", "tFlag"});
    // With "2" the one request carries both weighings, so the leaving weight, image and scale must
    // be in the record already; with "1" they are not sent.
    if (KtTrim(rec.tFlag) == QLatin1String("2"))
        t.put(body, rec, {"leaveSerial", "leaveWeighAmount", "leaveImage", "loadometerNo2", "loadometerName2"});

    return saveExchange(QStringLiteral("api/sys/saveBaseWeight"), label, QStringLiteral("结果"), tag, body,
                        [&](const QJsonObject &data) {
                            t.read(rec, data,
                                   {"id", "arriveNo", "arriveTime", "arriveWeighTime", "leaveNo", "leaveWeighTime",
                                    "leaveTime", "realQuantity", "logicQuantity", "tFlag", "tMark"});
                            // Set only here, so status 0 stands for an accepted answer whose data
                            // has been copied.
                            rec.status = 0;
                        });
}

// Completes a weighing already on the back office, so it needs that weighing's id and a
// leaveSerial. Only the return value tells the result: status and msg are not written.
bool BaseWeight_SaveLeave(TPWBaseWeight &rec)
{
    if (KtTrim(rec.id).isEmpty() || KtTrim(rec.leaveSerial).isEmpty())
        return false;
    const auto &t = TPWBaseWeight::Fields();
    const QString label = QStringLiteral("二次称重接口");
    const QString tag = QStringLiteral("baseWeight_update");
    // Texts the answer supplies. After a failure they stay empty, while what the body needs, such
    // as id, leaveSerial and leaveWeighAmount, is still there for another try.
    t.clear(rec, {"arriveSerial", "arriveTime", "arriveWeighTime", "loadometerNo1", "loadometerName1", "leaveNo",
                  "leaveWeighTime", "leaveTime", "tFlag", "tMark"});

    QJsonObject body;
    t.put(body, rec, {"id", "leaveSerial", "arriveType"});
    body.insert(QStringLiteral("leaveweighAmount"), rec.leaveWeighAmount); // the service spells it so
    t.put(body, rec, {"loadometerNo2", "loadometerName2"});
    // Left out when blank; either way the answer's quantities replace them after a successful
    // save.
    t.put(body, rec, {"realQuantity", "logicQuantity"}, PutMode::TrimmedNonEmpty);
    t.put(body, rec, {"leaveImage"});
    t.put(body, rec, {"externalCode"}, PutMode::AsIsNonBlank);
    t.put(body, rec, {"note"}, PutMode::TrimmedNonEmpty);

    return saveExchange(QStringLiteral("api/sys/updateBaseWeight"), label, QStringLiteral("参数"), tag, body,
                        [&](const QJsonObject &data) {
                            t.read(rec, data,
                                   {"arriveNo", "arriveSerial", "arriveTime", "arriveWeighTime", "arriveWeighAmount",
                                    "loadometerNo1", "loadometerName1", "leaveNo", "leaveWeighTime", "leaveTime",
                                    "realQuantity", "logicQuantity", "tFlag", "tMark"});
                        });
}

// Attaches an external code to a stored weighing. A blank code is turned away, so this call cannot
// empty a stored one; the record itself is only read.
bool BaseWeight_UpdateExternalCode(TPWBaseWeight &rec)
{
    if (KtTrim(rec.id).isEmpty() || KtTrim(rec.externalCode).isEmpty())
        return false;
    QJsonObject body;
    TPWBaseWeight::Fields().put(body, rec, {"id", "externalCode"});
    QString response;
    QJsonObject answer;
    if (!PublicWeight_PostObject(QStringLiteral("api/sys/updateExternalCode"), body, true, response, answer)) {
        ErrorLog(QStringLiteral("上传接口报错") + kUnreadable);
        return false;
    }
    if (CodeIntIsZero(answer))
        return true;
    FailLog(QStringLiteral("上传接口失败") + MaskSecrets(answer));
    return false;
}

// Deletes by id alone. The record is not changed even on success, so a caller that goes on using
// it still holds the deleted id.
bool BaseWeight_DeleteArrive(TPWBaseWeight &rec)
{
    if (KtTrim(rec.id).isEmpty())
        return false;
    const QString tag = QStringLiteral("BaseWeight_deleteArriveWeight");
    QJsonObject body;
    TPWBaseWeight::Fields().put(body, rec, {"id"});
    QString response;
    QJsonObject answer;
    if (!PublicWeight_PostObject(QStringLiteral("api/sys/deleteArriveWeight"), body, true, response, answer)) {
        ErrorLog(QStringLiteral("删除首次称重接口报错") + kUnreadable);
        LogTag(MaskSecrets(response), tag);
        return false;
    }
    const bool ok = CodeIntIsZero(answer);
    if (!ok)
        FailLog(QStringLiteral("删除首次称重接口失败") + MaskSecrets(answer));
    LogTag(MaskSecrets(response), tag);
    return ok;
}

// Hands back the raw answer and leaves its code and list to the caller. Blank fields are left out,
// so a filter with no text at all asks for weighings of every kind.
void BaseWeight_QueryPage(const TPWBaseWeight &filter, int pageNum, int pageSize, QString &response)
{
    response.clear();
    const auto &t = TPWBaseWeight::Fields();
    QJsonObject body = ServicePageBody(PublicWeight_Profile(), pageNum, pageSize, 50);
    t.put(body, filter,
          {"id", "carNo", "carNoLike", "arriveType", "arriveNo", "arriveSerial", "arriveWeighSerial", "arriveTime",
           "arriveWeighTime", "leaveNo", "leaveSerial", "leaveWeighSerial", "leaveWeighTime", "leaveTime",
           "loadometerNo1"},
          PutMode::TrimmedNonEmpty);
    // The scale numbers go under both names the service knows them by.
    FieldTable<W>::putOne(body, QStringLiteral("arriveLoadometerNo"), filter.loadometerNo1, PutMode::TrimmedNonEmpty);
    t.put(body, filter, {"loadometerNo2"}, PutMode::TrimmedNonEmpty);
    // The filter's own arriveLoadometerNo and leaveLoadometerNo are not read: a loadometerNo2 of
    // "3" goes out twice, as loadometerNo2 and as leaveLoadometerNo.
    FieldTable<W>::putOne(body, QStringLiteral("leaveLoadometerNo"), filter.loadometerNo2, PutMode::TrimmedNonEmpty);
    t.put(body, filter, {"nfcId", "nfcUuid", "tFlag", "tMark", "sort", "note", "externalCode"},
          PutMode::TrimmedNonEmpty);
    const QString bodyText = JsonToText(body);
    PublicWeight_PostJson(QStringLiteral("api/sys/getBaseWeightPage"), bodyText, true, response);
    LogFile(QStringLiteral("称重查询参数") + bodyText, QStringLiteral("baseWeight_list"), true);
    LogFile(QStringLiteral("称重查询接口") + MaskSecrets(response), QStringLiteral("baseWeight_list"), true);
}

// True with an empty id means no weighing of this plate is in the yard; false means the answer is
// not known and must not be taken as absence.
bool BaseWeight_GetInYardByCarNo(TPWBaseWeight &rec) { return lookup(rec, LookupKey::CarNo); }
bool BaseWeight_GetByArriveNo(TPWBaseWeight &rec) { return lookup(rec, LookupKey::ArriveNo); }
bool BaseWeight_GetByNfcUuid(TPWBaseWeight &rec) { return lookup(rec, LookupKey::NfcUuid); }
bool BaseWeight_GetById(TPWBaseWeight &rec) { return lookup(rec, LookupKey::Id); }
