// Lane state: the resets of both lanes, the timer ticks' guards, the refresh button, the
// settings shortcuts, and the machinery both lanes share (arrival hold, finish and clear, lookup
// retry, plate change, weigh checks, pictures, weigh buttons, drive-off).
#include "UFrmMain_publicWeight.h"

#include <QDate>
#include <QFileInfo>

#include "HiddenWhileRunning.h"
#include "MessagePump.h"
#include "NumberText.h"
#include "PlateRules.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "UFrmCarKeyboard.h"
#include "UFrmCarKeyboardPC.h"
#include "UFrmCarKeyboardPC_GD.h"
#include "UFrmDialogKit.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit_image.h"
#include "ktCamera.h"

void TFrmMain_publicWeight::SetCurtainColour(QPushButton *button, QFrame *lamp, const QString &state,
                                             const QString &latch)
{
    QString colour = QStringLiteral("black");
    if (state == QLatin1String("1"))
        colour = QStringLiteral("red");
    else if (latch == QLatin1String("1"))
        colour = QStringLiteral("blue");
    // A style sheet set again restyles the widget even when unchanged; the supervision sets
    // these colours at every tick.
    auto restyle = [](QWidget *w, const QString &sheet) {
        if (w->styleSheet() != sheet)
            w->setStyleSheet(sheet);
    };
    if (button)
        restyle(button, QStringLiteral("color: %1;").arg(colour));
    if (lamp) {
        restyle(lamp, QStringLiteral("background: %1; border-radius: 14px;").arg(colour));
        lamp->setVisible(colour != QLatin1String("black"));
    }
}

// ResetLaneA lives with lane A's finish (UFrmMain_publicWeight_curtains.cpp), ResetLaneB with
// lane B (UFrmMain_publicWeight_laneB.cpp).

// Timer ticks: each runs under its busy flag, so a tick that comes while the previous one is
// still inside a service call or dialog returns at once, and the flag is released on every
// way out. The lane routines of the weight poll, the curtain supervision, the ID-card timers
// and the lookup retries run inside these guards.
void TFrmMain_publicWeight::RunGuardedTick(bool &busy, const std::function<void()> &tick)
{
    if (busy)
        return;
    BusyGuard guard(busy);
    runningTickFlags.append(&busy);
    ScopeExit offStack([this, &busy] { runningTickFlags.removeOne(&busy); });
    if (tick)
        tick();
}

void TFrmMain_publicWeight::ClearIdleTimerFlags()
{
    // A tick that waits on a peer further down the stack keeps its flag: cleared, the same timer
    // would start a second tick inside the first.
    for (bool *flag : {&weightPollBusy, &rasterTickBusy, &cameraReconnectBusy, &inputTimerBusy, &inputLikeTimerBusy,
                       &outputTimerBusy, &outputLikeTimerBusy})
        if (!runningTickFlags.contains(flag))
            *flag = false;
}

void TFrmMain_publicWeight::weightTimerTimer() { RunGuardedTick(weightPollBusy, weightPollTick); }
void TFrmMain_publicWeight::rasterTimerTimer() { RunGuardedTick(rasterTickBusy, rasterTick); }
void TFrmMain_publicWeight::inputTimerTimer() { RunGuardedTick(inputTimerBusy, inputTick); }
void TFrmMain_publicWeight::outputTimerTimer() { RunGuardedTick(outputTimerBusy, outputTick); }
void TFrmMain_publicWeight::inputLikeTimerTimer() { RunGuardedTick(inputLikeTimerBusy, inputLikeTick); }
void TFrmMain_publicWeight::outputLikeTimerTimer() { RunGuardedTick(outputLikeTimerBusy, outputLikeTick); }

void TFrmMain_publicWeight::BtnRefreshClick()
{
    BtnRefresh->hide();
    ScopeExit showAgain([this] { BtnRefresh->show(); });
    const bool doneA = lbl_inputPlate->text() == QStringLiteral("已完成");
    const bool doneB = lbl_outputPlate->text() == QStringLiteral("已完成");
    if (KtTrim(PWLoadometer.loadometerNo).isEmpty() && !doneA && !doneB) {
        ShowMessageBox(QStringLiteral("地磅后台未能连接！点击确定后重新连接"));
        ReloadConfiguration();
        return;
    }
    try {
        ConnectDevices(1);
    } catch (...) {
    }
    if (KtTrim(edt_carNo_input->text()).isEmpty() && KtTrim(edt_carNo_output->text()).isEmpty()) {
        try {
            LoadBackendConfiguration();
        } catch (...) {
        }
    }
}

