/*
 * Reads and changes the bindings of NFC cards to goods and load places, and reads the goods held
 * at a load place. Requests are built from the field tables by PutCardKeys, which leaves blank
 * fields out. Binding lookups go through ITLookup, which replaces the record only after a complete
 * read, and binding changes go through ChangeBinding, which logs by outcome. The load-place
 * routines hand the raw answer back and leave it empty when there is nothing usable.
 */
#include "UnitInternalTransfer_NfcMaterial.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "UnitInternalTransfer.h"
#include "UnitInternalTransfer_Endpoint.h"
#include "ketraLogUnit.h"

#include <QJsonArray>

namespace {
using N = TITNFCMaterial;
using G = TITBaseInLoadGood;

// Stands in for a binding's project when GetByNfcId finds it blank.
const QString kPhaseOne = QStringLiteral("一期");

// Puts nfcid (from NFCId) into a request as the other keys: trimmed, only when not empty.
void PutCardKeys(QJsonObject &body, const N &rec, std::initializer_list<const char *> keys)
{
    // The service spells this key nfcid while the field is NFCId, so it cannot go through the
    // table under its own name. An NFCId of " A1 " is sent as nfcid "A1"; a blank one sends no
    // key, so it does not act as a filter.
    for (const char *k : keys) {
        if (qstrcmp(k, "NFCId") == 0)
            FieldTable<N>::putOne(body, QStringLiteral("nfcid"), rec.NFCId, PutMode::TrimmedNonEmpty);
        else
            N::Fields().put(body, rec, {k}, PutMode::TrimmedNonEmpty);
    }
}

// The first element of a "0" answer whose result is an array; false when there is none.
bool FirstOfResultArray(const QString &raw, QJsonObject &first)
{
    // Throws when the text is no JSON object, as ArrayAt does when result is no array; both
    // callers catch this and log it.
    const QJsonObject answer = AnswerObject(raw);
    if (!CodeTextIsZero(answer))
        return false;
    const QJsonArray records = ArrayAt(answer, "result");
    if (records.isEmpty())
        return false;
    // An element that is no object turns into an empty object here and still counts as found.
    first = records.first().toObject();
    return true;
}

// A change of a binding: code 0, the success text and the raw answer under the tag once the
// service answered "0"; else its message.
bool ChangeBinding(N &rec, const QString &path, const QJsonObject &body, const QString &doneText, const QString &tag)
{
    QString raw;
    QString text;
    // Just one log line per outcome is written here: the raw answer when accepted, the reason when
    // unreadable, none when refused, where rec.msg carries the service's text.
    switch (ServiceChange(InternalTransfer_Profile(), path, body, rec.code, rec.msg, doneText, raw, text)) {
    case ServiceAnswer::Accepted:
        LogTag(raw, tag);
        return true;
    case ServiceAnswer::Refused:
        return false;
    case ServiceAnswer::Unreadable:
        LogTag(text, QStringLiteral("ITNFCMaterial"));
        return false;
    }
    return false;
}

// Gives ITNFCMaterial_ReadJson the signature that ITLookup expects. It accepts any object, so
// missing keys do not make a lookup fail.
bool ReadBinding(N &rec, const QJsonObject &item)
{
    ITNFCMaterial_ReadJson(rec, item);
    return true;
}
} // namespace

const FieldTable<TITNFCMaterial> &TITNFCMaterial::Fields()
{
    // This one table drives clearing, reading and sending, so a new field must be entered here to
    // take part. code and msg are not in it: neither Clear nor ReadJson changes them.
    static const FieldTable<N> table{
        RECORD_FIELD(N, id),        RECORD_FIELD(N, goodsId),      RECORD_FIELD(N, goodsName),
        RECORD_FIELD(N, loadId1),   RECORD_FIELD(N, loadName1),    RECORD_FIELD(N, loadId2),
        RECORD_FIELD(N, loadName2), RECORD_FIELD(N, NFCId),        RECORD_FIELD(N, serialNumber),
        RECORD_FIELD(N, flag),      RECORD_FIELD(N, isTare),       RECORD_FIELD(N, carType),
        RECORD_FIELD(N, shipNo),    RECORD_FIELD(N, carNo),        RECORD_FIELD(N, deliverId),
        RECORD_FIELD(N, consignorId), RECORD_FIELD(N, consignorName), RECORD_FIELD(N, remark),
        RECORD_FIELD(N, project),
    };
    return table;
}

