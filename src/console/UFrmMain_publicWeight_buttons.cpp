// The operator and test buttons of the console, and the wiring of lane A's road into the
// window (buttons, keys and timer ticks).
#include "UFrmMain_publicWeight.h"

#include <QCoreApplication>
#include <QEvent>

#include "NumberText.h"
#include "ScopeGuard.h"
#include "UFrmBaseClassWeigh.h"
#include "UFrmNfc.h"
#include "UFrmNfcCheck.h"
#include "UFrmNfcMaterialCar.h"
#include "UFrmNfcShip.h"
#include "UFrmTareWeighUpdate.h"
#include "UnitPublicWeight.h"
#include "UnitPublicWeight_jl.h"
#include "ketraLogUnit.h"
#include "ktCamera.h"
#include "ktIdcard.h"

namespace {

// Double clicks on the device-number panel (a label has no signal for them).
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    // A double click runs the action and is consumed by the true result, so the watched widget
    // does not see it. An exception stops here because Qt's event dispatch must not be left by
    // one. Other events take the base class's way.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            try {
                m_action();
            } catch (...) {
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// Called once per window: the Return connections below are lambdas, which Qt cannot recognise as
// duplicates, so a second call would run the plate handler twice for one key press.
void TFrmMain_publicWeight::InstallLaneARoad()
{
    auto wire = [this](QPushButton *button, std::function<void()> handler) { WireClick(button, std::move(handler)); };
    wire(BtnWeightA, [this] { BtnWeightAClick(); });
    wire(BtnWeightPasswordA, [this] { BtnWeightPasswordAClick(); });
    wire(BtnDownA, [this] { BtnDownAClick(); });
    wire(BtnCarInput, [this] { BtnCarInputClick(); });
    wire(BtnClearA, [this] { BtnClearAClick(); });
    wire(BtnTestA, [this] { BtnTestAClick(); });
    // Both ticket buttons share one handler, which tells them apart by the button it is given.
    wire(BtnPrintBDA, [this] { BtnPrintBDAClick(BtnPrintBDA); });
    wire(BtnPrintBDB, [this] { BtnPrintBDAClick(BtnPrintBDB); });
    wire(BtnTestB, [this] { BtnTestBClick(); });
    wire(BtnG1, [this] { BtnGnClick(1); });
    wire(BtnG2, [this] { BtnGnClick(2); });
    wire(BtnG3, [this] { BtnGnClick(3); });
    wire(BtnG4, [this] { BtnGnClick(4); });
    wire(BtnG, [this] { BtnGClick(); });
    wire(BtnImage, [this] { BtnImageClick(); });
    wire(BtnList, [this] { BtnListClick(); });
    wire(BtnNFC, [this] { BtnNFCClick(); });
    wire(BtnNFCShip, [this] { BtnNFCShipClick(); });
    wire(BtnNFCCheck, [this] { BtnNFCCheckClick(); });
    wire(BtnBaseClassWeigh, [this] { BtnBaseClassWeighClick(); });
    wire(BtnShipOutside2, [this] { BtnShipOutside2Click(); });
    wire(BtnRepeat, [this] { BtnRepeatClick(); });
    wire(BtnLeave, [this] { BtnLeaveClick(); });
    wire(BtnLeaveRight, [this] { BtnLeaveRightClick(); });
    // Return in the plate box or in the ID-card box ends in the same handler, called with 13, the
    // key code of Return. The catch keeps an exception from leaving the slot into Qt's event loop.
    for (QLineEdit *box : {edt_inputPlate, edt_idcard_input})
        connect(box, &QLineEdit::returnPressed, this, [this] {
            try {
                edt_inputPlateKeyPress(13);
            } catch (...) {
            }
        });
    edt_MachineCode->installEventFilter(new DoubleClickFilter(this, [this] { edt_MachineCodeDblClick(); }));

    weightPollTick = [this] { PollWeights(); };
    rasterTick = [this] { CurtainTick(); };
    inputTick = [this] { LaneAIdcardTick(); };
    inputLikeTick = [this] { LaneARetryTick(); };
    // Milliseconds: the retry tick is spaced 10 seconds apart. Setting the interval does not start
    // a timer that is stopped.
    inputLikeTimer->setInterval(10000);
    SetLamp(Shape1, QStringLiteral("yellow"));
    SetLamp(Shape2, QStringLiteral("yellow"));
}

// A refused password leaves everything as it was, focus included. After the list, by hook or by
// window, the focus returns to the plate box.
void TFrmMain_publicWeight::BtnListClick()
{
    if (!CheckOperatorPassword(PWOperatePassword))
        return;
    if (recordListHook)
        recordListHook();
    else
        ShowRecordList();
    edt_carNo_input->setFocus();
}

// A true answer from the version window, or from the hook that replaces it, means that the program
// ends to be updated.
void TFrmMain_publicWeight::edt_MachineCodeDblClick()
{
    if (versionWindowHook ? versionWindowHook() : ShowVersionWindow())
        EndProgramForUpdate();
}

namespace {
// The number dialog of the test weights; true with the typed kilograms when confirmed.
bool AskTestWeight(TFrmMain_publicWeight *w, QString &typed)
{
    // With a hook set no dialog is built, and the hook's answer and typed text are used as they
    // come.
    if (w->numberDialogHook)
        return w->numberDialogHook(QStringLiteral("重量"), typed);
    TFrmTareWeighUpdate dialog(w);
    dialog.ItemName = QStringLiteral("重量");
    dialog.PasswordMode = false;
    dialog.DecimalsMode = 4;
    dialog.exec();
    // The text is copied out even when the dialog was cancelled, so a caller must look at the
    // result before using it.
    typed = dialog.edt_tareWeigh->text();
    return dialog.Confirmed;
}

// A test weight as the poll takes it: any text that reads as zero ("0", "0.0", nothing) is
// "0.00", the test weight switched off, so that the lane shows its scale again.
QString TestWeightText(const QString &typed)
{
    // Text that is no number takes the default 0 and so switches the test weight off as well;
    // "12.50" is kept exactly as typed.
    return StrToFloatDef(typed, 0) == 0 ? QStringLiteral("0.00") : typed;
}
} // namespace

// A cancelled dialog keeps the current test weight. A confirmed one stays in force until it is
// changed here or ResetLaneA puts it back to "0.00".
void TFrmMain_publicWeight::BtnTestAClick()
{
    QString typed;
    if (AskTestWeight(this, typed))
        testWeightA = TestWeightText(typed);
}

void TFrmMain_publicWeight::BtnTestBClick()
{
    QString typed;
    if (AskTestWeight(this, typed))
        testWeightB = TestWeightText(typed);
}

// Plays a truck cutting one curtain. The next CurtainTick sets the state back to "0" but keeps the
// latch, so the curtain goes on counting as passed, just as after a real cut.
void TFrmMain_publicWeight::BtnGnClick(int curtain)
{
    QPushButton *buttons[4] = {BtnG1, BtnG2, BtnG3, BtnG4};
    QString *states[4] = {&curtainState1, &curtainState2, &curtainState3, &curtainState4};
    QString *latches[4] = {&curtainLatch1, &curtainLatch2, &curtainLatch3, &curtainLatch4};
    // Curtains 3 and 4 have no lamp; the null pointer is handed on to SetCurtainColour, as
    // CurtainTick does for lane B.
    QFrame *lamps[4] = {ShapeG1, ShapeG2, nullptr, nullptr};
    if (curtain < 1 || curtain > 4)
        return;
    const int i = curtain - 1;
    // isHidden() is true only for a button hidden itself, not for one whose parent is out of
    // sight.
    if (buttons[i]->isHidden())
        return;
    *states[i] = *latches[i] = QStringLiteral("1");
    SetCurtainColour(buttons[i], lamps[i], *states[i], *latches[i]);
}

// Tries the display and the barrier of lane A's left camera. The two results are logged apart, and
// a failed display command does not keep the barrier from opening.
void TFrmMain_publicWeight::BtnGClick()
{
    TKTCamera *camera = FindCameraById(cidALeft);
    if (!camera)
        return;
    AddMemoLog(camera->SendLedCommand(sampleTestPlate, kLedDisplayCommand, 1) ? QStringLiteral("左摄像头 发送车牌号成功！")
                                                                             : QStringLiteral("左摄像头 发送车牌号失败！"));
    AddMemoLog(camera->OpenGate() ? QStringLiteral("左摄像头 抬杆成功！") : QStringLiteral("左摄像头 抬杆失败！"));
}

// Two independent trials: the plate lookup for the sample ID number, then a card on the first
// reader. A lookup without a plate logs nothing, and the reader is tried all the same.
void TFrmMain_publicWeight::BtnImageClick()
{
    TPWBaseWeight rec;
    rec.driverId = sampleTestIdNumber;
    if (BaseWeightQdx_GetCarNoByIdNumber(rec) && !rec.carNo.isEmpty())
        AddMemoLog(sampleTestIdNumber + QLatin1Char(' ') + rec.carNo);
    TKTIdcard *reader = IdcardReaders[0];
    if (!reader)
        return;
    if (reader->ReadIdNumber())
        AddMemoLog(QStringLiteral("身份证号！") + reader->idNumber);
    else
        AddMemoLog(QStringLiteral("错误") + reader->msg);
}

// The flow buttons stay hidden for good (start-up); a click reaches these only if a screen
// showed them, and then the checks run before the screen.
bool TFrmMain_publicWeight::NfcLaneReady()
{
    if (KtTrim(edt_carNo_input->text()).isEmpty()) {
        Announce(QStringLiteral("未识别到车牌号,无法绑定NFC"), 0);
        return false;
    }
    // The label's text serves as the lane's "done" mark. BtnBaseClassWeighClick writes the same
    // word, so the two strings must stay equal.
    if (lbl_inputPlate->text() == QStringLiteral("已完成")) {
        Announce(QStringLiteral("已完成！无需重复刷卡"), 0);
        return false;
    }
    return true;
}

// The checks run from plate to scale to CheckCanWeighA, and the first refusal ends the click
// before a card screen exists. The setting then picks the screen: "1" gives the material-car one,
// other values the plain one.
void TFrmMain_publicWeight::BtnNFCClick()
{
    if (!NfcLaneReady())
        return;
    if (RefuseLightReading(Edt_weightValue, 0))
        return;
    if (!CheckCanWeighA(QString()))
        return;
    if (PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar].configName == QLatin1String("1")) {
        TFrmNFCMaterialCar screen(*this);
        RunLaneACardScreen(screen);
    } else {
        TFrmNFC screen(*this);
        RunLaneACardScreen(screen);
    }
    edt_carNo_input->setFocus();
}