void TFrmMain_publicWeight::HandleCtrlKey(int virtualKey)
{
    const bool updateWeightZero = PWBaseConfigs[TPWConfigKey::updateWeight].configName == QLatin1String("0");
    for (int action : Console::CtrlKeyActions(virtualKey, updateWeightZero)) {
        try {
            if (action >= 1 && action <= 4) {
                ShowSettingsDialog(action);
            } else if (action == 5) {
                // Each lane with a plate reprints its own ticket, after one password.
                const bool laneA = !edt_carNo_input->text().isEmpty();
                const bool laneB = !edt_carNo_output->text().isEmpty();
                if (laneA || laneB)
                    ReprintLanes(laneA, laneB);
            }
        } catch (...) {
        }
    }
}

void TFrmMain_publicWeight::ShowSettingsDialog(int kind)
{
    if (kind < 1 || kind > 4)
        return;
    if (!KtTrim(edt_carNo_input->text()).isEmpty() || !KtTrim(edt_carNo_output->text()).isEmpty()) {
        Announce(QStringLiteral("地磅上有车牌号,不能改配置"), 0);
        return;
    }
    // The settings always ask the operator password, whatever operatePWD says.
    if (!AskOperatorPassword(PWOperatePassword))
        return;
    if (kind == 3) {
        BtnTestA->show();
        return;
    }
    // The station settings window saves before it closes (a failed save keeps it open); the
    // other windows, whose logins are already in use, are saved after they closed, and a
    // failure is told.
    bool saved = false;
    const SettingsSnapshot before = TakeSettingsSnapshot();
    const QString idBefore = deviceId;
    const PublicWeightLogin loginBefore = PublicWeight_TakeLogin();
    const bool confirmed = settingsWindowHook ? settingsWindowHook(kind) : RunSettingsWindow(kind, saved);
    if (!confirmed) {
        // A cancelled window changes nothing: the wizard's 下一步 made its login the running one,
        // which the file does not hold; the station goes on with the login it had.
        PublicWeight_PutLogin(loginBefore);
        return;
    }
    if (!saved) {
        const QString failure = SaveSettingsAfterOk();
        if (!failure.isEmpty()) {
            // Nothing changes then, in the file or in the running station: the login the window
            // made is dropped, so that the station runs on what its next start reads.
            PutSettingsSnapshot(before);
            PWTokenExpiry = QDateTime();
            PWToken.clear();
            ShowMessageBox(failure);
            return;
        }
    }
    // After the save the station runs on the file's values, also where a line was edited by
    // hand while it ran: what changed besides the window's own part is applied as well.
    const SettingsSnapshot after = TakeSettingsSnapshot();
    bool loginChanged = false, stationChanged = false;
    {
        const std::vector<SettingKey> keys = StationSettings();
        // The device id names the station to the back office, as the login values do.
        for (size_t i = 0; i < keys.size(); ++i)
            if (before.values.value(qsizetype(i)) != after.values.value(qsizetype(i)))
                (keys[i].name.startsWith(QLatin1String("PW_")) || keys[i].name == QLatin1String("MachineCode")
                     ? loginChanged
                     : stationChanged) = true;
    }
    if (deviceId != idBefore) {
        PWLoadometer.code = deviceId;
        PWTokenExpiry = QDateTime();
    }
    if (kind == 1 || stationChanged) {
        // The lanes are not reset; the back-office configuration is reloaded only when its
        // login values changed.
        ConnectDevices(0);
        auto retime = [](QTimer *t, int interval) {
            if (interval > 0 && t->interval() != interval)
                t->setInterval(interval);
        };
        retime(weightTimer, Console::TimerInterval(weightIPRate, 700));
        retime(rasterTimer, Console::TimerInterval(rasterIPRate, 800));
        retime(inputTimer, Console::TimerInterval(aInterval, 10000));
        retime(outputTimer, Console::TimerInterval(bInterval, 10000));
    }
    if (kind != 1 || loginChanged)
        LoadBackendConfiguration();
}

