// Lane A: a plate's arrival and queue, the tracking lookups, the weigh check, the pictures,
// the two savers, the weighing itself, its buttons, the ID-card timer and the lookup retry.
#include "UFrmMain_publicWeight.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include "MessagePump.h"
#include "NumberText.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "Ticket_PublicWeight.h"
#include "UFrmCarKeyboard.h"
#include "UFrmCarKeyboardPC_GD.h"
#include "UFrmDialogKit.h"
#include "UnitInternalTransfer_WhDeliver.h"
#include "UnitPublicWeight.h"
#include "UnitPublicWeight_jl.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"
#include "ketraToolUnit_image.h"
#include "ktCamera.h"
#include "ktIdcard.h"

namespace {

const QString kFirstDue = QStringLiteral("进场过磅");
const QString kSecondDue = QStringLiteral("出场过磅");
const QString kDone = QStringLiteral("已完成");
const QString kImageTag = QStringLiteral("aketraWegihtImage");

// A wait that keeps the window's messages flowing (the snapshot pauses, the ID-card pause).
void PauseMs(int ms)
{
    PumpWait(ms);
}

bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool TrackedBusinessType(const QString &type)
{
    return type == QStringLiteral("04销售发货") || type == QStringLiteral("05采购收货")
           || type == QStringLiteral("06调拨计量");
}

} // namespace

int TFrmMain_publicWeight::LaneADirection(TKTCamera *camera) const
{
    const int left = StrToIntDef(aLeftEnabled, 0);
    const int right = StrToIntDef(aRightEnabled, 0);
    if (camera) {
        if (camera->msgHint == cidALeft && left >= 2)
            return left;
        if (camera->msgHint == cidARight && right >= 2)
            return right;
        return 1;
    }
    if (left >= 2 && right == 0)
        return left;
    if (right >= 2 && left == 0)
        return right;
    return 1;
}

int TFrmMain_publicWeight::WeighModeA() const
{
    return StrToIntDef(PWLoadometer.tMark, 0);
}

bool TFrmMain_publicWeight::LookupDueWeighing(TPWBaseWeight &rec, int direction, bool forceTransfer,
                                              int networkTarget)
{
    lookupNetworkStopA = false;
    const int mode = WeighModeA();
    const int type = mode < 3 ? mode : 0;
    if (direction == 1) {
        const bool known = mode >= 3 ? true : BaseWeightQdx_IsInfo(rec, type);
        if (!known)
            return false;
        if (BaseWeightQdx_IsLeave(rec, type))
            return true;
        if (rec.status == -1) {
            Announce(QStringLiteral("网络连接失败！请等10秒再试下（联系现场管理人员）"), networkTarget);
            lookupNetworkStopA = true;
            return false;
        }
        rec.tFlag = QStringLiteral("0");
        if (mode == 3 || forceTransfer) {
            rec.arriveType = QStringLiteral("06调拨计量");
            rec.arriveTypeName = QStringLiteral("调拨计量");
        }
        return true;
    }
    bool found = false;
    if (direction == 2)
        found = BaseWeightQdx_IsArrive(rec, type);
    else if (direction == 3)
        found = BaseWeightQdx_IsLeave(rec, type);
    if (found)
        MapBillTypeNames(&rec);
    return found;
}

void TFrmMain_publicWeight::ShowLaneALookup(const TPWBaseWeight &rec)
{
    lbl_inputPlateFlag = rec.spare2;
    lbl_inputPlateTableCode = rec.arriveType;
    lbl_inputPlateIdcard = rec.driverId;
    SetLaneAStateText(rec.tFlag);
}

void TFrmMain_publicWeight::ClearLaneALookup()
{
    lbl_inputPlateFlag.clear();
    lbl_inputPlateTableCode.clear();
    lbl_inputPlateIdcard.clear();
    lbl_inputPlateBillId.clear();
    lbl_inputPlateEntryId.clear();
    lbl_inputPlate->clear();
}

bool TFrmMain_publicWeight::RefuseLightReading(const QString &shown, int target)
{
    if (StrToFloatDef(KtTrim(shown), 0) < minWeight) {
        Announce(shown + QStringLiteral("当前重量低于最小值") + ShortestText(minWeight), target);
        return true;
    }
    return false;
}

