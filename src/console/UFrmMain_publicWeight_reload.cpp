// Configuration reload: lanes reset, devices connected, back-office configuration loaded,
// timers started.
#include "UFrmMain_publicWeight.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "HttpTransport.h"
#include "NumberText.h"
#include "SaveFile.h"
#include "ScopeGuard.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

namespace {

// Paints at once, because the calls that follow keep the event loop from running. User input is
// held back meanwhile, so a click cannot start something in the middle of a load; timers and other
// events may still be handled.
void paintNow(QWidget *w)
{
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Runs the whole start sequence again. Errors while connecting devices or loading the back-office
// data are reported in the memo and do not stop the later steps, so the timers are started even
// when a device or the service is down.
void TFrmMain_publicWeight::ReloadConfiguration()
{
    // 1. Both lanes: queue emptied, lane reset.
    edt_inputPlate->clear();
    Edt_inputPlateImage.clear();
    Edt_inputPlateLast.clear();
    // The remembered camera belongs to the queued plate and goes with it; lane B does the same
    // below.
    queuedCameraA = nullptr;
    ResetLaneA();
    edt_outputPlate->clear();
    Edt_outputPlateImage.clear();
    edt_outputPlateLast.clear();
    queuedCameraB = nullptr;
    ResetLaneB();

    // 2.
    AddMemoLog(QStringLiteral("重新加载配置"));
    LogDebug(QStringLiteral("重新加载配置 --- 动态数据"));
    // A stored address that cannot be used (an older station's file, a hand edit) is told
    // here rather than left to a silent yellow lamp.
    TellUnusableStoredAddresses();

    // 3.
    ClearLastWeighings();

    // 4.
    try {
        ConnectDevices(0);
    } catch (...) {
        AddMemoLog(QStringLiteral("连接设备失败"));
    }

    // 5.
    try {
        // Most errors are handled inside the call, so success is judged by whether a device number
        // is there afterwards. Without a stored password it returns at once, and the number
        // already held decides the message.
        LoadBackendConfiguration();
        if (!KtTrim(PWLoadometer.loadometerNo).isEmpty())
            AddMemoLog(QStringLiteral("加载配置完成 设备编号:") + KtTrim(PWLoadometer.loadometerNo) +
                       KtTrim(PWLoadometer.loadometerName));
        else
            AddMemoLog(QStringLiteral("未配置注册或加载失败(服务断开)"));
    } catch (const std::exception &e) {
        AddMemoLog(QStringLiteral("加载配置失败!") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        AddMemoLog(QStringLiteral("加载配置失败!"));
    }
    // Also covers a load that left through an exception before it could hide its own panel.
    msgPanel->hide();

    // 6. The timer flags (never the weigh-button flags), test weights, readings.
    ClearIdleTimerFlags();
    testWeightA = QStringLiteral("0.00");
    testWeightB = QStringLiteral("0.00");
    ClearReadingBoxes();

    // 7.
    StartTimers();
}

void TFrmMain_publicWeight::ClearReadingBoxes()
{
    Edt_weightValue.clear();
    Edt_weightValue2.clear();
    Edt_weightValue3.clear();
    Edt_weightValue11.clear();
    Edt_weightValue12.clear();
    Edt_weightValue13.clear();
}

// Can be called again at any time: a timer is stopped before its new interval is set, and one
// whose switch is off stays stopped. Interval texts that are no number fall back to the defaults
// given here in milliseconds.
void TFrmMain_publicWeight::StartTimers()
{
    // An interval of 0 or less leaves a timer stopped.
    auto run = [](QTimer *t, int interval, bool on) {
        t->stop();
        if (on && interval > 0) {
            t->setInterval(interval);
            t->start();
        }
    };
    run(weightTimer, Console::TimerInterval(weightIPRate, 700), true);
    run(rasterTimer, Console::TimerInterval(rasterIPRate, 800), true);
    // The camera check has no setting and runs every five minutes (300000 ms).
    run(cameraTimer, 300000, true);
    // The two ID timers need their lane's reader enabled or forceIdTimers, and an interval above 0
    // as well.
    run(inputTimer, Console::TimerInterval(aInterval, 10000), Idcard_aEnabled || forceIdTimers);
    run(outputTimer, Console::TimerInterval(bInterval, 10000), Idcard_bEnabled || forceIdTimers);
}

// Fetches the scale's own record, then the general configuration, and sets up the two services and
// the buttons from them. An exception in that part is logged and the warehouse and logo steps
// still run; a missing password skips those too.
void TFrmMain_publicWeight::LoadBackendConfiguration()
{
    // 1. Without a stored password nothing is asked of the back office.
    if (KtTrim(PWLoginPassword).isEmpty())
        return;

    try {
        // 2.
        msgPanel->setText(QStringLiteral("获取用户授权,请稍等..."));
        msgPanel->setGeometry((width() - 640) / 2, (height() - 80) / 2, 640, 80);
        msgPanel->show();
        msgPanel->raise();
        paintNow(msgPanel);

        // 3.-4.
        BaseLoadometer_Clear(PWLoadometer);
        // The record is cleared before it is fetched. An empty loadometerNo afterwards is what the
        // code below treats as "not configured or no service".
        BaseLoadometer_GetDeliver(PWLoadometer);
        if (!KtTrim(PWLoadometer.loadometerPhone).isEmpty())
            edt_MachineCode->setText(QStringLiteral("设备编号: ") + PWLoadometer.loadometerNo + QStringLiteral(" (") +
                                     PWLoadometer.loadometerPhone + QStringLiteral(")"));
        else
            edt_MachineCode->setText(QStringLiteral("设备编号: ") + PWLoadometer.loadometerNo);

        // 5.
        zeroThreshold = FormatWeight(StrToFloatDef(PWLoadometer.commParity, 0.002));

        // 6.
        if (!KtTrim(PWLoadometer.loadometerNo).isEmpty()) {
            msgPanel->setText(QStringLiteral("用户授权成功,加载通用配置,请稍等..."));
            paintNow(msgPanel);
            // The result only changes the message; the entries below are read either way, and
            // empty names there skip their service.
            if (BaseConfig_LoadAll())
                msgPanel->setText(QStringLiteral("加载通用配置完成"));
            else
                msgPanel->setText(QStringLiteral("加载通用配置失败，请重新刷新..."));
            paintNow(msgPanel);

            if (!PWBaseConfigs[TPWConfigKey::internalTransfer].configName.isEmpty() ||
                !PWBaseConfigs[TPWConfigKey::Halden2].configName.isEmpty()) {
                // Copies, so that switching to the external entries below leaves PWBaseConfigs
                // unchanged.
                TPWBaseConfig it = PWBaseConfigs[TPWConfigKey::internalTransfer];
                TPWBaseConfig hl2 = PWBaseConfigs[TPWConfigKey::Halden2];
                // When the back office is reached from outside the LAN, the external entries are
                // used. Each service switches on its own and keeps its internal entry if no
                // external one is set.
                if (!IsLanAddress(PWBaseUrl)) {
                    if (!PWBaseConfigs[TPWConfigKey::internalTransferExternal].configName.isEmpty())
                        it = PWBaseConfigs[TPWConfigKey::internalTransferExternal];
                    if (!PWBaseConfigs[TPWConfigKey::Halden2External].configName.isEmpty())
                        hl2 = PWBaseConfigs[TPWConfigKey::Halden2External];
                }
                // The device's login is used only when user and password are both present, so a
                // user from one source is never paired with a password from the other.
                const bool deviceLogin =
                    !PWLoadometer.loginUser.isEmpty() && !PWLoadometer.loginPassword.isEmpty();
                if (!it.configName.isEmpty())
                    InternalTransfer_Configure(it.configName,
                                               deviceLogin ? PWLoadometer.loginUser : it.configValue2,
                                               deviceLogin ? PWLoadometer.loginPassword : it.configValue3, false,
                                               it.note);
                if (!hl2.configName.isEmpty())
                    Halden2_Configure(hl2.configName, deviceLogin ? PWLoadometer.loginUser : hl2.configValue2,
                                      deviceLogin ? PWLoadometer.loginPassword : hl2.configValue3, false,
                                      hl2.note);
            }
        } else {
            msgPanel->setText(QStringLiteral("未配置 或 服务中断（网络是否正常）"));
            paintNow(msgPanel);
        }

        // 7.
        const bool testButtons = PWBaseConfigs[TPWConfigKey::updateWeight].configName == QLatin1String("1");
        BtnTestA->setVisible(testButtons);
        BtnTestB->setVisible(testButtons);
        BtnG->setVisible(testButtons);
        // Hidden first and shown again only for the marks "1" to "4", so a reload also takes the
        // button away when the mark has changed.
        BtnWeightPasswordA->hide();
        const QString mark = PWLoadometer.tMark;
        if (mark == QLatin1String("1") || mark == QLatin1String("2") || mark == QLatin1String("3") ||
            mark == QLatin1String("4"))
            BtnWeightPasswordA->show();
    } catch (const std::exception &e) {
        LogTag(QString::fromLocal8Bit(e.what()), QStringLiteral("ketraPublicWeight_refreshUserInfo"));
    } catch (...) {
        LogTag(QStringLiteral("未知错误"), QStringLiteral("ketraPublicWeight_refreshUserInfo"));
    }

    // 9. Warehouse of the material group.
    LoadMaterialGroupStock();

    // 10.-11. The logo of the tickets.
    const TPWBaseConfig &download = PWBaseConfigs[TPWConfigKey::Download];
    logoUrl = download.configName + logoName;
    // The external base replaces the internal one only if it is set; otherwise the address built
    // above stays.
    if (!IsLanAddress(PWBaseUrl) && !download.configValue2.isEmpty())
        logoUrl = download.configValue2 + logoName;
    // An existing file is kept, so a changed logo is fetched only once the old file is gone.
    if (!QFileInfo::exists(logoFile))
        DownloadLogo();

    // 12.
    msgPanel->hide();
}

// Every failure here is logged and leaves the logo file as it was; the reload goes on without a
// picture.
void TFrmMain_publicWeight::DownloadLogo()
{
    try {
        const QString url = KtTrim(logoUrl);
        // With no download base configured, logoUrl is just the logo's name without a scheme and
        // is turned away here before any request is made.
        const QString scheme = QUrl(url).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            LogTag(QStringLiteral("logo地址无效 ") + HttpAddressShown(url), QStringLiteral("publicWeight_version"));
            return;
        }
        // QSaveFile does not create directories, so the folder has to exist before it is opened.
        QDir().mkpath(QFileInfo(logoFile).absolutePath());
        HttpRequest request;
        request.method = "GET";
        request.url = url;
        // The exchange is waited for, so the limits of 5 s to connect and 10 s to read bound how
        // long the window can stand still.
        request.connectTimeoutMs = 5000;
        request.readTimeoutMs = 10000;
        const HttpResponse response = HttpExchange(request);
        // Anything but status 200 is refused, so an error page is never stored as the logo.
        if (!response.transportOk || response.status != 200) {
            LogTag(QStringLiteral("logo下载失败 ") +
                       (response.transportOk ? QString::number(response.status) : response.error),
                   QStringLiteral("publicWeight_version"));
            return;
        }
        // Written beside the target and renamed only when complete: never a half picture.
        QSaveFile out(logoFile);
        // The conditions are tested in this order: a failed open or a short write never reaches
        // the commit, and QSaveFile then discards its temporary file.
        if (!out.open(QIODevice::WriteOnly) || out.write(response.body) != response.body.size() || !CommitWhole(out))
            LogTag(QStringLiteral("logo保存失败 ") + out.errorString(), QStringLiteral("publicWeight_version"));
    } catch (const std::exception &e) {
        LogTag(QString::fromLocal8Bit(e.what()), QStringLiteral("publicWeight_version"));
    }
}