void TFrmMain_publicWeight::ClearLaneRecords(bool laneA)
{
    VCarWeightInfo_Clear(laneA ? weightInfoA : weightInfoB);
    BaseWeight_Clear(laneA ? lastWeighingA : lastWeighingB);
    if (laneA)
        laneTicketA = LaneTicket();
}

void TFrmMain_publicWeight::ClearLastWeighings()
{
    BaseWeight_Clear(lastWeighingA);
    BaseWeight_Clear(lastWeighingB);
    laneTicketA = LaneTicket();
}

void TFrmMain_publicWeight::LoadMaterialGroupStock()
{
    stockId.clear();
    stockName.clear();
    TBaseStock stock;
    if (BaseStock_GetMaterialGroupStock(stock)) {
        stockId = stock.stockId;
        stockName = stock.stockName;
    }
}

void TFrmMain_publicWeight::OpenLiveVideo(int type, const QString &address, const QString &password)
{
    if (liveVideoHook)
        liveVideoHook(type, address, password);
    else
        ShowLiveVideoWindow(type, address, password);
}

// --- The machinery both lanes share ---------------------------------------------------------

using Console::SameText;

TFrmMain_publicWeight::LaneRefs TFrmMain_publicWeight::Lane(int lane)
{
    LaneRefs l;
    if (lane != 2) {
        l.lane = 1;
        l.plateBox = edt_carNo_input;
        l.queueBox = edt_inputPlate;
        l.plateImage = &Edt_carNo_inputImage;
        l.queueImage = &Edt_inputPlateImage;
        l.queuedCamera = &queuedCameraA;
        l.triggerCamera = &triggerCameraA;
        l.stateLabel = lbl_inputPlate;
        l.weighed = &weighedA;
        l.driveOffConfirmed = &driveOffConfirmedA;
        l.weighBusy = &weighBusyA;
        l.timerBusy = &inputTimerBusy;
        l.arrivalBusy = &arrivalBusyA;
        l.arrivalPlate = &arrivalPlateA;
        l.epoch = &laneEpochA;
        l.rasterTicks = &rasterTicksA;
        l.downButton = BtnDownA;
        l.reading = &Edt_weightValue;
        l.reading2 = &Edt_weightValue2;
        l.reading3 = &Edt_weightValue3;
        l.readingFailed = &weightFailedA;
        l.failedReadings = &failedReadingsA;
        l.lamp = Shape1;
        l.curtainsEnabled = raster_aenabled;
        l.curtain1 = &curtainState1;
        l.curtain2 = &curtainState2;
        l.weighBox = &Edt_arriveWeigh;
        l.likeCounter = &likeCounterA;
        l.maxLike = &aMaxLike;
        l.likeTimer = inputLikeTimer;
        l.leftId = cidALeft;
        l.rightId = cidARight;
        l.slot = 1;
        return l;
    }
    l.lane = 2;
    l.plateBox = edt_carNo_output;
    l.queueBox = edt_outputPlate;
    l.plateImage = &Edt_carNo_outputImage;
    l.queueImage = &Edt_outputPlateImage;
    l.queueLast = &edt_outputPlateLast;
    l.queuedCamera = &queuedCameraB;
    l.triggerCamera = &triggerCameraB;
    l.stateLabel = lbl_outputPlate;
    l.weighed = &weighedB;
    l.driveOffConfirmed = &driveOffConfirmedB;
    l.weighBusy = &weighBusyB;
    l.timerBusy = &outputTimerBusy;
    l.arrivalBusy = &arrivalBusyB;
    l.arrivalPlate = &arrivalPlateB;
    l.epoch = &laneEpochB;
    l.rasterTicks = &rasterTicksB;
    l.downButton = BtnDownB;
    l.reading = &Edt_weightValue11;
    l.reading2 = &Edt_weightValue12;
    l.reading3 = &Edt_weightValue13;
    l.readingFailed = &weightFailedB;
    l.failedReadings = &failedReadingsB;
    l.lamp = Shape2;
    l.curtainsEnabled = raster_benabled;
    l.curtain1 = &curtainState3;
    l.curtain2 = &curtainState4;
    l.weighBox = &Edt_leaveWeigh;
    l.likeCounter = &likeCounterB;
    l.maxLike = &bMaxLike;
    l.likeTimer = outputLikeTimer;
    l.leftId = cidBLeft;
    l.rightId = cidBRight;
    l.slot = 2;
    return l;
}