const FieldTable<TITBaseInLoadGood> &TITBaseInLoadGood::Fields()
{
    static const FieldTable<G> table{
        RECORD_FIELD(G, id),      RECORD_FIELD(G, loadId),    RECORD_FIELD(G, loadNo),
        RECORD_FIELD(G, loadName), RECORD_FIELD(G, loadGoodCount), RECORD_FIELD(G, goodsId),
        RECORD_FIELD(G, goodsCode), RECORD_FIELD(G, goodsName), RECORD_FIELD(G, flag),
    };
    return table;
}

bool ITNFCMaterial_Clear(TITNFCMaterial &rec)
{
    N::Fields().clearAll(rec);
    return true;
}

void ITNFCMaterial_ReadJson(TITNFCMaterial &rec, const QJsonObject &item)
{
    N::Fields().readAll(rec, item);
}

void ITNFCMaterial_QueryList(TITNFCMaterial &filter, int pageNumber, int pageSize, QString &response)
{
    QJsonObject keys;
    PutCardKeys(keys, filter, {"flag", "NFCId", "serialNumber", "goodsId"});
    // The returned request body is what gets logged; the answer goes back to the caller in
    // response without being logged here.
    const QJsonObject body = ITListQuery(filter, pageNumber, pageSize, QStringLiteral("api/nfc/getNFCList"), keys, response);
    LogTag(JsonToText(body), QStringLiteral("ITNFCMaterial"));
}

bool ITNFCMaterial_GetByNfcId(TITNFCMaterial &rec)
{
    // Reset before the key test, so a call with both keys blank also ends with code -1, whereas
    // GetAllNfc tests first and leaves code and msg alone.
    rec.code = -1;
    rec.msg.clear();
    // With neither key the service would list every card and hand back another card's binding.
    if (KtTrim(rec.NFCId).isEmpty() && KtTrim(rec.serialNumber).isEmpty())
        return false;
    // A fresh filter carries the two card keys and nothing else: a flag or goodsId left in rec
    // from an earlier read would narrow the search and could hide the card.
    TITNFCMaterial filter;
    filter.NFCId = rec.NFCId;
    filter.serialNumber = rec.serialNumber;
    QString raw;
    ITNFCMaterial_QueryList(filter, 1, 100, raw);
    switch (ITLookup(rec, raw, {ITLookupSpec::Records::ResultList}, ReadBinding)) {
    case ITLookupOutcome::Read:
        // Filled in after the read, so callers can rely on a project being present when this
        // returns true.
        if (KtTrim(rec.project).isEmpty())
            rec.project = kPhaseOne;
        return true;
    case ITLookupOutcome::NoRecord:
        rec.msg = QStringLiteral("uuid不存在");
        return false;
    default:
        return false;
    }
}

bool ITNFCMaterial_GetAllNfc(TITNFCMaterial &rec)
{
    if (KtTrim(rec.NFCId).isEmpty())
        return false;
    rec.code = -1;
    rec.msg.clear();
    QJsonObject body;
    // nfcid is inserted directly because it was tested above and is known to be filled. The order
    // of the inserts does not matter, since QJsonObject keeps its keys sorted.
    PutCardKeys(body, rec, {"flag"});
    body.insert(QStringLiteral("nfcid"), KtTrim(rec.NFCId));
    PutCardKeys(body, rec, {"serialNumber"});
    const QString raw = ITPost(QStringLiteral("api/nfc/getAllNFC"), body);
    const QString tag = QStringLiteral("ITNFCMaterial_ALLNFC");
    // result itself is the array here, not result.list as in GetByNfcId. The request text is
    // passed as refusedText, so a refusal is logged together with what was asked.
    const ITLookupOutcome outcome =
        ITLookup(rec, raw, {ITLookupSpec::Records::ResultArray, tag, tag, JsonToText(body)}, ReadBinding);
    if (outcome == ITLookupOutcome::NoRecord)
        rec.msg = QStringLiteral("nfc未绑定商品");
    return outcome == ITLookupOutcome::Read;
}

