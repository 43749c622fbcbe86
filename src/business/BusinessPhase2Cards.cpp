// Second-site card weighings on lane A: ship sales (a line of a ship delivery per trip) and
// internal issue (an inside weighing per trip), each as a first weighing (gross, or the whole
// trip with a usable shift tare) and a second weighing; and the refusal of internal plates.
#include <QDate>

#include "NumberText.h"
#include "Ticket_SecondSite.h"
#include "UFrmMain_publicWeight.h"
#include "UnitHalden2_NfcMaterial.h"
#include "UnitHalden2_ReceiptSale.h"
#include "UnitHalden2_WhDeliver.h"
#include "UnitHalden2_WhDeliverDetail.h"
#include "UnitHalden2_WhInsideWeigh.h"
#include "UnitInternalTransfer_BaseClassWeigh.h"
#include "UnitInternalTransfer_NfcMaterial.h"
#include "UnitPublicWeight_BaseLoadometer.h"

namespace {

const QString kReleaseFailed = QStringLiteral("更新nfc的使用状态失败, 请重新点击下(可联系现场人员)");

// Returns false so that a caller can set the text and leave in one statement. It does not touch
// status.
bool Refuse(TPWBaseWeight &w, const QString &text)
{
    w.msg = text;
    return false;
}

// Taken from the local clock, in the form of the first ten characters of the service's time texts,
// with which it is compared.
QString Today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Takes back what ToStep2 and the shift tare put on the leave side, so the record is a plain gross
// again. The arrival side is left alone.
void ToStep1(TPWBaseWeight &w)
{
    w.tFlag = QStringLiteral("1");
    w.leaveWeighAmount = QStringLiteral("0");
    w.leaveSerial.clear();
    w.leaveImage.clear();
    w.loadometerNo2.clear();
    w.loadometerName2.clear();
}

// Does not set leaveWeighAmount: each caller must supply it, from the shift tare or from the
// weights the second site already holds.
void ToStep2(TPWBaseWeight &w)
{
    w.tFlag = QStringLiteral("2");
    w.leaveSerial = w.arriveSerial;
    w.leaveImage = w.arriveImage;
    w.loadometerNo2 = w.loadometerNo1;
    w.loadometerName2 = w.loadometerName1;
}

// The common steps of both first weighings: false (text in w.msg) on a refusal. tare: the shift
// tare read; twoStep: the whole trip in one pass.
bool FirstWeighingCommon(TPWBaseWeight &w, const TITNFCMaterial &card, bool ship, TITBaseClassWeigh &tare,
                         bool &twoStep)
{
    // The project check comes before any lookup; ship only chooses the wording here, and further
    // down the comparison and the arrive type.
    if (card.project != QStringLiteral("二期"))
        return Refuse(w, ship ? QStringLiteral("只有二期船绑卡，才走内部转船销售流程！")
                              : QStringLiteral("只有二期车绑卡，才走内部转车 发料流程！"));
    twoStep = false;
    tare = TITBaseClassWeigh();
    tare.carNumber = KtTrim(w.carNo);
    if (ITBaseClassWeigh_SelectCar(tare)) {
        const double tareWeigh = StrToFloatDef(tare.tareWeigh, 0);
        const double gross = StrToFloatDef(w.arriveWeighAmount, 0);
        // A ship trip accepts a gross equal to the tare, an internal issue does not. With 15.2 for
        // both, the ship trip is one pass and the issue stays gross only.
        if (tareWeigh > 0 && (ship ? gross >= tareWeigh : gross > tareWeigh))
            twoStep = true;
    } else if (tare.code == -1) {
        // Code -1 is a failed lookup. Going on as gross only would drop a shift tare that may
        // exist, so the truck has to try again; a plain "not found" goes on.
        return Refuse(w, QStringLiteral("nfc获取皮重失败,请稍等后重试"));
    }
    w.arriveType = ship ? QStringLiteral("42船销售") : QStringLiteral("44内转发料");
    if (twoStep) {
        ToStep2(w);
        w.leaveWeighAmount = tare.tareWeigh;
    } else {
        w.tFlag = QStringLiteral("1");
        w.leaveWeighAmount = QStringLiteral("0");
    }
    TPWBaseWeight used;
    used.nfcUuid = w.nfcUuid;
    if (!BaseWeight_GetByNfcUuid(used))
        return Refuse(w, QStringLiteral("nfcId获取过磅信息失败,请稍等5秒后重试"));
    // An empty nfcId means that the lookup brought back no earlier weighing to compare. An equal
    // one means that this binding has already been weighed.
    if (!used.nfcId.isEmpty() && used.nfcId == w.nfcId)
        return Refuse(w, QStringLiteral("nfc当前绑卡，已经称过毛重，无法重复过磅，先收料再绑卡"));
    return true;
}

// A blank or unreadable count is taken as 0, and "2" becomes "3". The caller's tare keeps the old
// count, which the ship message relies on. The answer is not examined, so a failed count does not
// stop the trip.
void CountShiftTareUse(const TITBaseClassWeigh &tare)
{
    TITBaseClassWeigh count;
    count.id = tare.id;
    count.useCount = QString::number(StrToIntDef(KtTrim(tare.useCount), 0) + 1);
    ITBaseClassWeigh_UpdateUseCount(count);
}

// The card's binding on the second site, marked used; false leaves the failure text in w.msg.
void ReleaseCard(TPWBaseWeight &w, const TITNFCMaterial &card)
{
    // Called after the weighing is saved, so a failure can only be told, not refused. The text
    // lasts only until a successful print writes its own message over it.
    THL2NFCMaterial release;
    release.id = card.id;
    release.flag = QStringLiteral("1");
    if (!HL2NFCMaterial_SetFlagUsed(release))
        w.msg = kReleaseFailed;
}

// The truck's empty weight from a real second weighing becomes a shift tare for later trips. The
// callers skip this when the second site already had the tare, so a repeated try does not add it
// twice.
void RecordNewShiftTare(const TPWBaseWeight &w)
{
    TITBaseClassWeigh fresh;
    fresh.carNumber = w.carNo;
    fresh.tareWeigh = w.leaveWeighAmount;
    ITBaseClassWeigh_Add(fresh);
}

// The receipt-sale document of the card gets the trip's weights; false (text in w.msg) on failure.
bool CorrectReceiptSale(TPWBaseWeight &w)
{
    THL2ReceiptSale doc;
    doc.idCard = w.nfcUuid;
    // Three outcomes: a document found is updated, a card without a document passes, and a failed
    // lookup (code -1) refuses, since a document might exist with stale weights.
    if (HL2ReceiptSale_GetByIdCard(doc)) {
        doc.carNo = w.carNo;
        doc.grossWeight = w.arriveWeighAmount;
        doc.tareWeight = w.leaveWeighAmount;
        if (!HL2ReceiptSale_Update(doc))
            return Refuse(w, QStringLiteral("二期内转刷卡 称毛重失败？二期系统修改发料记录失败 请重新刷卡"));
    } else if (doc.code == -1) {
        return Refuse(w, QStringLiteral("二期内转刷卡 称毛重失败？二期系统查询发料记录失败 请重新刷卡"));
    }
    return true;
}

} // namespace

