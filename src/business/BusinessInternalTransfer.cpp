// The site's own trucks moving material inside the plant with a phase-1 card: the gross (or the
// whole trip with a shift tare) and the tare, with the inside weighing of the internal-transfer
// service.
#include "UFrmMain_publicWeight.h"

#include <QDateTime>

#include <cmath>

#include "BusinessCommon.h"
#include "NumberText.h"
#include "UnitPublicWeight.h"
#include "Ticket_InternalTransfer.h"
#include "UnitInternalTransfer_BaseClassWeigh.h"
#include "UnitInternalTransfer_NfcMaterial.h"
#include "UnitInternalTransfer_WhInsideWeigh.h"

namespace {

// A new inside weighing of the truck's gross with the card's goods, load place and remark.
void FillInsideGross(TITWhInsideWeigh &inside, const TPWBaseWeight &w, const TITNFCMaterial &card)
{
    // The card's uuid is the key of the record: the second weighing finds it again with
    // ITWhInsideWeigh_GetByIdCard.
    inside.idCard = w.nfcUuid;
    inside.carNo = w.carNo;
    inside.InGrossWeigh = w.arriveWeighAmount;
    inside.goodsId = card.goodsId;
    inside.goodsName = card.goodsName;
    inside.loadId = card.loadId1;
    inside.loadName = card.loadName1;
    inside.remark = card.remark;
}

} // namespace

// An exception from the time call is swallowed and treated like a blank answer, so the caller
// always gets a usable time text and a weighing never stops for want of the clock.
QString BusinessServerNow()
{
    QString now;
    try {
        PublicWeight_GetPrintTime(now);
    } catch (...) {
    }
    if (KtTrim(now).isEmpty())
        now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return now;
}

// One unit is a gram, rounded to the nearest: 0.1 + 0.2 and 0.3 differ as doubles, yet both become
// 300000 here.
qint64 BusinessMicro(double tonnes) { return std::llround(tonnes * 1e6); }

// The outputs are reset to "gross only" first, so every early return leaves them consistent. The
// trip turns into one pass only when a shift tare is found and fits under the gross.
bool BusinessShiftTare(TPWBaseWeight &w, bool &onePass, QString &tare, QString &useCount)
{
    onePass = false;
    tare = QStringLiteral("0");
    useCount.clear();
    if (KtTrim(w.nfcIsTare) != QLatin1String("0"))
        return true;
    TITBaseClassWeigh shift;
    shift.carNumber = KtTrim(w.carNo);
    if (ITBaseClassWeigh_SelectCar(shift)) {
        const double shiftTare = StrToFloatDef(shift.tareWeigh, 0);
        // The strict comparison keeps the net above zero. A gross of 30.5 with a shift tare of
        // 12.2 is one pass; a gross of 12.2 stays gross only with tare "0".
        if (shiftTare > 0 && StrToFloatDef(w.arriveWeighAmount, 0) > shiftTare) {
            onePass = true;
            tare = shift.tareWeigh;
            useCount = shift.useCount;
        }
        return true;
    }
    // Only code -1 is a failed lookup and stops the weighing. A truck that simply has no shift
    // tare goes on as gross only.
    if (shift.code == -1) {
        w.msg = QStringLiteral("nfc获取皮重失败,请稍等后重试");
        return false;
    }
    return true;
}

// For one pass the arrival's serial, picture and loadometer also fill the leave side, because no
// second weighing will supply them. The tare must be the text that BusinessShiftTare returned.
void BusinessPrepareCardGross(TPWBaseWeight &w, const QString &arriveType, bool onePass, const QString &tare)
{
    w.arriveType = arriveType;
    if (onePass) {
        w.tFlag = QStringLiteral("2");
        w.leaveSerial = w.arriveSerial;
        w.leaveWeighAmount = tare;
        w.leaveImage = w.arriveImage;
        w.loadometerNo2 = w.loadometerNo1;
        w.loadometerName2 = w.loadometerName1;
    } else {
        w.tFlag = QStringLiteral("1");
        w.leaveWeighAmount = QStringLiteral("0");
    }
}