void TFrmMain_publicWeight::SetLaneAStateText(const QString &tFlag)
{
    lbl_inputPlate->clear();
    const double flag = StrToFloatDef(tFlag, 0);
    if (flag < 2)
        lbl_inputPlate->setText(kFirstDue);
    else if (flag <= 3)
        lbl_inputPlate->setText(kSecondDue);
}

void TFrmMain_publicWeight::PlateArrivedA(const QString &plate, const QString &pictureFile, bool manual,
                                          TKTCamera *camera)
{
    const int direction = LaneADirection(camera);
    const QString lanePlate = KtTrim(edt_carNo_input->text());
    auto tell = [&](const QString &text) {
        if (camera)
            camera->Announce(text);
        Speak(text);
        AddMemoLog(text);
    };

    // An arrival still waiting on the back office holds the lane as a shown plate would: the
    // nested one keeps its plate queued instead of raising a second barrier.
    if (arrivalBusyA) {
        if (SameText(arrivalPlateA, KtTrim(plate)))
            return;
        tell(PWLoadometer.loadometerNo + QStringLiteral("地磅上有车,请稍等排队中"));
        return;
    }
    if (!manual) {
        const double reading = StrToFloatDef(KtTrim(Edt_weightValue), 0);
        const double threshold = StrToFloatDef(zeroThreshold, 0.2);
        // A failed poll's stand-in reading never counts as an empty scale.
        const bool loaded = direction != 4 && (reading > threshold || weightFailedA);
        if (loaded || !lanePlate.isEmpty()) {
            if (!lanePlate.isEmpty() && SameText(lanePlate, KtTrim(plate)))
                return;
            tell(PWLoadometer.loadometerNo + (!lanePlate.isEmpty() ? QStringLiteral("地磅上有车,请稍等排队中")
                                                                     : QStringLiteral("地磅重量不为0,无法抬杆")));
            return;
        }
    }

    BusyGuard busy(arrivalBusyA);
    arrivalPlateA = KtTrim(plate);
    ScopeExit forget([this] { arrivalPlateA.clear(); });

    TPWBaseWeight rec;
    rec.carNo = KtTrim(plate);
    const bool found = LookupDueWeighing(rec, direction == 4 ? 3 : direction, false, 0);
    if (lookupNetworkStopA)
        return;
    if (!found) {
        const QString text = rec.msg;
        if (rec.status >= 1 && !inputLikeTimer->isActive()) {
            likeCounterA = QStringLiteral("0");
            inputLikeTimer->start(10000);
        }
        if (camera)
            camera->Announce(text);
        Speak(text);
        QString memo = QStringLiteral("车号:") + KtTrim(plate) + text;
        if (StrToIntDef(likeCounterA, 0) >= 1)
            memo += QLatin1Char('(') + likeCounterA + QLatin1Char(')');
        AddMemoLog(memo);
        return;
    }

    if (inputLikeTimer->isActive()) {
        inputLikeTimer->stop();
        likeCounterA = QStringLiteral("0");
    }
    const QString carNo = KtTrim(rec.carNo);
    edt_carNo_input->setText(carNo);
    Edt_carNo_inputImage = KtTrim(pictureFile);
    triggerCameraA = camera;
    if (camera) {
        if (!manual)
            camera->OpenGate();
        camera->SendLedCommand(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), kLedDisplayCommand, 0);
        camera->SendLedCommand(carNo, kLedDisplayCommand, 1);
        camera->SendLedCommand(QString(), kLedDisplayCommand, 2);
        camera->Announce(carNo + QStringLiteral("请上磅"));
        camera->WritePlateIni(1);
    }
    rasterTicksA = 0;
    if (SameText(edt_inputPlate->text(), plate) && carNo != plate)
        edt_inputPlate->setText(carNo);
    ShowLaneALookup(rec);

    const QString state = lbl_inputPlate->text();
    QString memo = QStringLiteral("车号:") + carNo + QStringLiteral("请上") + laneLetterA + QStringLiteral("地磅 【触发成功】")
                   + state;
    if (!rec.trackingNumber.isEmpty()) {
        memo += QStringLiteral(" 运单号") + rec.trackingNumber + QStringLiteral(" 证件号") + rec.driverId + QLatin1Char('(')
                + rec.arriveTypeName + QLatin1Char(')');
        if (state == kSecondDue)
            memo += QStringLiteral(" 一次重") + rec.arriveWeighAmount + unitText;
    }
    AddMemoLog(memo);
}

