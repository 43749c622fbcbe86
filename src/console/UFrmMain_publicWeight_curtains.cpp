// The end of a truck's visit: the curtain supervision (rasterTimer), the exit barrier, the
// drive-off, and lane A's reset, finish and clear.
#include "UFrmMain_publicWeight.h"

#include "NumberText.h"
#include "ScopeGuard.h"
#include "UnitPLC_XinJe.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ktCamera.h"

namespace {

// One lane as the supervision sees it.
struct CurtainLane {
    // The pointers lead to the window's own members, so states, latches and ticks written through
    // them outlast the tick. The flags and camera ids held by value are copies of this moment.
    QLineEdit *plateBox;
    // A state tells whether the curtain is cut in this tick, a latch whether it has been cut since
    // the visit began; both hold "1" or "0".
    QString *state1, *state2, *latch1, *latch2;
    QPushButton *button1, *button2;
    QFrame *lamp1, *lamp2;
    const QString *reading;
    const bool *readingFailed;
    bool curtainsEnabled;
    const QString *caption1, *caption2;
    const bool *weighed, *driveOff;
    // A pointer to the member, not to the camera, so that each use sees the camera set at that
    // time, or null if none started the visit.
    TKTCamera *const *trigger;
    int leftId, rightId;
    int *ticks;
    int target;
    std::function<void()> finish;
    // The lanes are built anew in each tick, so this begins as false and keeps one tick from
    // ending the same visit twice.
    bool finished = false;

    bool hasPlate() const { return !KtTrim(plateBox->text()).isEmpty(); }
    // A reading that is no number counts as 0.
    double value() const { return StrToFloatDef(*reading, 0); }
    // A failed poll's stand-in reading never counts as an empty scale.
    bool emptyScale(double threshold) const { return !*readingFailed && value() <= threshold; }
};

const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

} // namespace

bool TFrmMain_publicWeight::OpenExitBarrier(int lane)
{
    const bool laneA = lane == 1;
    if (lane != 1 && lane != 2)
        return false;
    // The camera that read the plate stands at the entry, so the barrier to open is the one at the
    // other end of the lane.
    TKTCamera *trigger = laneA ? triggerCameraA : triggerCameraB;
    TKTCamera *left = FindCameraById(laneA ? cidALeft : cidBLeft);
    TKTCamera *right = FindCameraById(laneA ? cidARight : cidBRight);
    // A mode that is no number counts as 0.
    const int leftMode = StrToIntDef(laneA ? aLeftEnabled : bLeftEnabled, 0);
    const int rightMode = StrToIntDef(laneA ? aRightEnabled : bRightEnabled, 0);
    const int slot = lane;
    bool opened = false;
    if (trigger) {
        // A trigger that is neither end of this lane gives null, and then no barrier opens.
        TKTCamera *far = trigger == left ? right : (trigger == right ? left : nullptr);
        if (far) {
            opened = far->OpenGate();
            // The trigger is marked whether or not the far barrier opened. Without a trigger, in
            // the branches below, the mark goes to the camera that was told to open.
            trigger->MarkPlateIniDone(slot);
        }
    } else if (leftMode >= 2 && rightMode == 0) {
        if (right) {
            opened = right->OpenGate();
            right->MarkPlateIniDone(slot);
        }
    } else if (rightMode >= 2 && leftMode == 0) {
        if (left) {
            opened = left->OpenGate();
            left->MarkPlateIniDone(slot);
        }
    }
    if (opened)
        AddMemoLog(QStringLiteral("已抬杆,请下地磅") + (laneA ? laneLetterA : laneLetterB));
    return false;
}