// The second site is settled first and the local save comes after it. If the local save fails, the
// next try finds the line by card and continues with it instead of adding another.
bool TFrmMain_publicWeight::WeighShipIn2(TPWBaseWeight &w, const TITNFCMaterial &card, bool)
{
    TITBaseClassWeigh tare;
    bool twoStep = false;
    if (!FirstWeighingCommon(w, card, true, tare, twoStep))
        return false;
    THL2WhDeliver delivery;
    delivery.id = card.deliverId;
    if (!HL2WhDeliver_GetById(delivery))
        return Refuse(w, QStringLiteral("二期送货单查询失败,请稍等5秒后！重新刷卡"));
    // A blank or unreadable flag counts as 0 and passes; from 4 on the delivery is finished and
    // takes no more trips.
    if (StrToIntDef(KtTrim(delivery.flag), 0) >= 4)
        return Refuse(w, delivery.carNumber + QStringLiteral("已完成 不能再进场过磅"));

    THL2WhDeliveryDetails line;
    THL2WhDeliveryDetails byCard;
    // The search by card yields the id; the flag and weights used below come from reading the
    // whole line by that id.
    byCard.idCard = w.nfcUuid;
    if (HL2WhDeliveryDetails_FindIdByIdCard(byCard)) {
        line.id = byCard.id;
        if (!HL2WhDeliveryDetails_GetById(line))
            return Refuse(w, QStringLiteral("nfcId获取二期船过磅单失败,请稍等5秒后！重新刷卡"));
        // Flag "1" is a line with its gross only, so a one-pass plan made from a shift tare is
        // taken back to match it.
        if (line.flag == QLatin1String("1")) {
            if (twoStep)
                ToStep1(w), twoStep = false;
            // The recorded gross replaces the new reading so both sides hold the same weight: with
            // 42.30 on the line and 42.32 on the scale, 42.30 is saved.
            w.arriveWeighAmount = line.grossWeight;
        } else if (line.flag == QLatin1String("5")) {
            // Flag "5" is a line with both weights. The trip is complete even if no shift tare is
            // usable now, and both recorded weights are taken over.
            if (!twoStep)
                ToStep2(w), twoStep = true;
            w.arriveWeighAmount = line.grossWeight;
            w.leaveWeighAmount = line.tareWeight;
        }
    } else if (byCard.code == -1) {
        return Refuse(w, QStringLiteral("nfcId获取过磅信息失败,请稍等5秒后！重新刷卡"));
    } else {
        // The lookup worked and found nothing, so this is a new trip and a fresh line is built
        // from the delivery, the card and the weighing.
        line = THL2WhDeliveryDetails();
        line.idCard = w.nfcUuid;
        line.deliverId = KtTrim(delivery.id);
        line.deliverNo = KtTrim(delivery.deliverNo);
        line.carNumber = KtTrim(delivery.carNumber);
        line.supplierName = KtTrim(delivery.supplierName);
        line.goodsName = KtTrim(delivery.goodsName);
        line.remark = card.remark;
        line.carNo = w.carNo;
        line.grossWeight = w.arriveWeighAmount;
        line.weighPerson = w.loadometerNo1;
        if (twoStep) {
            line.tareWeight = w.leaveWeighAmount;
            // The tare's time is when the shift tare was created, not now. The first 19 characters
            // are the length of "yyyy-MM-dd HH:mm:ss", which drops any fraction.
            line.planEndDate = tare.createTime.left(19);
            line.weighPerson2 = w.loadometerNo2;
            line.placeId = card.loadId2;
            line.placeName = card.loadName2;
            line.mark = QStringLiteral("1");
        } else {
            line.tareWeight = QStringLiteral("0");
        }
        // The use of the shift tare is counted only once the second site has taken the line, so a
        // refused try does not use it up.
        if (HL2WhDeliveryDetails_ArriveShipInside(line)) {
            if (twoStep)
                CountShiftTareUse(tare);
        } else {
            // The line may have been stored although the call failed. The truck's open line of
            // this delivery is looked up to tell that case from a real refusal.
            w.msg = QStringLiteral("二期船刷卡 称毛重失败？");
            THL2WhDeliveryDetails open;
            open.deliverId = line.deliverId;
            open.carNo = line.carNo;
            if (!HL2WhDeliveryDetails_FindOpenIdByCarNo(open) || !HL2WhDeliveryDetails_GetById(open))
                return false;
            // The open line is taken as this weighing only if it is gross only, has the same gross
            // and dates from today. The weights are compared as text, so "42.3" and "42.30" count
            // as different.
            if (twoStep || open.grossWeight != line.grossWeight || open.planStartDate.left(10) != Today())
                return Refuse(w, QStringLiteral("二期船刷卡 称毛重失败？二期系统已有一条毛重记录"));
            line.id = open.id;
        }
    }
    // Without an id the local record could not be linked to the line, so the weighing stops before
    // anything is saved locally.
    if (line.id.isEmpty())
        return Refuse(w, QStringLiteral("二期船刷卡 称毛重失败!"));
    // The second weighing reads this id back from externalCode to find the line without searching
    // by card.
    w.externalCode = line.id;
    if (!BaseWeight_SaveArrive(w))
        return Refuse(w, QStringLiteral("二期船毛重过磅失败！请重试"));
    BaseWeight_UpdateExternalCode(w);
    MarkBusinessSaved(w);
    w.printTime = w.arriveWeighTime;
    w.reprintMark.clear();
    if (twoStep) {
        // Only a complete trip frees the card. After a gross-only weighing the truck still needs
        // it for the second weighing.
        if (card.flag == QLatin1String("0"))
            ReleaseCard(w, card);
        if (PrintBusinessTicket(QStringLiteral("InsideShip"), w, [&line](TPWBaseWeight &r) {
                return Ticket_PrintInsideShip(QStringLiteral("PrintOut"), QString(), r, line);
            })) {
            // The count was read before this trip was added. A stored 2 therefore means that a
            // newly counted trip is the third use, and the driver is asked to weigh the empty
            // truck again.
            w.msg = StrToIntDef(KtTrim(tare.useCount), 0) >= 2
                        ? QStringLiteral("二期船过磅成功且已打印,请收货后空车过皮重(已3次)")
                        : QStringLiteral("二期船过磅成功且已打印,请拿小票后下磅");
            w.status = 0;
        }
    } else {
        // A gross-only weighing does not set status to 0 here even when the ticket prints; only
        // the message tells the two outcomes apart.
        const bool printed = PrintBusinessTicket(QStringLiteral("InsideShipGross"), w, [&line](TPWBaseWeight &r) {
            return Ticket_PrintInsideShipGross(QStringLiteral("PrintOut"), QString(), r, line);
        });
        w.msg = printed ? QStringLiteral("二期船毛重成功且已打印,请拿小票后下磅")
                        : QStringLiteral("二期船毛重成功但打印失败,请联系管理员补打");
    }
    return true;
}

