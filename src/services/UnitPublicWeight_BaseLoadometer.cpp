/*
 * Reads and saves a weighing device's record at the main back office and fills the station's
 * configuration slots from it. Both record types are described by static field tables, which the
 * clearing, reading and sending routines work from. BaseLoadometer_InitDefaults has to run first,
 * because it gives each slot its key and start value; BaseConfig_LoadAll then sorts the listed
 * items into the slots by key. BaseLoadometer_GetDeliver also splits the device's read bytes into
 * the sibling numbers and can replace the operator password digest. Requests go out through
 * PublicWeight_PostJson with a token, so they depend on the login state kept there.
 */
#include "UnitPublicWeight_BaseLoadometer.h"

#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

#include <QJsonArray>

TPWBaseLoadometer PWLoadometer;
TPWBaseConfigSlots PWBaseConfigs;

namespace {
using L = TPWBaseLoadometer;
using C = TPWBaseConfig;

// Indexed by the numeric value of TPWConfigKey, so the order here must follow the enumerators. A
// key inserted in one place only shifts the names after it, and items would land in the wrong
// slots.
const char *const kConfigKeys[kPWConfigCount] = {
    "Download", "Image", "operatePWD", "updateWeight", "countWeight", "queryDays", "printCompany",
    "printSubTitle", "printTimeLen", "enableIdcard", "enableSpeech", "printMode", "internalTransfer",
    "internalTransferExternal", "Halden2", "Halden2External", "arriveType", "enablePopup",
    "enableNFCMaterialCar", "enableBaseInLoad", "enableBaseInLoad2", "enableCarRepeat", "netWeightRate",
    "netWeightRateMin", "enableSteel_hxg", "enableSteel_gzg", "qrcodeInternalTransfer", "halden2_nfcFlag",
};

// The slots a load refills, in the order an item's key is compared with them. The seven others
// (countWeight, queryDays, printCompany, printSubTitle, printTimeLen, enableSpeech, printMode)
// keep their start values for the life of the program.
const TPWConfigKey kLoadedKeys[] = {
    TPWConfigKey::Download, TPWConfigKey::Image, TPWConfigKey::operatePWD, TPWConfigKey::enableIdcard,
    TPWConfigKey::internalTransfer, TPWConfigKey::internalTransferExternal, TPWConfigKey::Halden2,
    TPWConfigKey::Halden2External, TPWConfigKey::arriveType, TPWConfigKey::updateWeight,
    TPWConfigKey::qrcodeInternalTransfer, TPWConfigKey::enablePopup, TPWConfigKey::enableNFCMaterialCar,
    TPWConfigKey::enableBaseInLoad, TPWConfigKey::enableBaseInLoad2, TPWConfigKey::enableCarRepeat,
    TPWConfigKey::netWeightRate, TPWConfigKey::netWeightRateMin, TPWConfigKey::enableSteel_hxg,
    TPWConfigKey::enableSteel_gzg, TPWConfigKey::halden2_nfcFlag,
};

// index runs from 0 to 7 and is not checked; 0 stands for siblingLoadometerNo1. The pointer leads
// into rec and is good only as long as rec lives.
QString *siblingField(TPWBaseLoadometer &rec, int index)
{
    QString *fields[8] = {&rec.siblingLoadometerNo1, &rec.siblingLoadometerNo2, &rec.siblingLoadometerNo3,
                          &rec.siblingLoadometerNo4, &rec.siblingLoadometerNo5, &rec.siblingLoadometerNo6,
                          &rec.siblingLoadometerNo7, &rec.siblingLoadometerNo8};
    return fields[index];
}

// A comma list as the station's string lists read it: items end at a comma or a blank, a
// double-quoted item may hold either ("" inside quotes is one quote), blanks around a comma
// are skipped, and a comma at the very end adds an empty item.
QStringList splitCommaText(const QString &text)
{
    // As an example, 1, 2 "3,4", gives four items: 1, then 2 (ended by the blank), then 3,4 (the
    // quotes protect the comma), then an empty one for the closing comma.
    QStringList items;
    int i = 0;
    const int n = text.size();
    // Tests the bound itself, so the skipping loops stop at the end of the text. Character 0 does
    // not count as a blank.
    auto isBlank = [&](int k) { return k < n && text.at(k).unicode() >= 1 && text.at(k).unicode() <= 0x20; };
    while (isBlank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            // Without a closing quote the item runs to the end of the text.
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // Takes nothing when a comma stands here, so a,,b gives a, an empty item and b.
            while (i < n && text.at(i).unicode() > 0x20 && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        items.append(item);
        while (isBlank(i))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            // Only a comma that is the very last character adds the empty item: "1," gives two
            // items, but "1, " with a blank after it gives one.
            if (i + 1 == n)
                items.append(QString());
            ++i;
            while (isBlank(i))
                ++i;
        } else if (i < n && text.at(i) != QLatin1Char('"') && text.at(i).unicode() <= 0x20) {
            // Character 0 is the case meant. No other step moves past it, so without this one the
            // outer loop would add empty items for ever.
            ++i; // a control character that is neither blank nor item text
        }
    }
    return items;
}
} // namespace