void TFrmMain_publicWeight::edt_inputPlateKeyPress(int key)
{
    if (key != 13)
        return;
    const QString queued = edt_inputPlate->text();
    if (KtTrim(queued).isEmpty())
        return;
    PlateArrivedA(queued, Edt_inputPlateImage, false, queuedCameraA);
}

void TFrmMain_publicWeight::LaneARetryTick()
{
    if (KtTrim(edt_carNo_input->text()).isEmpty() && !KtTrim(edt_inputPlate->text()).isEmpty()
        && StrToIntDef(likeCounterA, 0) < StrToIntDef(aMaxLike, 0)) {
        likeCounterA = QString::number(StrToIntDef(likeCounterA, 0) + 1);
        try {
            if (!KtTrim(edt_inputPlate->text()).isEmpty())
                PlateArrivedA(edt_inputPlate->text(), Edt_inputPlateImage, false, queuedCameraA);
        } catch (...) {
        }
        return;
    }
    inputLikeTimer->stop();
    likeCounterA = QStringLiteral("0");
}

void TFrmMain_publicWeight::BtnCarInputClick()
{
    if (BtnCarInput->isHidden())
        return;
    if (weighedA || lbl_inputPlate->text() == kDone) {
        Announce(QStringLiteral("过磅已完成,不能修改车牌.建议称重前改"), 1);
        return;
    }
    if (KtTrim(PWLoadometer.commPort) != QLatin1String("0") && !CheckOperatorPassword(PWOperatePassword))
        return;
    const QString shown = !KtTrim(edt_carNo_input->text()).isEmpty() ? KtTrim(edt_carNo_input->text())
                                                                     : KtTrim(edt_inputPlate->text());
    QString typed;
    bool confirmed = false;
    if (plateKeyboardHook) {
        confirmed = plateKeyboardHook(shown, typed);
    } else {
        std::unique_ptr<TCarKeyboardBase> keyboard;
        if (kioskMode)
            keyboard = std::make_unique<TFrmCarKeyboard>(this);
        else
            keyboard = std::make_unique<TFrmCarKeyboardPC_GD>(this);
        keyboard->edt_carNumber->setText(shown);
        keyboard->exec();
        confirmed = keyboard->Confirmed;
        typed = keyboard->edt_carNumber->text();
    }
    const QString newPlate = confirmed ? KtTrim(typed) : QString();
    if (newPlate.isEmpty())
        return;

    if (!KtTrim(edt_carNo_input->text()).isEmpty()) {
        edt_carNo_input->setText(newPlate);
        if (!shown.isEmpty() && KtTrim(edt_inputPlate->text()) == shown)
            edt_inputPlate->setText(newPlate);
        rasterTicksA = 0;
        TPWBaseWeight rec;
        rec.carNo = newPlate;
        const int direction = LaneADirection(triggerCameraA);
        const bool found = LookupDueWeighing(rec, direction == 4 ? 3 : direction, true, 0);
        if (found) {
            ShowLaneALookup(rec);
            const QString state = lbl_inputPlate->text();
            if (!rec.trackingNumber.isEmpty()) {
                QString memo = QStringLiteral("新车号") + newPlate + state + QStringLiteral(" 运单号") + rec.trackingNumber
                               + QStringLiteral(" 证件号") + rec.driverId + QLatin1Char('(') + rec.arriveTypeName
                               + QLatin1Char(')');
                if (state == kSecondDue)
                    memo += QStringLiteral(" 一次重") + rec.arriveWeighAmount + unitText;
                AddMemoLog(memo);
            }
            return;
        }
        ClearLaneALookup();
        if (lookupNetworkStopA)
            return;
        if (rec.status >= 1)
            Announce(QStringLiteral("车号:") + edt_carNo_input->text() + rec.msg, 0);
        else if (rec.status == -1)
            Announce(QStringLiteral("网络连接失败！请等1分钟再试下（联系现场管理人员）"), 0);
        return;
    }

    TKTCamera *camera = queuedCameraA;
    if (!camera) {
        TKTCamera *left = FindCameraById(cidALeft);
        TKTCamera *right = FindCameraById(cidARight);
        TKTCamera *reader = nullptr;
        if (left && left->GetStatus())
            reader = left;
        else if (right && right->GetStatus())
            reader = right;
        if (reader && reader->ReadPlateIni(1)) {
            const int id = reader->secondReading().cameraId;
            if (id == cidALeft || id == cidARight)
                camera = FindCameraById(id);
        }
    }
    if ((!shown.isEmpty() && KtTrim(edt_inputPlate->text()) == shown) || KtTrim(edt_inputPlate->text()).isEmpty())
        edt_inputPlate->setText(newPlate);
    PlateArrivedA(newPlate, Edt_inputPlateImage, true, camera);
}