// Same order as WeighShipIn2, but without a delivery: the trip is found by card alone, and the
// card's receipt-sale document is corrected before the local save.
bool TFrmMain_publicWeight::WeighInternalTransferIn2(TPWBaseWeight &w, const TITNFCMaterial &card, bool)
{
    TITBaseClassWeigh tare;
    bool twoStep = false;
    if (!FirstWeighingCommon(w, card, false, tare, twoStep))
        return false;
    THL2WhInsideWeigh trip;
    trip.idCard = w.nfcUuid;
    if (HL2WhInsideWeigh_GetByIdCard(trip)) {
        // Flag "1" is a trip with its gross only: the plan falls back to gross only and the
        // recorded weight is used.
        if (trip.flag == QLatin1String("1")) {
            if (twoStep)
                ToStep1(w), twoStep = false;
            w.arriveWeighAmount = trip.inGrossWeigh;
        } else if (trip.flag == QLatin1String("2")) {
            // Flag "2" is a trip with both weights, the counterpart of flag "5" on a ship line.
            if (!twoStep)
                ToStep2(w), twoStep = true;
            w.arriveWeighAmount = trip.inGrossWeigh;
            w.leaveWeighAmount = trip.inTareWeigh;
        }
    } else if (trip.code == -1) {
        return Refuse(w, QStringLiteral("nfcId获取过磅信息失败,请稍等5秒后！重新刷卡"));
    } else {
        trip = THL2WhInsideWeigh();
        trip.idCard = w.nfcUuid;
        trip.goodsId = card.goodsId;
        trip.goodsName = card.goodsName;
        trip.loadId = KtTrim(card.loadId1);
        trip.loadName = KtTrim(card.loadName1);
        trip.loadId2 = card.loadId2;
        trip.loadName2 = card.loadName2;
        trip.remark = card.remark;
        trip.carNo = w.carNo;
        trip.inGrossWeigh = w.arriveWeighAmount;
        if (twoStep) {
            trip.inTareWeigh = w.leaveWeighAmount;
            // The tare's time is the creation of the shift tare, cut to seconds.
            trip.inTareWeighTime = tare.createTime.left(19);
            trip.mark2 = QStringLiteral("1");
        } else {
            trip.inTareWeigh = QStringLiteral("0");
        }
        if (HL2WhInsideWeigh_Arrive(trip)) {
            if (twoStep)
                CountShiftTareUse(tare);
        } else {
            // The record may exist although the call failed, so it is searched by card and then
            // read in full by id. If either step fails, this general text stands.
            w.msg = QStringLiteral("二期车内转刷卡 称毛重失败？");
            THL2WhInsideWeigh found;
            found.idCard = trip.idCard;
            if (!HL2WhInsideWeigh_GetByIdCard(found))
                return false;
            THL2WhInsideWeigh again;
            again.id = found.id;
            if (!HL2WhInsideWeigh_GetById(again))
                return false;
            // Only a gross-only trip with the same gross text from today is taken as this
            // weighing. Anything else is another record that must not be overwritten.
            if (twoStep || again.inGrossWeigh != trip.inGrossWeigh || again.inGrossWeighTime.left(10) != Today())
                return Refuse(w, QStringLiteral("二期内转刷卡 称毛重失败？二期系统已有一条毛重记录"));
            trip.id = again.id;
        }
    }
    if (trip.id.isEmpty())
        return Refuse(w, QStringLiteral("二期车刷卡 称毛重失败!"));
    // Runs once the weights are final, because the recorded ones may have replaced the scale's. A
    // refusal here leaves the local weighing unsaved, and the next try finds the trip by card.
    if (!CorrectReceiptSale(w))
        return false;
    w.externalCode = trip.id;
    if (!BaseWeight_SaveArrive(w))
        return Refuse(w, QStringLiteral("二期车毛重过磅失败！请重试"));
    BaseWeight_UpdateExternalCode(w);
    MarkBusinessSaved(w);
    w.printTime = w.arriveWeighTime;
    w.reprintMark.clear();
    if (twoStep) {
        // Unlike ship trips, internal issue frees the card only when the station setting is "1" as
        // well.
        if (card.flag == QLatin1String("0") && PWBaseConfigs[TPWConfigKey::halden2_nfcFlag].configName == QLatin1String("1"))
            ReleaseCard(w, card);
        if (PrintBusinessTicket(QStringLiteral("Issue"), w, [&trip](TPWBaseWeight &r) {
                return Ticket_PrintIssue(QStringLiteral("PrintOut"), QString(), r, trip);
            })) {
            w.msg = QStringLiteral("二期车过磅成功且已打印,请拿小票后下磅");
            w.status = 0;
        }
    } else {
        const bool printed = PrintBusinessTicket(QStringLiteral("IssueGross"), w, [&trip](TPWBaseWeight &r) {
            return Ticket_PrintIssueGross(QStringLiteral("PrintOut"), QString(), r, trip);
        });
        w.msg = printed ? QStringLiteral("二期车毛重成功且已打印,请拿小票后下磅")
                        : QStringLiteral("二期车毛重成功但打印失败,请联系管理员补打");
    }
    return true;
}

