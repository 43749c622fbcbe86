/*
 * Decides whether a swiped card fits the internal transfer of the truck on the scale and hands an
 * accepted card on. SecondDue splits the swipe in two: the second weighing demands the card
 * already bound to the open one, while a first weighing loads the card afresh and must also pass
 * ShiftTareOk. Ship cards, carType "1", are refused on both paths.
 */
#include "UFrmNfc.h"

#include <QLineEdit>
#include <QPushButton>

#include "NumberText.h"
#include "UFrmMain_publicWeight.h"
#include "UFrmNfcMaterialCar.h"

TFrmNFC::TFrmNFC(TFrmMain_publicWeight &main) : TFrmNFC(main, QStringLiteral("内部转运NFC刷卡"), false)
{
    setObjectName(QStringLiteral("TFrmNFC"));
}

TFrmNFC::TFrmNFC(TFrmMain_publicWeight &main, const QString &caption, bool withTiles)
    : TFrmNfcSwipeBase(main, caption, withTiles)
{
    connect(BtnNFCMaterialCar, &QPushButton::clicked, this, [this] { BtnNFCMaterialCarClick(); });
}

void TFrmNFC::AfterShow()
{
    BtnNFCMaterialCar->hide();
}

void TFrmNFC::BtnNFCMaterialCarClick()
{
    BtnNFCMaterialCar->hide();
    {
        TFrmNFCMaterialCar binding(m_main);
        binding.weighHook = weighHook;
        // The binding screen gets this screen's epoch, not the lane's current one, so it stays
        // tied to the truck this screen was opened for.
        binding.laneEpoch = laneEpoch;
        binding.edt_carNo->setText(edt_carNo->text());
        binding.lbl_inputPlate->setText(lbl_inputPlate->text());
        RunCardScreen(m_main, binding);
    }
    BtnNFCMaterialCar->show();
}

void TFrmNFC::SwipeCard(const QString &id)
{
    const QString phase1 = QStringLiteral("01内转称重"), phase2 = QStringLiteral("44内转发料");
    if (SecondDue()) {
        if (cardId.isEmpty())
            return Refuse(NoOpenCardText());
        if (id.compare(cardId, Qt::CaseInsensitive) != 0)
            return Refuse(QStringLiteral("不是该车牌号称毛重【绑定的nfcid卡号】 请换卡"));
        const QString type = KtTrim(openArriveType);
        // The project follows from the arrival type of the open weighing, not from the card; any
        // type other than these two is refused.
        const bool isPhase1 = type.compare(phase1, Qt::CaseInsensitive) == 0;
        if (!isPhase1 && type.compare(phase2, Qt::CaseInsensitive) != 0)
            return Refuse(openArriveType + QStringLiteral(" 【不是 内转刷卡】 请点船刷卡 或称重"));
        card.serialNumber = cardSerial;
        card.project = isPhase1 ? QStringLiteral("一期") : QStringLiteral("二期");
        // The test above ignores outer blanks and case, this one does not: "01内转称重 " with a
        // trailing blank passes the first and is refused here.
        if (ExactTypeRequired()) {
            if (openArriveType == phase1)
                card.project = QStringLiteral("一期");
            else if (openArriveType == phase2)
                card.project = QStringLiteral("二期");
            else
                return Refuse(openArriveType + QStringLiteral(" 不是内转刷卡 【请点击船刷卡 或称重】 "));
        }
        // The serial and project set above must be in the card before this call, since they
        // identify the binding of the open weighing.
        if (!LoadCardForExit(card))
            return ReArm();
        if (card.carType == QLatin1String("1"))
            return Refuse(QStringLiteral("该卡为船绑物料，本页面为内转刷卡【非卸船】"));
        HandOver(card);
        return;
    }
    if (!LoadCardForEntry(card, EntryExtraText()))
        return ReArm();
    if (card.carType == QLatin1String("1"))
        return Refuse(card.project == QStringLiteral("二期") ? QStringLiteral("该卡为二期船绑物料，本页面为内转刷卡【非二期装船】")
                                                           : Phase1ShipCardText());
    if (!ShiftTareOk())
        return;
    HandOver(card);
}