void TFrmMain_publicWeight::PlateArrived(int lane, const QString &plate, const QString &pictureFile, bool manual,
                                         TKTCamera *camera)
{
    if (lane == 2)
        PlateArrivedB(plate, pictureFile, manual, camera);
    else
        PlateArrivedA(plate, pictureFile, manual, camera);
}

void TFrmMain_publicWeight::TellDriver(TKTCamera *camera, const QString &text)
{
    if (camera)
        camera->Announce(text);
    Speak(text);
    AddMemoLog(text);
}

bool TFrmMain_publicWeight::ArrivalMustWait(int lane, const QString &plate, bool manual, bool loadedTest,
                                            TKTCamera *camera)
{
    const LaneRefs l = Lane(lane);
    const QString busy = PWLoadometer.loadometerNo + QStringLiteral("地磅上有车,请稍等排队中");
    // An arrival still waiting on the back office holds the lane as a shown plate would: the
    // nested one keeps its plate queued instead of raising a second barrier.
    if (*l.arrivalBusy) {
        if (!SameText(*l.arrivalPlate, KtTrim(plate)))
            TellDriver(camera, busy);
        return true;
    }
    if (manual)
        return false;
    const QString lanePlate = KtTrim(l.plateBox->text());
    const double reading = StrToFloatDef(KtTrim(*l.reading), 0);
    // A failed poll's stand-in reading never counts as an empty scale.
    const bool loaded = loadedTest && (reading > StrToFloatDef(zeroThreshold, 0.2) || *l.readingFailed);
    if (!loaded && lanePlate.isEmpty())
        return false;
    if (!lanePlate.isEmpty() && SameText(lanePlate, KtTrim(plate)))
        return true;
    TellDriver(camera, !lanePlate.isEmpty() ? busy
                                            : PWLoadometer.loadometerNo + QStringLiteral("地磅重量不为0,无法抬杆"));
    return true;
}

TFrmMain_publicWeight::ArrivalScope::ArrivalScope(TFrmMain_publicWeight &w, int lane, const QString &plate)
{
    const LaneRefs l = w.Lane(lane);
    m_busy = l.arrivalBusy;
    m_plate = l.arrivalPlate;
    *m_busy = true;
    *m_plate = KtTrim(plate);
}

TFrmMain_publicWeight::ArrivalScope::~ArrivalScope()
{
    *m_busy = false;
    m_plate->clear();
}

void TFrmMain_publicWeight::TellRefusedArrival(int lane, const QString &plate, const QString &text, int code,
                                               TKTCamera *camera)
{
    const LaneRefs l = Lane(lane);
    if (code >= 1 && !l.likeTimer->isActive()) {
        *l.likeCounter = QStringLiteral("0");
        l.likeTimer->start(10000);
    }
    if (camera)
        camera->Announce(text);
    Speak(text);
    QString memo = QStringLiteral("车号:") + KtTrim(plate) + text;
    // Lane B numbers every try, "(0)" included; lane A from the first retry on.
    if (l.lane == 2 || StrToIntDef(*l.likeCounter, 0) >= 1)
        memo += QLatin1Char('(') + *l.likeCounter + QLatin1Char(')');
    AddMemoLog(memo);
}

void TFrmMain_publicWeight::TakeArrival(int lane, const QString &plate, const QString &carNo,
                                        const QString &pictureFile, bool manual, TKTCamera *camera)
{
    const LaneRefs l = Lane(lane);
    if (l.likeTimer->isActive()) {
        l.likeTimer->stop();
        *l.likeCounter = QStringLiteral("0");
    }
    l.plateBox->setText(carNo);
    *l.plateImage = KtTrim(pictureFile);
    *l.triggerCamera = camera;
    if (camera) {
        if (!manual)
            camera->OpenGate();
        camera->SendLedCommand(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), kLedDisplayCommand, 0);
        camera->SendLedCommand(carNo, kLedDisplayCommand, 1);
        camera->SendLedCommand(QString(), kLedDisplayCommand, 2);
        camera->Announce(carNo + QStringLiteral("请上磅"));
        camera->WritePlateIni(l.slot);
    }
    *l.rasterTicks = 0;
    // The back office may write the plate differently: a queue holding the typed plate follows.
    if (SameText(l.queueBox->text(), plate) && carNo != plate)
        l.queueBox->setText(carNo);
}

