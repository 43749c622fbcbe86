// Lane B: a plate's arrival and queue against the cement weighing lines, the lookup retry, the
// plate change, the finish and clear steps, the weighing with its pictures and the five savers
// (with the stock documents of a second weighing), the weigh buttons, the drive-off and the
// automatic weighing timer. The machinery lane A shares lives in UFrmMain_publicWeight_lanes.cpp.
#include "UFrmMain_publicWeight.h"

#include <QDate>

#include "NumberText.h"
#include "ScopeGuard.h"
#include "UnitCementCamera.h"
#include "UnitCementCamera_stk.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"
#include "ktCamera.h"

namespace {

using namespace ConsoleTexts;
const QString kPurchase = QStringLiteral("pur_arrival_entry");
const QString kSale = QStringLiteral("sal_order_entry");
const QString kSmallCar = QStringLiteral("base_car_log");

// A saver's success: the driver's text, the line's new step, and an empty weigh time filled
// with the back office's print time (its own fallback is the local time).
bool CementSaved(TVCarWeightInfo &rec, bool saved, const QString &text, const QString &amount,
                 const QString &carFlag, QString &time)
{
    if (!saved)
        return false;
    rec.msg = text + amount;
    rec.carFlag = carFlag;
    if (KtTrim(time).isEmpty())
        PublicWeight_GetPrintTime(time);
    return true;
}

} // namespace

using Console::SameText;

void TFrmMain_publicWeight::InstallLaneBRoad()
{
    WireClick(BtnWeightB, [this] { BtnWeightBClick(); });
    WireClick(BtnWeightPasswordB, [this] { BtnWeightPasswordBClick(); });
    WireClick(BtnDownB, [this] { BtnDownBClick(); });
    WireClick(BtnCarOutput, [this] { BtnCarOutputClick(); });
    WireClick(BtnClearB, [this] { BtnClearBClick(); });
    outputTick = [this] { LaneBTimerTick(); };
    outputLikeTick = [this] { LaneBRetryTick(); };
    outputLikeTimer->setInterval(10000);
}

int TFrmMain_publicWeight::LaneBLookupType(TKTCamera *camera, bool arrival) const
{
    // Only a lane-B plate camera that recognises one way (2 entry, 3 exit, 4 exit facing in)
    // gives the direction; anything else looks up both ways.
    int mode = 1;
    if (camera) {
        int m = 0;
        if (camera->msgHint == cidBLeft)
            m = StrToIntDef(bLeftEnabled, 0);
        else if (camera->msgHint == cidBRight)
            m = StrToIntDef(bRightEnabled, 0);
        if (m >= 2 && m <= 4)
            mode = m;
    }
    if (arrival)
        return 10 + mode; // 14 skips the loaded-scale test and goes out as 13
    return mode == 4 ? 3 : mode;
}

void TFrmMain_publicWeight::SetLaneBStateText(const QString &carFlag)
{
    lbl_outputPlate->clear();
    const int flag = StrToIntDef(KtTrim(carFlag), 0);
    if (flag == 2)
        lbl_outputPlate->setText(kSecondDue);
    else if (flag < 2)
        lbl_outputPlate->setText(kFirstDue);
}

void TFrmMain_publicWeight::ShowLaneBLookup(const TVCarWeightInfo &rec)
{
    lbl_outputPlateFlag = rec.carFlag;
    lbl_outputPlateEntryId = rec.entryId;
    lbl_outputPlateBillId = rec.billId;
    lbl_outputPlateTableCode = rec.tableCode;
    SetLaneBStateText(rec.carFlag);
}

void TFrmMain_publicWeight::ClearLaneBLookup()
{
    lbl_outputPlateFlag.clear();
    lbl_outputPlateEntryId.clear();
    lbl_outputPlateBillId.clear();
    lbl_outputPlateTableCode.clear();
    lbl_outputPlate->clear();
}