// The names double as the JSON keys. status is not listed, so the routines that work from this
// table do not reach it.
const FieldTable<TPWBaseLoadometer> &TPWBaseLoadometer::Fields()
{
    static const FieldTable<L> table{
        RECORD_FIELD(L, code), RECORD_FIELD(L, id), RECORD_FIELD(L, loadometerNo), RECORD_FIELD(L, loadometerName),
        RECORD_FIELD(L, loadometerPhone), RECORD_FIELD(L, loginUser), RECORD_FIELD(L, loginPassword),
        RECORD_FIELD(L, reprintPassword), RECORD_FIELD(L, tFlag), RECORD_FIELD(L, tMark), RECORD_FIELD(L, commPort),
        RECORD_FIELD(L, commRate), RECORD_FIELD(L, commParity), RECORD_FIELD(L, commStopBits),
        RECORD_FIELD(L, commByteSize), RECORD_FIELD(L, commFlag), RECORD_FIELD(L, commReadByte),
        RECORD_FIELD(L, selfLoadometerNo), RECORD_FIELD(L, siblingLoadometerNo1), RECORD_FIELD(L, siblingLoadometerNo2),
        RECORD_FIELD(L, siblingLoadometerNo3), RECORD_FIELD(L, siblingLoadometerNo4),
        RECORD_FIELD(L, siblingLoadometerNo5), RECORD_FIELD(L, siblingLoadometerNo6),
        RECORD_FIELD(L, siblingLoadometerNo7), RECORD_FIELD(L, siblingLoadometerNo8), RECORD_FIELD(L, msg),
    };
    return table;
}

// configNo is listed and so is emptied by clearAll, which is why BaseConfig_Clear saves and
// restores it.
const FieldTable<TPWBaseConfig> &TPWBaseConfig::Fields()
{
    static const FieldTable<C> table{
        RECORD_FIELD(C, id), RECORD_FIELD(C, configNo), RECORD_FIELD(C, configName), RECORD_FIELD(C, configValue2),
        RECORD_FIELD(C, configValue3), RECORD_FIELD(C, note), RECORD_FIELD(C, tFlag), RECORD_FIELD(C, tMark),
        RECORD_FIELD(C, createTime),
    };
    return table;
}

QString PWConfigKeyText(TPWConfigKey key)
{
    return QString::fromLatin1(kConfigKeys[static_cast<int>(key)]);
}

void BaseLoadometer_InitDefaults()
{
    PWLoadometer = TPWBaseLoadometer();
    // Replaces each slot as a whole, so the start values below have to be set after this loop.
    for (int i = 0; i < kPWConfigCount; ++i) {
        PWBaseConfigs[i] = TPWBaseConfig();
        PWBaseConfigs[i].configNo = QString::fromLatin1(kConfigKeys[i]);
    }
    // Of these five, only enableIdcard is among the loaded keys: its "1" lasts until the first
    // successful load, which leaves it blank if the service lists no such item.
    PWBaseConfigs[TPWConfigKey::countWeight].configName = QStringLiteral("3");
    PWBaseConfigs[TPWConfigKey::queryDays].configName = QStringLiteral("0");
    PWBaseConfigs[TPWConfigKey::enableIdcard].configName = QStringLiteral("1");
    PWBaseConfigs[TPWConfigKey::enableSpeech].configName = QStringLiteral("1");
    PWBaseConfigs[TPWConfigKey::printMode].configName = QStringLiteral("PrintOut");
}

