// Card screens opened from lane A and the first weighing of a truck that carries an outside
// ship's load (the second goes through the business weighing).
#include <QCoreApplication>
#include <QDate>
#include <QThread>

#include "NumberText.h"
#include "ScopeGuard.h"
#include "Ticket_SecondSite.h"
#include "UFrmHalden2_ShipOutside.h"
#include "UFrmMain_publicWeight.h"
#include "MessagePump.h"
#include "UFrmNfcSwipeBase.h"
#include "UnitHalden2_WhDeliverDetail.h"
#include "UnitPublicWeight_BaseLoadometer.h"
#include "ketraToolUnit.h"

namespace {

using namespace ConsoleTexts;

// Reads the state from the label itself, so code that changes the label's text also changes what
// counts as done.
bool IsDone(const QLabel *state)
{
    return state->text().compare(kDone, Qt::CaseInsensitive) == 0;
}

// The business weighing of lane A, or the console's stand-in for it when one is set.
TCardWeighHook LaneAWeighing(TFrmMain_publicWeight *w)
{
    // The hook is looked up at each call, not when this is built, so one set later still takes
    // effect. The lambda keeps only the window's pointer, and the window must outlive any screen
    // that holds it.
    return [w](const QString &arriveType, const QString &cardId, const QString &cardSerial, const QString &cardIsTare,
               const TITNFCMaterial *card, bool strict) {
        if (w->cardWeighHook)
            return w->cardWeighHook(arriveType, cardId, cardSerial, cardIsTare, card, strict);
        return w->WeighLaneABusiness(arriveType, cardId, cardSerial, cardIsTare, card, strict);
    };
}

} // namespace

// Copies the plate, the state text and the epoch into the screen before it runs, then acts on its
// drive-off wish only if the lane still has the same epoch. Returns whether the screen completed a
// weighing.
bool TFrmMain_publicWeight::RunLaneACardScreen(TFrmNfcSwipeBase &screen)
{
    screen.edt_carNo->setText(edt_carNo_input->text());
    screen.lbl_inputPlate->setText(lbl_inputPlate->text());
    screen.laneEpoch = laneEpochA;
    screen.weighHook = LaneAWeighing(this);
    RunCardScreen(*this, screen);
    // The screen's drive-off was for its own truck, not for one that took the lane meanwhile.
    if (screen.driveOffRequested && screen.laneEpoch == laneEpochA)
        BtnDownAClick();
    return screen.weighDone;
}

void TFrmMain_publicWeight::BtnShipOutside2Click()
{
    if (IsDone(lbl_inputPlate))
        return;
    if (KtTrim(edt_carNo_input->text()).isEmpty()) {
        Announce(QStringLiteral("未识别到车牌号,无法外船过磅"), 0);
        return;
    }
    // Hidden and disabled for the whole run, since messages are pumped meanwhile and a second
    // click could start the flow again.
    BtnShipOutside2->hide();
    BtnShipOutside2->setEnabled(false);
    BtnShipOutside2->repaint();
    bool started = false;
    // Exceptions end here so that the button is always brought back below.
    try {
        started = StartShipOutside();
    } catch (...) {
    }
    // A refusal can return at once; the short wait keeps the button from reappearing immediately.
    if (!started)
        PumpWait(100);
    BtnShipOutside2->show();
    BtnShipOutside2->setEnabled(true);
    BtnShipOutside2->repaint();
}

