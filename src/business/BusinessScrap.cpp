// Graded truck scrap against a delivery note of the internal-transfer service: the gross on
// arrival, the tare after the handheld terminal has written its part.
#include "UFrmMain_publicWeight.h"

#include "BusinessCommon.h"
#include "NumberText.h"
#include "Ticket_InternalTransfer.h"
#include "Ticket_Scrap.h"
#include "UnitInternalTransfer_WhAccess.h"
#include "UnitInternalTransfer_WhDeliver.h"
#include "UnitInternalTransfer_WhWeigh.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

using Console::SameText;

// Copies the goods of the delivery, or falls back to goods "1", plain scrap, when the delivery
// names none. With scrapName2 false the second name stays as the delivery has it even in that
// case; the late arrival passes true, the normal gross weighing false.
void BusinessDeliveryGoods(const TITWhDeliver &delivery, TITWhWeigh &weigh, bool scrapName2)
{
    weigh.goodsId = delivery.goodsId;
    weigh.goodsName = delivery.goodsName;
    weigh.goodsName2 = delivery.goodsName2;
    if (weigh.goodsId.isEmpty()) {
        weigh.goodsId = QStringLiteral("1");
        weigh.goodsName = QStringLiteral("废钢");
        if (scrapName2)
            weigh.goodsName2 = QStringLiteral("废钢");
    }
}

// The delivery's own consignor wins; only without one is the supplier's roster for the given day
// asked. False means the roster call failed, and both outputs then hold the delivery's values.
// True can still come with an empty id from the roster, which BusinessLateDeliveryArrival checks
// for.
bool BusinessDeliveryConsignor(const TITWhDeliver &delivery, const QString &day, QString &id, QString &name)
{
    id = delivery.consignorId;
    name = delivery.consignorName;
    if (!id.isEmpty())
        return true;
    TITBaseConsignorRowClass row;
    row.supplierId = delivery.supplierId;
    row.supplierName = delivery.supplierName;
    row.duringDay = day;
    if (!ITBaseConsignorRowClass_Get(row))
        return false;
    id = row.consignorId;
    name = row.consignorName;
    return true;
}

// Sends the gross to the internal-transfer service as a new weighing. The caller must have set the
// goods and the consignor already, because only the delivery, truck and weight fields are filled
// here.
bool BusinessArriveDelivery(const TITWhDeliver &delivery, const TPWBaseWeight &w, TITWhWeigh &weigh)
{
    weigh.gpsPicture = QStringLiteral("/image/halden_gps.png");
    // Emptied so that the record goes out as a new one and not under an earlier identity.
    weigh.id.clear();
    weigh.weighNo.clear();
    weigh.deliverId = delivery.id;
    weigh.deliverNo = delivery.deliverNo;
    weigh.supplierId = delivery.supplierId;
    weigh.supplierName = delivery.supplierName;
    weigh.carNumber = w.carNo;
    weigh.arriveWeigh = w.arriveWeighAmount;
    return ITWhWeigh_Arrive(weigh);
}

// Makes up the delivery's arrival after the fact. The roster is asked for the day the truck was
// weighed in, not for today, since consignors are planned by day. Without a consignor nothing is
// sent, and the outcome is not reported to the caller.
void BusinessLateDeliveryArrival(const TITWhDeliver &delivery, const TPWBaseWeight &w)
{
    TITWhWeigh arrival;
    BusinessDeliveryGoods(delivery, arrival, true);
    if (BusinessDeliveryConsignor(delivery, w.arriveWeighTime.left(10), arrival.consignorId, arrival.consignorName)
        && !arrival.consignorId.isEmpty())
        BusinessArriveDelivery(delivery, w, arrival);
}

// The consignor is settled before the save, so a truck without a roster entry leaves no record
// behind. Once the gross is saved the method returns true, even if the delivery service or the
// printer fails; w.msg then tells the driver how the print went.
bool TFrmMain_publicWeight::WeighTruckScrapIn(TPWBaseWeight &w, TITWhDeliver &delivery, bool strict)
{
    Q_UNUSED(strict);
    TITWhWeigh weigh;
    BusinessDeliveryGoods(delivery, weigh, false);
    w.tFlag = QStringLiteral("1");
    w.arriveType = QStringLiteral("12车评铁");
    if (!BusinessDeliveryConsignor(delivery, BusinessServerNow().left(10), weigh.consignorId, weigh.consignorName)) {
        w.msg = QStringLiteral("车评铁没有货主排班[") + delivery.supplierName + QStringLiteral("]");
        return false;
    }
    if (!BaseWeight_SaveArrive(w)) {
        w.msg = QStringLiteral("车毛重过磅失败！请重试");
        return false;
    }
    MarkBusinessSaved(w);
    // The delivery number is linked to the weighing only when the service took the arrival, so the
    // external code does not claim an arrival that was refused.
    if (BusinessArriveDelivery(delivery, w, weigh)) {
        w.externalCode = delivery.deliverNo;
        BaseWeight_UpdateExternalCode(w);
    }
    KeepBusinessWeighing(w);
    w.printTime = w.arriveWeighTime;
    w.reprintMark.clear();
    const bool printed = PrintBusinessTicket(QStringLiteral("TruckGross"), w, [&weigh](TPWBaseWeight &r) {
        return Ticket_PrintTruckGross(QStringLiteral("PrintOut"), QString(), r, weigh);
    });
    w.msg = printed ? QStringLiteral("车毛重成功且已打印,请拿小票后下磅")
                    : QStringLiteral("车毛重成功但打印失败,请联系管理员补打");
    return true;
}

