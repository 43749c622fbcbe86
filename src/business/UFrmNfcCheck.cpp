/*
 * Shows what a swiped card is bound to and lets the operator unbind it or book its load as
 * received. Swipe leaves the card id in edt_nfcId, and the buttons work on that id, so a swipe has
 * to come first. Each button runs through ButtonFrame, which reads the card again before acting,
 * and WeighedTest then decides what is allowed: unbinding needs a card not yet weighed, a receipt
 * needs a weighed one. Both end by marking the card used in the system named by its project.
 */
#include "UFrmNfcCheck.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "NumberText.h"
#include "UFrmMain_publicWeight.h"
#include "UnitHalden2_NfcMaterial.h"
#include "UnitInternalTransfer_WhInsideWeigh.h"
#include "UnitPublicWeight_BaseLoadometer.h"

TFrmNFCCheck::TFrmNFCCheck(TFrmMain_publicWeight &main) : TNfcReaderDialog(main, QStringLiteral("NFC刷卡检测 "))
{
    setObjectName(QStringLiteral("TFrmNFCCheck"));
    BtnClose = AddButton(QStringLiteral("BtnClose"), QStringLiteral("关闭"));
    BtnLeave = AddButton(QStringLiteral("BtnLeave"), QStringLiteral("解绑"));
    BtnNFCMaterialCar = AddButton(QStringLiteral("BtnNFCMaterialCar"), QStringLiteral("临时收料"));
    BtnInsideWeigh = AddButton(QStringLiteral("BtnInsideWeigh"), QStringLiteral("内转收料"));
    connect(BtnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(BtnLeave, &QPushButton::clicked, this, [this] { BtnLeaveClick(); });
    connect(BtnNFCMaterialCar, &QPushButton::clicked, this, [this] { BtnNFCMaterialCarClick(); });
    connect(BtnInsideWeigh, &QPushButton::clicked, this, [this] { BtnInsideWeighClick(); });
}

void TFrmNFCCheck::FormShow()
{
    // Each receipt button appears only where its configuration entry is switched on with "1";
    // Receipt takes the default unloading place from the same entries.
    BtnNFCMaterialCar->setVisible(PWBaseConfigs[TPWConfigKey::enableBaseInLoad].configName == QLatin1String("1"));
    BtnInsideWeigh->setVisible(PWBaseConfigs[TPWConfigKey::enableBaseInLoad2].configName == QLatin1String("1"));
    FocusInput();
}

void TFrmNFCCheck::Append(const QString &text)
{
    edt_msgNfc->setText(edt_msgNfc->text() + text);
}

bool TFrmNFCCheck::LoadCard(TITNFCMaterial &rec)
{
    // The id is shown before the lookup, so it stays there for the buttons even when the card
    // turns out to be unbound.
    edt_nfcId->setText(rec.NFCId);
    edt_msgNfc->clear();
    if (ITNFCMaterial_GetAllNfc(rec))
        return true;
    edt_msgNfc->setText(rec.msg);
    return false;
}

QString TFrmNFCCheck::Summary(const TITNFCMaterial &rec) const
{
    QString text = KtTrim(edt_nfcIdNew->text());
    if (rec.carType == QLatin1String("1"))
        text += QStringLiteral(" 船号:") + rec.shipNo;
    return text + QStringLiteral(" 商品:") + rec.goodsName + QStringLiteral(" 启运地:") + rec.loadName1
           + QStringLiteral(" 备注:") + rec.remark + QStringLiteral(" 【") + rec.project + QStringLiteral("】");
}

TFrmNFCCheck::Weighed TFrmNFCCheck::WeighedTest(const TITNFCMaterial &rec, TPWBaseWeight &w) const
{
    // The record is reset first so that nothing from an earlier lookup survives; on Yes the caller
    // can read the weighing from it.
    w = TPWBaseWeight();
    w.nfcUuid = rec.serialNumber;
    if (KtTrim(w.nfcUuid).isEmpty())
        return Weighed::No; // nothing to ask
    if (!BaseWeight_GetByNfcUuid(w))
        return Weighed::LookupFailed;
    // A weighing found by serial counts only if it also carries this card's id, compared without
    // regard to case.
    return w.nfcId.compare(rec.NFCId, Qt::CaseInsensitive) == 0 ? Weighed::Yes : Weighed::No;
}

void TFrmNFCCheck::Swipe(const QString &input)
{
    QCoreApplication::processEvents();
    // The reader's input must be 10 characters long, and TakeCardId must turn it into an id of 8;
    // any other length is rejected and the reader armed again.
    if (input.size() != 10) {
        edt_msgNfc->setText(QStringLiteral("卡号错误, 请重新刷卡"));
        return ReArm();
    }
    TITNFCMaterial rec;
    if (!TakeCardId(input, rec.NFCId))
        return;
    if (rec.NFCId.size() != 8) {
        edt_msgNfc->setText(QStringLiteral("卡号错误, 请重新刷卡2"));
        return ReArm();
    }
    edt_msgNfc->clear();
    if (LoadCard(rec)) {
        QString text = Summary(rec);
        TPWBaseWeight w;
        if (WeighedTest(rec, w) == Weighed::Yes)
            text += QStringLiteral("【已过磅】");
        edt_msgNfc->setText(text);
    } else {
        // This replaces the lookup's own message, which LoadCard has just put in the same box.
        edt_msgNfc->setText(KtTrim(input) + QStringLiteral("未绑定商品 未使用可重新绑卡 "));
    }
    ReArm();
}

void TFrmNFCCheck::ButtonFrame(QPushButton *button, const QString &notBoundText,
                               const std::function<void(TITNFCMaterial &)> &body)
{
    if (KtTrim(edt_nfcId->text()).isEmpty()) {
        edt_msgNfc->setText(QStringLiteral("先刷卡判断！"));
        m_main.Speak(QStringLiteral("请刷卡"));
        return;
    }
    // The button is disabled and hidden before events are processed, so a second click already
    // waiting cannot start the same action again.
    button->setEnabled(false);
    button->hide();
    QCoreApplication::processEvents();
    try {
        TITNFCMaterial rec;
        // The card is read anew rather than kept from the swipe, because its binding may have
        // changed since then.
        rec.NFCId = KtTrim(edt_nfcId->text());
        edt_msgNfc->clear();
        if (LoadCard(rec))
            body(rec);
        else
            edt_msgNfc->setText(notBoundText);
    } catch (...) {
    }
    // This is reached after an exception too, so the button comes back whatever the body did.
    button->setEnabled(true);
    button->show();
}

namespace {
const QString kWeighedLookupFailed = QStringLiteral("【过磅信息查询失败】，稍等5秒后重新点击 ");
}

void TFrmNFCCheck::BtnLeaveClick()
{
    ButtonFrame(BtnLeave, QStringLiteral("未绑定商品 无需解绑 "), [this](TITNFCMaterial &rec) {
        edt_msgNfc->setText(Summary(rec));
        TPWBaseWeight w;
        const Weighed weighed = WeighedTest(rec, w);
        // A failed lookup is kept apart from "not weighed": treating it as No would let a card be
        // unbound while its truck has a weighing.
        if (weighed == Weighed::LookupFailed)
            return Append(kWeighedLookupFailed);
        if (weighed == Weighed::Yes)
            return Append(QStringLiteral("【已过磅】无法解绑 "));
        if (rec.project.isEmpty())
            return Append(QStringLiteral("【无法解绑-未知系统】，稍等5秒后重新点击解绑 "));
        if (rec.project == QStringLiteral("一期")) {
            return Append(ITNFCMaterial_SetFlagUsed(rec) ? QStringLiteral("【解绑一期成功】")
                                                         : QStringLiteral("【解绑一期失败】，稍等5秒后重新点击解绑 "));
        }
        if (rec.project == QStringLiteral("二期")) {
            THL2NFCMaterial phase2;
            // The second system has its own record type, which needs only the id to release the
            // card.
            phase2.id = rec.id;
            return Append(HL2NFCMaterial_SetFlagUsed(phase2) ? QStringLiteral("【解绑二期成功】")
                                                             : QStringLiteral("【解绑二期失败】，稍等5秒后重新点击解绑 "));
        }
    });
}

void TFrmNFCCheck::BtnNFCMaterialCarClick()
{
    ButtonFrame(BtnNFCMaterialCar, QStringLiteral("未绑定商品 不能收料 "),
                [this](TITNFCMaterial &rec) { Receipt(rec, false); });
}

void TFrmNFCCheck::BtnInsideWeighClick()
{
    ButtonFrame(BtnInsideWeigh, QStringLiteral("未绑定商品 不能收料 "),
                [this](TITNFCMaterial &rec) { Receipt(rec, true); });
}

// The receipt of a load; inside: "内转收料" (its default place and texts), else "临时收料".
void TFrmNFCCheck::Receipt(TITNFCMaterial &rec, bool inside)
{
    edt_msgNfc->setText(Summary(rec));
    TPWBaseWeight w;
    const Weighed weighed = WeighedTest(rec, w);
    if (weighed == Weighed::LookupFailed)
        return Append(kWeighedLookupFailed);
    // A card without a weighing has no load to receive, so the operator is pointed to unbinding
    // instead.
    if (weighed == Weighed::No)
        return Append(QStringLiteral("未过磅 不能收料，请点击解绑"));
    // Going by the messages below, "1" means the gross weight is taken and the empty truck has yet
    // to return. In that state the card is not released, as it must be swiped again.
    const bool grossOnly = w.tFlag == QLatin1String("1");
    const bool truck = rec.carType == QLatin1String("0");
    if (rec.project == QStringLiteral("一期")) {
        if (truck) {
            TITWhInsideWeigh trip;
            trip.idCard = rec.serialNumber;
            if (!ITWhInsideWeigh_GetByIdCard(trip))
                return Append(QStringLiteral("【已过磅】无法收料【获取内转信息失败】 "));
            // A trip with flag "3" needs no unloading place written. Any other flag gets one
            // first, and a failure there stops the receipt before the card is touched.
            const bool changed = trip.flag != QLatin1String("3");
            if (changed) {
                const TPWBaseConfig &place =
                    PWBaseConfigs[inside ? TPWConfigKey::enableBaseInLoad2 : TPWConfigKey::enableBaseInLoad];
                TITWhInsideWeigh change;
                change.id = trip.id;
                // The id alone decides for both values, so id and name come from the same source.
                // A trip with its own loadId2 keeps its place, and one without takes configValue2
                // and configValue3 of the pressed button's entry.
                const bool own = !trip.loadId2.isEmpty();
                change.loadId2 = own ? trip.loadId2 : place.configValue2;
                change.loadName2 = own ? trip.loadName2 : place.configValue3;
                if (!ITWhInsideWeigh_EditUnloadPlace(change))
                    return Append(QStringLiteral("【已过磅】收料失败，稍等5秒后重新点击收料 "));
            }
            // For a truck with only its gross weight the receipt ends here, with the card still
            // bound. With the flag at "1" the place was just written and success is shown; with
            // "3" the text says no receipt was needed. Once the tare is done, control goes on to
            // the release below.
            if (grossOnly) {
                if (changed)
                    edt_msgNfc->setText(inside ? QStringLiteral("已内转收料成功，【请空车 内转刷卡】")
                                               : QStringLiteral("已临时收料成功，【请空车 内转刷卡】"));
                else
                    edt_msgNfc->setText(QStringLiteral("无需收料【请空车 内转刷卡】"));
                return;
            }
        } else if (grossOnly) {
            edt_msgNfc->setText(w.carNo + (inside ? QStringLiteral("过完一期船毛重【请空车再船刷卡】无法收料 ")
                                                  : QStringLiteral("过完一期船毛重【请空车再一期船刷卡】无法收料 ")));
            return;
        }
    } else if (rec.project == QStringLiteral("二期") && grossOnly) {
        QString text;
        if (truck)
            text = inside ? QStringLiteral("过完二期车毛重【请空车再内转刷卡】无法收料 ")
                          : QStringLiteral("过完二期车毛重【请空车再二期内转刷卡】无法收料 ");
        else
            text = inside ? QStringLiteral("过完二期船毛重【请空车再船刷卡】无法收料 ")
                          : QStringLiteral("过完二期船毛重【请空车再二期船刷卡】无法收料 ");
        edt_msgNfc->setText(w.carNo + text);
        return;
    }
    if (rec.project.isEmpty())
        return Append(inside ? QStringLiteral("未知系统 不能收料 ") : QStringLiteral("未知系统 无法收料"));
    // What gets here is a weighed card that is past the gross-only stage, so marking it used
    // completes the receipt.
    bool released = false;
    if (rec.project == QStringLiteral("一期")) {
        released = ITNFCMaterial_SetFlagUsed(rec);
    } else if (rec.project == QStringLiteral("二期")) {
        THL2NFCMaterial phase2;
        phase2.id = rec.id;
        released = HL2NFCMaterial_SetFlagUsed(phase2);
    } else {
        return;
    }
    if (released)
        Append(inside ? QStringLiteral("内转收料成功") : QStringLiteral("临时收料成功"));
    else
        Append(inside ? QStringLiteral("内转收料失败，稍等5秒后重新点击收料 ")
                      : QStringLiteral("临时收料失败，稍等5秒后重新点击收料 "));
}