// Each tick rebuilds the curtain picture first and only then judges the trucks: weighed ones that
// have left the scale, then unweighed ones that do not drive on. The judgement relies on states
// and latches of this same tick.
void TFrmMain_publicWeight::CurtainTick()
{
    CurtainLane lanes[2] = {
        {edt_carNo_input, &curtainState1, &curtainState2, &curtainLatch1, &curtainLatch2, BtnG1, BtnG2, ShapeG1,
         ShapeG2, &Edt_weightValue, &weightFailedA, raster_aenabled, &raster1_caption, &raster2_caption, &weighedA,
         &driveOffConfirmedA, &triggerCameraA, cidALeft, cidARight, &rasterTicksA, 1, [this] { FinishLaneA(); }},
        {edt_carNo_output, &curtainState3, &curtainState4, &curtainLatch3, &curtainLatch4, BtnG3, BtnG4, nullptr,
         nullptr, &Edt_weightValue11, &weightFailedB, raster_benabled, &raster3_caption, &raster4_caption, &weighedB,
         &driveOffConfirmedB, &triggerCameraB, cidBLeft, cidBRight, &rasterTicksB, 2,
         [this] { FinishLaneB(); }},
    };
    // 1. States back to "0", buttons black, lamps hidden.
    for (CurtainLane &l : lanes) {
        *l.state1 = *l.state2 = kOff;
        // Done before the plate check below, so that with both lanes empty the buttons and lamps
        // show nothing left from the last truck.
        SetCurtainColour(l.button1, l.lamp1, kOff, kOff);
        SetCurtainColour(l.button2, l.lamp2, kOff, kOff);
    }
    if (!lanes[0].hasPlate() && !lanes[1].hasPlate())
        return;
    // An unreadable setting gives 0.2.
    const double threshold = StrToFloatDef(zeroThreshold, 0.2);

    // 4. Read the curtains, or latch by weight where none are read.
    if (!rasterIP.isEmpty() && (raster_aenabled || raster_benabled)) {
        bool read = false;
        try {
            // If the read fails or throws, the states stay "0" from step 1 and the latches stay as
            // they were.
            read = plc && plc->ReadArea(QStringLiteral("X"), 12);
        } catch (...) {
        }
        if (read) {
            for (CurtainLane &l : lanes) {
                if (l.curtainsEnabled) {
                    plc->GetInput(*l.caption1, *l.state1);
                    plc->GetInput(*l.caption2, *l.state2);
                } else if (!*l.readingFailed && l.value() >= threshold) {
                    *l.latch1 = *l.latch2 = kOn;
                }
            }
        }
    } else {
        for (CurtainLane &l : lanes)
            if (l.emptyScale(threshold))
                *l.latch1 = *l.latch2 = kOn;
    }
    // 5.-6. Latches and colours.
    for (CurtainLane &l : lanes) {
        // Latches are set here but not cleared, so a cut seen in a single tick is remembered until
        // the lane is reset.
        if (*l.state1 == kOn)
            *l.latch1 = kOn;
        if (*l.state2 == kOn)
            *l.latch2 = kOn;
        SetCurtainColour(l.button1, l.lamp1, *l.state1, *l.latch1);
        SetCurtainColour(l.button2, l.lamp2, *l.state2, *l.latch2);
    }

    // The far curtain of a camera-started lane, clear now and passed before, lets the truck
    // go at once; otherwise both latches speed the count up. Only read curtains mean a pass.
    auto leaveRule = [](CurtainLane &l) -> bool {
        // Started by the left camera, the truck leaves past curtain 2: state "0" with latch "1"
        // there means it is through. With no trigger and both latches set, 4 extra ticks are added
        // to the caller's 1, so in step 7 a count from 0 reaches 10 in two ticks instead of ten.
        TKTCamera *trigger = *l.trigger;
        if (trigger && l.curtainsEnabled) {
            if (trigger->msgHint == l.leftId && *l.state2 == kOff && *l.latch2 == kOn)
                return true;
            if (trigger->msgHint == l.rightId && *l.state1 == kOff && *l.latch1 == kOn)
                return true;
        } else if (!trigger && *l.latch1 == kOn && *l.latch2 == kOn) {
            *l.ticks += 4;
        }
        return false;
    };
    auto finish = [](CurtainLane &l) {
        // Marked before the call, so that a finish that throws is not tried again in this tick.
        l.finished = true;
        l.finish();
    };

    // 7. A weighed truck that has left the empty scale.
    for (CurtainLane &l : lanes) {
        // Each lane has its own try, so trouble in one does not stop the supervision of the other.
        try {
            // A reading below zero does not count as a scale that was left. With a threshold of
            // 0.2, 0.1 passes, while 0.25 and -0.1 do not.
            if (*l.weighed && l.hasPlate() && l.value() >= 0 && l.emptyScale(threshold)) {
                if (leaveRule(l))
                    finish(l);
                *l.ticks += 1;
                if (*l.ticks >= 10 && !l.finished)
                    finish(l);
            }
        } catch (...) {
        }
    }
    if (lanes[0].finished && lanes[1].finished)
        return;

    // 9. A truck that does not drive on, or that was sent off unweighed.
    for (CurtainLane &l : lanes) {
        try {
            // Only a lane with an unweighed truck, both curtains clear and an empty scale goes on
            // counting; a truck standing in a curtain or on the scale holds the count.
            if (*l.weighed || !l.hasPlate() || *l.state1 != kOff || *l.state2 != kOff || l.finished
                || !l.emptyScale(threshold))
                continue;
            const QString plate = l.plateBox->text();
            *l.ticks += 1;
            // Tested for equality so that the reminder is spoken once and not in each later tick.
            // The message at 180 speaks of 3 minutes, which fits one tick a second.
            if (*l.ticks == 90)
                Announce(QStringLiteral("车号:") + plate + QStringLiteral(", 请快上磅称重"), l.target);
            if (*l.ticks >= 180) {
                Announce(QStringLiteral("车号:") + plate + QStringLiteral("超过3分钟未上磅,请后退重新识别车牌"), l.target);
                finish(l);
            }
            // A truck sent off unweighed counts twice per tick, so from 0 it is finished in the
            // fifth tick (2, 4, 6, 8, 10). With no trigger and both latches set it is 6 per tick,
            // and the second one ends it.
            if (*l.driveOff && !l.finished) {
                if (leaveRule(l)) {
                    finish(l);
                } else {
                    *l.ticks += 1;
                    if (*l.ticks >= 10)
                        finish(l);
                }
            }
        } catch (...) {
        }
    }
}