// The checks come first, then the local save, then the inside weighing, then the ticket. From the
// local save on nothing returns false, because the weighing already stands.
bool TFrmMain_publicWeight::WeighInternalTransferIn1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict)
{
    Q_UNUSED(strict);
    bool onePass = false;
    QString tare, useCount;
    if (!BusinessShiftTare(w, onePass, tare, useCount))
        return false;
    BusinessPrepareCardGross(w, QStringLiteral("01内转称重"), onePass, tare);
    TPWBaseWeight open;
    open.nfcUuid = w.nfcUuid;
    if (!BaseWeight_GetByNfcUuid(open)) {
        w.msg = QStringLiteral("查询nfc卡号的过磅信息失败，先重新刷卡");
        return false;
    }
    // The same card may have been weighed under an earlier binding. Only an equal nfcId means that
    // this binding already has its gross.
    if (open.nfcId == w.nfcId) {
        w.msg = QStringLiteral("nfc当前绑卡，已经称过毛重，无法重复过磅，先收料再绑卡");
        return false;
    }
    if (!BaseWeight_SaveArrive(w)) {
        w.msg = QStringLiteral("内转毛重过磅失败！请重试");
        return false;
    }
    // The lane's last weighing is set only by a complete (one-pass) weighing below.
    MarkBusinessWeighed();
    TITWhInsideWeigh inside;
    FillInsideGross(inside, w, card);
    inside.mark2 = onePass ? QStringLiteral("1") : QStringLiteral("0");
    inside.flag = onePass ? QStringLiteral("2") : QStringLiteral("1");
    // A failure here does not undo the saved weighing; only the external code is not written back.
    // WeighInternalTransferOut1 looks the record up or creates it when externalFlag is "0".
    const bool recorded = ITWhInsideWeigh_Arrive(inside);
    w.externalCode = inside.InWeighNo;
    if (recorded)
        BaseWeight_UpdateExternalCode(w);
    w.printTime = w.arriveWeighTime;
    w.reprintMark.clear();
    if (onePass) {
        KeepBusinessWeighing(w);
        if (PrintBusinessTicket(QStringLiteral("Transfer"), w, [&inside](TPWBaseWeight &r) {
                return Ticket_PrintTransfer(QStringLiteral("PrintOut"), QString(), r, inside);
            })) {
            w.msg = QStringLiteral("内转过磅成功且已打印,请拿小票后下磅");
            w.status = 0;
        }
    } else {
        const bool printed = PrintBusinessTicket(QStringLiteral("TransferGross"), w, [&inside](TPWBaseWeight &r) {
            return Ticket_PrintTransferGross(QStringLiteral("PrintOut"), QString(), r, inside);
        });
        w.msg = printed ? QStringLiteral("内转毛重成功且已打印,请拿小票后下磅")
                        : QStringLiteral("内转毛重成功但打印失败,请联系管理员补打");
    }
    return true;
}

// status stays -1 until the ticket is printed, while the return value tells whether the leave
// weighing was saved. The caller has to look at both.
bool TFrmMain_publicWeight::WeighInternalTransferOut1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict)
{
    Q_UNUSED(strict);
    w.status = -1;
    w.msg.clear();
    TITWhInsideWeigh inside;
    inside.idCard = w.nfcUuid;
    // The first weighing is not linked yet: take the record found by card, or else send the gross
    // now, and write its number back.
    if (w.externalFlag == QLatin1String("0")) {
        if (ITWhInsideWeigh_GetByIdCard(inside)) {
            w.externalCode = inside.InWeighNo;
            BaseWeight_UpdateExternalCode(w);
        } else {
            inside = TITWhInsideWeigh();
            FillInsideGross(inside, w, card);
            inside.mark2 = QStringLiteral("0");
            if (!ITWhInsideWeigh_Arrive(inside)) {
                w.msg = QStringLiteral("查询内转毛重失败(写入), 请重新点击下(可联系现场人员)");
                return false;
            }
            w.externalCode = inside.InWeighNo;
            BaseWeight_UpdateExternalCode(w);
        }
    } else if (!ITWhInsideWeigh_GetByIdCard(inside)) {
        // This replacement record exists in memory only; nothing is sent to the service in this
        // branch.
        inside = TITWhInsideWeigh();
        FillInsideGross(inside, w, card);
    }
    // The gate stands before the card release and the leave save, so a refused truck can come back
    // with nothing changed by those two steps.
    if (inside.flag != QLatin1String("3")) {
        w.msg = QStringLiteral("内转毛重单先收料【可先临时收料】，才能空车刷nfc卡");
        return false;
    }
    if (card.flag == QLatin1String("0")) {
        // The card is const, so the release works on a copy.
        TITNFCMaterial release = card;
        if (!ITNFCMaterial_SetFlagUsed(release)) {
            w.msg = QStringLiteral("更新nfc的使用状态失败, 请重新点击下(可联系现场人员)");
            return false;
        }
    }
    if (!BaseWeight_SaveLeave(w)) {
        w.msg = QStringLiteral("出场过磅失败！请重试");
        return false;
    }
    MarkBusinessSaved(w);
    // The tare goes to the service only after the local save. The answer is not examined, so the
    // weighing counts as done either way.
    inside.InTareWeigh = w.leaveWeighAmount;
    inside.mark = QStringLiteral("1");
    ITWhInsideWeigh_Leave(inside);
    w.printTime = w.leaveWeighTime;
    w.reprintMark.clear();
    if (PrintBusinessTicket(QStringLiteral("Transfer"), w, [&inside](TPWBaseWeight &r) {
            return Ticket_PrintTransfer(QStringLiteral("PrintOut"), QString(), r, inside);
        })) {
        w.msg = QStringLiteral("出场过磅成功且已打印,请拿小票后下磅");
        w.status = 0;
    }
    return true;
}
