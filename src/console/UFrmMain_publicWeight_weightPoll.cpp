// The weight poll: every weightTimer tick asks the weight service for both scales' readings,
// keeps the last three of each lane, drives the weight panels and stability lamps, and
// restarts a local weight service that stopped answering.
#include "UFrmMain_publicWeight.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

#include "JsonRead.h"
#include "NetAddress.h"
#include "NumberText.h"
#include "ProgramFolder.h"
#include "ServiceCore.h"
#include "StationAddresses.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

namespace {

const QString kCommLogTag = QStringLiteral("ketraCommLog");
const QString kServiceExe = QStringLiteral("ketraComm.exe");

// One lane's view of the poll: its boxes, panel, lamp and channel.
struct PollLane {
    QString *latest, *previous, *third;
    QLabel *panel;
    QFrame *lamp;
    const QString *testWeight;
    bool enabled;
    QString caption;
    bool *failed;
    unsigned *failedReadings;
};

// The service on this computer, which the station starts again when it stops answering.
bool ServiceIsLocal(const QString &weightIP)
{
    Console::PeerAddress address;
    return Console::ReadWeightServiceAddress(weightIP, address).isEmpty()
           && address.host == QLatin1String("127.0.0.1") && address.port == 44444;
}

// A stored address that cannot be used, told naming its field and the value as stored.
QString unusableAddress(const QString &field, const QString &stored, const QString &why)
{
    return QStringLiteral("%1【%2】不是可用的地址：%3。请在设置（Ctrl+Q）中改正")
        .arg(field, AddressWithoutUserInfo(KtTrim(stored)), why);
}

} // namespace

QString TFrmMain_publicWeight::WeightServiceUrl(QString *problem) const
{
    // Read as the settings window checks it; an address it cannot read (a settings file
    // edited by hand) gives none, and problem says why.
    Console::PeerAddress address;
    const QString why = Console::ReadWeightServiceAddress(weightIP, address);
    if (problem)
        *problem = why.isEmpty() || KtTrim(weightIP).isEmpty() ? QString()
                                                               : unusableAddress(QStringLiteral("地磅IP"), weightIP, why);
    return address.url;
}

void TFrmMain_publicWeight::TellUnusableStoredAddresses()
{
    QString weight, plc;
    WeightServiceUrl(&weight);
    Console::PeerAddress address;
    if (!KtTrim(rasterIP).isEmpty()) {
        if (const QString why = Console::ReadPlcAddress(rasterIP, address); !why.isEmpty())
            plc = unusableAddress(QStringLiteral("光栅IP"), rasterIP, why);
    }
    // The back office's address, judged by the rule of an address a site writes; the wizard
    // (Ctrl+W) is where it is written.
    QString backOffice;
    if (!KtTrim(PWBaseUrl).isEmpty() && !SiteAddressUsable(PWBaseUrl))
        backOffice = ServiceAddressUnusableText(PWBaseUrl) + QStringLiteral("。请在后台设置（Ctrl+W）中改正");
    for (const QString &text : {weight, plc, backOffice}) {
        if (text.isEmpty())
            continue;
        AddMemoLog(text);
        ErrorLog(text);
    }
}

void TFrmMain_publicWeight::SetLamp(QFrame *lamp, const QString &colour)
{
    if (!lamp)
        return;
    if (lamp->property("lampColour").toString() == colour)
        return; // every poll sets the lamp; restyling an unchanged one only costs
    lamp->setProperty("lampColour", colour);
    lamp->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(colour));
}

bool TFrmMain_publicWeight::LampIsYellow(const QFrame *lamp) const
{
    return lamp && lamp->property("lampColour").toString() == QLatin1String("yellow");
}