// Splits on the plate's open weighing: with one, the truck is weighed out through the business
// weighing; without one, the ship selection screen opens. True means that one of the two was
// started, whatever came of it.
bool TFrmMain_publicWeight::StartShipOutside()
{
    if (IsDone(lbl_inputPlate) || !CheckCanWeighA(QString()))
        return false;
    // Noted before the back office is asked, so an answer that arrives after a reset can be
    // recognised.
    const quint64 epoch = laneEpochA;
    TPWBaseWeight open;
    open.carNo = KtTrim(edt_carNo_input->text());
    if (!BaseWeight_GetInYardByCarNo(open)) {
        AnnounceForLaneA(epoch, kNetworkDown, 0);
        return false;
    }
    if (epoch != laneEpochA)
        return false; // the answer is of a truck that has left the lane
    if (!KtTrim(open.id).isEmpty()) {
        lbl_inputPlate->setText(QStringLiteral("出场过磅"));
        // Only an arrival booked as an outside ship may leave by this button; any other type is
        // sent to the ordinary weigh button.
        if (open.arriveType != QStringLiteral("40外船过磅")) {
            Announce(QStringLiteral("进场过磅非外船过磅,出场按钮无效,请点击称重"), 0);
            return false;
        }
        try {
            // Empty card values and a null card select the weighing without a card, and strict
            // keeps its checks on.
            LaneAWeighing(this)(QString(), QString(), QString(), QString(), nullptr, true);
        } catch (...) {
        }
        return true;
    }
    lbl_inputPlate->setText(QStringLiteral("进场过磅"));
    // Declared outside the try block so the wish outlives the screen, which is destroyed before
    // the drive-off runs.
    bool leave = false;
    try {
        TFrmHalden2_ShipOutside screen(*this);
        screen.edt_carNo->setText(edt_carNo_input->text());
        screen.lbl_inputPlate->setText(lbl_inputPlate->text());
        screen.laneEpoch = epoch;
        RunCardScreen(*this, screen);
        leave = screen.driveOffRequested;
    } catch (...) {
    }
    // The drive-off of the leave button (which itself does nothing), for the screen's own truck.
    if (leave && epoch == laneEpochA)
        BtnDownAClick();
    return true;
}