void BaseLoadometer_Clear(TPWBaseLoadometer &rec)
{
    const auto &t = TPWBaseLoadometer::Fields();
    // Copied before clearAll empties them. The login pair survives here, whereas
    // BaseLoadometer_GetDeliver keeps only code and msg.
    const QString code = rec.code, user = rec.loginUser, password = rec.loginPassword, msg = rec.msg;
    t.clearAll(rec);
    rec.code = code;
    rec.loginUser = user;
    rec.loginPassword = password;
    rec.msg = msg;
}

bool BaseLoadometer_SplitReadBytes(TPWBaseLoadometer &rec)
{
    try {
        if (KtTrim(rec.commReadByte).isEmpty())
            return false;
        const QStringList items = splitCommaText(rec.commReadByte);
        // Items after the eighth are ignored. With fewer, the remaining fields keep what they
        // held: "12,13" sets siblingLoadometerNo1 and siblingLoadometerNo2 only.
        for (int i = 0; i < 8 && i < items.size(); ++i)
            *siblingField(rec, i) = items.at(i);
    } catch (...) {
    }
    return false;
}

bool BaseLoadometer_GetDeliver(TPWBaseLoadometer &rec)
{
    const auto &t = TPWBaseLoadometer::Fields();
    const QString code = rec.code, msg = rec.msg;
    // Cleared before the request, so after any failure the record holds code and msg but no values
    // of an earlier device.
    t.clearAll(rec);
    rec.code = code;
    rec.msg = msg;
    const QString trimmed = KtTrim(rec.code);
    if (trimmed.isEmpty())
        return false;
    QJsonObject body;
    body.insert(QStringLiteral("code"), trimmed);
    QString response;
    PublicWeight_PostJson(QStringLiteral("api/sys/base/getBaseLoadometerDeliver"), JsonToText(body), true, response);
    bool ok = false;
    const QJsonObject answer = ParseAnswer(response, &ok);
    if (!ok) {
        ErrorLog(QStringLiteral("设备档案接口报错") + QStringLiteral("应答不是JSON对象"));
        return false;
    }
    if (!CodeIntIsZero(answer)) {
        FailLog(QStringLiteral("设备档案接口失败") + MaskSecrets(answer));
        return false;
    }
    const QJsonValue dataValue = answer.value(QStringLiteral("data"));
    // Checked explicitly because toObject turns any other value into an empty object, and a blank
    // device would then pass as a success.
    if (!dataValue.isObject()) {
        ErrorLog(QStringLiteral("设备档案接口报错") + QStringLiteral("应答缺少data"));
        return false;
    }
    const QJsonObject data = dataValue.toObject();
    t.read(rec, data, {"id"});
    // These six are stored without surrounding blanks, unlike the fields read in the calls before
    // and after.
    for (const char *k : {"loadometerNo", "loadometerName", "loadometerPhone", "loginUser", "loginPassword",
                          "reprintPassword"})
        t.ref(rec, k) = KtTrim(JsonText(data, QLatin1String(k)));
    t.read(rec, data,
           {"tFlag", "tMark", "commPort", "commRate", "commParity", "commStopBits", "commByteSize", "commFlag",
            "commReadByte"});
    // Derived from the trimmed loadometerNo; the answer is not asked for a selfLoadometerNo or for
    // the sibling numbers.
    rec.selfLoadometerNo = rec.loadometerNo;
    // Changes the digest for the whole process. A device without a reprint password leaves the
    // present one in force.
    if (!rec.reprintPassword.isEmpty())
        PWOperatePassword = rec.reprintPassword;
    // Has to follow the reading of commReadByte. The sibling fields were emptied at the start, so
    // a shorter list leaves no numbers of an earlier device.
    BaseLoadometer_SplitReadBytes(rec);
    return true;
}

