// Lane A's business weighing: the lane checks, the plate's open weighing, the choice between the
// card flows, the goods-line flows and the plain first and second weighings.
#include "UFrmMain_publicWeight.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "BusinessCommon.h"
#include "NumberText.h"
#include "ScopeGuard.h"
#include "Ticket_PublicWeight.h"
#include "UnitInternalTransfer_NfcMaterial.h"
#include "UnitInternalTransfer_WhDeliver.h"
#include "UnitInternalTransfer_WhWeigh.h"
#include "UnitPublicWeight_BaseLoadometer.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"
#include "ktCamera.h"

using Console::SameText;

namespace {

using namespace ConsoleTexts;
// Follows the goods category on the message line and the board when no flow takes it; the voice
// says it without the category.
const QString kNoProcess = QStringLiteral("还没有对应的处理流程,请联系现场人员");

// A match here is not enough for the truck scrap flow: the second weighing also wants carType "0"
// on the detail line, and a scrap line of another carType ends in the kNoProcess refusal.
bool IsScrapCategory(const QString &c)
{
    return SameText(c, QStringLiteral("评铁")) || SameText(c, QStringLiteral("车评铁"))
           || SameText(c, QStringLiteral("不锈钢"));
}

// Whole names are compared, so a category missing from the list is no receipt. 其他 and 其它 are both
// spelled out because the two spellings are different text.
bool IsReceiptCategory(const QString &c)
{
    static const QStringList kReceipts = {
        QStringLiteral("二期成品收料"), QStringLiteral("二期成品退料"), QStringLiteral("二期成品退货"),
        QStringLiteral("二期原料收料"), QStringLiteral("二期原料退料"), QStringLiteral("二期原料退货"),
        QStringLiteral("二期其他收料"), QStringLiteral("二期其它收料"), QStringLiteral("二期其他退料"),
        QStringLiteral("二期其他退货"), QStringLiteral("二期其它退料"), QStringLiteral("二期其它退货")};
    for (const QString &r : kReceipts)
        if (SameText(c, r))
            return true;
    return false;
}

// The first delivery of an open-delivery answer ({"result":{"list":[...]}}); false when the
// answer holds no delivery object there.
bool FirstDelivery(const QString &answer, TITWhDeliver &delivery)
{
    // Each step of the chain yields an empty or undefined value when the level before it is
    // missing, so text that is no JSON, a missing "result" or an empty "list" all arrive at the
    // isObject test as a non-object.
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    const QJsonValue first = doc.object().value(QStringLiteral("result")).toObject().value(QStringLiteral("list"))
                                 .toArray().at(0);
    if (!first.isObject())
        return false;
    return ITWhDeliver_ReadJson(delivery, first.toObject());
}

} // namespace

// The board at the other end from the triggering camera is wanted: when the trigger shares its
// msgHint with the left device the right one is returned, otherwise, also without a trigger, the
// left one. The result can be null, so callers test it first.
TKTCamera *TFrmMain_publicWeight::BusinessLaneDevice() const
{
    TKTCamera *left = FindCameraById(cidALeft);
    if (triggerCameraA && left && triggerCameraA->msgHint == left->msgHint)
        return FindCameraById(cidARight);
    return left;
}

// The repaint draws the text at once; without it the line would change only when the event loop
// next runs, which may be after a long service call.
void TFrmMain_publicWeight::BusinessShow(const QString &text)
{
    edt_msg->setText(text);
    edt_msg->repaint();
}

void TFrmMain_publicWeight::BusinessDisplay(const QString &text)
{
    // The lane's board is the next truck's once the lane was reset during a wait of the weighing
    // (a request, the ticket).
    if (!BusinessLaneHeld())
        return;
    // A board that throws must not end a weighing that may already be saved, so the exception
    // stops here and the message line and the voice still get their text.
    try {
        if (TKTCamera *device = BusinessLaneDevice())
            device->Announce(text);
    } catch (...) {
    }
}

void TFrmMain_publicWeight::BusinessSpeak(const QString &text)
{
    // The voice, like the board, is the next truck's after a reset.
    if (BusinessLaneHeld())
        Speak(text);
}

// The epoch handed over is the one noted when the weighing began, not the lane's current one,
// which ties the announcement to the truck it was meant for.
void TFrmMain_publicWeight::BusinessAnnounce(const QString &text, int target)
{
    AnnounceForLaneA(businessEpochA, text, target);
}