bool TFrmMain_publicWeight::AskPlateChange(int lane, QString &shown, QString &newPlate)
{
    const LaneRefs l = Lane(lane);
    if (*l.weighed || l.stateLabel->text() == QStringLiteral("已完成")) {
        Announce(QStringLiteral("过磅已完成,不能修改车牌.建议称重前改"), l.lane);
        return false;
    }
    // The password dialog and the keyboard pump messages: a plate typed for the truck the lane
    // showed when the operator began is not given to another that took the lane meanwhile.
    const quint64 epoch = *l.epoch;
    const QString lanePlate = KtTrim(l.plateBox->text());
    if (KtTrim(PWLoadometer.commPort) != QLatin1String("0") && !CheckOperatorPassword(PWOperatePassword))
        return false;
    shown = !KtTrim(l.plateBox->text()).isEmpty() ? KtTrim(l.plateBox->text()) : KtTrim(l.queueBox->text());
    if (!AskNewPlate(l.lane, shown, newPlate))
        return false;
    return epoch == *l.epoch && KtTrim(l.plateBox->text()) == lanePlate;
}

void TFrmMain_publicWeight::StartTypedPlate(int lane, const QString &shown, const QString &newPlate)
{
    const LaneRefs l = Lane(lane);
    TKTCamera *camera = PlateChangeCamera(l.lane);
    const QString queued = KtTrim(l.queueBox->text());
    if ((!shown.isEmpty() && queued == shown) || queued.isEmpty())
        l.queueBox->setText(newPlate);
    PlateArrived(l.lane, newPlate, *l.queueImage, true, camera);
}

void TFrmMain_publicWeight::WireClick(QPushButton *button, std::function<void()> handler)
{
    if (!button)
        return;
    connect(button, &QPushButton::clicked, this, [handler] {
        try {
            handler();
        } catch (...) {
        }
    });
}

void TFrmMain_publicWeight::EmptyLane(int lane, bool takeUp)
{
    const LaneRefs l = Lane(lane);
    const bool same = SameText(l.queueBox->text(), l.plateBox->text());
    if (l.lane == 2)
        ResetLaneB();
    else
        ResetLaneA();
    l.plateBox->setFocus();
    if (same) {
        l.queueBox->clear();
        l.queueImage->clear();
        if (l.queueLast)
            l.queueLast->clear();
        *l.queuedCamera = nullptr;
    } else if (takeUp && !KtTrim(l.queueBox->text()).isEmpty()) {
        PlateArrived(l.lane, KtTrim(l.queueBox->text()), KtTrim(*l.queueImage), false, *l.queuedCamera);
    }
}

void TFrmMain_publicWeight::LaneRetryTick(int lane)
{
    // The tick's busy flag is held by its guard and released on every way out.
    const LaneRefs l = Lane(lane);
    if (KtTrim(l.plateBox->text()).isEmpty() && !KtTrim(l.queueBox->text()).isEmpty()
        && StrToIntDef(*l.likeCounter, 0) < StrToIntDef(*l.maxLike, 0)) {
        *l.likeCounter = QString::number(StrToIntDef(*l.likeCounter, 0) + 1);
        try {
            if (!KtTrim(l.queueBox->text()).isEmpty())
                PlateArrived(l.lane, l.queueBox->text(), *l.queueImage, false, *l.queuedCamera);
        } catch (...) {
        }
        return;
    }
    l.likeTimer->stop();
    *l.likeCounter = QStringLiteral("0");
}

bool TFrmMain_publicWeight::AskNewPlate(int lane, const QString &shown, QString &newPlate)
{
    QString typed;
    bool confirmed = false;
    if (plateKeyboardHook) {
        confirmed = plateKeyboardHook(shown, typed);
    } else {
        std::unique_ptr<TCarKeyboardBase> keyboard;
        if (kioskMode)
            keyboard = std::make_unique<TFrmCarKeyboard>(this);
        else if (lane == 2)
            keyboard = std::make_unique<TFrmCarKeyboardPC>(this);
        else
            keyboard = std::make_unique<TFrmCarKeyboardPC_GD>(this);
        keyboard->edt_carNumber->setText(shown);
        keyboard->exec();
        confirmed = keyboard->Confirmed;
        typed = keyboard->edt_carNumber->text();
    }
    newPlate = confirmed ? PlateRules::NormalizePlate(typed, QString()) : QString();
    return !newPlate.isEmpty();
}