bool TFrmMain_publicWeight::CheckCanWeighA(const QString &businessType)
{
    const QString verb = businessType == QStringLiteral("02重车复磅") ? QStringLiteral("复磅") : QStringLiteral("过磅");
    if (KtTrim(edt_carNo_input->text()).isEmpty()) {
        Announce(QStringLiteral("无车牌,不能") + verb, 1);
        return false;
    }
    if (raster_aenabled) {
        const bool c1 = curtainState1 == QLatin1String("1");
        const bool c2 = curtainState2 == QLatin1String("1");
        if (c1 != c2) {
            const QString tailShort = QStringLiteral("车尾未通过光栅，请向前一点");
            const QString headOver = QStringLiteral("车头超出光栅，请向后一点");
            QString text;
            if (triggerCameraA && triggerCameraA->msgHint == cidALeft)
                text = c1 ? tailShort : headOver;
            else if (triggerCameraA && triggerCameraA->msgHint == cidARight)
                text = c1 ? headOver : tailShort;
            else
                text = QStringLiteral("车超出地磅范围，请核对下");
            Announce(text, 1);
            return false;
        }
    }
    const QString reading = KtTrim(Edt_weightValue);
    if (RefuseLightReading(reading, 1))
        return false;
    // A failed poll's stand-in is never a settled weight, whatever the lamp's visibility.
    if ((!Shape1->isHidden() && LampIsYellow(Shape1)) || weightFailedA || !SameText(Edt_weightValue, Edt_weightValue2)
        || !SameText(Edt_weightValue, Edt_weightValue3)) {
        Announce(reading + QStringLiteral("地磅重量未稳定,请稍等5秒后重复操作"), 1);
        return false;
    }
    Edt_arriveWeigh = reading;
    return true;
}