bool ITNFCMaterial_AddCar(TITNFCMaterial &rec)
{
    rec.code = -1;
    rec.msg.clear();
    // Emptied so that a failed add does not leave the id of an earlier binding. It stays empty
    // after success too, as no id is taken from the answer; SetFlagUsed needs one, which a lookup
    // such as GetByNfcId supplies.
    rec.id.clear();
    QJsonObject body;
    // These three are fixed for a new binding. The record's own carType, isTare and flag are
    // neither sent nor changed, which is why they are absent from the key list below.
    body.insert(QStringLiteral("carType"), QStringLiteral("0"));
    body.insert(QStringLiteral("isTare"), QStringLiteral("0"));
    body.insert(QStringLiteral("flag"), QStringLiteral("0"));
    PutCardKeys(body, rec, {"NFCId", "loadId1", "loadName1", "goodsId", "goodsName", "remark"});
    return ChangeBinding(rec, QStringLiteral("api/nfc/add"), body, QStringLiteral("成功"),
                         QStringLiteral("ITNFCMaterial_addCar"));
}

bool ITNFCMaterial_SetFlagUsed(TITNFCMaterial &rec)
{
    // Without an id there is nothing to address: no request goes out, and code and msg keep their
    // earlier values.
    if (KtTrim(rec.id).isEmpty())
        return false;
    QJsonObject body;
    body.insert(QStringLiteral("id"), KtTrim(rec.id));
    // Only the request carries the new flag; rec.flag keeps its old value until the binding is
    // read again.
    body.insert(QStringLiteral("flag"), QStringLiteral("1"));
    return ChangeBinding(rec, QStringLiteral("api/nfc/update"), body, QStringLiteral("修改成功"),
                         QStringLiteral("ITNFCMaterial_flag"));
}

void ITBaseInLoadGood_ReadJson(TITBaseInLoadGood &rec, const QJsonObject &item)
{
    G::Fields().readAll(rec, item);
    // The count is normalised to a plain whole number, so later code can convert it without a
    // check: " 12 " becomes "12", and an empty or unreadable text becomes "0".
    const QString count = KtTrim(rec.loadGoodCount);
    int64_t n = 0;
    const bool whole = DecimalToInt64(count, n);
    rec.loadGoodCount = whole ? QString::number(n) : QStringLiteral("0");
}

void ITBaseInLoadGood_GetByLoadId(TITBaseInLoadGood &rec, QString &response)
{
    // Emptied before the key test, so an empty response on return means that no entry was found,
    // whatever the cause.
    response.clear();
    if (KtTrim(rec.loadId).isEmpty())
        return;
    // Of the record just the id is emptied up front. When nothing is found the other fields keep
    // their former contents, so callers must go by response or id.
    rec.id.clear();
    QJsonObject body;
    body.insert(QStringLiteral("loadId"), KtTrim(rec.loadId));
    const QString raw = ITPost(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"), body);
    try {
        QJsonObject first;
        if (FirstOfResultArray(raw, first)) {
            // Just the first entry goes into rec; further entries of the load place are available
            // to the caller through this raw answer.
            response = raw;
            ITBaseInLoadGood_ReadJson(rec, first);
        }
    } catch (const std::exception &e) {
        LogTag(ExceptionText(e), QStringLiteral("ITBaseInLoadGood"));
    }
}

void ITBaseInLoadGood_GetCount(QString &response)
{
    response.clear();
    const QString raw = ITPost(QStringLiteral("api/inloadgood/getInLoadGoodCount"), QJsonObject());
    try {
        QJsonObject first;
        // first serves as a test that the list has an entry; its contents are not used, and the
        // caller reads the counts from the raw answer.
        if (FirstOfResultArray(raw, first))
            response = raw;
    } catch (const std::exception &e) {
        LogTag(ExceptionText(e), QStringLiteral("ITBaseInLoadGood"));
    }
}