void TFrmMain_publicWeight::ResetLaneB()
{
    // weighBusyB belongs to the weigh buttons: a reset that runs while a weighing waits on the
    // back office leaves it to them, and the new epoch tells that weighing its lane is gone.
    ++laneEpochB;
    weighedB = false;
    driveOffConfirmedB = false;
    edt_carNo_output->clear();
    Edt_carNo_outputImage.clear();
    Edt_carNo_outputImageUrl.clear();
    ClearLaneBLookup();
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

void TFrmMain_publicWeight::FinishLaneB()
{
    FinishLane(2);
}

void TFrmMain_publicWeight::BtnClearBClick()
{
    BtnClearClick(2);
}

void TFrmMain_publicWeight::PlateArrivedB(const QString &plate, const QString &pictureFile, bool manual,
                                          TKTCamera *camera)
{
    const int type = LaneBLookupType(camera, true);
    // Type 14 (exit facing in) skips the loaded-scale test and is looked up as 13.
    if (ArrivalMustWait(2, plate, manual, type != 14, camera))
        return;
    ArrivalScope waiting(*this, 2, plate);

    TVCarWeightInfo rec;
    rec.carNo = KtTrim(plate);
    if (!VCarWeightInfo_IsWeigh(rec, type == 14 ? 13 : type)) {
        TellRefusedArrival(2, plate, rec.msg, rec.code, camera);
        return;
    }
    const QString carNo = KtTrim(rec.carNo);
    TakeArrival(2, plate, carNo, pictureFile, manual, camera);
    ShowLaneBLookup(rec);
    AddMemoLog(QStringLiteral("车号:") + carNo + QStringLiteral("请上B地磅 【触发成功】"));
}

void TFrmMain_publicWeight::LaneBRetryTick()
{
    LaneRetryTick(2);
}

void TFrmMain_publicWeight::BtnCarOutputClick()
{
    if (BtnCarOutput->isHidden())
        return;
    QString shown, newPlate;
    if (!AskPlateChange(2, shown, newPlate))
        return;

    if (!KtTrim(edt_carNo_output->text()).isEmpty()) {
        edt_carNo_output->setText(newPlate);
        if (!shown.isEmpty() && KtTrim(edt_outputPlate->text()) == shown)
            edt_outputPlate->setText(newPlate);
        rasterTicksB = 0;
        const quint64 epoch = laneEpochB;
        TVCarWeightInfo rec;
        rec.carNo = newPlate;
        const bool found = VCarWeightInfo_IsWeigh(rec, LaneBLookupType(triggerCameraB, false));
        if (epoch != laneEpochB)
            return; // the lane was emptied while the back office answered
        if (found) {
            ShowLaneBLookup(rec);
            return;
        }
        ClearLaneBLookup();
        if (rec.code >= 1)
            Announce(QStringLiteral("车号:") + edt_carNo_output->text() + rec.msg, 0);
        else if (rec.code == -1)
            Announce(kNetworkDown, 0);
        return;
    }

    StartTypedPlate(2, shown, newPlate);
}

bool TFrmMain_publicWeight::CheckCanWeighB(const QString &arriveType)
{
    return CheckCanWeigh(2, arriveType);
}

bool TFrmMain_publicWeight::CaptureAndUploadImagesB()
{
    return CaptureAndUploadShots(2);
}

bool TFrmMain_publicWeight::SavePurchaseFirstWeigh(TVCarWeightInfo &rec, bool strict)
{
    Q_UNUSED(strict);
    const bool saved = VCarWeightInfo_PurOnceWeigh(rec);
    return CementSaved(rec, saved, QStringLiteral(" 送货单一次称重成功！"), rec.carArriveWeightAmount, QStringLiteral("2"),
                       rec.carArriveWeightTime);
}

bool TFrmMain_publicWeight::SaveSaleFirstWeigh(TVCarWeightInfo &rec, bool strict)
{
    Q_UNUSED(strict);
    const bool saved = VCarWeightInfo_SalFirstWeigh(rec);
    return CementSaved(rec, saved, QStringLiteral(" 提货单一次称重成功！"), rec.carArriveWeightAmount, QStringLiteral("2"),
                       rec.carArriveWeightTime);
}

bool TFrmMain_publicWeight::SavePurchaseSecondWeigh(TVCarWeightInfo &rec, bool strict)
{
    Q_UNUSED(strict);
    const bool saved = VCarWeightInfo_PurTwiceWeigh(rec);
    if (!CementSaved(rec, saved, QStringLiteral(" 送货单二次称重成功！"), rec.carLeaveWeightAmount, QStringLiteral("3"),
                     rec.carLeaveWeightTime))
        return false;
    if (rec.shipFlag == QLatin1String("0")) {
        // A ship's load is booked in by the ship's own flow; a truck's goes into the station's
        // warehouse. The document's failure leaves the weighing saved, and is told.
        rec.stockId = stockId;
        rec.stockName = stockName;
        TVCarWeightInfo document = rec;
        document.msg.clear(); // the back office's reason when it refuses
        if (StkInPurchase_SaveFromWeighing(document))
            rec.msg += QStringLiteral(" 已生成采购入库单");
        else
            TellFailedAfterSave(rec.carNo, QStringLiteral("采购入库单生成失败"), KtTrim(document.msg));
    }
    return true;
}

bool TFrmMain_publicWeight::SaveSaleSecondWeigh(TVCarWeightInfo &rec, bool strict)
{
    Q_UNUSED(strict);
    if (KtTrim(rec.stockId).isEmpty()) {
        rec.msg = QStringLiteral("没有出货仓库，无法二次过磅! 请补充后台补充仓库");
        return false;
    }
    const bool saved = VCarWeightInfo_SalSecondWeigh(rec);
    if (!CementSaved(rec, saved, QStringLiteral(" 提货单二次称重成功！"), rec.carLeaveWeightAmount, QStringLiteral("3"),
                     rec.carLeaveWeightTime))
        return false;
    TVCarWeightInfo document = rec;
    document.msg.clear(); // the back office's reason when it refuses
    if (StkOutSale_SaveFromWeighing(document))
        rec.msg += QStringLiteral(" 已生成销售出库单");
    else
        TellFailedAfterSave(rec.carNo, QStringLiteral("销售出库单生成失败"), KtTrim(document.msg));
    return true;
}

bool TFrmMain_publicWeight::SaveSmallCarLog(TVCarWeightInfo &rec, bool strict, TKTCamera *camera)
{
    Q_UNUSED(strict);
    // The camera's recognition mode tells whether the car came in or went out.
    int mode = 1;
    if (camera) {
        const std::pair<int, const QString *> plateCameras[] = {
            {cidALeft, &aLeftEnabled}, {cidARight, &aRightEnabled}, {cidBLeft, &bLeftEnabled}, {cidBRight, &bRightEnabled}};
        for (const auto &[id, setting] : plateCameras) {
            const int m = StrToIntDef(*setting, 0);
            if (camera->msgHint == id && m > 1)
                mode = m == 4 ? 3 : m;
        }
    }
    if (mode == 2) {
        rec.carFlag = QStringLiteral("1");
        rec.carFlagName = QStringLiteral("已入场");
    } else if (mode == 3) {
        rec.carFlag = QStringLiteral("2");
        rec.carFlagName = QStringLiteral("已出场");
    } else {
        rec.carFlag = QStringLiteral("0");
        rec.carFlagName = QStringLiteral("已完成");
    }
    rec.carLeaveMachine = PWLoadometer.loadometerNo;
    const bool saved = VCarWeightInfo_SaveCarLog(rec);
    return CementSaved(rec, saved, QStringLiteral(" 小车进出成功！"), rec.carArriveWeightAmount, QStringLiteral("3"),
                       rec.carArriveTime);
}

bool TFrmMain_publicWeight::WeighLaneB(const QString &arriveType, bool strict)
{
    const QString plate = KtTrim(edt_carNo_output->text());
    if (plate.isEmpty())
        return false;
    const quint64 epoch = laneEpochB;
    if (weighedB) {
        Announce(QStringLiteral("车号:") + plate + QStringLiteral("过磅已完成，请下地磅"), 0);
        return false;
    }
    if (!CheckCanWeighB(arriveType))
        return false;

    TVCarWeightInfo rec;
    rec.carNo = plate;
    const bool found = VCarWeightInfo_IsWeigh(rec, LaneBLookupType(triggerCameraB, false));
    if (epoch != laneEpochB)
        return false; // the lane was emptied while the back office answered
    if (!found) {
        ClearLaneBLookup();
        if (rec.code >= 1)
            Announce(QStringLiteral("车号:") + plate + rec.msg, 2);
        else if (rec.code == -1)
            Announce(kNetworkDown, 2);
        return false;
    }
    ShowLaneBLookup(rec);
    if (!CaptureAndUploadImagesB())
        return false;
    if (epoch != laneEpochB)
        return false;

    rasterTicksB = 0;
    Edt_leaveWeigh = KtTrim(Edt_weightValue11);
    const QString weight = Edt_leaveWeigh;
    LogTag(QStringLiteral("称重当前重量: ") + weight + QStringLiteral(" 车牌号: ") + plate + QStringLiteral(" 地磅编号: ")
               + PWLoadometer.loadometerNo + PWLoadometer.loadometerName + QStringLiteral("(B)"),
           QStringLiteral("ketraCommLog"));
    AddMemoLog(QStringLiteral("车号:") + plate + QStringLiteral(" 开始过磅 当前重量: ") + weight);
    const QString number = NewGuid32();
    QStringList pictures;
    for (const QString *url : {&Edt_bImageLeftUrl, &Edt_bImageRightUrl})
        if (!url->isEmpty())
            pictures << *url;
    const QString pictureText = pictures.join(QLatin1Char(','));

    const QString state = lbl_outputPlate->text();
    const QString table = rec.tableCode;
    bool saved = false;
    if (state == kFirstDue) {
        rec.carArriveNo = QStringLiteral("in") + number;
        rec.carArriveMachine = PWLoadometer.loadometerName;
        rec.carArriveWeightAmount = weight;
        rec.carArriveImage = pictureText;
        if (SameText(table, kPurchase))
            saved = SavePurchaseFirstWeigh(rec, strict);
        else if (SameText(table, kSale))
            saved = SaveSaleFirstWeigh(rec, strict);
        else if (SameText(table, kSmallCar))
            saved = SaveSmallCarLog(rec, strict, triggerCameraB);
    } else if (state == kSecondDue) {
        rec.carLeaveNo = QStringLiteral("ou") + number;
        rec.carLeaveMachine = PWLoadometer.loadometerName;
        rec.carLeaveWeightAmount = weight;
        rec.carLeaveImage = pictureText;
        if (SameText(table, kPurchase))
            saved = SavePurchaseSecondWeigh(rec, strict);
        else if (SameText(table, kSale))
            saved = SaveSaleSecondWeigh(rec, strict);
    }
    if (!saved) {
        AddMemoLog(QStringLiteral("车号:") + plate + QLatin1Char(' ') + rec.msg);
        return false;
    }
    // The save pumps messages: a lane emptied meanwhile is not marked weighed nor let off.
    if (epoch == laneEpochB) {
        weighedB = true;
        lbl_outputPlate->setText(kDone);
        weightInfoB = rec;
        OpenExitBarrier(2);
    }
    RunWeighingTicket(plate, [&](QString &failure) { return PrintWeightInfoTicket(&rec, false, &failure); });
    AddMemoLog(QStringLiteral("车号:") + plate + QLatin1Char(' ') + rec.msg);
    return true;
}

bool TFrmMain_publicWeight::DriveOffLaneB()
{
    return DriveOffLane(2);
}

void TFrmMain_publicWeight::BtnDownBClick()
{
    BtnDownClick(2);
}

void TFrmMain_publicWeight::BtnWeightBClick()
{
    WeighButtonClick(2, BtnWeightB, 2, false);
}

void TFrmMain_publicWeight::BtnWeightPasswordBClick()
{
    WeighButtonClick(2, BtnWeightPasswordB, 0, true);
}

void TFrmMain_publicWeight::LaneBTimerTick()
{
    // outputTimerBusy is held by the tick's guard and released on every way out.
    if (KtTrim(edt_carNo_output->text()).isEmpty() || weighedB || lbl_outputPlate->text() == kDone
        || StrToFloatDef(KtTrim(Edt_weightValue11), 0) < minWeight || weighBusyB)
        return;
    try {
        WeighLaneB(QString(), true);
    } catch (...) {
    }
}