// Books the first weighing with the site service, then with the back office, and prints the
// ticket. True means the back office has saved it, even if the ticket failed; reply then holds the
// record, and its msg tells which of the two happened.
bool TFrmMain_publicWeight::WeighShipOutsideIn(TPWBaseWeight &reply, THL2WhDeliver *deliver)
{
    auto refuse = [this](const QString &text) {
        Announce(text, 0);
        return false;
    };
    if (IsDone(lbl_inputPlate))
        return false;
    const QString plate = KtTrim(edt_carNo_input->text());
    if (plate.isEmpty())
        return refuse(QStringLiteral("未识别到车牌号,无法外船过磅"));
    if (!deliver || KtTrim(deliver->id).isEmpty())
        return refuse(QStringLiteral("未选择外船船号，不能外传过磅"));
    // A flag that is no number counts as 0, so the ship is taken as not open.
    if (StrToIntDef(KtTrim(deliver->flag), 0) == 0)
        return refuse(deliver->carNumber + QStringLiteral("未开启或已停运 不能再 进场过磅"));
    // Only marks 2 and 3 are outside ships: 2 is a loading ship, whose truck is weighed out for
    // the tare, 3 an unloading one, weighed out for the gross.
    const int mark = StrToIntDef(KtTrim(deliver->mark), 0);
    if (mark != 2 && mark != 3)
        return refuse(deliver->carNumber + QStringLiteral("不是外部船运 不能再 进场过磅"));
    // Reached from the selection screen, not through the business weighing: the weigh guard and
    // the lane epoch keep a second weighing and a lane reset out while the services answer.
    if (weighBusyA || inputTimerBusy) {
        // The selection screen shows the message line: the refusal must stand there, not an
        // earlier truck's text.
        reply.msg = WeighingInFlightText(1);
        edt_msg->setText(reply.msg);
        edt_msg->repaint();
        return false;
    }
    BusyGuard busy(weighBusyA);
    // The Business helpers used below compare against this epoch, so it has to be set here too, as
    // this path doesn't pass through WeighLaneABusiness.
    businessEpochA = laneEpochA;
    if (!CheckCanWeighA(QString()))
        return false;
    auto tell = [this](const QString &text) {
        edt_msg->setText(text);
        edt_msg->repaint();
    };
    // Asked again although the click already did so: the selection screen may have been open for a
    // while, and a weighing saved since then must not be doubled.
    TPWBaseWeight open;
    open.carNo = plate;
    if (!BaseWeight_GetInYardByCarNo(open)) {
        tell(kNetworkDown);
        BusinessSpeak(kNetworkDown);
        return false;
    }
    if (!KtTrim(open.id).isEmpty()) {
        const QString text = QStringLiteral("外船已首次过磅，请确认后【点击关闭，再次点击外船过磅】");
        tell(text);
        BusinessSpeak(text);
        return false;
    }
    lbl_inputPlate->setText(QStringLiteral("进场过磅"));
    if (!CaptureAndUploadImagesA(QString()) || !BusinessLaneHeld())
        return false;

    TPWBaseWeight rec;
    rec.carNo = plate;
    rec.arriveSerial = NewGuid36();
    // This exact text is tested again at the second weighing, by StartShipOutside and by the
    // business weighing, to find the outside-ship flow.
    rec.arriveType = QStringLiteral("40外船过磅");
    rec.arriveWeighAmount = KtTrim(Edt_arriveWeigh);
    rec.loadometerNo1 = PWLoadometer.loadometerNo;
    rec.loadometerName1 = PWLoadometer.loadometerName;
    QStringList pictures;
    for (const QString &url : {Edt_aImageLeftUrl, Edt_aImageRightUrl})
        if (!url.isEmpty())
            pictures << url;
    rec.arriveImage = pictures.join(QLatin1Char(','));
    rec.tFlag = QStringLiteral("1");

    THL2WhWeigh weigh;
    weigh.deliverId = KtTrim(deliver->id);
    weigh.carNumber = plate;
    weigh.arriveWeigh = rec.arriveWeighAmount;
    weigh.weighPerson = PWLoadometer.loadometerNo;
    QString lineId;
    // The site service goes first because its line id has to be in the record as the external code
    // when the back office saves it.
    if (HL2WhDeliveryDetails_ArriveShipOutside(weigh)) {
        lineId = weigh.id;
    } else {
        // The site service may hold the line already (a first weighing refused by the back office).
        tell(QStringLiteral("外船过磅 称毛重失败？"));
        THL2WhDeliveryDetails line;
        line.deliverId = weigh.deliverId;
        line.carNo = plate;
        if (!HL2WhDeliveryDetails_FindOpenIdByCarNo(line) || !HL2WhDeliveryDetails_GetById(line))
            return false;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // A line already held is reused only if it is this same weighing: same weight as text and
        // today's date. For mark "2" that is the gross and the start date, for "3" the tare and
        // the end date. A held gross of "30.5" from today matches a reading of "30.5";
        // yesterday's, or "30.6", is refused. left(10) cuts a time off the date.
        const bool sameGross = line.deliverMark == QLatin1String("2") && line.grossWeight == rec.arriveWeighAmount
                               && line.planStartDate.left(10) == today;
        const bool sameTare = line.deliverMark == QLatin1String("3") && line.tareWeight == rec.arriveWeighAmount
                              && line.planEndDate.left(10) == today;
        if (!sameGross && !sameTare) {
            tell(QStringLiteral("外船过磅 称毛重失败？ 2期系统已有一条毛重记录"));
            return false;
        }
        lineId = line.id;
    }
    // Without this code WeighShipOutsideOut refuses the truck at its second weighing.
    rec.externalCode = lineId;
    // A failure here leaves the site's line in place; a new try on the same day with the same
    // weight can pick it up through the check above.
    if (!BaseWeight_SaveArrive(rec)) {
        reply.msg = QStringLiteral("外船过磅-毛重过磅失败！请重试");
        return false;
    }
    BaseWeight_UpdateExternalCode(rec);
    // The save pumps messages: a lane emptied meanwhile is not marked weighed.
    MarkBusinessSaved(rec);
    rec.printTime = rec.arriveWeighTime;
    rec.reprintMark.clear();
    // The ticket's line is filled from the selected ship and the line id, without asking the site
    // service again.
    THL2WhDeliveryDetails line;
    line.id = lineId;
    line.deliverId = deliver->id;
    line.deliverNo = deliver->deliverNo;
    line.deliverMark = deliver->mark;
    line.carNumber = deliver->carNumber;
    line.goodsId = deliver->goodsId;
    line.goodsName = deliver->goodsName;
    const bool printed = PrintBusinessTicket(QStringLiteral("OutsideShipGross"), rec, [&line](TPWBaseWeight &r) {
        return Ticket_PrintOutsideShipGross(QStringLiteral("PrintOut"), QString(), r, line);
    });
    // The whole record is assigned first, since the assignment would overwrite a message set
    // before it.
    reply = rec;
    reply.msg = printed ? QStringLiteral("外船毛重成功且已打印,请拿小票后下磅")
                        : QStringLiteral("外船毛重成功但打印失败,请联系管理员补打");
    return true;
}

