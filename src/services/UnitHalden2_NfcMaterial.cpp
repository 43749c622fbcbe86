/*
 * Finds the material binding of an NFC card and marks a binding as used. A lookup copies the card
 * and serial number into a fresh filter, queries a page and reads the first record into the
 * caller's record. Marking needs the id that such a lookup delivers. Results come back as a bool,
 * with details in the record's code and msg.
 */
#include "UnitHalden2_NfcMaterial.h"

#include "JsonRead.h"
#include "NumberText.h"
#include "ServiceCore.h"
#include "UnitHalden2.h"
#include "UnitHalden2_Endpoint.h"
#include "ketraLogUnit.h"

namespace {
using N = THL2NFCMaterial;

const QString kQueryTag = QStringLiteral("HL2NFCMaterial");
const QString kFlagTag = QStringLiteral("HL2NFCMaterial_flag");
} // namespace

const FieldTable<THL2NFCMaterial> &THL2NFCMaterial::Fields()
{
    static const FieldTable<N> table{
        RECORD_FIELD(N, id),           RECORD_FIELD(N, goodsId),     RECORD_FIELD(N, goodsName),
        RECORD_FIELD(N, loadId1),      RECORD_FIELD(N, loadName1),   RECORD_FIELD(N, loadId2),
        RECORD_FIELD(N, loadName2),    RECORD_FIELD(N, nfcSequence), RECORD_FIELD(N, serialNumber),
        RECORD_FIELD(N, flag),         RECORD_FIELD(N, isTare),      RECORD_FIELD(N, carType),
        RECORD_FIELD(N, shipNo),       RECORD_FIELD(N, carNo),       RECORD_FIELD(N, deliverId),
        RECORD_FIELD(N, consignorId),  RECORD_FIELD(N, consignorName), RECORD_FIELD(N, remark),
        RECORD_FIELD(N, project),
    };
    return table;
}

bool HL2NFCMaterial_ReadJson(THL2NFCMaterial &rec, const QJsonValue &item)
{
    if (!HL2_ReadAllFields(rec, item))
        return false;
    // nfcId is not in the field table, so it is set here to match the card number just read.
    rec.nfcId = rec.nfcSequence;
    return true;
}

void HL2NFCMaterial_QueryPage(THL2NFCMaterial &filter, int pageNum, int pageSize, QString &response)
{
    QJsonObject keys = FilterKeys(filter, {"flag", "serialNumber", "goodsId"});
    // A non-blank nfcSequence wins over nfcId. With nfcSequence " " and nfcId "A1" the query sends
    // "A1", under the key nfcSequence in either case.
    const QString card = KtTrim(filter.nfcSequence).isEmpty() ? filter.nfcId : filter.nfcSequence;
    FieldTable<N>::putOne(keys, QStringLiteral("nfcSequence"), card, PutMode::TrimmedNonEmpty);
    const QJsonObject body =
        HL2_ListQuery(filter, pageNum, pageSize, QStringLiteral("api/sys/getNfcMaterialPage"), keys, response);
    LogTag(JsonToText(body), kQueryTag);
}

bool HL2NFCMaterial_GetByNfcSequence(THL2NFCMaterial &rec)
{
    rec.code = -1;
    rec.msg.clear();
    // Without a card number or serial number the page would list every binding and hand back
    // the first one as this card's.
    if (KtTrim(rec.nfcId).isEmpty() && KtTrim(rec.serialNumber).isEmpty()) {
        rec.msg = QStringLiteral("卡号为空");
        return false;
    }
    // A fresh filter keeps the old flag, goodsId and nfcSequence of rec out of the search; an old
    // nfcSequence would even take precedence over the nfcId asked for.
    THL2NFCMaterial filter;
    filter.nfcId = rec.nfcId;
    filter.serialNumber = rec.serialNumber;
    QString response;
    HL2NFCMaterial_QueryPage(filter, 1, 100, response);

    // The page query has logged its body; the answer itself is not logged.
    const ServiceLookupOutcome outcome =
        ServiceLookup(Halden2_Profile(), response, ServiceLookupSpec(), rec.code, rec.msg, [&rec](const QJsonObject &first) {
            return ReadIntoCopy(rec, QJsonValue(first), HL2NFCMaterial_ReadJson);
        });
    // An accepted answer without a record gets its own message. Callers should go by the return
    // value to learn whether a binding was found.
    if (outcome == ServiceLookupOutcome::NoRecord)
        rec.msg = QStringLiteral("uuid不存在");
    if (outcome != ServiceLookupOutcome::Read)
        return false;
    // Applied after the read, so a project sent by the service is kept and only a blank one gets
    // the default.
    if (KtTrim(rec.project).isEmpty())
        rec.project = QStringLiteral("二期");
    return true;
}

// Sends only the id and the new flag. rec.flag itself is not changed, so a caller that shows it
// has to update it or read the binding again.
bool HL2NFCMaterial_SetFlagUsed(THL2NFCMaterial &rec)
{
    if (KtTrim(rec.id).isEmpty())
        return false;
    QJsonObject body;
    THL2NFCMaterial::Fields().put(body, rec, {"id"});
    body.insert(QStringLiteral("flag"), QStringLiteral("1"));
    QString response;
    QString text;
    switch (ServiceChange(Halden2_Profile(), QStringLiteral("api/sys/updateNfcMaterial"), body, rec.code, rec.msg,
                          QStringLiteral("修改成功"), response, text)) {
    case HL2Answer::Accepted:
        LogTag(MaskSecrets(response), kFlagTag);
        return true;
    case HL2Answer::Refused:
        // Nothing is logged here; the caller finds the reason in rec.msg.
        return false;
    case HL2Answer::Unreadable:
        LogTag(text, kQueryTag);
        return false;
    }
    // Each case above returns, so this is reached only by a value outside the three named ones,
    // which counts as a failure.
    return false;
}