// Finds the ship line, closes it with the tare, then saves locally. Each step before the local
// save can be repeated: a line closed by an earlier try is recognised by its flag.
bool TFrmMain_publicWeight::WeighShipOut2(TPWBaseWeight &w, const TITNFCMaterial &card, bool)
{
    w.status = -1;
    w.msg.clear();
    // Normally the id that the first weighing stored; it is blank when that link was never
    // written, and then the card is searched.
    QString tripId = w.externalCode;
    THL2WhDeliver delivery;
    delivery.id = card.deliverId;
    if (!HL2WhDeliver_GetById(delivery))
        return Refuse(w, QStringLiteral("二期送货单查询失败,请稍等5秒后！重新刷卡"));
    if (StrToIntDef(KtTrim(delivery.flag), 0) >= 4)
        return Refuse(w, delivery.carNumber + QStringLiteral("已完成 不能再 离场过磅"));
    const QString notFound = QStringLiteral("二期船刷卡 称毛重单找不到，无法离场（请联系管理员）");
    if (tripId.isEmpty()) {
        THL2WhDeliveryDetails byCard;
        byCard.idCard = w.nfcUuid;
        if (HL2WhDeliveryDetails_FindIdByIdCard(byCard)) {
            tripId = w.externalCode = byCard.id;
        } else if (byCard.code == -1) {
            // A failed lookup is no "nothing found": a new gross line here could double the trip.
            return Refuse(w, QStringLiteral("二期船刷卡 称毛重单，查询失败请稍等5秒后！重新刷卡"));
        } else {
            // No line exists for the card, so the gross is sent now from the saved first weighing,
            // and the tare can then be added to it.
            THL2WhDeliveryDetails gross;
            gross.idCard = w.nfcUuid;
            gross.carNo = w.carNo;
            gross.grossWeight = w.arriveWeighAmount;
            gross.deliverId = delivery.id;
            gross.remark = card.remark;
            if (!HL2WhDeliveryDetails_ArriveShipInside(gross))
                return Refuse(w, notFound);
            tripId = w.externalCode = gross.id;
        }
    }
    if (tripId.isEmpty())
        return Refuse(w, notFound + QStringLiteral("!"));
    THL2WhDeliveryDetails line;
    line.id = tripId;
    if (!HL2WhDeliveryDetails_GetById(line))
        return Refuse(w, QStringLiteral("二期船刷卡 称毛重单，查询失败请稍等5秒后！重新刷卡"));
    // A place already on the line wins; the card's second load place only fills a blank one.
    if (KtTrim(line.placeId).isEmpty()) {
        line.placeId = card.loadId2;
        line.placeName = card.loadName2;
    }
    line.carNo = w.carNo;
    if (line.flag == QLatin1String("5")) {
        // The line already has its tare. It replaces the new reading, and neither the leave call
        // nor a new shift tare is sent again.
        w.leaveWeighAmount = line.tareWeight;
    } else {
        line.tareWeight = w.leaveWeighAmount;
        if (!HL2WhDeliveryDetails_LeaveShipInside(line))
            return Refuse(w, QStringLiteral("二期船 毛重单 离场失败！请稍等5秒后！重新刷卡"));
        RecordNewShiftTare(w);
    }
    if (!BaseWeight_SaveLeave(w))
        return Refuse(w, QStringLiteral("二期船 离场过磅失败！请重试"));
    MarkBusinessSaved(w);
    if (card.flag == QLatin1String("0"))
        ReleaseCard(w, card);
    w.printTime = w.leaveWeighTime;
    w.reprintMark.clear();
    if (PrintBusinessTicket(QStringLiteral("InsideShip"), w, [&line](TPWBaseWeight &r) {
            return Ticket_PrintInsideShip(QStringLiteral("PrintOut"), QString(), r, line);
        })) {
        w.msg = QStringLiteral("二期船 离场过磅成功且已打印,请拿小票后下磅");
        w.status = 0;
    }
    return true;
}