bool TFrmMain_publicWeight::CaptureAndUploadImagesA(const QString &businessType)
{
    Q_UNUSED(businessType);
    try {
        struct Shot {
            int id;
            QString *box;
            QString *url;
            const QString *mode;
            int pauseMs;
        };
        Shot shots[3] = {{cidAMid, &Edt_aImageLeft, &Edt_aImageLeftUrl, &aMidEnabled, 200},
                         {cidAMid2, &Edt_aImageRight, &Edt_aImageRightUrl, &aMidEnabled2, 300},
                         {cidAMid3, &Edt_aImageClient, &Edt_aImageClientUrl, &aMidEnabled3, 300}};
        const QString plate = KtTrim(edt_carNo_input->text());
        const QString state = lbl_inputPlate->text();
        for (Shot &s : shots) {
            if (!s.box->isEmpty())
                continue;
            TKTCamera *camera = FindCameraById(s.id);
            if (camera && camera->Snapshot(plate) && StrToIntDef(*s.mode, 0) > 0) {
                PauseMs(s.pauseMs);
                const QString file = camera->snapFileName();
                if (!file.isEmpty() && QFileInfo::exists(ExePath(file)))
                    *s.box = file;
            }
        }
        LogTag(plate + QLatin1Char('(') + state + QStringLiteral("):") + Edt_aImageLeft + QLatin1Char(',') + Edt_aImageRight
                   + QLatin1Char(',') + Edt_aImageClient,
               kImageTag);
        for (int i = 0; i < 3; ++i) {
            Shot &s = shots[i];
            const int mode = StrToIntDef(*s.mode, 0);
            if (mode <= 0 || s.box->isEmpty() || !s.url->isEmpty())
                continue;
            const QString n = QString::number(i + 1);
            Announce(QStringLiteral("正在上传图片") + n + QStringLiteral(",稍等"), 1);
            QString base64;
            FileToBase64(ExePath(*s.box), false, false, base64, 0, 0);
            if (base64 == QLatin1String("error")) {
                LogTag(plate + QLatin1Char('(') + state + QStringLiteral("):") + *s.box
                           + QStringLiteral("【生成base64字符串识别】"),
                       kImageTag);
                s.box->clear();
            } else if (!base64.isEmpty()) {
                QString url;
                PublicWeight_UploadImageBase64(base64, QString::number(s.id) + plate, url);
                *s.url = url;
            }
            if (s.url->isEmpty()) {
                if (mode == 1) {
                    Announce(QStringLiteral("上传图片") + n + QStringLiteral("失败,请重新点击"), 1);
                    return false;
                }
                // Mode 2 leaves the picture out; the memo tells success only for an upload.
                LogTag(plate + QLatin1Char('(') + state + QStringLiteral("):") + *s.box + QStringLiteral("【上传失败】"),
                       kImageTag);
                continue;
            }
            AddMemoLog(QStringLiteral("上传图片") + n + QStringLiteral("成功"));
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TFrmMain_publicWeight::CheckDeliveryNote(const QString &plate, const QString &weighMode, QString &deliveryAnswer,
                                              bool speakHint)
{
    deliveryAnswer.clear();
    try {
        const QString carNo = KtTrim(plate);
        const bool modeOneTwo = weighMode == QLatin1String("1") || weighMode == QLatin1String("2");
        if (carNo.isEmpty() || !(modeOneTwo || weighMode == QLatin1String("4")))
            return;
        TITWhDeliver note;
        note.carNumber = carNo;
        QString response;
        ITWhDeliver_GetOpenByCarNumber(note, response);
        if (note.code != 0)
            return;
        if (note.id.isEmpty()) {
            if (modeOneTwo)
                Announce(QStringLiteral("核对车号,送货单找不到该车") + carNo, 0);
            return;
        }
        if (modeOneTwo && note.flag == QLatin1String("0"))
            Announce(QStringLiteral("送货单未打印 该车") + carNo, 0);
        else if (modeOneTwo && (note.flag == QLatin1String("2") || note.flag == QLatin1String("3")
                                || note.flag == QLatin1String("4")))
            Announce(QStringLiteral("送货单已过毛重") + note.grossWeight + QStringLiteral(" 该车") + carNo, 0);
        if (note.flag == QLatin1String("1")) {
            edt_msg->setText(carNo + QStringLiteral("的送货单号") + note.deliverNo);
            if (speakHint)
                Speak(QStringLiteral("核对车号,如果正确请点击称重"));
            deliveryAnswer = response;
        }
    } catch (...) {
    }
}

bool TFrmMain_publicWeight::SaveTrackingFirstWeigh(TPWBaseWeight &rec)
{
    if (!BaseWeightQdx_OnceWeigh(rec))
        return false;
    rec.msg = QStringLiteral(" 一次称重成功！") + rec.arriveWeighAmount;
    rec.tFlag = QStringLiteral("2");
    return true;
}

bool TFrmMain_publicWeight::SaveTrackingSecondWeigh(TPWBaseWeight &rec, bool strict)
{
    if (strict && rec.arriveType == QStringLiteral("04销售发货")) {
        const double net = qAbs(StrToFloatDef(rec.leaveWeighAmount, 0) - StrToFloatDef(rec.arriveWeighAmount, 0));
        const double low = StrToFloatDef(rec.minWeight, 0);
        const double high = StrToFloatDef(rec.maxWeight, 0);
        if (net < low || net > high) {
            const QString f = QStringLiteral("0.#####");
            rec.msg = QStringLiteral(" 当前净重为") + FormatFloat(f, net) + unitText + QStringLiteral(" 正常区间【")
                      + FormatFloat(f, low) + QStringLiteral("~") + FormatFloat(f, high) + QStringLiteral("】");
            return false;
        }
    }
    if (!BaseWeightQdx_TwiceWeigh(rec))
        return false;
    rec.msg = QStringLiteral(" 二次称重成功！") + rec.leaveWeighAmount;
    rec.tFlag = QStringLiteral("3");
    return true;
}

bool TFrmMain_publicWeight::WeighLaneA(const QString &businessType, bool strict)
{
    const QString plate = KtTrim(edt_carNo_input->text());
    if (plate.isEmpty())
        return false;
    const quint64 epoch = laneEpochA;
    if (Idcard_aEnabled && KtTrim(edt_idcard_input->text()).isEmpty()) {
        Announce(QStringLiteral("读身份证号失败, 请移走重新放卡【或直接放卡】"), 0);
        return false;
    }
    if (weighedA) {
        Announce(QStringLiteral("车号:") + plate + QStringLiteral("过磅已完成，请下地磅"), 0);
        return false;
    }
    if (!CheckCanWeighA(businessType))
        return false;

    TPWBaseWeight rec;
    rec.carNo = plate;
    const int direction = LaneADirection(triggerCameraA);
    const bool found = LookupDueWeighing(rec, direction == 4 ? 3 : direction, false, 0);
    if (epoch != laneEpochA)
        return false; // the lane was emptied while the back office answered
    if (!found) {
        ClearLaneALookup();
        if (lookupNetworkStopA)
            return false;
        if (rec.status >= 1)
            Announce(QStringLiteral("车号:") + plate + rec.msg, 1);
        else if (rec.status == -1)
            Announce(QStringLiteral("网络连接失败！请等1分钟再试下（联系现场管理人员）"), 1);
        return false;
    }
    lbl_inputPlateFlag = rec.spare2;
    lbl_inputPlateTableCode = rec.arriveType;
    const QString idBox = edt_idcard_input->text();
    if (!rec.driverId.isEmpty()) {
        if (SameText(rec.driverId, idBox)) {
            lbl_inputPlateIdcard = rec.driverId;
        } else {
            Announce(QStringLiteral("登记身份证") + rec.driverId + QLatin1Char('\n') + QStringLiteral(" 刷卡身份证") + idBox, 0);
            if (strict)
                return false;
            lbl_inputPlateIdcard = idBox;
            rec.driverId = idBox;
        }
    } else {
        lbl_inputPlateIdcard = idBox;
        rec.driverId = idBox;
    }
    SetLaneAStateText(rec.tFlag);
    if (!CaptureAndUploadImagesA(businessType))
        return false;
    if (epoch != laneEpochA)
        return false;

    rasterTicksA = 0;
    Edt_arriveWeigh = KtTrim(Edt_weightValue);
    const QString weight = Edt_arriveWeigh;
    LogTag(QStringLiteral("称重当前重量: ") + weight + QStringLiteral(" 车牌号: ") + plate + QStringLiteral(" 地磅编号: ")
               + PWLoadometer.loadometerNo + PWLoadometer.loadometerName + QStringLiteral("(A)"),
           QStringLiteral("ketraCommLog"));
    AddMemoLog(QStringLiteral("车号:") + plate + QStringLiteral(" 开始过磅 当前重量: ") + weight + QLatin1Char('(')
               + lbl_inputPlateIdcard + QLatin1Char(')'));
    QStringList pictures;
    for (const QString *url : {&Edt_aImageLeftUrl, &Edt_aImageRightUrl, &Edt_aImageClientUrl})
        if (!url->isEmpty())
            pictures << *url;
    const QString pictureText = pictures.join(QLatin1Char(','));

    const QString state = lbl_inputPlate->text();
    const bool tracked = TrackedBusinessType(lbl_inputPlateTableCode);
    bool saved = false;
    bool first = false;
    if (state == kFirstDue) {
        first = true;
        rec.arriveNo = QStringLiteral("in") + NewGuid32();
        rec.arriveLoadometerNo = PWLoadometer.loadometerNo;
        rec.arriveLoadometerName = PWLoadometer.loadometerName;
        rec.arriveWeighAmount = weight;
        rec.arriveWeighImage = pictureText;
        if (tracked)
            saved = SaveTrackingFirstWeigh(rec);
    } else if (state == kSecondDue) {
        rec.leaveNo = QStringLiteral("ou") + NewGuid32();
        rec.leaveLoadometerNo = PWLoadometer.loadometerNo;
        rec.leaveLoadometerName = PWLoadometer.loadometerName;
        rec.leaveWeighAmount = weight;
        rec.leaveWeighImage = pictureText;
        if (tracked)
            saved = SaveTrackingSecondWeigh(rec, strict);
    }
    if (!saved) {
        AddMemoLog(QStringLiteral("车号:") + plate + QLatin1Char(' ') + rec.msg);
        return false;
    }
    // The save pumps messages: a lane emptied meanwhile is not marked weighed nor let off.
    if (epoch == laneEpochA) {
        weighedA = true;
        lbl_inputPlate->setText(kDone);
        lastWeighingA = rec;
        OpenExitBarrier(1);
    }
    PrintLaneATicket(rec, first);
    AddMemoLog(QStringLiteral("车号:") + plate + QLatin1Char(' ') + rec.msg);
    return true;
}

void TFrmMain_publicWeight::PrintLaneATicket(TPWBaseWeight &rec, bool firstWeighing)
{
    try {
        TPWBaseWeight copy = rec; // the printer writes its result into the record it gets
        const QString printer = firstWeighing ? inputPrinter : outputPrinter;
        if (ticketHook) {
            ticketHook(firstWeighing, printer, copy);
            return;
        }
        if (firstWeighing)
            Ticket_PrintArrive(QStringLiteral("PrintOut"), printer, copy);
        else
            Ticket_PrintLeave(QStringLiteral("PrintOut"), printer, copy);
    } catch (...) {
    }
}

namespace {
// The common body of both weigh buttons; weighBusyA is theirs alone and held throughout.
void RunWeighButton(TFrmMain_publicWeight *w, QPushButton *button, int noPlateTarget, bool strict)
{
    BusyGuard busy(w->weighBusyA);
    button->hide();
    ScopeExit showAgain([button] { button->show(); });
    if (KtTrim(PWLoadometer.loadometerNo).isEmpty()) {
        const QString text = QStringLiteral("地磅后台未能连接！点击确定后重新连接");
        if (w->okMessageHook)
            w->okMessageHook(text);
        else
            ShowAppMessage(w, text);
        w->ReloadConfiguration();
        return;
    }
    if (KtTrim(w->edt_carNo_input->text()).isEmpty()) {
        w->Announce(QStringLiteral("没有车牌号,无法称重"), noPlateTarget);
        return;
    }
    try {
        w->WeighLaneA(QString(), strict);
    } catch (...) {
    }
    w->edt_carNo_input->setFocus();
}
} // namespace

void TFrmMain_publicWeight::BtnWeightAClick()
{
    if (inputTimerBusy || weighBusyA)
        return;
    RunWeighButton(this, BtnWeightA, 1, true);
}

void TFrmMain_publicWeight::BtnWeightPasswordAClick()
{
    if (inputTimerBusy || weighBusyA)
        return;
    if (!CheckOperatorPassword(PWOperatePassword))
        return;
    // The password dialog pumps messages: test the flags again.
    if (inputTimerBusy || weighBusyA)
        return;
    RunWeighButton(this, BtnWeightPasswordA, 0, false);
}

void TFrmMain_publicWeight::LaneAIdcardTick()
{
    // inputTimerBusy is held by the tick's guard and released on every way out.
    const bool lanePlate = !KtTrim(edt_carNo_input->text()).isEmpty();
    if (weighedA || lbl_inputPlate->text() == kDone || StrToFloatDef(KtTrim(Edt_weightValue), 0) < minWeight
        || weighBusyA || !((Idcard_aEnabled && Idcard_aCarNo) || lanePlate))
        return;
    TKTIdcard *reader = IdcardReaders[0];
    if (!reader)
        return;
    // A failed read clears the reader's authentication, so whether it was authenticated
    // before is taken before the first try.
    const bool wasAuthenticated = reader->authStatus;
    bool read = reader->ReadIdNumber();
    if (!read && wasAuthenticated)
        read = reader->ReadIdNumber();
    QString fresh;
    if (read) {
        fresh = reader->idNumber;
        edt_idcard_input->setText(fresh);
    } else if (KtTrim(edt_idcard_input->text()).isEmpty()) {
        Announce(reader->msg, 0);
        return;
    }
    if (Idcard_aEnabled && Idcard_aCarNo && !lanePlate) {
        if (!KtTrim(edt_idcard_input->text()).isEmpty() && !KtTrim(fresh).isEmpty()) {
            TPWBaseWeight rec;
            rec.driverId = KtTrim(fresh);
            if (BaseWeightQdx_GetCarNoByIdNumber(rec) && !KtTrim(rec.carNo).isEmpty()) {
                edt_inputPlate->setText(KtTrim(rec.carNo));
                PlateArrivedA(KtTrim(rec.carNo), Edt_inputPlateImage, true, nullptr);
                PauseMs(100);
            } else {
                AddMemoLog(fresh + QStringLiteral("找不到运单的车牌号 ") + rec.msg);
            }
        }
        return;
    }
    if (lanePlate) {
        try {
            WeighLaneA(QString(), true);
        } catch (...) {
        }
    }
}