void TFrmMain_publicWeight::ShowClock()
{
    edt_time->setText(QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd HH:mm")));
}

void TFrmMain_publicWeight::PollWeights()
{
    try {
        ShowClock();
        if (weightIP.isEmpty())
            return;

        PollLane lanes[2] = {
            {&Edt_weightValue, &Edt_weightValue2, &Edt_weightValue3, StaticText_AutoGetWeight, Shape1, &testWeightA,
             aEnabled, aCaption, &weightFailedA, &failedReadingsA},
            {&Edt_weightValue11, &Edt_weightValue12, &Edt_weightValue13, StaticText_AutoGetWeight2, Shape2,
             &testWeightB, bEnabled, bCaption, &weightFailedB, &failedReadingsB},
        };
        const double divisor = StrToFloatDef(kgDivisor, 1000) == 0 ? 1000 : StrToFloatDef(kgDivisor, 1000);
        auto markLatest = [](PollLane &lane, bool failed) {
            *lane.failed = failed;
            *lane.failedReadings = (*lane.failedReadings & ~1u) | (failed ? 1u : 0u);
        };
        auto show = [&](PollLane &lane, const QString &reading, const QString &lamp, bool failed) {
            *lane.latest = reading;
            markLatest(lane, failed);
            lane.panel->setText(reading + QLatin1Char(' ') + unitText);
            SetLamp(lane.lamp, lamp);
        };
        auto hasTest = [](const PollLane &lane) { return *lane.testWeight != QLatin1String("0.00"); };

        // 3. Shift the readings.
        for (PollLane &lane : lanes) {
            *lane.third = *lane.previous;
            *lane.previous = *lane.latest;
            // The latest stays until replaced, and with it whether a real reading stands behind it.
            *lane.failedReadings = ((*lane.failedReadings << 1) | (*lane.failedReadings & 1u)) & 7u;
        }
        // 4. Test weights stand in for the service.
        for (PollLane &lane : lanes)
            if (hasTest(lane))
                show(lane, FormatFloat(QStringLiteral("0.####"), StrToFloatDef(*lane.testWeight, 0) / divisor),
                     QStringLiteral("lime"), false);
        if (hasTest(lanes[0]) && hasTest(lanes[1]))
            return;
        // 5. No channel polled.
        if (!aEnabled && !bEnabled) {
            for (PollLane &lane : lanes)
                if (!hasTest(lane))
                    show(lane, QStringLiteral("0"), QStringLiteral("yellow"), false);
            return;
        }

        // 6. One exchange with the service (weightPollBusy is held by the tick).
        // A stored address that cannot be used is not dialled: each failed poll says why.
        QString addressProblem;
        const QString url = WeightServiceUrl(&addressProblem);
        QJsonObject answer;
        if (addressProblem.isEmpty()) {
            QString response;
            PublicWeight_GetComm(url, response);
            ParseJsonObject(response, answer);
        } else {
            answer.insert(QStringLiteral("code"), -1);
            answer.insert(QStringLiteral("message"), addressProblem);
        }
        if (JsonInt(answer, QStringLiteral("code"), -1) != 0) {
            for (PollLane &lane : lanes)
                if (!hasTest(lane))
                    show(lane, lane.enabled ? QStringLiteral("0.001") : QStringLiteral("0"), QStringLiteral("yellow"),
                         lane.enabled);
            ++weightFailCount;
            weightTimer->setProperty("tag", weightFailCount);
            LogTag(QStringLiteral("读取当前重量: 失败") + QString::number(weightFailCount)
                       + JsonText(answer, QStringLiteral("message")),
                   kCommLogTag);
            if (weightFailCount % 10 == 0 && !addressProblem.isEmpty())
                AddMemoLog(addressProblem);
            else if (weightFailCount % 10 == 0 && JsonText(answer, QStringLiteral("_COMMON_CODE_")) == QLatin1String("-1"))
                AddMemoLog(QStringLiteral("读取地磅数值失败，请稍等5秒 或 重启地磅服务【旧电脑】"));
            const QString exe = ExePath(kServiceExe);
            if (weightFailCount >= 10 && ServiceIsLocal(weightIP) && QFileInfo::exists(exe)) {
                if (IsProcessRunning(kServiceExe)) {
                    LogTag(QStringLiteral("ketraComm服务 正常运行中"), kCommLogTag);
                } else {
                    // Started from the program folder, detached and without a window; a
                    // failure to start is left to the next failing tick.
                    QProcess::startDetached(exe, QStringList(), ExeDir());
                    LogTag(QStringLiteral("ketraComm服务 意外关闭，重新启动"), kCommLogTag);
                }
            }
            return;
        }

        bool everyChannel = true;
        for (PollLane &lane : lanes) {
            if (hasTest(lane))
                continue;
            if (!lane.enabled) {
                show(lane, QStringLiteral("0"), QStringLiteral("yellow"), false);
                continue;
            }
            const QJsonValue channel = answer.value(lane.caption);
            if (!channel.isObject()) {
                // No reading for this lane: the panel keeps the last one, but the repeated old
                // value must not pass for a settled weight nor for an empty scale.
                everyChannel = false;
                markLatest(lane, true);
                SetLamp(lane.lamp, QStringLiteral("yellow"));
                continue;
            }
            const QJsonObject ch = channel.toObject();
            const double kg = StrToFloatDef(JsonText(ch, QStringLiteral("value")), 0);
            const bool stable =
                JsonText(ch, QStringLiteral("stable")).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
            show(lane, FormatFloat(QStringLiteral("0.####"), kg / divisor),
                 stable ? QStringLiteral("lime") : QStringLiteral("yellow"), false);
        }
        bool allZero = true;
        for (const PollLane &lane : lanes)
            for (const QString *r : {lane.latest, lane.previous, lane.third})
                if (StrToFloatDef(*r, 0) != 0)
                    allZero = false;
        if (!allZero)
            LogTag(QStringLiteral("读取当前重量: ") + Edt_weightValue + QLatin1Char('-') + Edt_weightValue11, kCommLogTag);
        if (weightFailCount > 0 && everyChannel) {
            weightFailCount = 0;
            weightTimer->setProperty("tag", 0);
            const QString text = QStringLiteral("重新读取地磅数值成功！") + StaticText_AutoGetWeight->text()
                                 + QLatin1Char('-') + StaticText_AutoGetWeight2->text();
            AddMemoLog(text);
            LogTag(text, kCommLogTag);
        }
    } catch (...) {
        // A failed poll leaves the readings as they are; the next tick polls again.
    }
}