bool BaseLoadometer_SaveDevice(TPWBaseLoadometer &rec)
{
    // Returns before the record is touched, so msg and id still show what an earlier call left.
    if (KtTrim(rec.code).isEmpty())
        return false;
    rec.status = -1;
    // Emptied so that an old message cannot be taken for this call's; after a success it stays
    // empty.
    rec.msg.clear();
    rec.id.clear();
    const auto &t = TPWBaseLoadometer::Fields();
    QJsonObject body;
    // The same code that BaseLoadometer_GetDeliver sends as "code" goes out as "deviceId" here.
    body.insert(QStringLiteral("deviceId"), KtTrim(rec.code));
    // Only these eight fields are sent, trimmed. A change to another one, such as commRate, does
    // not reach the service through this call.
    t.put(body, rec,
          {"loadometerNo", "loadometerName", "loadometerPhone", "reprintPassword", "tMark", "commPort", "commParity",
           "commStopBits"},
          PutMode::Trimmed);
    QString response;
    PublicWeight_PostJson(QStringLiteral("api/sys/base/saveBaseLoadometerDevice"), JsonToText(body), true, response);
    bool ok = false;
    const QJsonObject answer = ParseAnswer(response, &ok);
    if (!ok) {
        rec.msg = QStringLiteral("应答不是JSON对象");
        ErrorLog(QStringLiteral("设备档案接口修改报错") + rec.msg);
        return false;
    }
    if (CodeIntIsZero(answer))
        return true;
    rec.msg = JsonText(answer, QStringLiteral("msg"));
    if (answer.contains(QStringLiteral("_COMMON_CODE_")))
        ErrorLog(QStringLiteral("设备档案接口修改报错") + rec.msg); // our own error object: the exchange failed
    else
        FailLog(QStringLiteral("设备档案接口修改失败") + MaskSecrets(answer));
    return false;
}

void BaseConfig_Clear(TPWBaseConfig &slot)
{
    // The key has to survive, since it names the slot and BaseConfig_ReadJson does not bring it
    // back.
    const QString key = slot.configNo;
    TPWBaseConfig::Fields().clearAll(slot);
    slot.configNo = key;
}

void BaseConfig_ReadJson(TPWBaseConfig &slot, const QJsonObject &item)
{
    // configNo is left out on purpose of the match: it ignores case, and the slot keeps its own
    // spelling even if the item writes the key differently.
    TPWBaseConfig::Fields().read(slot, item,
                                 {"id", "configName", "configValue2", "configValue3", "note", "tFlag", "tMark",
                                  "createTime"});
}

bool BaseConfig_LoadAll()
{
    const QString tag = QStringLiteral("PWBaseConfig");
    QJsonObject body;
    body.insert(QStringLiteral("pageSize"), QStringLiteral("0"));
    body.insert(QStringLiteral("pageNum"), QStringLiteral("0"));
    QString response;
    PublicWeight_PostJson(QStringLiteral("api/sys/base/getBaseConfigPage"), JsonToText(body), true, response);
    bool ok = false;
    const QJsonObject answer = ParseAnswer(response, &ok);
    if (!ok) {
        LogTag(QStringLiteral("应答不是JSON对象"), tag);
        return false;
    }
    if (!CodeTextIsZero(answer)) {
        LogTag(JsonText(answer, QStringLiteral("msg")), tag);
        return false;
    }
    // toObject and toArray give empty values when a level is absent or of another type, so any
    // such answer ends in the empty-list branch below.
    const QJsonArray list = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray();
    if (list.isEmpty()) {
        LogTag(JsonText(answer, QStringLiteral("msg")), tag);
        return false;
    }
    // Done only once a filled list is at hand, so a failed load leaves the slots as they were.
    // Clearing them all first means that a key the service no longer lists ends up blank instead
    // of keeping its old value.
    for (TPWConfigKey key : kLoadedKeys)
        BaseConfig_Clear(PWBaseConfigs[key]);
    for (const QJsonValue &v : list) {
        const QJsonObject item = v.toObject();
        const QString configNo = JsonText(item, QStringLiteral("configNo"));
        // An item "DOWNLOAD" fills the Download slot, and one that matches no loaded key is passed
        // over. If a key is listed twice, both items are read into the same slot in list order.
        for (TPWConfigKey key : kLoadedKeys)
            if (configNo.compare(PWConfigKeyText(key), Qt::CaseInsensitive) == 0)
                BaseConfig_ReadJson(PWBaseConfigs[key], item);
    }
    return true;
}
