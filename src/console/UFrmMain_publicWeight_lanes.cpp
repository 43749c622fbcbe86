// Lane state: the resets of both lanes, the timer ticks' guards, the refresh button and the
// settings shortcuts.
#include "UFrmMain_publicWeight.h"

#include "NumberText.h"
#include "ScopeGuard.h"
#include "UFrmDialogKit.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

void TFrmMain_publicWeight::SetCurtainColour(QPushButton *button, QFrame *lamp, const QString &state,
                                             const QString &latch)
{
    QString colour = QStringLiteral("black");
    if (state == QLatin1String("1"))
        colour = QStringLiteral("red");
    else if (latch == QLatin1String("1"))
        colour = QStringLiteral("blue");
    if (button)
        button->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    if (lamp) {
        lamp->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(colour));
        lamp->setVisible(colour != QLatin1String("black"));
    }
}

// ResetLaneA lives with lane A's finish (UFrmMain_publicWeight_curtains.cpp).

void TFrmMain_publicWeight::ResetLaneB()
{
    weighedB = false;
    driveOffConfirmedB = false;
    weighBusyB = false;
    edt_carNo_output->clear();
    Edt_carNo_outputImage.clear();
    Edt_carNo_outputImageUrl.clear();
    lbl_outputPlate->clear();
    lbl_outputPlateFlag.clear();
    lbl_outputPlateBillId.clear();
    lbl_outputPlateEntryId.clear();
    lbl_outputPlateTableCode.clear();
    lbl_outputPlateIdcard.clear();
    triggerCameraB = nullptr;
    Edt_leaveWeigh.clear();
    testWeightB = QStringLiteral("0.00");
    Edt_bImageLeft.clear();
    Edt_bImageRight.clear();
    Edt_bImageClient.clear();
    Edt_bImageLeftUrl.clear();
    Edt_bImageRightUrl.clear();
    Edt_bImageClientUrl.clear();
    ClearLaneRecords(false);
    rasterTicksB = 0;
    curtainState3 = curtainState4 = curtainLatch3 = curtainLatch4 = QStringLiteral("0");
    SetCurtainColour(BtnG3, nullptr, curtainState3, curtainLatch3);
    SetCurtainColour(BtnG4, nullptr, curtainState4, curtainLatch4);
    BtnDownB->setStyleSheet(QStringLiteral("color: blue;"));
    likeCounterB = QStringLiteral("0");
}

// Timer ticks: each runs under its busy flag, so a tick that comes while the previous one is
// still inside a service call or dialog returns at once, and the flag is released on every
// way out. The lane routines of the weight poll, the curtain supervision, the ID-card timers
// and the lookup retries run inside these guards.
void TFrmMain_publicWeight::RunGuardedTick(bool &busy, const std::function<void()> &tick)
{
    if (busy)
        return;
    BusyGuard guard(busy);
    if (tick)
        tick();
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
                if (!edt_carNo_input->text().isEmpty())
                    BtnPrintBDA->click();
                if (!edt_carNo_output->text().isEmpty())
                    BtnPrintBDB->click();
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
    const bool confirmed = settingsWindowHook ? settingsWindowHook(kind) : RunSettingsWindow(kind);
    if (!confirmed)
        return;
    LoadSaveSettings(1);
    if (kind == 1) {
        // The lanes are not reset and the back-office configuration is not reloaded.
        ConnectDevices(0);
        auto retime = [](QTimer *t, int interval) {
            if (interval > 0 && t->interval() != interval)
                t->setInterval(interval);
        };
        retime(weightTimer, Console::TimerInterval(weightIPRate, 700));
        retime(rasterTimer, Console::TimerInterval(rasterIPRate, 800));
        retime(inputTimer, Console::TimerInterval(aInterval, 10000));
        retime(outputTimer, Console::TimerInterval(bInterval, 10000));
    } else {
        LoadBackendConfiguration();
    }
}

void TFrmMain_publicWeight::ClearLaneRecords(bool laneA)
{
    VCarWeightInfo_Clear(laneA ? weightInfoA : weightInfoB);
    BaseWeight_Clear(laneA ? lastWeighingA : lastWeighingB);
}

void TFrmMain_publicWeight::ClearLastWeighings()
{
    BaseWeight_Clear(lastWeighingA);
    BaseWeight_Clear(lastWeighingB);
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
}
