// Ship scrap unloaded into the site's trucks with a phase-1 card: the gross (or the whole load
// with a shift tare) and the tare, with the ship-weighing line of the delivery on the
// internal-transfer service.
#include "UFrmMain_publicWeight.h"

#include "BusinessCommon.h"
#include "NumberText.h"
#include "Ticket_InternalTransfer.h"
#include "UnitInternalTransfer_NfcMaterial.h"
#include "UnitInternalTransfer_WhDeliver.h"
#include "UnitInternalTransfer_WhDeliveryDetails.h"
#include "UnitInternalTransfer_WhWeigh.h"

namespace {

// Shared by both weighings, with different weight: the gross is already saved when the card cannot
// be released, whereas the tare weighing stops before its save.
const QString kReleaseFailed = QStringLiteral("更新nfc的使用状态失败, 请重新点击下(可联系现场人员)");

// The line of the card's serial number; false when the service has none.
bool LineByCard(TITWhDeliveryDetails &line, const QString &idCard)
{
    // The result depends only on whether an answer came back. On false, line.code separates a
    // failed lookup from a card without a line, which WeighShipOut1 relies on.
    line.idCard = idCard;
    QString response;
    ITWhDeliveryDetails_GetByIdCard(line, response);
    return !response.isEmpty();
}

// A new ship-weighing line of the truck's gross for the card's delivery.
void FillLineGross(TITWhDeliveryDetails &line, const TPWBaseWeight &w, const TITNFCMaterial &card,
                   const TITWhDeliver &delivery)
{
    // Emptied so that the service creates a line. Consignor and unloading place are left to the
    // callers, because the gross takes the consignor from the roster when needed and the tare from
    // the delivery alone.
    line.id.clear();
    line.idCard = w.nfcUuid;
    line.deliverId = card.deliverId;
    line.deliverNo = delivery.deliverNo;
    line.shipNo = card.shipNo;
    line.carNo = w.carNo;
    line.grossWeight = w.arriveWeighAmount;
    line.goodsId = card.goodsId;
    line.goodsName = card.goodsName;
    line.remark = card.remark;
}

} // namespace

