// The reprint of a stored weighing's ticket, and the console's two reprint buttons.
#include "UFrmMain_publicWeight.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include "BusinessCommon.h"
#include "NumberText.h"
#include "ScopeGuard.h"
#include "TicketEngine.h"
#include "Ticket_InternalTransfer.h"
#include "Ticket_PublicWeight.h"
#include "Ticket_Sales.h"
#include "Ticket_Scrap.h"
#include "Ticket_SecondSite.h"
#include "UnitHalden2_ReceiptSale.h"
#include "UnitInternalTransfer_BaseClassWeigh.h"
#include "UnitInternalTransfer_NfcMaterial.h"
#include "UnitInternalTransfer_WhAccess.h"
#include "UnitInternalTransfer_WhDeliver.h"
#include "UnitPublicWeight.h"
#include "UnitPublicWeight_BaseLoadometer.h"
#include "UnitPublicWeight_BaseWeightDetail.h"
#include "ketraLogUnit.h"

namespace {

const QString kReprintMark = QStringLiteral("补打");
const QString kReprintFailed = QStringLiteral("补打失败");

// Ignores upper and lower case but not spaces; callers that need it trim first.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The codes are UTF-8 literals and are compared in full, ignoring case.
bool isOneOf(const QString &type, std::initializer_list<const char *> codes)
{
    for (const char *code : codes)
        if (sameText(type, QString::fromUtf8(code)))
            return true;
    return false;
}

// Shares the "yyyy-MM-dd HH:mm:ss" form whose first ten characters weighedToday compares.
QString nowText()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

// The print time of a step ("1" first weighing, "2" second) or the current time.
QString stepTime(const TPWBaseWeight &rec, const QString &step, bool printTimeNow)
{
    if (printTimeNow)
        return nowText();
    // Any step other than "1" takes the time of the second weighing.
    return step == "1" ? rec.arriveWeighTime : rec.leaveWeighTime;
}

// Sets only what the ticket shows; callers pass a working copy, so the stored weighing keeps its
// own print time and mark.
void markForStep(TPWBaseWeight &copy, const QString &step, bool printTimeNow)
{
    copy.printTime = stepTime(copy, step, printTimeNow);
    copy.reprintMark = kReprintMark;
}

// The step a stored weighing prints as: "1" (first weighing) and "2" (both) as they stand; a
// later state ("3", "4": the truck in the yard or gone after its weighings) by what the record
// holds, the second weighing's ticket once it has a second weight, else the first's.
QString reprintStep(const TPWBaseWeight &rec)
{
    // Other states, an empty one included, are returned unchanged and simply match no ticket
    // later.
    if (rec.tFlag != "3" && rec.tFlag != "4")
        return rec.tFlag;
    // An empty or unreadable second weight counts as 0: state "3" with "12.40" prints as step "2",
    // state "3" with an empty weight as step "1".
    return StrToFloatDef(KtTrim(rec.leaveWeighAmount), 0) > 0 ? QStringLiteral("2") : QStringLiteral("1");
}

// Compares the first ten characters, so "2024-05-01 08:30:00" counts as today on 2024-05-01; an
// empty time never does.
bool weighedToday(const QString &time)
{
    return sameText(time.left(10), QDate::currentDate().toString("yyyy-MM-dd"));
}

// The number is compared with the scale record loaded from the back office, so it depends on that
// load having worked.
bool onThisScale(const QString &scale)
{
    return sameText(scale, PWLoadometer.loadometerNo);
}

// The card's goods and place of the internal-transfer service, for a weighing by card.
TITNFCMaterial cardOf(const TPWBaseWeight &copy, bool &found)
{
    // The card is returned even when the lookup fails; callers must look at found before they rely
    // on its fields.
    TITNFCMaterial card;
    card.serialNumber = copy.nfcUuid;
    found = ITNFCMaterial_GetByNfcId(card);
    return card;
}

// The truck's gross ticket ("12车评铁", first weighing): its delivery and weighing, the arrival
// weighing re-created on the internal-transfer service when the open delivery has none.
bool reprintTruckGross(TPWBaseWeight &copy, const QString &mode, const QString &printerName)
{
    TITWhDeliver deliver;
    deliver.deliverNo = copy.externalCode;
    // The delivery number on the weighing is used when there is one. Without it the truck's open
    // delivery is looked up by car number.
    if (!KtTrim(deliver.deliverNo).isEmpty()) {
        ITWhDeliver_GetByDeliverNo(deliver);
    } else {
        QString answer;
        deliver.carNumber = copy.carNo;
        ITWhDeliver_GetOpenByCarNumber(deliver, answer);
        // The arrival is made up for only if the lookup succeeded, gave a delivery number and the
        // delivery's flag is "1".
        if (deliver.code == 0 && !deliver.deliverNo.isEmpty() && deliver.flag == "1")
            BusinessLateDeliveryArrival(deliver, copy);
    }
    TITWhWeigh weigh;
    // Without a delivery id there is nothing to look up, and the ticket prints with the delivery
    // number alone.
    if (deliver.id.isEmpty()) {
        weigh.deliverNo = deliver.deliverNo;
    } else {
        weigh.deliverId = deliver.id;
        weigh.deliverNo = deliver.deliverNo;
        weigh.consignorId = deliver.consignorId;
        weigh.consignorName = deliver.consignorName;
        // The answer is not examined: the ticket prints with whatever the lookup put into weigh.
        QString answer;
        ITWhWeigh_GetByDeliverId(weigh, answer);
    }
    return Ticket_PrintTruckGross(mode, printerName, copy, weigh);
}

// "01内转称重": the inside weighing by its number, else by card, else re-created from the card
// when it was weighed on this scale today; its number is written back to the weighing.
bool reprintInsideTransfer(TPWBaseWeight &copy, const QString &mode, const QString &printerName, bool printTimeNow)
{
    // The lookups go from the most exact key to the least: number, card uuid, then the card's
    // goods and place. The ticket prints at the end whichever of them succeeded.
    TITWhInsideWeigh inside;
    inside.InWeighNo = copy.externalCode;
    if (!KtTrim(inside.InWeighNo).isEmpty()) {
        ITWhInsideWeigh_GetByInWeighNo(inside);
    } else {
        inside.idCard = copy.nfcUuid;
        if (!ITWhInsideWeigh_GetByIdCard(inside)) {
            bool cardFound = false;
            const TITNFCMaterial card = cardOf(copy, cardFound);
            if (cardFound) {
                // From here on the record is rebuilt from the card's goods and places plus the
                // weighing's car and gross weight. It serves the printed ticket even when it is
                // not sent to the service.
                inside.goodsId = card.goodsId;
                inside.goodsName = card.goodsName;
                inside.loadId = card.loadId1;
                inside.loadName = card.loadName1;
                inside.remark = card.remark;
                inside.carNo = copy.carNo;
                inside.InGrossWeigh = copy.arriveWeighAmount;
                // Stays false unless the checks below hold, so an old weighing or one from another
                // scale is printed but never entered as a new arrival.
                bool send = false;
                if (copy.tFlag == "2") {
                    inside.mark2 = "1";
                    inside.flag = "2";
                    // For a second weighing the scale and time of that second weighing count, not
                    // those of the first.
                    if (onThisScale(copy.loadometerNo2) && weighedToday(copy.leaveWeighTime)) {
                        TITBaseClassWeigh tare;
                        tare.carNumber = copy.carNo;
                        const double tareWeight = ITBaseClassWeigh_SelectCar(tare) ? StrToFloatDef(tare.tareWeigh, 0) : 0;
                        // The second weight must equal the car's registered tare and be above 0.
                        // Both texts are read as numbers before the comparison, so "15.2" and
                        // "15.20" match; a car without a registered tare gives 0 and is not sent.
                        send = tareWeight > 0 && tareWeight == StrToFloatDef(copy.leaveWeighAmount, 0);
                    }
                } else {
                    inside.mark2 = "0";
                    inside.flag = "1";
                    send = onThisScale(copy.loadometerNo1) && weighedToday(copy.arriveWeighTime);
                }
                if (send)
                    ITWhInsideWeigh_Arrive(inside);
            }
        }
        // The number may come from the card lookup or from the arrival just sent. Once it is saved
        // with the weighing, the next reprint takes the direct lookup by number.
        if (!KtTrim(inside.InWeighNo).isEmpty()) {
            copy.externalCode = inside.InWeighNo;
            BaseWeight_UpdateExternalCode(copy);
        }
    }
    // The caller admits only steps "1" and "2", so anything that is not "1" below is the full
    // ticket.
    markForStep(copy, copy.tFlag, printTimeNow);
    return copy.tFlag == "1" ? Ticket_PrintTransferGross(mode, printerName, copy, inside)
                             : Ticket_PrintTransfer(mode, printerName, copy, inside);
}

// "15船评铁": the ship line by its id, else created from the card (and its id written back).
bool reprintShip(TPWBaseWeight &copy, const QString &mode, const QString &printerName, bool printTimeNow)
{
    // The card is read in both cases: it supplies the place, and the goods when the ship line has
    // to be created.
    bool cardFound = false;
    const TITNFCMaterial card = cardOf(copy, cardFound);
    TITWhDeliveryDetails detail;
    // Filled before any lookup, so these values are still there for the ticket if the lookups
    // bring nothing.
    if (cardFound) {
        detail.deliverId = card.deliverId;
        detail.shipNo = card.shipNo;
        detail.consignorId = card.consignorId;
        detail.consignorName = card.consignorName;
        detail.goodsId = card.goodsId;
        detail.goodsName = card.goodsName;
    }
    TITWhDeliver deliver;
    deliver.id = card.deliverId;
    // A delivery that is found overrides the consignor taken from the card.
    if (ITWhDeliver_GetById(deliver)) {
        detail.deliverNo = deliver.deliverNo;
        detail.consignorId = deliver.consignorId;
        detail.consignorName = deliver.consignorName;
    }
    detail.id = copy.externalCode;
    if (!KtTrim(detail.id).isEmpty()) {
        QString answer;
        ITWhDeliveryDetails_GetById(detail, answer);
        // The place is taken from the card only if the lookup left no answer text.
        if (answer.isEmpty()) {
            detail.placeId = card.loadId1;
            detail.placeName = card.loadName1;
        }
    } else {
        detail.idCard = copy.nfcUuid;
        detail.deliverId = card.deliverId;
        detail.shipNo = card.shipNo;
        detail.carNo = copy.carNo;
        detail.grossWeight = copy.arriveWeighAmount;
        detail.goodsId = card.goodsId;
        detail.goodsName = card.goodsName;
        detail.remark = card.remark;
        // Place and mark are sent only for a second weighing; a first one is created with them
        // empty.
        const bool second = copy.tFlag == "2";
        detail.placeId = second ? card.loadId1 : QString();
        detail.placeName = second ? card.loadName1 : QString();
        detail.mark = second ? QStringLiteral("1") : QString();
        // The new id is written back only if the service accepted the line. The ticket prints
        // either way.
        if (ITWhDeliveryDetails_InShipWeight(detail)) {
            copy.externalCode = detail.id;
            BaseWeight_UpdateExternalCode(copy);
        }
        // Set again after the call because a first weighing was sent without a place, while the
        // ticket is to show it.
        detail.placeId = card.loadId1;
        detail.placeName = card.loadName1;
    }
    markForStep(copy, copy.tFlag, printTimeNow);
    return copy.tFlag == "1" ? Ticket_PrintShipGross(mode, printerName, copy, detail)
                             : Ticket_PrintShip(mode, printerName, copy, detail);
}

// Second-site receipts: the goods line corrected from its receipt sale, where one is found.
void correctFromReceiptSale(TPWBaseWeightDetail &detail)
{
    // Changes only the caller's detail in memory. If no receipt sale is found, the line stays as
    // the weighing stored it.
    THL2ReceiptSale receipt;
    receipt.id = detail.deliverGuid;
    if (!HL2ReceiptSale_GetById(receipt))
        return;
    // A blank value from the receipt never wipes out what the line already holds.
    auto take = [](QString &field, const QString &value) {
        if (!KtTrim(value).isEmpty())
            field = KtTrim(value);
    };
    // The order number is only filled in when it is empty, while the fields below are replaced
    // whenever the receipt has a value.
    if (detail.orderNo.isEmpty())
        take(detail.orderNo, receipt.serialNumber);
    take(detail.inWarehouseName, receipt.loadName1);
    take(detail.supplierName, receipt.supplierName);
    // The receipt has one goods name, which goes into both name fields of the line.
    take(detail.goodsName, receipt.goodName);
    take(detail.goodsName2, receipt.goodName);
    take(detail.richardWeight, receipt.impurities);
    take(detail.quantity, receipt.numberCases);
}

// "10车废钢评铁" / "11车废不锈钢": the truck weighing of the delivery, with its grading.
bool reprintScrap(const TPWBaseWeight &copy, const TPWBaseWeightDetail &detail, const QString &mode,
                  const QString &printerName, bool printTimeNow, bool grading)
{
    // Finds the delivery by the weighing's number and falls back on the id held by the goods line.
    // Without either there is no truck weighing to ask for, and nothing is printed.
    TITWhDeliver deliver;
    deliver.deliverNo = copy.externalCode;
    if (!KtTrim(deliver.deliverNo).isEmpty())
        ITWhDeliver_GetByDeliverNo(deliver);
    const QString deliverId = deliver.id.isEmpty() ? detail.deliverGuid : deliver.id;
    if (KtTrim(deliverId).isEmpty())
        return false;
    TITWhWeigh weigh;
    weigh.deliverId = deliverId;
    QString answer;
    ITWhWeigh_GetByDeliverId(weigh, answer);
    // The scale of the tare, as the weighing printed it when the service holds none.
    if (KtTrim(weigh.weighPerson2).isEmpty())
        weigh.weighPerson2 = copy.loadometerNo2;
    // Scrap is reprinted for the second weighing alone, so the step is fixed to "2".
    weigh.printTime = stepTime(copy, "2", printTimeNow);
    weigh.reprintMark = kReprintMark;
    // The stainless ticket needs no grading, so the grading record is read only for the other
    // type.
    if (!grading)
        return Ticket_PrintStainlessScrap(mode, printerName, weigh);
    TITWhAccess access;
    access.deliverId = deliverId;
    ITWhAccess_GetByDeliverId(access, answer);
    return Ticket_PrintScrapGrade(mode, printerName, weigh, access);
}

// A failure the reprint ends with "补打失败", its pause and false (thrown inside the dispatch).
struct ReprintRefused {};

} // namespace