// One text for all three outputs. The message line is written in any case, while the board and the
// voice stay quiet once the lane has been reset.
void TFrmMain_publicWeight::BusinessTell(const QString &text)
{
    BusinessShow(text);
    BusinessDisplay(text);
    BusinessSpeak(text);
}

// The flow routines leave their outcome in w.msg and this passes it on, for success and refusal
// alike. Callers open the gate first, so the driver isn't kept waiting by the messages.
void TFrmMain_publicWeight::ReportBusinessRoutine(const TPWBaseWeight &w)
{
    BusinessShow(KtTrim(w.msg));
    BusinessDisplay(w.msg);
    BusinessSpeak(w.msg);
}

// A routine can finish after its lane was reset; the check keeps its success from opening the
// barrier for the next truck.
void TFrmMain_publicWeight::OpenBusinessGate()
{
    if (BusinessLaneHeld())
        OpenExitBarrier(1);
}

// Sets the mark that makes a repeated weighing request open the gate again instead of saving a
// second record. False means the lane had passed on and nothing was changed.
bool TFrmMain_publicWeight::MarkBusinessWeighed()
{
    // Saving pumps messages: a lane emptied meanwhile belongs to the next truck.
    if (!BusinessLaneHeld())
        return false;
    weighedA = true;
    lbl_inputPlate->setText(QStringLiteral("已完成"));
    return true;
}

// Checks the lane itself, so it can also be called without MarkBusinessWeighed before it.
void TFrmMain_publicWeight::KeepBusinessWeighing(const TPWBaseWeight &w)
{
    if (BusinessLaneHeld())
        lastWeighingA = w;
}

// To be called only after the back office accepted the record. False tells that the lane moved on,
// not that the save failed, which is why the callers here go on to print the ticket without
// looking at it.
bool TFrmMain_publicWeight::MarkBusinessSaved(const TPWBaseWeight &w)
{
    if (!MarkBusinessWeighed())
        return false;
    KeepBusinessWeighing(w);
    return true;
}

// The kind decides which weighing the held ticket belongs to: "Arrive" and "OutsideShipGross" are
// held as "1", "Leave" and "OutsideShip" as "2". A new gross ticket therefore needs a kind that
// ends in "Gross".
bool TFrmMain_publicWeight::PrintBusinessTicket(const QString &kind, TPWBaseWeight &w,
                                                const std::function<bool(TPWBaseWeight &)> &print)
{
    // 补打 right after prints this ticket again, printed or not: the gross tickets are the first
    // weighing's, every other the second's.
    if (BusinessLaneHeld())
        HoldLaneATicket(w, kind == QLatin1String("Arrive") || kind.endsWith(QLatin1String("Gross")) ? QStringLiteral("1")
                                                                                                     : QStringLiteral("2"),
                        QString());
    // A hook takes the place of the real print altogether. If it throws, that counts as a failed
    // ticket and the caller follows its print-failed path.
    if (businessTicketHook) {
        try {
            return businessTicketHook(kind, w);
        } catch (...) {
            return false;
        }
    }
    // A failed ticket is told with its cause in the memo and the error log.
    return RunWeighingTicket(w.carNo, [&](QString &) { return print(w); });
}

// Runs after a successful save, so nothing here can undo the weighing: the ticket's outcome
// decides only the messages and whether the gate opens.
void TFrmMain_publicWeight::FinishPlainWeighing(TPWBaseWeight &w, bool first)
{
    MarkBusinessSaved(w);
    // The print time and the cleared reprint mark must be set before PrintBusinessTicket, which
    // hands the record over for reprinting before it prints.
    w.printTime = first ? w.arriveWeighTime : w.leaveWeighTime;
    w.reprintMark.clear();
    const QString step = first ? QStringLiteral("进场") : QStringLiteral("出场");
    if (PrintBusinessTicket(first ? QStringLiteral("Arrive") : QStringLiteral("Leave"), w, [first](TPWBaseWeight &r) {
            return first ? Ticket_PrintArrive(QStringLiteral("PrintOut"), QString(), r)
                         : Ticket_PrintLeave(QStringLiteral("PrintOut"), QString(), r);
        })) {
        const QString text = step + QStringLiteral("过磅单已打印,请拿小票后下磅");
        BusinessShow(text);
        // The gate opens ahead of the board and the voice, so a slow device doesn't hold the truck
        // on the plate.
        OpenBusinessGate();
        BusinessDisplay(text);
        BusinessSpeak(text);
    } else {
        // The weighing stands; the gate stays closed until the ticket is sorted out.
        const QString text = step + QStringLiteral("过磅单打印失败,请联系管理员");
        // The operator's line gets the record's own message, while the driver hears and reads the
        // general request to call the administrator.
        BusinessShow(w.msg);
        BusinessDisplay(text);
        BusinessSpeak(text);
    }
}