// Works like WeighShipOut2 on inside weighings, with the receipt-sale document corrected between
// closing the trip and the local save.
bool TFrmMain_publicWeight::WeighInternalTransferOut2(TPWBaseWeight &w, const TITNFCMaterial &card, bool)
{
    w.status = -1;
    w.msg.clear();
    QString tripId = w.externalCode;
    const QString notFound = QStringLiteral("二期内转刷卡 称毛重单找不到，无法离场（请联系管理员）");
    const QString readFailed = QStringLiteral("二期内转刷卡 称毛重单，查询失败请稍等5秒后！重新刷卡");
    if (tripId.isEmpty()) {
        THL2WhInsideWeigh byCard;
        byCard.idCard = w.nfcUuid;
        if (HL2WhInsideWeigh_GetByIdCard(byCard)) {
            tripId = w.externalCode = byCard.id;
        } else if (byCard.code == -1) {
            // A failed lookup is no "nothing found": a new gross record here could double the trip.
            return Refuse(w, readFailed);
        } else {
            // The missing gross is rebuilt from the card's goods and places and the weight of the
            // saved first weighing.
            THL2WhInsideWeigh gross;
            gross.idCard = w.nfcUuid;
            gross.goodsId = card.goodsId;
            gross.goodsName = card.goodsName;
            gross.loadId = card.loadId1;
            gross.loadName = card.loadName1;
            gross.loadId2 = card.loadId2;
            gross.loadName2 = card.loadName2;
            gross.remark = card.remark;
            gross.carNo = w.carNo;
            gross.inGrossWeigh = w.arriveWeighAmount;
            if (!HL2WhInsideWeigh_Arrive(gross))
                return Refuse(w, notFound);
            tripId = w.externalCode = gross.id;
        }
    }
    if (tripId.isEmpty())
        return Refuse(w, notFound + QStringLiteral("!"));
    THL2WhInsideWeigh trip;
    trip.id = tripId;
    if (!HL2WhInsideWeigh_GetById(trip))
        return Refuse(w, readFailed);
    if (KtTrim(trip.loadId2).isEmpty()) {
        trip.loadId2 = card.loadId2;
        trip.loadName2 = card.loadName2;
    }
    if (trip.flag == QLatin1String("2")) {
        // The trip was already closed: its tare is taken over so that both sites agree, and no
        // second shift tare is recorded.
        w.leaveWeighAmount = trip.inTareWeigh;
    } else {
        trip.inTareWeigh = w.leaveWeighAmount;
        trip.weighPerson2 = w.loadometerNo2;
        if (!HL2WhInsideWeigh_Leave(trip))
            return Refuse(w, QStringLiteral("二期内转刷卡 毛重单 离场失败！请稍等5秒后！重新刷卡"));
        RecordNewShiftTare(w);
    }
    // Must follow the branch above, which settles leaveWeighAmount; the document would otherwise
    // get a tare that the trip does not have.
    if (!CorrectReceiptSale(w))
        return false;
    if (!BaseWeight_SaveLeave(w))
        return Refuse(w, QStringLiteral("二期内转刷卡 离场过磅失败！请重试"));
    MarkBusinessSaved(w);
    if (card.flag == QLatin1String("0") && PWBaseConfigs[TPWConfigKey::halden2_nfcFlag].configName == QLatin1String("1"))
        ReleaseCard(w, card);
    w.printTime = w.leaveWeighTime;
    w.reprintMark.clear();
    if (PrintBusinessTicket(QStringLiteral("Issue"), w, [&trip](TPWBaseWeight &r) {
            return Ticket_PrintIssue(QStringLiteral("PrintOut"), QString(), r, trip);
        })) {
        w.msg = QStringLiteral("二期内转刷卡 离场过磅成功且已打印,请拿小票后下磅");
        w.status = 0;
    }
    return true;
}

// Always refuses. The mode of the loadometer only picks the text, and for modes other than "2" and
// "4" w.msg is left as it was.
bool TFrmMain_publicWeight::RejectInternalPlate(const QString &, TPWBaseWeight &w, bool)
{
    const QString mode = PWLoadometer.tMark;
    if (mode == QLatin1String("2"))
        w.msg = KtTrim(edt_carNo_input->text()) + QStringLiteral(" 内部车牌,无法过磅-回收废钢,请刷卡");
    else if (mode == QLatin1String("4"))
        w.msg = KtTrim(w.carNo) + QStringLiteral(" 内部车牌,无法过磅-销售与收料,请刷卡");
    return false;
}