TKTCamera *TFrmMain_publicWeight::PlateChangeCamera(int lane)
{
    const LaneRefs l = Lane(lane);
    if (*l.queuedCamera)
        return *l.queuedCamera;
    TKTCamera *left = FindCameraById(l.leftId);
    TKTCamera *right = FindCameraById(l.rightId);
    TKTCamera *reader = nullptr;
    if (left && left->GetStatus())
        reader = left;
    else if (right && right->GetStatus())
        reader = right;
    if (reader && reader->ReadPlateIni(l.slot)) {
        const int id = reader->secondReading().cameraId;
        if (id == l.leftId || id == l.rightId)
            return FindCameraById(id);
    }
    return nullptr;
}

bool TFrmMain_publicWeight::CheckCanWeigh(int lane, const QString &arriveType)
{
    const LaneRefs l = Lane(lane);
    const QString verb = arriveType == QStringLiteral("02重车复磅") ? QStringLiteral("复磅") : QStringLiteral("过磅");
    if (KtTrim(l.plateBox->text()).isEmpty()) {
        Announce(QStringLiteral("无车牌,不能") + verb, l.lane);
        return false;
    }
    if (l.curtainsEnabled) {
        const bool c1 = *l.curtain1 == QLatin1String("1");
        const bool c2 = *l.curtain2 == QLatin1String("1");
        if (c1 != c2) {
            const QString tailShort = QStringLiteral("车尾未通过光栅，请向前一点");
            const QString headOver = QStringLiteral("车头超出光栅，请向后一点");
            TKTCamera *trigger = *l.triggerCamera;
            QString text;
            if (trigger && trigger->msgHint == l.leftId)
                text = c1 ? tailShort : headOver;
            else if (trigger && trigger->msgHint == l.rightId)
                text = c1 ? headOver : tailShort;
            else
                text = QStringLiteral("车超出地磅范围，请核对下");
            Announce(text, l.lane);
            return false;
        }
    }
    const QString reading = KtTrim(*l.reading);
    if (RefuseLightReading(reading, l.lane))
        return false;
    // A failed poll's stand-in is never a settled weight, whatever the lamp's visibility.
    // A failed poll's stand-in, or an old value repeated for want of a reading, is never a
    // settled weight, whatever the lamp's visibility.
    if ((!l.lamp->isHidden() && LampIsYellow(l.lamp)) || *l.readingFailed || *l.failedReadings != 0
        || !SameText(*l.reading, *l.reading2)
        || !SameText(*l.reading, *l.reading3)) {
        Announce(reading + QStringLiteral("地磅重量未稳定,请稍等5秒后重复操作"), l.lane);
        return false;
    }
    *l.weighBox = reading;
    return true;
}