// With a shift tare the load is finished in one pass; otherwise only the gross is saved and
// WeighShipOut1 completes it. All checks come before the save, so a refusal leaves no new
// weighing. After the save the method returns true whatever the service or the printer does.
bool TFrmMain_publicWeight::WeighShipIn1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict)
{
    Q_UNUSED(strict);
    bool onePass = false;
    QString tare, useCount;
    if (!BusinessShiftTare(w, onePass, tare, useCount))
        return false;
    BusinessPrepareCardGross(w, QStringLiteral("15船评铁"), onePass, tare);
    // A separate object takes the lookup, so the stored weighing cannot overwrite the one being
    // made.
    TPWBaseWeight open;
    open.nfcUuid = w.nfcUuid;
    if (!BaseWeight_GetByNfcUuid(open)) {
        w.msg = QStringLiteral("nfcId获取过磅信息失败,请稍等5秒后重试");
        return false;
    }
    // The same nfcId means the gross was already taken under the card's current binding. The
    // physical card may return under a new binding, which is why the uuid alone does not refuse
    // the truck.
    if (open.nfcId == w.nfcId) {
        w.msg = QStringLiteral("nfc当前绑卡，已经称过毛重，无法重复过磅，先收料再绑卡");
        return false;
    }
    TITWhDeliver delivery;
    delivery.id = card.deliverId;
    if (!ITWhDeliver_GetById(delivery)) {
        w.msg = QStringLiteral("送货单查询失败！重新刷卡");
        return false;
    }
    // A blank or non-numeric flag counts as 0 and lets the delivery through; 4 and above count as
    // finished.
    if (StrToIntDef(delivery.flag, 0) >= 4) {
        w.msg = delivery.carNumber + QStringLiteral("已完成 不能再过磅");
        return false;
    }
    QString consignorId, consignorName;
    if (!BusinessDeliveryConsignor(delivery, BusinessServerNow().left(10), consignorId, consignorName)) {
        w.msg = QStringLiteral("卸船没有货主排班");
        return false;
    }
    if (!BaseWeight_SaveArrive(w)) {
        w.msg = QStringLiteral("船毛重过磅失败！请重试");
        return false;
    }
    // The lane's last weighing is set only by a complete (one-pass) weighing below.
    MarkBusinessWeighed();
    TITWhDeliveryDetails line;
    FillLineGross(line, w, card, delivery);
    line.consignorId = consignorId;
    line.consignorName = consignorName;
    // No tare pass will follow to fill in the place, so it comes from the card now, with the same
    // mark that WeighShipOut1 sets on completion.
    if (onePass) {
        line.placeId = card.loadId1;
        line.placeName = card.loadName1;
        line.mark = QStringLiteral("1");
    }
    const bool recorded = ITWhDeliveryDetails_InShipWeight(line);
    w.externalCode = line.id;
    if (recorded) {
        // The service may accept the line without returning its id. It is then looked up by card,
        // because the external code is what ties the weighing to its line.
        if (line.id.isEmpty()) {
            TITWhDeliveryDetails found;
            if (LineByCard(found, w.nfcUuid))
                w.externalCode = found.id;
        }
        BaseWeight_UpdateExternalCode(w);
    }
    w.printTime = w.arriveWeighTime;
    w.reprintMark.clear();
    if (onePass) {
        if (card.flag == QLatin1String("0")) {
            // The card is a const argument, so the flag is changed on a copy.
            TITNFCMaterial release = card;
            if (!ITNFCMaterial_SetFlagUsed(release))
                w.msg = kReleaseFailed;
        }
        KeepBusinessWeighing(w);
        if (PrintBusinessTicket(QStringLiteral("Ship"), w, [&line](TPWBaseWeight &r) {
                return Ticket_PrintShip(QStringLiteral("PrintOut"), QString(), r, line);
            })) {
            // useCount does not include this weighing: 2 earlier uses plus this one make the three
            // named in the message, which asks for a fresh tare after unloading.
            w.msg = StrToIntDef(useCount, 0) >= 2 ? QStringLiteral("船过磅成功且已打印,请收货后空车过皮重(已3次)")
                                                  : QStringLiteral("船过磅成功且已打印,请拿小票后下磅");
            w.status = 0;
        }
    } else {
        const bool printed = PrintBusinessTicket(QStringLiteral("ShipGross"), w, [&line](TPWBaseWeight &r) {
            return Ticket_PrintShipGross(QStringLiteral("PrintOut"), QString(), r, line);
        });
        w.msg = printed ? QStringLiteral("船毛重成功且已打印,请拿小票后下磅")
                        : QStringLiteral("船毛重成功但打印失败,请联系管理员补打");
    }
    return true;
}