// Finishes the site's line, then the back office record, then prints. The strict argument is
// unnamed because it has no effect here. True means the leave was saved; status is 0 only if the
// ticket was printed too.
bool TFrmMain_publicWeight::WeighShipOutsideOut(TPWBaseWeight &w, bool)
{
    w.status = -1;
    w.msg.clear();
    if (w.externalCode.isEmpty()) {
        w.msg = QStringLiteral("外船过磅 称毛重单，无法离场（请联系管理员）");
        return false;
    }
    THL2WhDeliveryDetails line;
    line.id = w.externalCode;
    if (!HL2WhDeliveryDetails_GetById(line)) {
        w.msg = QStringLiteral("外船过磅 称毛重单 查询失败，请稍等5秒后重新点击");
        return false;
    }
    const TPWBaseConfig &place = PWBaseConfigs[TPWConfigKey::enableBaseInLoad];
    // Flag "5" means the site already has the leave weight, so it isn't sent again. The weight on
    // the site's line then replaces the scale's, tare for mark "2" and gross for "3": a held tare
    // of "12.4" is saved even if the scale now shows "12.5", and both systems agree.
    if (line.flag != QLatin1String("5")) {
        THL2WhDeliveryDetails leave;
        leave.id = line.id;
        leave.deliverId = line.deliverId;
        leave.carNo = line.carNo;
        // The scale's weight is sent in this field for both marks; which side of the ticket it
        // fills is settled after the call.
        leave.tareWeight = w.leaveWeighAmount;
        leave.placeId = place.configValue2;
        leave.placeName = place.configValue3;
        leave.weighPerson2 = PWLoadometer.loadometerNo;
        if (!HL2WhDeliveryDetails_LeaveShipOutside(leave)) {
            w.msg = leave.msg;
            return false;
        }
        // The ticket's line: the scale's weight is the tare of a loading ship, the gross of an
        // unloading one.
        if (line.deliverMark == QLatin1String("2"))
            line.tareWeight = w.leaveWeighAmount;
        else if (line.deliverMark == QLatin1String("3"))
            line.grossWeight = w.leaveWeighAmount;
        line.placeId = leave.placeId;
        line.placeName = leave.placeName;
        line.weighPerson2 = leave.weighPerson2;
    } else if (line.deliverMark == QLatin1String("2")) {
        w.leaveWeighAmount = line.tareWeight;
    } else if (line.deliverMark == QLatin1String("3")) {
        w.leaveWeighAmount = line.grossWeight;
    }
    // Comes after the site service, so a failure here can leave the site finished and this record
    // open. A later try that finds flag "5" skips the site call and repeats only this save.
    if (!BaseWeight_SaveLeave(w)) {
        w.msg = QStringLiteral("外船过磅 离场失败！请重试");
        return false;
    }
    MarkBusinessSaved(w);
    w.printTime = w.leaveWeighTime;
    w.reprintMark.clear();
    if (PrintBusinessTicket(QStringLiteral("OutsideShip"), w, [&line](TPWBaseWeight &r) {
            return Ticket_PrintOutsideShip(QStringLiteral("PrintOut"), QString(), r, line);
        })) {
        w.msg = QStringLiteral("外船过磅 离场成功且已打印,请拿小票后下磅");
        w.status = 0;
    } else {
        // The weighing stands without its ticket: the message is emptied and the status stays -1,
        // while the result is still true.
        w.msg.clear();
        w.status = -1;
    }
    return true;
}