bool TFrmMain_publicWeight::CaptureAndUploadShots(int lane)
{
    // Lane A: three monitors, a picture only when its upload mode is on and its file exists,
    // uploaded under the camera id and plate. Lane B: two monitors numbered 3 and 4, every
    // snapshot's file kept, uploaded without a name, only picture 3 tells it is uploading.
    const bool laneA = lane != 2;
    const LaneRefs l = Lane(lane);
    // The pauses and uploads pump messages: once the lane is reset its picture boxes belong to
    // the next truck, and nothing of this one's pictures is written into them.
    const quint64 epoch = *l.epoch;
    auto laneGone = [&] { return *l.epoch != epoch; };
    try {
        struct Shot {
            int id;
            QString *box;
            QString *url;
            const QString *mode;
            int pauseMs;
            int number;
            bool tellUploading;
        };
        std::vector<Shot> shots;
        if (laneA)
            shots = {{cidAMid, &Edt_aImageLeft, &Edt_aImageLeftUrl, &aMidEnabled, 200, 1, true},
                     {cidAMid2, &Edt_aImageRight, &Edt_aImageRightUrl, &aMidEnabled2, 300, 2, true},
                     {cidAMid3, &Edt_aImageClient, &Edt_aImageClientUrl, &aMidEnabled3, 300, 3, true}};
        else
            shots = {{cidBMid, &Edt_bImageLeft, &Edt_bImageLeftUrl, &bMidEnabled, 200, 3, true},
                     {cidBMid2, &Edt_bImageRight, &Edt_bImageRightUrl, &bMidEnabled2, 300, 4, false}};
        const QString tag = laneA ? QStringLiteral("aketraWegihtImage") : QStringLiteral("bketraWegihtImage");
        const QString plate = KtTrim(l.plateBox->text());
        const QString state = l.stateLabel->text();
        for (Shot &s : shots) {
            if (!s.box->isEmpty())
                continue;
            TKTCamera *camera = FindCameraById(s.id);
            if (!camera || !camera->Snapshot(plate))
                continue;
            const bool upload = StrToIntDef(*s.mode, 0) > 0;
            if (laneA) {
                if (!upload)
                    continue;
                PumpWait(s.pauseMs);
                if (laneGone())
                    return false;
                const QString file = camera->snapFileName();
                if (!file.isEmpty() && QFileInfo::exists(ExePath(file)))
                    *s.box = file;
            } else {
                *s.box = camera->snapFileName();
                if (upload)
                    PumpWait(s.pauseMs);
                if (laneGone())
                    return false;
            }
        }
        QStringList files;
        for (const Shot &s : shots)
            files << *s.box;
        LogTag(plate + QLatin1Char('(') + state + QStringLiteral("):") + files.join(QLatin1Char(',')), tag);
        for (Shot &s : shots) {
            const int mode = StrToIntDef(*s.mode, 0);
            if (mode <= 0 || s.box->isEmpty() || !s.url->isEmpty())
                continue;
            const QString n = QString::number(s.number);
            if (s.tellUploading)
                Announce(QStringLiteral("正在上传图片") + n + QStringLiteral(",稍等"), l.lane);
            QString base64;
            FileToBase64(ExePath(*s.box), false, false, base64, 0, 0);
            if (base64 == QLatin1String("error")) {
                LogTag(plate + QLatin1Char('(') + state + QStringLiteral("):") + *s.box
                           + QStringLiteral("【生成base64字符串识别】"),
                       tag);
                s.box->clear();
            } else if (!base64.isEmpty()) {
                QString url;
                PublicWeight_UploadImageBase64(base64, laneA ? QString::number(s.id) + plate : QString(), url);
                if (laneGone())
                    return false;
                *s.url = url;
            }
            if (s.url->isEmpty()) {
                if (mode == 1) {
                    Announce(QStringLiteral("上传图片") + n + QStringLiteral("失败,请重新点击"), l.lane);
                    return false;
                }
                // Mode 2 leaves the picture out; the memo tells success only for an upload.
                LogTag(plate + QLatin1Char('(') + state + QStringLiteral("):") + *s.box + QStringLiteral("【上传失败】"),
                       tag);
                continue;
            }
            AddMemoLog(QStringLiteral("上传图片") + n + QStringLiteral("成功"));
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TFrmMain_publicWeight::WeighButtonClick(int lane, QPushButton *button, int noPlateTarget, bool withPassword)
{
    const LaneRefs l = Lane(lane);
    if (*l.timerBusy || *l.weighBusy)
        return;
    if (withPassword) {
        if (!CheckOperatorPassword(PWOperatePassword))
            return;
        // The password dialog pumps messages: test the flags again.
        if (*l.timerBusy || *l.weighBusy)
            return;
    }
    // The password weighing takes the reading as it is.
    RunWeighButton(lane, button, noPlateTarget, !withPassword);
}

void TFrmMain_publicWeight::FinishLane(int lane)
{
    const QString tag = appKey + (lane == 2 ? QStringLiteral("_finishWeightB") : QStringLiteral("_finishWeightA"));
    try {
        EmptyLane(lane, true);
    } catch (const std::exception &e) {
        LogTag(QString::fromLocal8Bit(e.what()), tag);
    } catch (...) {
        LogTag(lane == 2 ? QStringLiteral("FinishLaneB") : QStringLiteral("FinishLaneA"), tag);
    }
}

void TFrmMain_publicWeight::BtnClearClick(int lane)
{
    const QString tag = lane == 2 ? QStringLiteral("ketraPublicWeight_finishWeightClearB")
                                  : QStringLiteral("ketraPublicWeight_finishWeightClearA");
    try {
        const LaneRefs l = Lane(lane);
        const QString ask = lane == 2 ? QStringLiteral("未过磅B,确定清空车牌吗？") : QStringLiteral("未过磅,确定清空车牌吗？");
        const quint64 epoch = *l.epoch;
        if (!*l.weighed && !KtTrim(l.plateBox->text()).isEmpty()) {
            if (!AskConfirm(ask))
                return;
            // The question pumps messages: a lane emptied meanwhile may hold the next truck,
            // which the operator was not asked about.
            if (epoch != *l.epoch)
                return;
        }
        EmptyLane(lane, *l.weighed);
    } catch (const std::exception &e) {
        LogTag(QString::fromLocal8Bit(e.what()), tag);
    } catch (...) {
        LogTag(lane == 2 ? QStringLiteral("BtnClearBClick") : QStringLiteral("BtnClearAClick"), tag);
    }
}

void TFrmMain_publicWeight::RunWeighButton(int lane, QPushButton *button, int noPlateTarget, bool strict)
{
    const LaneRefs l = Lane(lane);
    BusyGuard busy(*l.weighBusy);
    HiddenWhileRunning hidden(button);
    if (KtTrim(PWLoadometer.loadometerNo).isEmpty()) {
        ShowMessageBox(QStringLiteral("地磅后台未能连接！点击确定后重新连接"));
        ReloadConfiguration();
        return;
    }
    if (KtTrim(l.plateBox->text()).isEmpty()) {
        Announce(QStringLiteral("没有车牌号,无法称重"), noPlateTarget);
        return;
    }
    try {
        if (l.lane == 2)
            WeighLaneB(QString(), strict);
        else
            WeighLaneA(QString(), strict);
    } catch (...) {
    }
    l.plateBox->setFocus();
}

bool TFrmMain_publicWeight::LaneWeighingInFlight(int lane)
{
    // The same flags that keep the weigh buttons from running twice.
    const LaneRefs l = Lane(lane);
    return *l.weighBusy || *l.timerBusy;
}

bool TFrmMain_publicWeight::RefuseDriveOffWhileWeighing(int lane)
{
    if (!LaneWeighingInFlight(lane))
        return false;
    AddMemoLog(WeighingInFlightText(lane));
    return true;
}

QString TFrmMain_publicWeight::WeighingInFlightText(int lane) const
{
    return QStringLiteral("正在称重,请等称重完成再下磅") + (lane == 2 ? laneLetterB : laneLetterA);
}

bool TFrmMain_publicWeight::DriveOffLane(int lane)
{
    const LaneRefs l = Lane(lane);
    try {
        if (KtTrim(l.plateBox->text()).isEmpty())
            return false;
        // A weighing that still waits on the back office must not let the truck go.
        if (RefuseDriveOffWhileWeighing(l.lane))
            return false;
        auto weighedOff = [&] {
            OpenExitBarrier(l.lane);
            Announce(QStringLiteral("请拿小票下磅,没有则联系管理员补打"), l.lane);
            return true;
        };
        if (*l.weighed)
            return weighedOff();
        if (!*l.driveOffConfirmed) {
            const quint64 epoch = *l.epoch;
            if (KtTrim(PWLoadometer.commStopBits) != QLatin1String("0")
                && !AskConfirm(QStringLiteral("未过磅,确定下地磅吗？")))
                return false;
            // The question pumps messages: the lane may have been emptied, or a weighing may
            // have started or ended, while it was open.
            if (epoch != *l.epoch || RefuseDriveOffWhileWeighing(l.lane))
                return false;
            if (*l.weighed)
                return weighedOff();
            *l.rasterTicks = 0;
        }
        *l.driveOffConfirmed = true;
        OpenExitBarrier(l.lane);
        Announce(QStringLiteral("无法称重,可先下磅,请联系管理员处理"), l.lane);
        return true;
    } catch (...) {
        return true;
    }
}

void TFrmMain_publicWeight::BtnDownClick(int lane)
{
    const LaneRefs l = Lane(lane);
    bool sent = false;
    {
        HiddenWhileRunning hidden(l.downButton);
        sent = DriveOffLane(l.lane);
    }
    if (sent)
        l.downButton->setStyleSheet(QStringLiteral("color: red;"));
    l.plateBox->setFocus();
}