// Weighs the tare once the terminal has done its part. The return value and w.status answer
// different questions: true means the leave weighing was saved, while status turns 0 only when the
// ticket was printed too.
bool TFrmMain_publicWeight::WeighTruckScrapOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail, bool strict)
{
    Q_UNUSED(strict);
    try {
        w.status = -1;
        w.msg.clear();
        const QString deliverGuid = detail.deliverGuid;
        const QString orderNo = detail.orderNo;
        const QString category = KtTrim(detail.arriveType);
        // A truck of the "车评铁" category is graded like any other scrap truck.
        const bool graded = SameText(category, QStringLiteral("评铁")) || SameText(category, QStringLiteral("车评铁"));
        const bool stainless = SameText(category, QStringLiteral("不锈钢"));

        TITWhWeigh weigh;
        weigh.deliverId = deliverGuid;
        QString response;
        ITWhWeigh_GetByDeliverId(weigh, response);
        if (weigh.code != 0) {
            w.msg = weigh.msg;
            return false;
        }
        // An empty id with code 0 means the query worked but the terminal has not written the
        // gross yet.
        if (KtTrim(weigh.id).isEmpty()) {
            w.msg = QStringLiteral("PDA未写毛重,无法称皮重");
            return false;
        }
        if (graded || stainless) {
            const double written = StrToFloatDef(KtTrim(weigh.leaveWeigh), 0);
            // A zero, blank or unreadable tare counts as not written, so this scale's reading is
            // sent: gross 48.6 and tare 15.2 give net 33.4. After that succeeds, a later failure
            // in this method does not take it back, and a retry that finds the stored tare uses it
            // instead of the new reading.
            if (written == 0) {
                weigh.leaveWeigh = w.leaveWeighAmount;
                weigh.netWeigh = FormatFloat(QStringLiteral("0.####"), StrToFloatDef(w.arriveWeighAmount, 0)
                                                                         - StrToFloatDef(w.leaveWeighAmount, 0));
                if (!ITWhWeigh_Leave(weigh)) {
                    w.msg = weigh.msg;
                    return false;
                }
            } else {
                w.leaveWeighAmount = weigh.leaveWeigh; // the terminal's tare is the one saved
            }
        }
        TITWhAccess access;
        // Only graded scrap needs the terminal's grading record, and its absence stops the
        // weighing before the local save. Stainless scrap goes on without one.
        if (graded) {
            w.arriveType = QStringLiteral("10车废钢评铁");
            access.deliverId = deliverGuid;
            ITWhAccess_GetByDeliverId(access, response);
            if (access.code != 0) {
                w.msg = access.msg;
                return false;
            }
            if (KtTrim(access.id).isEmpty()) {
                w.msg = QStringLiteral("PDA未评铁,无法称皮重");
                return false;
            }
        } else if (stainless) {
            w.arriveType = QStringLiteral("11车废不锈钢");
        } else {
            return false;
        }
        // Set before the save so that the leave record carries the order number from the start.
        w.externalCode = orderNo;
        if (!BaseWeight_SaveLeave(w)) {
            w.msg = graded ? QStringLiteral("车废钢评铁过磅失败！请重试") : QStringLiteral("车废不锈钢过磅失败！请重试");
            return false;
        }
        MarkBusinessSaved(w);
        // Filled in after the service calls, so the scale number stands in on the ticket without
        // being written to the delivery service.
        if (KtTrim(weigh.weighPerson2).isEmpty())
            weigh.weighPerson2 = w.loadometerNo2;
        // Both tickets print from the service record and not from w, so the print time and the
        // cleared reprint mark have to be set on both objects.
        w.printTime = weigh.printTime = w.leaveWeighTime;
        w.reprintMark.clear();
        weigh.reprintMark.clear();
        const bool printed =
            PrintBusinessTicket(graded ? QStringLiteral("ScrapGrade") : QStringLiteral("StainlessScrap"), w,
                                [&](TPWBaseWeight &) {
                                    return graded ? Ticket_PrintScrapGrade(QStringLiteral("PrintOut"), QString(), weigh,
                                                                           access)
                                                  : Ticket_PrintStainlessScrap(QStringLiteral("PrintOut"), QString(),
                                                                               weigh);
                                });
        if (printed) {
            w.msg = graded ? QStringLiteral("车废钢评铁过磅成功且已打印,请拿小票后下磅")
                           : QStringLiteral("车废不锈钢过磅成功且已打印,请拿小票后下磅");
            w.status = 0;
        } else {
            w.msg = weigh.msg;
        }
        return true;
    } catch (const std::exception &e) {
        LogTag(QString::fromLocal8Bit(e.what()), QStringLiteral("ITWhWeigh_CarPt"));
        return false;
    } catch (...) {
        LogTag(QStringLiteral("unknown error"), QStringLiteral("ITWhWeigh_CarPt"));
        return false;
    }
}
