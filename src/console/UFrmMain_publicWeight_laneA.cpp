// Lane A: a plate's arrival and queue, the tracking lookups, the weigh check, the pictures,
// the two savers, the weighing itself, its buttons, the ID-card timer and the lookup retry.
#include "UFrmMain_publicWeight.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include "MessagePump.h"
#include "NumberText.h"
#include "PlateRules.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "TicketEngine.h"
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

using namespace ConsoleTexts;

// An exact match, digits included. WeighLaneA calls a saver only for these three types, so a
// weighing of another type ends there unsaved.
bool TrackedBusinessType(const QString &type)
{
    return type == QStringLiteral("04销售发货") || type == QStringLiteral("05采购收货")
           || type == QStringLiteral("06调拨计量");
}

} // namespace

using Console::SameText;

// Gives 1 for a lookup both ways, or the one-way setting (2 and up) that applies. A camera counts
// only by its own side's setting. A setting that is not a number reads as 0.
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
    // With no camera to tell the side, a one-way setting counts only when the other side is 0.
    // Left "2" and right "0" give 2; left "2" and right "3" give 1, because either side could have
    // brought the truck.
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

// Fills rec with the weighing due for rec.carNo. Direction 1 tries both ways, 2 the arrival and 3
// the departure. A 4 matches no branch and finds nothing, so callers turn it into 3 first.
bool TFrmMain_publicWeight::LookupDueWeighing(TPWBaseWeight &rec, int direction, bool forceTransfer,
                                              int networkTarget)
{
    // Cleared on each call, so a caller reading it afterwards learns about this lookup alone. True
    // means the network failure was already announced and the caller should add no message of its
    // own.
    lookupNetworkStopA = false;
    const int mode = WeighModeA();
    // Modes from 3 up are asked for as type 0: mode 2 goes out as 2, mode 3 as 0.
    const int type = mode < 3 ? mode : 0;
    if (direction == 1) {
        // From mode 3 up a plate needs no registration: the information query is skipped and the
        // plate can still fall through to a first weighing below.
        const bool known = mode >= 3 ? true : BaseWeightQdx_IsInfo(rec, type);
        if (!known)
            return false;
        // The open second weighing is looked for first. Only a plate without one is offered a
        // first weighing; the other order would start a new weighing for a truck that is due to
        // leave.
        if (BaseWeightQdx_IsLeave(rec, type))
            return true;
        // This has to come before the fall to a first weighing. A lost connection also makes the
        // query above return false, and would otherwise pass for "no second weighing open".
        if (rec.status == -1) {
            Announce(QStringLiteral("网络连接失败！请等10秒再试下（联系现场管理人员）"), networkTarget);
            lookupNetworkStopA = true;
            return false;
        }
        // "0" is what SetLaneAStateText shows as a first weighing due, and WeighLaneA picks its
        // saver by that text.
        rec.tFlag = QStringLiteral("0");
        // The transfer type is set only on a new first weighing. A second weighing found above has
        // already returned with the type it came with.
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

// The state text goes too, so neither the first nor the second weighing matches until another
// lookup succeeds. The plate on the lane itself is left alone.
void TFrmMain_publicWeight::ClearLaneALookup()
{
    lbl_inputPlateFlag.clear();
    lbl_inputPlateTableCode.clear();
    lbl_inputPlateIdcard.clear();
    lbl_inputPlateBillId.clear();
    lbl_inputPlateEntryId.clear();
    lbl_inputPlate->clear();
}

// True means refused, and the driver has been told. A blank or unreadable reading counts as 0; a
// reading equal to minWeight passes.
bool TFrmMain_publicWeight::RefuseLightReading(const QString &shown, int target)
{
    if (StrToFloatDef(KtTrim(shown), 0) < minWeight) {
        Announce(shown + QStringLiteral("当前重量低于最小值") + ShortestText(minWeight), target);
        return true;
    }
    return false;
}

// Below 2 is a first weighing due, 2 up to and including 3 a second. Above 3 the text stays empty
// and WeighLaneA saves nothing. A blank flag reads as 0, so it shows a first weighing.
void TFrmMain_publicWeight::SetLaneAStateText(const QString &tFlag)
{
    lbl_inputPlate->clear();
    const double flag = StrToFloatDef(tFlag, 0);
    if (flag < 2)
        lbl_inputPlate->setText(kFirstDue);
    else if (flag <= 3)
        lbl_inputPlate->setText(kSecondDue);
}

// The lane is taken only after the lookup has found a weighing. A plate that must wait, is refused
// or meets a network failure returns before TakeArrival.
void TFrmMain_publicWeight::PlateArrivedA(const QString &plate, const QString &pictureFile, bool manual,
                                          TKTCamera *camera)
{
    const int direction = LaneADirection(camera);
    if (ArrivalMustWait(1, plate, manual, direction != 4, camera))
        return;
    // Made only after the waiting test, so an arrival sent to wait does not open it. It lasts
    // until the method returns, on every path, and so covers the lookup.
    ArrivalScope waiting(*this, 1, plate);

    TPWBaseWeight rec;
    rec.carNo = KtTrim(plate);
    const bool found = LookupDueWeighing(rec, direction == 4 ? 3 : direction, false, 0);
    if (lookupNetworkStopA)
        return;
    if (!found) {
        TellRefusedArrival(1, plate, rec.msg, rec.status, camera);
        return;
    }
    // The lookup may have changed the number in the record. TakeArrival gets both: the plate as it
    // arrived and the one the record now carries.
    const QString carNo = KtTrim(rec.carNo);
    TakeArrival(1, plate, carNo, pictureFile, manual, camera);
    ShowLaneALookup(rec);

    const QString state = lbl_inputPlate->text();
    QString memo = QStringLiteral("车号:") + carNo + QStringLiteral("请上") + laneLetterA + QStringLiteral("地磅 【触发成功】")
                   + state;
    if (!rec.trackingNumber.isEmpty()) {
        memo += QStringLiteral(" 运单号") + rec.trackingNumber + QStringLiteral(" 证件号") + rec.driverId + QLatin1Char('(')
                + rec.arriveTypeName + QLatin1Char(')');
        // The first weight is added only when a second weighing is due, since before that there is
        // none to show.
        if (state == kSecondDue)
            memo += QStringLiteral(" 一次重") + rec.arriveWeighAmount + unitText;
    }
    AddMemoLog(memo);
}

void TFrmMain_publicWeight::edt_inputPlateKeyPress(int key)
{
    // 13 is the Enter key; other keys leave the typed plate alone.
    if (key != 13)
        return;
    // A typed plate takes the form a camera's plate has: the queue, the lookup, the lane and the
    // weighing then carry one plate.
    const QString queued = PlateRules::NormalizePlate(edt_inputPlate->text(), QString());
    if (queued.isEmpty())
        return;
    edt_inputPlate->setText(queued);
    // Passed as not manual, so a typed plate goes through the waiting test like a camera's. The
    // queued camera still decides the direction of the lookup.
    PlateArrivedA(queued, Edt_inputPlateImage, false, queuedCameraA);
}

void TFrmMain_publicWeight::LaneARetryTick()
{
    LaneRetryTick(1);
}

// With a plate on the lane this swaps the plate and repeats the lookup for the new one. With the
// lane empty the typed plate is started as an arrival instead.
void TFrmMain_publicWeight::BtnCarInputClick()
{
    if (BtnCarInput->isHidden())
        return;
    QString shown, newPlate;
    if (!AskPlateChange(1, shown, newPlate))
        return;

    if (!KtTrim(edt_carNo_input->text()).isEmpty()) {
        edt_carNo_input->setText(newPlate);
        // The queue box follows only if it still holds the plate the operator was shown. Another
        // truck's plate waiting there is kept.
        if (!shown.isEmpty() && KtTrim(edt_inputPlate->text()) == shown)
            edt_inputPlate->setText(newPlate);
        rasterTicksA = 0;
        const quint64 epoch = laneEpochA;
        TPWBaseWeight rec;
        rec.carNo = newPlate;
        const int direction = LaneADirection(triggerCameraA);
        const bool found = LookupDueWeighing(rec, direction == 4 ? 3 : direction, true, 0);
        if (epoch != laneEpochA)
            return; // the lane was emptied while the back office answered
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
        // The new plate stays on the lane, but what the old plate's lookup left must not be used
        // for it. A status of 1 or more brings the back office's own text, -1 means no connection.
        ClearLaneALookup();
        if (lookupNetworkStopA)
            return;
        if (rec.status >= 1)
            Announce(QStringLiteral("车号:") + edt_carNo_input->text() + rec.msg, 0);
        else if (rec.status == -1)
            Announce(kNetworkDown, 0);
        return;
    }

    StartTypedPlate(1, shown, newPlate);
}

bool TFrmMain_publicWeight::CheckCanWeighA(const QString &businessType)
{
    return CheckCanWeigh(1, businessType);
}

bool TFrmMain_publicWeight::CaptureAndUploadImagesA(const QString &businessType)
{
    Q_UNUSED(businessType);
    return CaptureAndUploadShots(1);
}

// Leaves deliveryAnswer filled only for a note with flag "1"; every other way out leaves it empty.
// Modes "1" and "2" announce what is wrong with the note, while mode "4" announces none of that.
void TFrmMain_publicWeight::CheckDeliveryNote(const QString &plate, const QString &weighMode, QString &deliveryAnswer,
                                              bool speakHint)
{
    deliveryAnswer.clear();
    // Whatever is thrown is dropped, so the note check cannot stop its caller. The answer is
    // assigned last, so after an exception it is still empty.
    try {
        const QString carNo = KtTrim(plate);
        const bool modeOneTwo = weighMode == QLatin1String("1") || weighMode == QLatin1String("2");
        if (carNo.isEmpty() || !(modeOneTwo || weighMode == QLatin1String("4")))
            return;
        TITWhDeliver note;
        note.carNumber = carNo;
        QString response;
        // The lookup pumps messages: a lane reset meanwhile holds the next truck, which is told
        // nothing of this one's note (the memo keeps it).
        const quint64 epoch = laneEpochA;
        ITWhDeliver_GetOpenByCarNumber(note, response);
        // A failed query proves nothing about the truck, so it ends silently. Only code 0 with an
        // empty id means that no note was found.
        if (note.code != 0)
            return;
        if (note.id.isEmpty()) {
            if (modeOneTwo)
                AnnounceForLaneA(epoch, QStringLiteral("核对车号,送货单找不到该车") + carNo, 0);
            return;
        }
        if (modeOneTwo && note.flag == QLatin1String("0"))
            AnnounceForLaneA(epoch, QStringLiteral("送货单未打印 该车") + carNo, 0);
        else if (modeOneTwo && (note.flag == QLatin1String("2") || note.flag == QLatin1String("3")
                                || note.flag == QLatin1String("4")))
            AnnounceForLaneA(epoch, QStringLiteral("送货单已过毛重") + note.grossWeight + QStringLiteral(" 该车") + carNo, 0);
        if (note.flag == QLatin1String("1")) {
            edt_msg->setText(carNo + QStringLiteral("的送货单号") + note.deliverNo);
            if (speakHint && epoch == laneEpochA)
                Speak(QStringLiteral("核对车号,如果正确请点击称重"));
            deliveryAnswer = response;
        }
    } catch (...) {
    }
}

// On failure rec.msg is left for WeighLaneA to log. On success the flag becomes "2", which
// SetLaneAStateText reads as a second weighing due.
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
    // The range is tested before anything is sent, so a refused weighing stays open. Both limits
    // are allowed: with 15 in, 49.5 out and a range of 30 to 34, the net of 34.5 is refused, while
    // 34 would pass. Without strict the test is skipped.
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

// Runs a whole weighing: refusals, a fresh lookup, the ID comparison, the pictures, the save, then
// the barrier and the ticket. True means the weighing is saved, even if its ticket did not print.
// Strict makes a differing ID, or a sale's net weight out of range, a refusal.
bool TFrmMain_publicWeight::WeighLaneA(const QString &businessType, bool strict)
{
    const QString plate = KtTrim(edt_carNo_input->text());
    if (plate.isEmpty())
        return false;
    // Taken before the first step that can wait and compared after the lookup, the pictures and
    // the save. A changed value means the lane no longer belongs to this truck.
    const quint64 epoch = laneEpochA;
    if (Idcard_aEnabled && KtTrim(edt_idcard_input->text()).isEmpty()) {
        Announce(QStringLiteral("读身份证号失败, 请移走重新放卡【或直接放卡】"), 0);
        return false;
    }
    // Keeps a truck still standing on the scale from being saved twice.
    if (weighedA) {
        Announce(QStringLiteral("车号:") + plate + QStringLiteral("过磅已完成，请下地磅"), 0);
        return false;
    }
    if (!CheckCanWeighA(businessType))
        return false;

    TPWBaseWeight rec;
    rec.carNo = plate;
    const int direction = LaneADirection(triggerCameraA);
    // Asked again although the arrival already looked the plate up: the savers need the full
    // record, and the lane keeps only a few of its fields.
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
            Announce(kNetworkDown, 1);
        return false;
    }
    lbl_inputPlateFlag = rec.spare2;
    lbl_inputPlateTableCode = rec.arriveType;
    // A blank around either ID is no other person: both are compared, and kept, trimmed.
    const QString idBox = KtTrim(edt_idcard_input->text());
    // A registered ID must match the card's. If it differs, strict stops here; otherwise the
    // card's ID replaces it in the record and on the lane. With none registered, the card's ID is
    // taken as it is, even when empty.
    if (!rec.driverId.isEmpty()) {
        if (SameText(KtTrim(rec.driverId), idBox)) {
            lbl_inputPlateIdcard = KtTrim(rec.driverId);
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
    // The reading is taken once, after the pictures, and this one text goes to the log, the memo
    // and the record. A scale that moves during the save cannot make them differ.
    Edt_arriveWeigh = KtTrim(Edt_weightValue);
    const QString weight = Edt_arriveWeigh;
    LogTag(QStringLiteral("称重当前重量: ") + weight + QStringLiteral(" 车牌号: ") + plate + QStringLiteral(" 地磅编号: ")
               + PWLoadometer.loadometerNo + PWLoadometer.loadometerName + QStringLiteral("(A)"),
           QStringLiteral("ketraCommLog"));
    AddMemoLog(QStringLiteral("车号:") + plate + QStringLiteral(" 开始过磅 当前重量: ") + weight + QLatin1Char('(')
               + lbl_inputPlateIdcard + QLatin1Char(')'));
    QStringList pictures;
    // Pictures without an address are left out, so the list has no empty places: left and client
    // alone give "left,client".
    for (const QString *url : {&Edt_aImageLeftUrl, &Edt_aImageRightUrl, &Edt_aImageClientUrl})
        if (!url->isEmpty())
            pictures << *url;
    const QString pictureText = pictures.join(QLatin1Char(','));

    const QString state = lbl_inputPlate->text();
    // The type and its name are noted before the save, because the save may overwrite them in rec.
    const bool tracked = TrackedBusinessType(lbl_inputPlateTableCode);
    const QString typeName = rec.arriveTypeName;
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
    // Reached by a refused save, but also when the type is not tracked or the state text is
    // neither of the two. The lane is not marked weighed, so another try is possible.
    if (!saved) {
        AddMemoLog(QStringLiteral("车号:") + plate + QLatin1Char(' ') + rec.msg);
        return false;
    }
    // The save copies the type from its answer; one that leaves it out must not leave the
    // weighing without the type it was saved under (the reprint chooses its ticket by it).
    if (KtTrim(rec.arriveType).isEmpty()) {
        rec.arriveType = lbl_inputPlateTableCode;
        rec.arriveTypeName = typeName;
    }
    // The save pumps messages: a lane emptied meanwhile is not marked weighed nor let off.
    if (epoch == laneEpochA) {
        weighedA = true;
        lbl_inputPlate->setText(kDone);
        lastWeighingA = rec;
        OpenExitBarrier(1);
    }
    // Only a second weighing needs this; a first one has just been given its entry number above.
    if (!first)
        TakeEntryTicketNumber(rec);
    // Held before printing, so the ticket is kept even when the printer fails. The epoch is tested
    // again because the stored weighing was looked up in between.
    if (epoch == laneEpochA)
        HoldLaneATicket(TrackingTicketRecord(rec), first ? QStringLiteral("1") : QStringLiteral("2"),
                        first ? inputPrinter : outputPrinter);
    // Outside the epoch test on purpose of the saved record: the weighing exists, so its ticket is
    // printed even if the lane has been emptied.
    PrintLaneATicket(rec, first);
    AddMemoLog(QStringLiteral("车号:") + plate + QLatin1Char(' ') + rec.msg);
    return true;
}

void TFrmMain_publicWeight::TakeEntryTicketNumber(TPWBaseWeight &rec)
{
    // The lookup of a due second weighing gives the stored weighing's id, not the number its
    // entry ticket printed; the stored weighing has it, as the record list shows and reprints it.
    TPWBaseWeight stored;
    // Read into a record of its own, so that the query cannot overwrite the exit weighing just
    // saved in rec. Without an id no query is made.
    stored.id = KtTrim(rec.id);
    if (!stored.id.isEmpty() && BaseWeight_GetById(stored) && !KtTrim(stored.arriveNo).isEmpty()) {
        rec.arriveNo = KtTrim(stored.arriveNo);
        return;
    }
    const QString text = QStringLiteral("车号:") + KtTrim(rec.carNo) + QStringLiteral(" 查询称重序号失败(记录")
                         + stored.id + QStringLiteral("),出场过磅单印") + TrackingTicketRecord(rec).arriveNo;
    AddMemoLog(text);
    ErrorLog(text);
}

// The first weighing's ticket goes to the entry printer, the second's to the exit printer. A
// ticketHook, when set, prints in place of both.
void TFrmMain_publicWeight::PrintLaneATicket(const TPWBaseWeight &rec, bool firstWeighing)
{
    RunWeighingTicket(rec.carNo, [&](QString &failure) {
        // The printer writes its result into the record it gets: it gets its own.
        TPWBaseWeight copy = TrackingTicketRecord(rec);
        const QString printer = firstWeighing ? inputPrinter : outputPrinter;
        bool printed = false;
        if (ticketHook)
            printed = ticketHook(firstWeighing, printer, copy);
        else if (firstWeighing)
            printed = Ticket_PrintArrive(QStringLiteral("PrintOut"), printer, copy);
        else
            printed = Ticket_PrintLeave(QStringLiteral("PrintOut"), printer, copy);
        if (!printed)
            failure = KtTrim(copy.msg);
        return printed;
    });
}

// The cause told is the first one known: the text from print or its exception, then what the watch
// caught, then "未知错误". Lane B prints its tickets through here too.
bool TFrmMain_publicWeight::RunWeighingTicket(const QString &plate, const std::function<bool(QString &failure)> &print)
{
    // The weighing is saved whatever happens here; a ticket that did not print is told with its
    // cause, so the operator can reprint it. The ticket waits for the office with the window
    // running; it touches no lane state.
    QString failure;
    // Must exist before print runs, so that it is in place for a failure during the printing.
    const TicketFailureWatch ticket;
    try {
        if (print(failure))
            return true;
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    if (failure.isEmpty())
        failure = ticket.failure();
    TellFailedAfterSave(plate, QStringLiteral("小票打印失败"), failure);
    return false;
}

// Tells of a step that failed after the weighing was saved, in both the memo and the error log. It
// changes no weighing, so lane B also uses it for its stock documents.
void TFrmMain_publicWeight::TellFailedAfterSave(const QString &plate, const QString &what, const QString &failure)
{
    const QString text = QStringLiteral("车号:") + KtTrim(plate) + QLatin1Char(' ') + what + QLatin1Char(' ')
                         + (failure.isEmpty() ? QStringLiteral("未知错误") : failure);
    AddMemoLog(text);
    ErrorLog(text);
}

void TFrmMain_publicWeight::BtnWeightAClick()
{
    WeighButtonClick(1, BtnWeightA, 1, false);
}

void TFrmMain_publicWeight::BtnWeightPasswordAClick()
{
    WeighButtonClick(1, BtnWeightPasswordA, 0, true);
}

// One card reading serves two cases: on a free lane the ID number finds the truck's plate and
// starts its arrival, on a taken lane it leads straight to the weighing.
void TFrmMain_publicWeight::LaneAIdcardTick()
{
    // inputTimerBusy is held by the tick's guard and released on every way out.
    const bool lanePlate = !KtTrim(edt_carNo_input->text()).isEmpty();
    // Nothing is read for a weighed lane, a reading below minWeight or a weighing under way. An
    // empty lane goes on only if both card settings are on.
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
    // A reader that was authenticated may have lost only that, so it gets a second try. One that
    // was not gets a single try per tick.
    if (!read && wasAuthenticated)
        read = reader->ReadIdNumber();
    QString fresh;
    if (read) {
        fresh = reader->idNumber;
        // A failed read is announced only while the box is empty. With an earlier number still in
        // it, a truck on the lane goes on to be weighed with that number.
        edt_idcard_input->setText(fresh);
    } else if (KtTrim(edt_idcard_input->text()).isEmpty()) {
        Announce(reader->msg, 0);
        return;
    }
    if (Idcard_aEnabled && Idcard_aCarNo && !lanePlate) {
        // The lookup needs a number read in this tick. One left in the box from before must not
        // call up a plate again.
        if (!KtTrim(edt_idcard_input->text()).isEmpty() && !KtTrim(fresh).isEmpty()) {
            TPWBaseWeight rec;
            rec.driverId = KtTrim(fresh);
            const bool found = BaseWeightQdx_GetCarNoByIdNumber(rec) && !KtTrim(rec.carNo).isEmpty();
            // The lookup pumps messages: a truck that took the free lane meanwhile keeps it (the
            // arrival below is manual and would not wait for it).
            if (!KtTrim(edt_carNo_input->text()).isEmpty())
                return;
            if (found) {
                edt_inputPlate->setText(KtTrim(rec.carNo));
                PlateArrivedA(KtTrim(rec.carNo), Edt_inputPlateImage, true, nullptr);
                PumpWait(100);
            } else {
                AddMemoLog(fresh + QStringLiteral("找不到运单的车牌号 ") + rec.msg);
            }
        }
        return;
    }
    if (lanePlate) {
        // An exception ends this tick only; it must not escape into the timer's event handling.
        try {
            WeighLaneA(QString(), true);
        } catch (...) {
        }
    }
}