// Picks the ticket by the stored type and the step from reprintStep, and returns what the print
// call returns. The order of the tests matters: second-site types, then tracking weighings, then
// the types that depend on the step. A type and step that match nothing, or an exception, end at
// the bottom with the failure panel and false.
bool TFrmMain_publicWeight::ReprintTicketByBusinessType(TPWBaseWeight &record, const QString &mode,
                                                        const QString &printerName, bool printTimeNow)
{
    if (KtTrim(record.arriveNo).isEmpty())
        return false;
    // All changes go to this copy, so the caller's record keeps its state, print time and external
    // number.
    TPWBaseWeight copy = record;
    copy.tFlag = reprintStep(copy);
    auto showPanel = [this](const QString &text) {
        msgPanel->setText(text);
        msgPanel->setGeometry((width() - 640) / 2, (height() - 80) / 2, 640, 80);
        msgPanel->show();
        msgPanel->raise();
        // Painted at once, because the printing that follows can keep the event loop from doing
        // it.
        msgPanel->repaint();
    };
    // The panel goes on every way out.
    ScopeExit hidePanel([this] { msgPanel->hide(); });
    // A ticket that failed is told with its cause (the working copy that holds it is dropped).
    const TicketFailureWatch ticket;
    // Declared after ticket and copy, so it runs before they are destroyed and may still read
    // both. It runs on every way out, including an early return from a print call that gave false.
    ScopeExit tellFailure([this, &ticket, &copy] {
        const QString failure = ticket.failure();
        if (failure.isEmpty())
            return;
        const QString text = QStringLiteral("车号:") + KtTrim(copy.carNo) + QStringLiteral(" 补打失败 ") + failure;
        AddMemoLog(text);
        ErrorLog(text);
    });
    showPanel(QStringLiteral("正在补打,请稍等..."));

    // Kept untrimmed for most of the comparisons below; the trimmed form serves the first
    // weighing, where a type of spaces counts as none.
    const QString type = copy.arriveType;
    const QString trimmedType = KtTrim(type);
    const QString step = copy.tFlag;
    try {
        // The second site's types: a failure is told without a pause.
        bool secondSite = true;
        bool result = false;
        // The original record is passed, not the copy: the second-site methods check it and work
        // out the step themselves.
        if (type == ArriveTypeText(TArriveType::atP2InternalIssue))
            result = ReprintHL2InsideWeighTicket(record, mode, printerName, printTimeNow);
        else if (type == ArriveTypeText(TArriveType::atOutsideShip) || type == ArriveTypeText(TArriveType::atShipSales))
            result = ReprintHL2ShipTicket(record, mode, printerName, printTimeNow);
        else
            secondSite = false;
        // The result is returned from here, so these types never reach the steps below, nor the
        // pause at the end.
        if (secondSite) {
            if (!result)
                showPanel(kReprintFailed);
            return result;
        }

        // Lane A's tracking weighings print the ticket lane A printed: the entry ticket until the
        // second weighing is saved, then the exit ticket. Their state counts the yard's steps
        // (in the yard, left), not the weighings, so the second weighing's own fields decide.
        if (IsTrackingBillType(type)) {
            // Either the exit number or the exit time is enough. A truck in state "3" with neither
            // of them still gets its entry ticket.
            const bool finished = !KtTrim(copy.leaveNo).isEmpty() || !KtTrim(copy.leaveWeighTime).isEmpty();
            markForStep(copy, finished ? "2" : "1", printTimeNow);
            return finished ? Ticket_PrintLeave(mode, printerName, copy) : Ticket_PrintArrive(mode, printerName, copy);
        }
        if (step == "1") {
            markForStep(copy, "1", printTimeNow);
            // An empty type is an ordinary first weighing and gets the entry ticket. Types that
            // match neither test fall through to the shared tests further down.
            if (trimmedType.isEmpty())
                return Ticket_PrintArrive(mode, printerName, copy);
            if (trimmedType == ArriveTypeText(TArriveType::atTruckGrade))
                return reprintTruckGross(copy, mode, printerName);
        }
        // The mark set here is not final for the types that fall through; they are marked again
        // before they print.
        if (step == "2") {
            markForStep(copy, "2", printTimeNow);
            if (sameText(type, ArriveTypeText(TArriveType::atLoadedRecheck)))
                return Ticket_PrintRecheck(mode, printerName, copy);
            if (sameText(type, ArriveTypeText(TArriveType::atNone)))
                return Ticket_PrintLeave(mode, printerName, copy);
        }
        // These two helpers handle both steps and choose between the gross and the full ticket
        // themselves.
        if (step == "1" || step == "2") {
            if (sameText(type, ArriveTypeText(TArriveType::atInternalTransfer)))
                return reprintInsideTransfer(copy, mode, printerName, printTimeNow);
            if (sameText(type, ArriveTypeText(TArriveType::atShipGrade)))
                return reprintShip(copy, mode, printerName, printTimeNow);
        }
        // Stored weighings may carry either spelling, 其他 or 其它, so both are listed for the codes
        // that have them.
        const bool receipt = isOneOf(type, {"20二期成品收料", "21二期成品退料", "22二期原料收料", "23二期原料退料",
                                            "24二期其他收料", "24二期其它收料", "25二期其他退料", "25二期其它退料",
                                            "26二期原料发料", "27二期其他发料", "27二期其它发料"});
        const bool scrap = isOneOf(type, {"10车废钢评铁", "11车废不锈钢"});
        const bool pickup = sameText(type, ArriveTypeText(TArriveType::atSalesPickup));
        const bool transfer = sameText(type, ArriveTypeText(TArriveType::atWarehouseTransfer));
        // These types have a ticket only for the second weighing. At step "1" they match nothing
        // and end as a failed reprint.
        if (step == "2" && (receipt || scrap || pickup || transfer)) {
            TPWBaseWeightDetail detail;
            detail.arriveNo = copy.arriveNo;
            detail.carNo = copy.carNo;
            QString detailAnswer;
            // Gives the first goods line in detail and the whole answer in detailAnswer; the
            // pickup and transfer tickets print their list from the latter.
            BaseWeightDetail_GetFirst(detail, detailAnswer);
            markForStep(copy, "2", printTimeNow);
            if (receipt) {
                // Without its goods line a receipt would print blank: the reprint fails instead.
                if (detail.status != 0 || detailAnswer.isEmpty())
                    throw ReprintRefused{};
                correctFromReceiptSale(detail);
                return Ticket_PrintSalesReceipt(mode, printerName, copy, detail);
            }
            // Comes before the list check below, because a scrap ticket needs at most the delivery
            // id from the goods line.
            if (scrap)
                return reprintScrap(copy, detail, mode, printerName, printTimeNow,
                                    sameText(type, ArriveTypeText(TArriveType::atTruckScrapGrade)));
            // A pickup or transfer ticket without any goods lines is refused in the same way as an
            // empty receipt.
            if (!TicketHasDetailList(detailAnswer))
                throw ReprintRefused{};
            return pickup ? Ticket_PrintPickup(mode, printerName, copy, detailAnswer, detail)
                          : Ticket_PrintWarehouseTransfer(mode, printerName, copy, detailAnswer, detail);
        }
    } catch (const ReprintRefused &) {
    } catch (const std::exception &e) {
        // The exception is logged here and control goes on to the failure panel below.
        ErrorLog(QStringLiteral("补打 ") + copy.arriveNo + ": " + QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorLog(QStringLiteral("补打 ") + copy.arriveNo + QStringLiteral(": unknown failure"));
    }
    // No ticket for this type and step, or the dispatch failed.
    showPanel(kReprintFailed);
    // A hook, when set, takes the place of the wait and is given the same 500 ms.
    if (reprintPauseHook) {
        reprintPauseHook(500);
    } else {
        // A local loop keeps the window painting while the message stays visible for half a
        // second; the panel is hidden on return.
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

// Needs the type for issues inside the second site and the id of its inside weighing. Every
// refusal is a plain false, and the caller shows the message.
bool TFrmMain_publicWeight::ReprintHL2InsideWeighTicket(TPWBaseWeight &record, const QString &mode,
                                                        const QString &printerName, bool printTimeNow)
{
    if (KtTrim(record.arriveNo).isEmpty())
        return false;
    TPWBaseWeight copy = record;
    // Worked out again here because the caller hands over the stored record with its original
    // state.
    copy.tFlag = reprintStep(copy);
    if (copy.arriveType != ArriveTypeText(TArriveType::atP2InternalIssue) || KtTrim(copy.externalCode).isEmpty())
        return false;
    THL2WhInsideWeigh inside;
    inside.id = copy.externalCode;
    // The ticket takes its data from this record, so unlike the first site's transfer there is no
    // re-creation: not found means no ticket.
    if (!HL2WhInsideWeigh_GetById(inside))
        return false;
    if (copy.tFlag != "1" && copy.tFlag != "2")
        return false;
    markForStep(copy, copy.tFlag, printTimeNow);
    return copy.tFlag == "1" ? Ticket_PrintIssueGross(mode, printerName, copy, inside)
                             : Ticket_PrintIssue(mode, printerName, copy, inside);
}

// Serves both ship types, which share the same lookup and differ only in the ticket printed. As
// with the inside weighing, false is returned without a message.
bool TFrmMain_publicWeight::ReprintHL2ShipTicket(TPWBaseWeight &record, const QString &mode,
                                                 const QString &printerName, bool printTimeNow)
{
    if (KtTrim(record.arriveNo).isEmpty())
        return false;
    TPWBaseWeight copy = record;
    copy.tFlag = reprintStep(copy);
    // Decides between the two pairs of tickets below; any type other than these two is refused on
    // the next line.
    const bool outside = copy.arriveType == ArriveTypeText(TArriveType::atOutsideShip);
    if ((!outside && copy.arriveType != ArriveTypeText(TArriveType::atShipSales)) || KtTrim(copy.externalCode).isEmpty())
        return false;
    THL2WhDeliveryDetails detail;
    detail.id = copy.externalCode;
    if (!HL2WhDeliveryDetails_GetById(detail))
        return false;
    if (copy.tFlag != "1" && copy.tFlag != "2")
        return false;
    markForStep(copy, copy.tFlag, printTimeNow);
    if (copy.tFlag == "1")
        return outside ? Ticket_PrintOutsideShipGross(mode, printerName, copy, detail)
                       : Ticket_PrintInsideShipGross(mode, printerName, copy, detail);
    return outside ? Ticket_PrintOutsideShip(mode, printerName, copy, detail)
                   : Ticket_PrintInsideShip(mode, printerName, copy, detail);
}

// Keeps a copy of the weighing for lane A's reprint button, together with the printer it went to.
// The step is stored in tFlag, where ReprintTicketByBusinessType reads it.
void TFrmMain_publicWeight::HoldLaneATicket(const TPWBaseWeight &w, const QString &step, const QString &printer)
{
    // Starts from an empty ticket, so nothing of an earlier shift tare remains beside the
    // weighing.
    laneTicketA = LaneTicket();
    laneTicketA.kind = LaneTicket::Kind::Weighing;
    laneTicketA.weighing = w;
    // The dispatcher picks the ticket by the step; the save's own state may count the yard.
    laneTicketA.weighing.tFlag = step;
    laneTicketA.printer = printer;
}

void TFrmMain_publicWeight::BtnPrintBDAClick(QPushButton *sender)
{
    // Any other sender, a null one included, stands for lane A. The null test keeps a missing
    // sender from matching lane B.
    const bool laneB = sender && sender == BtnPrintBDB;
    ReprintLanes(!laneB, laneB);
}

// Checks each requested lane, asks for the password once, then prints lane A before lane B. A lane
// that cannot be reprinted is announced and does not keep the other one from printing.
void TFrmMain_publicWeight::ReprintLanes(bool laneA, bool laneB)
{
    const QString refused = QStringLiteral("未过磅,无法补打");
    // The lane must show the done text and still hold a ticket. A shift tare has no arrival
    // number, so that is required only for a weighing.
    const bool heldA = laneA && KtTrim(lbl_inputPlate->text()) == ConsoleTexts::kDone
                       && (laneTicketA.kind == LaneTicket::Kind::ShiftTare
                           || (laneTicketA.kind == LaneTicket::Kind::Weighing
                               && !KtTrim(laneTicketA.weighing.arriveNo).isEmpty()));
    const bool heldB = laneB && KtTrim(lbl_outputPlate->text()) == ConsoleTexts::kDone
                       && !KtTrim(weightInfoB.carArriveNo).isEmpty();
    if (laneA && !heldA)
        Announce(refused, 1);
    if (laneB && !heldB)
        Announce(refused, 2);
    if (!heldA && !heldB)
        return;
    // One password for the lanes asked. The dialog pumps messages: a lane reset meanwhile holds
    // no ticket of a truck on the scale.
    const quint64 epochA = laneEpochA;
    // A lane whose epoch differs from the one noted here when its turn comes is skipped without a
    // message.
    const quint64 epochB = laneEpochB;
    // A commPort of "0" turns the password question off; otherwise a refused password ends the
    // reprint for both lanes.
    if (PWLoadometer.commPort != "0" && !CheckOperatorPassword(PWOperatePassword))
        return;
    // An empty failure text writes nothing, so the memo gets a line only when there is a cause to
    // tell.
    auto tell = [this](const QString &plate, const QString &failure) {
        if (failure.isEmpty())
            return;
        const QString text = QStringLiteral("车号:") + KtTrim(plate) + QStringLiteral(" 补打失败 ") + failure;
        AddMemoLog(text);
        ErrorLog(text);
    };
    // Each print pumps messages too: each lane's ticket is taken right before it prints.
    auto reprint = [this](QPushButton *button, const std::function<void()> &print) {
        // Hidden while printing, so the button cannot be pressed a second time while messages are
        // handled. Exceptions are swallowed so that it is shown again in every case.
        button->hide();
        try {
            print();
        } catch (...) {
        }
        button->show();
        button->repaint();
    };
    if (heldA && epochA == laneEpochA) {
        // A copy, because messages handled during the print may replace laneTicketA while it is
        // still being used.
        const LaneTicket ticket = laneTicketA;
        reprint(BtnPrintBDA, [&] {
            if (ticket.kind == LaneTicket::Kind::ShiftTare) {
                // A second copy takes the print time and the mark, and receives the failure text
                // in msg.
                TITBaseClassWeigh tare = ticket.shiftTare;
                tare.printTime = nowText();
                tare.reprintMark = kReprintMark;
                if (!Ticket_PrintShiftTare(QStringLiteral("PrintOut"), ticket.printer, tare)) {
                    tell(tare.carNumber, KtTrim(tare.msg));
                    Announce(KtTrim(tare.carNumber) + kReprintFailed, 1);
                }
                return;
            }
            TPWBaseWeight rec = ticket.weighing;
            // The cause of a failure is already logged inside the call, so only the short
            // announcement is added here. The last argument prints the current time instead of the
            // weighing's.
            if (!ReprintTicketByBusinessType(rec, QStringLiteral("PrintOut"), ticket.printer, true))
                Announce(KtTrim(rec.arriveNo) + kReprintFailed, 1);
        });
    }
    // Tested after lane A has printed, so a lane B reset during that print is noticed as well as
    // one during the password dialog.
    if (heldB && epochB == laneEpochB) {
        const TVCarWeightInfo info = weightInfoB;
        reprint(BtnPrintBDB, [&] {
            QString failure;
            // The failure text comes back through the pointer and goes to the memo and the error
            // log with the car number.
            if (!PrintWeightInfoTicket(&info, true, &failure)) {
                tell(info.carNo, failure);
                Announce(KtTrim(info.carArriveNo) + kReprintFailed, 2);
            }
        });
    }
    // Puts the operator back in the plate box once the printing is over, whether or not it
    // succeeded.
    edt_carNo_input->setFocus();
}
