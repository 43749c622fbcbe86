#pragma once
#include <QJsonObject>
#include <QString>

#include "RecordFields.h"

// The main back office's scale device record (found by the station's device id) and the keyed
// configuration entries, loaded into 28 fixed slots.

struct TPWBaseLoadometer {
    QString code;               // the station's device id
    QString id;
    QString loadometerNo;       // empty: the station counts as not connected
    QString loadometerName;
    QString loadometerPhone;
    QString loginUser;          // login of the two site services
    QString loginPassword;
    QString reprintPassword;    // operator-password digest
    QString tFlag;
    QString tMark;              // weigh mode "0".."4"
    QString commPort;
    QString commRate;
    QString commParity;         // empty-scale threshold (tonnes)
    QString commStopBits;
    QString commByteSize;
    QString commFlag;
    QString commReadByte;       // comma list of sibling scale numbers
    QString selfLoadometerNo;
    QString siblingLoadometerNo1;
    QString siblingLoadometerNo2;
    QString siblingLoadometerNo3;
    QString siblingLoadometerNo4;
    QString siblingLoadometerNo5;
    QString siblingLoadometerNo6;
    QString siblingLoadometerNo7;
    QString siblingLoadometerNo8;
    int status = -1;            // result of the last save: -1 not done or failed
    QString msg;

    static const FieldTable<TPWBaseLoadometer> &Fields();
};

struct TPWBaseConfig {
    QString id;
    QString configNo;      // the slot's key
    QString configName;    // main value
    QString configValue2;
    QString configValue3;
    QString note;
    QString tFlag;
    QString tMark;
    QString createTime;

    static const FieldTable<TPWBaseConfig> &Fields();
};

// The slots of PWBaseConfigs, named by their keys, in this order.
enum class TPWConfigKey {
    Download,
    Image,
    operatePWD,
    updateWeight,
    countWeight,
    queryDays,
    printCompany,
    printSubTitle,
    printTimeLen,
    enableIdcard,
    enableSpeech,
    printMode,
    internalTransfer,
    internalTransferExternal,
    Halden2,
    Halden2External,
    arriveType,
    enablePopup,
    enableNFCMaterialCar,
    enableBaseInLoad,
    enableBaseInLoad2,
    enableCarRepeat,
    netWeightRate,
    netWeightRateMin,
    enableSteel_hxg,
    enableSteel_gzg,
    qrcodeInternalTransfer,
    halden2_nfcFlag,
};
inline constexpr int kPWConfigCount = 28;

// The 28 slots, indexed by TPWConfigKey (or by position).
struct TPWBaseConfigSlots {
    TPWBaseConfig items[kPWConfigCount];
    TPWBaseConfig &operator[](TPWConfigKey key) { return items[static_cast<int>(key)]; }
    const TPWBaseConfig &operator[](TPWConfigKey key) const { return items[static_cast<int>(key)]; }
    TPWBaseConfig &operator[](int index) { return items[index]; }
    const TPWBaseConfig &operator[](int index) const { return items[index]; }
    static constexpr int size() { return kPWConfigCount; }
};

extern TPWBaseLoadometer PWLoadometer;
extern TPWBaseConfigSlots PWBaseConfigs;

// The key text of a slot.
QString PWConfigKeyText(TPWConfigKey key);
// Start values of PWLoadometer and the slots (part of PublicWeight_InitDefaults).
void BaseLoadometer_InitDefaults();

void BaseLoadometer_Clear(TPWBaseLoadometer &rec);
bool BaseLoadometer_GetDeliver(TPWBaseLoadometer &rec);
bool BaseLoadometer_SplitReadBytes(TPWBaseLoadometer &rec);
bool BaseLoadometer_SaveDevice(TPWBaseLoadometer &rec);

bool BaseConfig_LoadAll();
void BaseConfig_Clear(TPWBaseConfig &slot);
void BaseConfig_ReadJson(TPWBaseConfig &slot, const QJsonObject &item);
