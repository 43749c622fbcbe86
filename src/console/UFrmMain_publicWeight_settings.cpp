// Station settings: the key list of section FRMMAIN_PUBLICWEIGHT in bin/FormLayout.ini, its
// defaults and read rules, and the device id.
#include "UFrmMain_publicWeight.h"

#include "InstallSettings.h"
#include "NumberText.h"
#include "ProgramFolder.h"
#include "ServiceCore.h"
#include "UMyUtils.h"
#include "UnitPublicWeight.h"
#include "WinIni.h"
#include "WriteFailure.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

namespace {

QString boolText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void TFrmMain_publicWeight::SetSettingDefaults()
{
    // Empty: every ticket prints its template's own company line until a site sets its name.
    printCompany.clear();
    inputPrinter.clear();
    outputPrinter.clear();
    inputOpenGate = QStringLiteral("1");
    outputOpenGate = QStringLiteral("0");
    HandInput = false;
    Idcard_aEnabled = Idcard_bEnabled = Idcard_aCarNo = Idcard_bCarNo = false;
    weightIP.clear();
    weightIPRate = QStringLiteral("700");
    aEnabled = bEnabled = false;
    aCaption.clear();
    bCaption.clear();
    aInterval = bInterval = QStringLiteral("10000");
    aMaxLike = bMaxLike = QStringLiteral("60");
    for (QString *ip : {&aLeftIP, &aRightIP, &aMidIP, &aMidIP2, &aMidIP3, &bLeftIP, &bRightIP, &bMidIP, &bMidIP2})
        ip->clear();
    for (QString *t : {&aLeftScreen, &aRightScreen, &aMidScreen, &aMidScreen2, &aMidScreen3, &bLeftScreen,
                       &bRightScreen, &bMidScreen, &bMidScreen2, &aLeftEnabled, &aRightEnabled, &bLeftEnabled,
                       &bRightEnabled, &aMidEnabled, &aMidEnabled2, &aMidEnabled3, &bMidEnabled, &bMidEnabled2,
                       &aLeftRefresh, &aRightRefresh, &aMidRefresh, &aMidRefresh2, &aMidRefresh3, &bLeftRefresh,
                       &bRightRefresh, &bMidRefresh, &bMidRefresh2})
        *t = QStringLiteral("0");
    aLeftType = QStringLiteral("23");
    aRightType = QStringLiteral("1");
    for (QString *p : {&aLeftPwd, &aRightPwd, &aMidPwd, &aMidPwd2, &aMidPwd3})
        p->clear();
    rasterIP.clear();
    rasterIPRate = QStringLiteral("800");
    raster_aenabled = raster_benabled = false;
    raster1_caption.clear();
    raster2_caption.clear();
    raster3_caption.clear();
    raster4_caption.clear();
    // No key: fixed camera types and lane B's passwords.
    aMidType = aMidType2 = aMidType3 = QStringLiteral("21");
    bLeftType = QStringLiteral("23");
    bRightType = QStringLiteral("1");
    bMidType = bMidType2 = QStringLiteral("21");
    bLeftPwd = DefaultCameraPassword();
    bRightPwd.clear();
    bMidPwd.clear();
    bMidPwd2.clear();
}

std::vector<TFrmMain_publicWeight::SettingKey> TFrmMain_publicWeight::StationSettings()
{
    std::vector<SettingKey> keys;
    auto text = [&](const char *name, QString &field, SettingRule rule = SettingRule::Text) {
        QString *f = &field;
        keys.push_back({QLatin1String(name), rule, [f] { return *f; }, [f](const QString &v) { *f = v; }});
    };
    auto flag = [&](const char *name, bool &field) {
        bool *f = &field;
        keys.push_back({QLatin1String(name), SettingRule::Boolean, [f] { return boolText(*f); },
                        [f](const QString &v) { *f = v == QLatin1String("1"); }});
    };
    text("MachineCode", deviceId);
    text("printCompany", printCompany, SettingRule::AnyText);
    text("inputPrinter", inputPrinter);
    text("outputPrinter", outputPrinter);
    text("inputOpenGate", inputOpenGate, SettingRule::GateZero);
    text("outputOpenGate", outputOpenGate, SettingRule::GateOne);
    flag("HandInput", HandInput);
    flag("Idcard_aEnabled", Idcard_aEnabled);
    flag("Idcard_bEnabled", Idcard_bEnabled);
    flag("Idcard_aCarNo", Idcard_aCarNo);
    flag("Idcard_bCarNo", Idcard_bCarNo);
    text("weightIP", weightIP);
    text("weightIPRate", weightIPRate, SettingRule::Floor700);
    flag("aEnabled", aEnabled);
    text("aCaption", aCaption);
    text("aInterval", aInterval);
    text("aMaxLike", aMaxLike);
    flag("bEnabled", bEnabled);
    text("bCaption", bCaption);
    text("bInterval", bInterval);
    text("bMaxLike", bMaxLike);
    text("aLeftIP", aLeftIP);
    text("aRightIP", aRightIP);
    text("aMidIP", aMidIP);
    text("aMidIP2", aMidIP2);
    text("aMidIP3", aMidIP3);
    text("bLeftIP", bLeftIP);
    text("bRightIP", bRightIP);
    text("bMidIP", bMidIP);
    text("bMidIP2", bMidIP2);
    text("aLeftScreen", aLeftScreen);
    text("aRightScreen", aRightScreen);
    text("aMidScreen", aMidScreen);
    text("aMidScreen2", aMidScreen2);
    text("aMidScreen3", aMidScreen3);
    text("bLeftScreen", bLeftScreen);
    text("bRightScreen", bRightScreen);
    text("bMidScreen", bMidScreen);
    text("bMidScreen2", bMidScreen2);
    text("aLeftEnabled", aLeftEnabled);
    text("aRightEnabled", aRightEnabled);
    text("bLeftEnabled", bLeftEnabled);
    text("bRightEnabled", bRightEnabled);
    text("aMidEnabled", aMidEnabled);
    text("aMidEnabled2", aMidEnabled2);
    text("aMidEnabled3", aMidEnabled3);
    text("bMidEnabled", bMidEnabled);
    text("bMidEnabled2", bMidEnabled2);
    text("aLeftRefresh", aLeftRefresh);
    text("aRightRefresh", aRightRefresh);
    text("aMidRefresh", aMidRefresh);
    text("aMidRefresh2", aMidRefresh2);
    text("aMidRefresh3", aMidRefresh3);
    text("bLeftRefresh", bLeftRefresh);
    text("bRightRefresh", bRightRefresh);
    text("bMidRefresh", bMidRefresh);
    text("bMidRefresh2", bMidRefresh2);
    text("aLeftType", aLeftType, SettingRule::CameraType);
    text("aLeftPwd", aLeftPwd);
    text("aRightType", aRightType, SettingRule::CameraType);
    text("aRightPwd", aRightPwd);
    text("aMidPwd", aMidPwd);
    text("aMidPwd2", aMidPwd2);
    text("aMidPwd3", aMidPwd3);
    text("rasterIP", rasterIP);
    text("rasterIPRate", rasterIPRate, SettingRule::Floor800);
    flag("raster_aenabled", raster_aenabled);
    text("raster1_caption", raster1_caption);
    text("raster2_caption", raster2_caption);
    flag("raster_benabled", raster_benabled);
    text("raster3_caption", raster3_caption);
    text("raster4_caption", raster4_caption);
    // Login values of the main back office's client.
    // An address written without its scheme (by hand, in an older file) is the back office's
    // plain http one, as the wizard and the address switch take it; the file keeps its line.
    keys.push_back({QStringLiteral("PW_PlatformUrl"), SettingRule::Text, [] { return PWBaseUrl; },
                    [](const QString &v) { PWBaseUrl = ServiceAddress(v); }});
    text("PW_LoginUser", PWLoginUser);
    text("PW_LoginTissueId", PWLoginTissueId);
    text("PW_LoginTissueName", PWLoginTissueName);
    text("PW_LoginPwd", PWLoginPassword);
    keys.push_back({QStringLiteral("logDebug"), SettingRule::Boolean, [] { return boolText(LogSwitch()); },
                    [](const QString &v) { SetLogSwitch(v == QLatin1String("1")); }});
    return keys;
}

void TFrmMain_publicWeight::ReadSettings(bool mayWrite)
{
    std::vector<SettingKey> keys = StationSettings();
    if (m_settingDefaults.isEmpty())
        for (const SettingKey &k : keys)
            m_settingDefaults.insert(k.name, k.get());
    // A file this reader cannot take reads as holding no key: said, with its cause.
    if (const QString problem = IniFileProblem(UserPath().iniFile); !problem.isEmpty())
        TellSettingsFileProblem(problem);
    m_settingsAsStored.clear();
    // One read of the file for all keys; a section marked deleted is erased only by a read that
    // may write.
    const QHash<QString, QString> stored = IniSettingsRead(SettingsSection(), mayWrite);
    for (SettingKey &k : keys) {
        const auto found = stored.constFind(k.name.toUpper());
        if (found == stored.constEnd())
            continue; // missing key (or a deleted section): the field keeps its value
        const QString &v = *found;
        switch (k.rule) {
        case SettingRule::Text:
            if (!v.isEmpty())
                k.set(v);
            break;
        case SettingRule::AnyText:
            k.set(v);
            break;
        case SettingRule::Boolean:
            k.set(v == QLatin1String("1") ? v : QStringLiteral("0"));
            break;
        case SettingRule::GateZero:
            k.set(v == QLatin1String("0") ? v : QStringLiteral("1"));
            break;
        case SettingRule::GateOne:
            k.set(v == QLatin1String("1") ? v : QStringLiteral("0"));
            break;
        case SettingRule::Floor700:
        case SettingRule::Floor800: {
            if (v.isEmpty())
                break;
            const int floor = k.rule == SettingRule::Floor700 ? 700 : 800;
            k.set(QString::number(std::max(floor, StrToIntDef(v, floor))));
            break;
        }
        case SettingRule::CameraType:
            if (!v.isEmpty())
                k.set(QString::number(StrToIntDef(v, 1)));
            break;
        }
        // Whatever the rule made of it, the field stands for the file's line until the
        // field changes.
        m_settingsAsStored.insert(k.name, k.get());
    }
}

bool TFrmMain_publicWeight::LoadSaveSettings(int mode)
{
    if (mode >= 3 && mode <= 5)
        mode -= 3;
    const QString section = SettingsSection();
    std::vector<SettingKey> keys = StationSettings();
    try {
        if (mode == 0) {
            ReadSettings(true);
        } else if (mode == 1) {
            // Only what changed since the file was read, and what the file lacks: a value
            // nobody changed keeps its line exactly as the file holds it (a zero-padded
            // number, a curtain input in lower case, a screen the window cannot show), even
            // where a read rule or a window control would give it another form. All in one
            // write: a full disk leaves the file as it was, not half new. The settings routine
            // keeps the file readable by its owner only (it holds the back-office password
            // digest).
            std::vector<std::pair<QString, QString>> values;
            for (const SettingKey &k : keys) {
                const auto stored = m_settingsAsStored.constFind(k.name);
                if (stored == m_settingsAsStored.constEnd() || *stored != k.get())
                    values.emplace_back(k.name, k.get());
            }
            m_settingsWriteError.clear();
            if (!IniSettingsWrite(section, values, &m_settingsWriteError))
                return false;
            for (const auto &[name, value] : values)
                m_settingsAsStored.insert(name, value);
            return true;
        } else if (mode == 2) {
            for (const SettingKey &k : keys) {
                QString v = k.get();
                IniSetting(section, k.name, v, mode);
            }
        }
        return true;
    } catch (const std::exception &e) {
        LogTag(QStringLiteral("本地配置读写错误 ") + QString::fromLocal8Bit(e.what()), appKey + QStringLiteral("_memo"));
    } catch (...) {
        LogTag(QStringLiteral("本地配置读写错误"), appKey + QStringLiteral("_memo"));
    }
    return false;
}

QString TFrmMain_publicWeight::SaveSettingsAfterOk()
{
    if (LoadSaveSettings(1)) {
        // What runs is what the file holds: a line nobody changed in the window may have been
        // edited by hand while the station ran, and the next start would take it.
        ReadSettingsAsAStart();
        return QString();
    }
    const QString path = UserPath().iniFile;
    // A file the settings reader cannot take is left as it is: overwritten, it would lose what
    // it holds.
    const QString problem = IniFileProblem(path);
    const QString text = problem.isEmpty() ? QStringLiteral("设置未保存：") + WriteFailureText(path, m_settingsWriteError)
                                           : QStringLiteral("设置未保存：本地配置文件 %1 %2").arg(path, problem);
    AddMemoLog(text);
    return text;
}

void TFrmMain_publicWeight::TellSettingsFileProblem(const QString &problem)
{
    const QString text = QStringLiteral("本地配置文件 %1 无法读取，其中的设置未被采用，保存设置也会失败：%2")
                             .arg(UserPath().iniFile, problem);
    AddMemoLog(text);
    ErrorLog(text);
}

bool TFrmMain_publicWeight::ReadSettingsAsAStart(bool mayWrite)
{
    if (const QString problem = IniFileProblem(UserPath().iniFile); !problem.isEmpty()) {
        TellSettingsFileProblem(problem);
        return false;
    }
    const QString runningId = deviceId;
    for (SettingKey &k : StationSettings())
        if (const auto d = m_settingDefaults.constFind(k.name); d != m_settingDefaults.constEnd())
            k.set(*d);
    try {
        ReadSettings(mayWrite);
    } catch (...) {
        LogTag(QStringLiteral("本地配置读写错误"), appKey + QStringLiteral("_memo"));
    }
    // A start would look the id up elsewhere and write it: the running one is that id. A read
    // that may not write leaves it unstored, so that the next save writes it.
    if (KtTrim(deviceId).isEmpty() && !KtTrim(runningId).isEmpty()) {
        deviceId = runningId;
        if (mayWrite)
            LoadSaveSettings(1);
    }
    return true;
}

TFrmMain_publicWeight::SettingsSnapshot TFrmMain_publicWeight::TakeSettingsSnapshot()
{
    SettingsSnapshot s;
    for (const SettingKey &k : StationSettings())
        s.values << k.get();
    s.asStored = m_settingsAsStored;
    return s;
}

void TFrmMain_publicWeight::PutSettingsSnapshot(const SettingsSnapshot &snapshot)
{
    std::vector<SettingKey> keys = StationSettings();
    for (size_t i = 0; i < keys.size() && i < size_t(snapshot.values.size()); ++i)
        keys[i].set(snapshot.values[qsizetype(i)]);
    m_settingsAsStored = snapshot.asStored;
}

void TFrmMain_publicWeight::FixDeviceId()
{
    deviceId.clear();
    LoadSaveSettings(0);
    // Each line that may not read as its writer meant (bytes that are neither GBK nor UTF-8, a
    // line that reads about as well either way, a line in the other encoding) is said once, in a
    // memo line of its own naming the line.
    for (const QString &notice : IniFileReadNotice(UserPath().iniFile).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString text = QStringLiteral("本地配置文件 %1 %2").arg(UserPath().iniFile, notice);
        AddMemoLog(text);
        ErrorLog(text);
    }
    if (KtTrim(deviceId).isEmpty()) {
        QString fromRegistry;
        RegReadString(appKey, QStringLiteral("deviceId"), fromRegistry);
        deviceId = fromRegistry;
        if (KtTrim(deviceId).isEmpty()) {
            deviceId = NewGuid36();
            RegWriteString(appKey, QStringLiteral("deviceId"), deviceId);
        }
        LoadSaveSettings(1);
    }
    PWLoadometer.code = deviceId;
    PWTokenExpiry = QDateTime();
}