// Runs the lane checks, looks up the plate's open weighing and from that alone decides between
// first and second weighing. An empty cardId means a weighing without a card. True normally means
// the weighing was carried out, but for a card at the second weighing it means the card matched,
// even if the routine then failed. With strict false the plain second weighing skips its link
// check.
bool TFrmMain_publicWeight::WeighLaneABusiness(const QString &arriveType, const QString &cardId,
                                               const QString &cardSerial, const QString &cardIsTare,
                                               const TITNFCMaterial *card, bool strict)
{
    // The transport pumps messages while it waits: one weighing of the lane at a time, and none
    // while the ID-card timer's weighing runs.
    if (weighBusyA || inputTimerBusy)
        return false;
    // The guard lives until this call returns, so each early return below releases the lane too.
    BusyGuard busy(weighBusyA);
    // Noted before the first wait: everything said, shown or opened later is measured against this
    // epoch.
    businessEpochA = laneEpochA;

    BusinessShow(QString());
    const QString loadometerNo = PWLoadometer.loadometerNo;
    // Asking again after a finished weighing is harmless: the gate opens once more, the driver is
    // told to leave, and false is returned without a new record.
    if (weighedA) {
        OpenBusinessGate();
        BusinessAnnounce(QStringLiteral("已过磅,发送打印成功,请拿好小票,请离开") + loadometerNo + QStringLiteral("地磅"), 1);
        return false;
    }
    // The same curtain state means opposite things depending on which end the message goes to.
    // With curtain 1 at "1" and curtain 2 at "0", the left device tells the driver to move back
    // and the other device to move forward; the reverse state swaps the two texts. Equal states,
    // or no device, leave the text empty and the weighing goes on.
    if (raster_aenabled) {
        TKTCamera *device = BusinessLaneDevice();
        const bool third = device && device == FindCameraById(cidALeft);
        const bool sixth = device && !third;
        const QString headOver = QStringLiteral("车头超出光栅，请向后一点");
        const QString tailShort = QStringLiteral("车尾未通过光栅，请向前一点");
        QString text;
        if (curtainState1 == QLatin1String("1") && curtainState2 == QLatin1String("0"))
            text = third ? headOver : sixth ? tailShort : QString();
        else if (curtainState2 == QLatin1String("1") && curtainState1 == QLatin1String("0"))
            text = third ? tailShort : sixth ? headOver : QString();
        if (!text.isEmpty()) {
            BusinessTell(text);
            return false;
        }
    }
    const QString reading = KtTrim(Edt_weightValue);
    // Text that is no number counts as 0 and is refused under any positive minimum. With a minimum
    // of 100, "99" is refused and "100" goes on.
    if (StrToFloatDef(reading, 0) < minWeight) {
        BusinessTell(reading + QStringLiteral("当前重量低于最小值")
                     + QString::number(minWeight, 'g', QLocale::FloatingPointShortest));
        return false;
    }
    // A failed poll's stand-in is never a settled weight.
    if (weightFailedA || !SameText(Edt_weightValue, Edt_weightValue2) || !SameText(Edt_weightValue, Edt_weightValue3)) {
        // The readings are compared as text, not as numbers: 500, 500, 500 passes, while 500, 500,
        // 520 ends here and the driver has to try again.
        BusinessTell(reading + QStringLiteral("地磅重量未稳定,请稍等5秒后重复操作"));
        return false;
    }
    // The settled reading is kept here and used for the record below as gross or tare. The scale
    // isn't read again, so a change of weight during the service calls doesn't get into the
    // record.
    Edt_arriveWeigh = reading;
    const QString plate = KtTrim(edt_carNo_input->text());
    LogTag(QStringLiteral("称重当前重量: ") + Edt_arriveWeigh + QStringLiteral(" 车牌号: ") + plate
               + QStringLiteral(" 地磅编号: ") + loadometerNo,
           QStringLiteral("ketraCommLog"));

    TPWBaseWeight open;
    open.carNo = plate;
    // A failed lookup must end the weighing. Treated as "no open weighing", it would book a truck
    // that is on its way out as a new arrival.
    if (!BaseWeight_GetInYardByCarNo(open)) {
        BusinessShow(kNetworkDown);
        BusinessSpeak(kNetworkDown);
        return false;
    }
    if (!BusinessLaneHeld())
        return false; // the lane was emptied while the back office answered
    const QString cardNo = KtTrim(cardId);
    // Without a card the pictures are taken now, and a failed upload stops the weighing before
    // anything is saved. With a card nothing is captured at this point and the picture addresses
    // already held are used.
    if (cardNo.isEmpty()) {
        if (!CaptureAndUploadImagesA(QString())) {
            // A lane reset during the uploads ends them too: that is no failure to log.
            if (BusinessLaneHeld())
                Announce(QStringLiteral("上传图片失败"), 1);
            return false;
        }
        if (!BusinessLaneHeld())
            return false;
    }
    // One new serial per attempt; it becomes the arrival serial or the leave serial, depending on
    // the branch below.
    const QString serial = NewGuid36();
    QStringList pictures;
    // Empty addresses are skipped before joining, so a single picture gives its address alone with
    // no stray comma.
    for (const QString &url : {KtTrim(Edt_aImageLeftUrl), KtTrim(Edt_aImageRightUrl)})
        if (!url.isEmpty())
            pictures << url;
    const QString pictureText = pictures.join(QLatin1Char(','));
    // A null card gives an empty project, and both card branches refuse an empty project before
    // they reach a routine. That is what allows them to dereference card afterwards.
    const QString project = card ? card->project : QString();
    const QString carType = card ? card->carType : QString();

    TPWBaseWeight w;
    // The lookup succeeded, so an empty id really means that the plate has no open weighing.
    if (KtTrim(open.id).isEmpty()) {
        // First weighing.
        lbl_inputPlate->setText(QStringLiteral("进场过磅"));
        w.carNo = plate;
        w.arriveSerial = serial;
        w.arriveType = KtTrim(arriveType);
        w.arriveWeighAmount = KtTrim(Edt_arriveWeigh);
        w.loadometerNo1 = PWLoadometer.loadometerNo;
        w.loadometerName1 = PWLoadometer.loadometerName;
        w.nfcId = cardNo;
        w.nfcUuid = KtTrim(cardSerial);
        w.nfcIsTare = KtTrim(cardIsTare);
        w.arriveImage = pictureText;
        if (!cardNo.isEmpty()) {
            // The project picks the routine, so a card without one can't be weighed.
            if (KtTrim(project).isEmpty()) {
                BusinessTell(QStringLiteral("未知系统 无法过磅"));
                return false;
            }
            bool done = false;
            // Separates "no routine for this project and carType" from "the routine refused". Only
            // a routine that ran has left a message in w to report.
            bool ran = true;
            if (project == QStringLiteral("一期") && carType == QLatin1String("0"))
                done = WeighInternalTransferIn1(w, *card, strict);
            else if (project == QStringLiteral("一期") && carType == QLatin1String("1"))
                done = WeighShipIn1(w, *card, strict);
            else if (project == QStringLiteral("二期") && carType == QLatin1String("0"))
                done = WeighInternalTransferIn2(w, *card, strict);
            else if (project == QStringLiteral("二期") && carType == QLatin1String("1"))
                done = WeighShipIn2(w, *card, strict);
            else
                ran = false;
            if (done)
                OpenBusinessGate();
            if (ran)
                ReportBusinessRoutine(w);
            return done;
        }
        // The loadometer's mode sorts trucks without a card. Internal plates are sent to their
        // card in modes "1" and "3" and go to RejectInternalPlate in "2" and "4". Other plates
        // have their delivery note looked up in "1", "2" and "4". Whatever is left, such as an
        // outside plate in mode "3", reaches the plain first weighing.
        const QString mode = PWLoadometer.tMark;
        if (IsInternalPlate(plate)) {
            if (mode == QLatin1String("1")) {
                BusinessAnnounce(plate + QStringLiteral(" 内部车牌,无法过磅-回收废钢,请刷卡"), 0);
                return false;
            }
            if (mode == QLatin1String("3")) {
                BusinessAnnounce(plate + QStringLiteral(" 内部车牌,无法过磅-销售与收料,请刷卡"), 0);
                return false;
            }
            if (mode == QLatin1String("2") || mode == QLatin1String("4")) {
                // The routine's result decides over the gate; a refusal only reports w.msg.
                const bool done = RejectInternalPlate(arriveType, w, strict);
                if (done)
                    OpenBusinessGate();
                ReportBusinessRoutine(w);
                return done;
            }
        } else if (mode == QLatin1String("1") || mode == QLatin1String("2") || mode == QLatin1String("4")) {
            QString answer;
            // An empty answer means that no delivery note was found; one with text must hold a
            // delivery. The lane is tested before the answer is used because the lookup may wait.
            CheckDeliveryNote(plate, mode, answer, false);
            if (!BusinessLaneHeld())
                return false;
            if (!KtTrim(answer).isEmpty()) {
                TITWhDeliver delivery;
                if (!FirstDelivery(answer, delivery)) {
                    // An answer without a delivery is a failed lookup: nothing is saved on it.
                    BusinessShow(kNetworkDown);
                    BusinessSpeak(kNetworkDown);
                    return false;
                }
                // With a delivery note the truck scrap flow takes over the whole first weighing,
                // and the plain save below is not reached.
                const bool done = WeighTruckScrapIn(w, delivery, strict);
                if (done)
                    OpenBusinessGate();
                ReportBusinessRoutine(w);
                return done;
            }
            // In mode "1" a truck without a delivery note is not weighed at all; "2" and "4" may
            // go on to the plain weighing.
            if (mode == QLatin1String("1"))
                return false;
            // Yes means the operator wants to correct the plate first, so the weighing ends; no
            // accepts the plate as it stands and goes on. Mode "4" doesn't ask.
            if (mode == QLatin1String("2")
                && AskConfirm3(QStringLiteral("找不到送货单，核对车号") + plate
                               + QStringLiteral("，是否确定修改【车号与送货单一致】？")))
                return false;
            // The question can stay open for any length of time, so the lane is tested again
            // before the save.
            if (!BusinessLaneHeld())
                return false;
        }
        // Until this succeeds the lane isn't marked as weighed, so the operator can simply try
        // again.
        if (!BaseWeight_SaveArrive(w)) {
            BusinessTell(QStringLiteral("进场过磅失败！请重试"));
            return false;
        }
        FinishPlainWeighing(w, true);
        return true;
    }

    // Second weighing.
    lbl_inputPlate->setText(QStringLiteral("出场过磅"));
    // Trimmed once here, because whether these are empty decides the branches below and blanks
    // must not count as a value.
    const QString openNfcId = KtTrim(open.nfcId);
    const QString openNfcUuid = KtTrim(open.nfcUuid);
    const QString openExternalCode = KtTrim(open.externalCode);
    // The arrival's id, number, weight and pictures are carried over so that the leave is saved
    // onto the same weighing. The external code is left out here on purpose of the branches: only
    // the 二期 cards and the outside ship put it into w.
    w.id = open.id;
    w.carNo = open.carNo;
    w.arriveNo = open.arriveNo;
    w.arriveWeighAmount = open.arriveWeighAmount;
    w.arriveWeighTime = open.arriveWeighTime;
    w.arriveType = open.arriveType;
    w.arriveImage = open.arriveImage;
    w.nfcId = openNfcId;
    w.nfcUuid = openNfcUuid;
    w.leaveSerial = serial;
    w.leaveWeighAmount = KtTrim(Edt_arriveWeigh);
    w.loadometerNo2 = PWLoadometer.loadometerNo;
    w.loadometerName2 = PWLoadometer.loadometerName;
    w.leaveImage = pictureText;

    if (!cardNo.isEmpty()) {
        // The open weighing was made without a card, so a card can't close it. The gate opens to
        // let the truck off the plate, and the open weighing stays as it is.
        if (openNfcId.isEmpty()) {
            BusinessShow(QStringLiteral("外厂车辆的出场过磅未完成，无法进行内转称重！"));
            OpenBusinessGate();
            BusinessDisplay(QStringLiteral("外厂车辆的出场过磅未完成，无法进行内转称重，请下磅！"));
            BusinessSpeak(QStringLiteral("外厂车辆的出场过磅未完成，无法进行内转称重，请下磅！"));
            return false;
        }
        // Another card than the one used at arrival is turned away in the same manner, with the
        // gate opened and nothing saved.
        if (!SameText(cardNo, openNfcId)) {
            BusinessShow(QStringLiteral("内转车辆的出场过磅未完成，无法进行内转称重(更换车牌号)！"));
            OpenBusinessGate();
            BusinessDisplay(QStringLiteral("内转车辆的出场过磅未完成，无法进行内转称重(更换车牌号)，请下磅！"));
            BusinessSpeak(QStringLiteral("内转车辆的出场过磅未完成，无法进行内转称重(更换车牌号)，请下磅！"));
            return false;
        }
        // The card already matched at this point, hence true although nothing is weighed.
        if (KtTrim(project).isEmpty()) {
            BusinessTell(QStringLiteral("未知系统 无法过磅"));
            return true;
        }
        // A card routine's failure stands on the message line; the card matched, so the card
        // screen closes either way.
        auto tellCardRoutine = [&](bool done) {
            // On success the message line isn't touched here; the board and the voice get the
            // routine's text either way.
            if (!done)
                BusinessShow(KtTrim(w.msg));
            BusinessDisplay(w.msg);
            BusinessSpeak(w.msg);
        };
        if (project == QStringLiteral("一期")) {
            if (carType == QLatin1String("0"))
                tellCardRoutine(WeighInternalTransferOut1(w, *card, strict));
            else if (carType == QLatin1String("1"))
                tellCardRoutine(WeighShipOut1(w, *card, strict));
        } else if (project == QStringLiteral("二期")) {
            w.externalCode = openExternalCode;
            if (carType == QLatin1String("0")) {
                // This routine has its gate opened and its message line written here. The other
                // three card routines go through tellCardRoutine, which opens no gate.
                if (WeighInternalTransferOut2(w, *card, strict))
                    OpenBusinessGate();
                ReportBusinessRoutine(w);
            } else if (carType == QLatin1String("1")) {
                tellCardRoutine(WeighShipOut2(w, *card, strict));
            }
        }
        // Reached whatever the routine returned, so a caller must not take this as proof that the
        // leave was saved.
        return true;
    }

    if (!openNfcId.isEmpty()) {
        // An open card weighing is finished only with its card.
        QString shown = QStringLiteral("内转车辆的出场过磅未完成，无法进行其他称重！内转刷卡");
        QString said = QStringLiteral("内转车辆的出场过磅未完成，无法进行其他称重，请点击下磅！");
        if (SameText(open.arriveType, QStringLiteral("15船评铁"))) {
            shown = QStringLiteral("一期船刷卡的出场过磅未完成，无法进行其他称重！船刷卡");
            said = QStringLiteral("一期船刷卡的出场过磅未完成，无法进行其他称重，请点击下磅！");
        } else if (SameText(open.arriveType, QStringLiteral("42船销售"))) {
            shown = QStringLiteral("二期船刷卡的出场过磅未完成，无法进行其他称重！船刷卡");
            said = QStringLiteral("二期船刷卡的出场过磅未完成，无法进行其他称重，请点击下磅！");
        }
        BusinessShow(shown);
        BusinessDisplay(said);
        BusinessSpeak(said);
        return false;
    }

    TPWBaseWeightDetail detail;
    detail.arriveNo = w.arriveNo;
    detail.carNo = w.carNo;
    QString detailAnswer;
    // Looks for the goods line of this arrival. A status other than 0 is a failed lookup and ends
    // the weighing; status 0 with an empty id means there is no line, and the arrival type decides
    // further down.
    BaseWeightDetail_GetFirst(detail, detailAnswer);
    if (!BusinessLaneHeld())
        return false;
    if (detail.status != 0) {
        BusinessTell(detail.msg);
        return false;
    }
    // The goods line's category, not the type stored at arrival, picks the flow. The sales and
    // warehouse flows also get the raw answer beside the parsed first line.
    if (!KtTrim(detail.id).isEmpty()) {
        const QString category = KtTrim(detail.arriveType);
        bool done = false;
        if (IsScrapCategory(category) && detail.carType == QLatin1String("0"))
            done = WeighTruckScrapOut(w, detail, strict);
        else if (IsReceiptCategory(category))
            done = WeighPhase2ReceiptOut(w, detail, strict);
        else if (SameText(category, QStringLiteral("销售提货")))
            done = WeighSalesPickupOut(w, detail, detailAnswer, strict);
        else if (SameText(category, QStringLiteral("仓库调拨")))
            done = WeighWarehouseTransferOut(w, detail, detailAnswer, strict);
        else {
            // Graded ship scrap has no flow either: the driver hears the same.
            BusinessShow(category + kNoProcess);
            BusinessDisplay(category + kNoProcess);
            BusinessSpeak(kNoProcess);
            return false;
        }
        if (done)
            OpenBusinessGate();
        ReportBusinessRoutine(w);
        return done;
    }

    // An outside ship's truck has no goods line; the external code set at its first weighing leads
    // the routine to the site's line.
    if (w.arriveType == QStringLiteral("40外船过磅")) {
        w.externalCode = openExternalCode;
        const bool done = WeighShipOutsideOut(w, strict);
        if (done)
            OpenBusinessGate();
        ReportBusinessRoutine(w);
        return done;
    }

    // Weighs out only if the delivery number is found, the delivery can be read and its flag is
    // "3". If one of these fails, control falls to the refusal at the end of the block.
    if (w.arriveType == QStringLiteral("12车评铁")) {
        // Graded truck scrap without a detail line: the delivery number is the external code.
        QString deliverNo = openExternalCode;
        if (deliverNo.isEmpty()) {
            // The gross lost its link: the plate's open delivery gives the number.
            TITWhDeliver openDelivery;
            openDelivery.carNumber = plate;
            QString response;
            ITWhDeliver_GetOpenByCarNumber(openDelivery, response);
            // Code 0 alone isn't enough: the answer must also carry a delivery number, otherwise
            // the number stays empty and the refusal follows.
            if (openDelivery.code == 0 && !KtTrim(openDelivery.deliverNo).isEmpty()) {
                deliverNo = KtTrim(openDelivery.deliverNo);
                if (openDelivery.flag == QLatin1String("1")) {
                    // The arrival is recorded late on the internal-transfer service.
                    BusinessLateDeliveryArrival(openDelivery, w);
                }
            }
        }
        if (!deliverNo.isEmpty()) {
            TITWhDeliver delivery;
            delivery.deliverNo = deliverNo;
            if (ITWhDeliver_GetByDeliverNo(delivery)) {
                TITWhWeigh graded;
                graded.deliverId = delivery.id;
                graded.deliverNo = delivery.deliverNo;
                QString response;
                ITWhWeigh_GetByDeliverId(graded, response);
                // The detail line that the truck scrap flow expects is put together here from the
                // delivery and its grading.
                if (KtTrim(delivery.flag) == QLatin1String("3")) {
                    detail.arriveNo = w.arriveNo;
                    detail.carNo = w.carNo;
                    detail.deliverGuid = delivery.id;
                    detail.orderNo = delivery.deliverNo;
                    detail.goodsNo = graded.goodsName;
                    detail.goodsName = graded.goodsName2;
                    // The graded name 废钢 becomes the category 评铁, and every other name becomes
                    // 不锈钢.
                    detail.arriveType = SameText(graded.goodsName, QStringLiteral("废钢")) ? QStringLiteral("评铁")
                                                                                          : QStringLiteral("不锈钢");
                    const bool done = WeighTruckScrapOut(w, detail, strict);
                    if (done)
                        OpenBusinessGate();
                    ReportBusinessRoutine(w);
                    return done;
                }
            }
        }
        if (!BusinessLaneHeld())
            return false;
        BusinessAnnounce(QStringLiteral("未评铁收料,无法离场称重"), 0);
        return false;
    }

    // Plain second weighing.
    w.arriveType = QStringLiteral("00无");
    // A setting that is no number counts as 1 and blocks the weighing; "0" lets it through.
    if (strict && StrToIntDef(KtTrim(PWBaseConfigs[TPWConfigKey::arriveType].configName), 1) > 0) {
        BusinessAnnounce(QStringLiteral("未与其他系统关联,无法二次称重"), 0);
        return false;
    }
    if (!strict) {
        // Marks a leave that was let through without the link check, so it can be told apart in
        // the records.
        w.note = QStringLiteral("密码");
        w.remark = QStringLiteral("密码");
    }
    // As at arrival, the mark and the ticket wait for the save; a failure leaves the weighing open
    // for another try.
    if (!BaseWeight_SaveLeave(w)) {
        BusinessTell(QStringLiteral("出场过磅失败！请重试"));
        return false;
    }
    FinishPlainWeighing(w, false);
    return true;
}