// First finds or creates the ship-weighing line, then settles the unloading place, frees the card
// and saves the tare. The order matters: everything before BaseWeight_SaveLeave can still refuse
// the truck, while nothing after it makes the method return false.
bool TFrmMain_publicWeight::WeighShipOut1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict)
{
    Q_UNUSED(strict);
    w.status = -1;
    w.msg.clear();
    TITWhDeliver delivery;
    delivery.id = card.deliverId;
    if (!ITWhDeliver_GetById(delivery)) {
        w.msg = QStringLiteral("查询送货单失败，请稍等5秒钟重新刷卡");
        return false;
    }
    TITWhDeliveryDetails line;
    // A flag of "0" or empty makes this branch tie the weighing to its line again through the
    // external code; with other flags the line is only read.
    if (w.externalFlag == QLatin1String("0") || w.externalFlag.isEmpty()) {
        if (LineByCard(line, w.nfcUuid)) {
            w.externalCode = line.id;
            BaseWeight_UpdateExternalCode(w);
        } else if (line.code != 0) {
            // The lookup failed, which is not "no line": a new gross line now could double the one
            // the service may hold.
            w.msg = QStringLiteral("查询船评铁毛重失败(写入), 请重新点击下(可联系现场人员)");
            return false;
        } else {
            TITWhDeliveryDetails gross;
            FillLineGross(gross, w, card, delivery);
            gross.consignorId = delivery.consignorId;
            gross.consignorName = delivery.consignorName;
            if (!ITWhDeliveryDetails_InShipWeight(gross)) {
                w.msg = QStringLiteral("查询船评铁毛重失败(写入), 请重新点击下(可联系现场人员)");
                return false;
            }
            // Reset before the second lookup so that nothing left by the failed one is carried
            // over. The new line is read back to learn its id.
            line = TITWhDeliveryDetails();
            if (LineByCard(line, w.nfcUuid)) {
                w.externalCode = line.id;
                BaseWeight_UpdateExternalCode(w);
            }
            line.carNo = w.carNo;
            line.placeId = card.loadId1;
            line.placeName = card.loadName1;
        }
    } else {
        // Without an answer the truck and its gross are taken from the weighing, so the tare
        // update and the ticket still have them.
        if (!LineByCard(line, w.nfcUuid)) {
            line.carNo = w.carNo;
            line.grossWeight = w.arriveWeighAmount;
            line.placeId = card.loadId1;
            line.placeName = card.loadName1;
        }
    }
    // Card and delivery overwrite these fields whichever way the line was obtained, so all the
    // branches end with the same references.
    line.deliverId = card.deliverId;
    line.shipNo = card.shipNo;
    line.deliverNo = delivery.deliverNo;
    line.consignorId = delivery.consignorId;
    line.consignorName = delivery.consignorName;
    line.goodsId = card.goodsId;
    line.goodsName = card.goodsName;
    // A place recorded on the line wins over the card's. If both are blank the truck is refused,
    // since the load has to be received before the empty truck is weighed.
    if (KtTrim(line.placeId).isEmpty()) {
        line.placeId = card.loadId1;
        line.placeName = card.loadName1;
    }
    if (KtTrim(line.placeId).isEmpty()) {
        w.msg = QStringLiteral("船毛重单先收料(补充卸载地)，才能空车刷nfc卡");
        return false;
    }
    if (card.flag == QLatin1String("0")) {
        TITNFCMaterial release = card;
        // The card is released before the save, so a failed release ends with no leave weighing
        // stored and the driver can try again.
        if (!ITNFCMaterial_SetFlagUsed(release)) {
            w.msg = kReleaseFailed;
            return false;
        }
    }
    if (!BaseWeight_SaveLeave(w)) {
        w.msg = QStringLiteral("船过磅失败！请重试");
        return false;
    }
    MarkBusinessSaved(w);
    // Every way here has found or made the line; its answer changes nothing saved.
    if (line.planStartDate.isEmpty())
        line.planStartDate = w.arriveWeighTime;
    // The tare goes to the line only after the leave weighing is saved, so the service is not told
    // of a tare that was never stored.
    line.tareWeight = w.leaveWeighAmount;
    line.mark = QStringLiteral("1");
    ITWhDeliveryDetails_OutShipWeight(line);
    w.printTime = w.leaveWeighTime;
    w.reprintMark.clear();
    // If the print fails, status stays at the -1 set on entry while the method still returns true,
    // because the weighing itself is saved.
    if (PrintBusinessTicket(QStringLiteral("Ship"), w, [&line](TPWBaseWeight &r) {
            return Ticket_PrintShip(QStringLiteral("PrintOut"), QString(), r, line);
        })) {
        w.msg = QStringLiteral("船过磅成功且已打印,请拿小票后下磅");
        w.status = 0;
    }
    return true;
}