void TFrmMain_publicWeight::ResetLaneA()
{
    // weighBusyA belongs to the weigh buttons: a reset that runs while a weighing waits on the
    // back office leaves it to them, and the new epoch tells that weighing its lane is gone.
    ++laneEpochA;
    weighedA = false;
    driveOffConfirmedA = false;
    // An empty plate box is what makes CurtainTick pass over the lane.
    edt_carNo_input->clear();
    edt_idcard_input->clear();
    Edt_carNo_inputImage.clear();
    Edt_carNo_inputImageUrl.clear();
    ClearLaneALookup();
    // Otherwise the next truck, if no camera started it, would be judged and let out by the last
    // truck's entry side.
    triggerCameraA = nullptr;
    Edt_arriveWeigh.clear();
    testWeightA = QStringLiteral("0.00");
    Edt_aImageLeft.clear();
    Edt_aImageRight.clear();
    Edt_aImageClient.clear();
    Edt_aImageLeftUrl.clear();
    Edt_aImageRightUrl.clear();
    Edt_aImageClientUrl.clear();
    ClearLaneRecords(true);
    // A leftover count would shorten the next visit: with 8 left, a weighed truck would be
    // finished after 2 ticks on an empty scale instead of 10.
    rasterTicksA = 0;
    curtainState1 = curtainState2 = curtainLatch1 = curtainLatch2 = kOff;
    SetCurtainColour(BtnG1, ShapeG1, curtainState1, curtainLatch1);
    SetCurtainColour(BtnG2, ShapeG2, curtainState2, curtainLatch2);
    BtnDownA->setStyleSheet(QStringLiteral("color: blue;"));
    likeCounterA = QStringLiteral("0");
}

// Lane A's finish, clear and drive-off hand over to routines that take the lane number; 1 is lane
// A, as in OpenExitBarrier.
void TFrmMain_publicWeight::FinishLaneA()
{
    FinishLane(1);
}

void TFrmMain_publicWeight::BtnClearAClick()
{
    BtnClearClick(1);
}

bool TFrmMain_publicWeight::DriveOffLaneA()
{
    return DriveOffLane(1);
}

void TFrmMain_publicWeight::BtnDownAClick()
{
    BtnDownClick(1);
}