// Goes like BtnNFCClick but without the RefuseLightReading step.
void TFrmMain_publicWeight::BtnNFCShipClick()
{
    if (!NfcLaneReady())
        return;
    if (!CheckCanWeighA(QString()))
        return;
    {
        // The inner block destroys the screen before the focus goes back to the plate box.
        TFrmNFCShip screen(*this);
        RunLaneACardScreen(screen);
    }
    edt_carNo_input->setFocus();
}

void TFrmMain_publicWeight::BtnNFCCheckClick()
{
    BtnNFCCheck->hide();
    // Brings the button back on every way out, an exception included. While it is hidden, a second
    // click cannot open another check screen.
    ScopeExit showAgain([this] { BtnNFCCheck->show(); });
    // Lets the hiding be painted before the card screen takes over.
    QCoreApplication::processEvents();
    try {
        TFrmNFCCheck screen(*this);
        RunCardScreen(*this, screen);
    } catch (...) {
    }
}

void TFrmMain_publicWeight::BtnBaseClassWeighClick()
{
    const QString plate = KtTrim(edt_carNo_input->text());
    // Copied once, so that the checks' messages and the tare handed to the screen speak of the
    // same reading even if a poll changes the member meanwhile.
    const QString reading = Edt_weightValue;
    if (lbl_inputPlate->text() == QStringLiteral("已完成")) {
        Announce(QStringLiteral("已完成！无需重复写"), 0);
        return;
    }
    if (plate.isEmpty()) {
        Announce(QStringLiteral("未识别到车牌号,无法写班次皮重"), 0);
        return;
    }
    if (RefuseLightReading(reading, 0))
        return;
    // All three readings must be equal as text: "15.20", "15.20" and "15.18" are refused as not
    // yet stable.
    if (Edt_weightValue != Edt_weightValue2 || Edt_weightValue != Edt_weightValue3) {
        Announce(reading + QStringLiteral("地磅重量未稳定,请稍等"), 0);
        return;
    }
    // The screen waits on the shift-tare service: a lane emptied meanwhile holds another truck,
    // which this tare does not mark weighed.
    const quint64 epoch = laneEpochA;
    bool confirmed = false;
    TITBaseClassWeigh printed;
    {
        TFrmBaseClassWeigh screen(*this);
        screen.edt_carNo->setText(plate);
        screen.lbl_inputPlate->setText(lbl_inputPlate->text());
        screen.edt_tareWeigh->setText(ReformatNumberText(reading));
        RunCardScreen(*this, screen);
        // Both results are copied out here because the screen ends with this block.
        confirmed = screen.confirmed;
        printed = screen.newTare;
    }
    // ResetLaneA raises the epoch. If it was 7 when the screen opened and is 8 now, the tare
    // belongs to a truck that has gone, and the lane is left untouched.
    if (confirmed && epoch != laneEpochA)
        return;
    if (confirmed) {
        // From here CurtainTick treats the truck as weighed and ends the visit once the scale is
        // empty.
        weighedA = true;
        lbl_inputPlate->setText(QStringLiteral("已完成"));
        BaseWeight_Clear(lastWeighingA);
        // 补打 prints the shift-tare ticket again.
        laneTicketA = LaneTicket();
        laneTicketA.kind = LaneTicket::Kind::ShiftTare;
        laneTicketA.shiftTare = printed;
        return;
    }
    edt_carNo_input->setFocus();
}
