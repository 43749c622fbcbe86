/*
 * Takes a swiped card of a truck with ship cargo through its checks to HandOver. SecondDue() picks
 * the path: on exit the card must be the one stored with the open weighing, while on entry the
 * binding is looked up fresh and the shift tare is checked. Both paths turn away cards of carType
 * "0", and each refusal re-arms the input for the next swipe.
 */
#include "UFrmNfcShip.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "NumberText.h"
#include "UFrmMain_publicWeight.h"

TFrmNFCShip::TFrmNFCShip(TFrmMain_publicWeight &main) : TFrmNfcSwipeBase(main, QStringLiteral("船运NFC刷卡"))
{
    setObjectName(QStringLiteral("TFrmNFCShip"));
    Edit1->setText(QStringLiteral("卸船"));
    Edit1->setEnabled(false);
}

void TFrmNFCShip::AfterShow()
{
    BtnNFCMaterialCar->hide();
}

void TFrmNFCShip::SwipeCard(const QString &id)
{
    ITNFCMaterial_Clear(card);
    card.NFCId = id;
    const QString truckCard = QStringLiteral("该卡为内转绑物料，本页面为卸船刷卡【非内转】");
    if (SecondDue()) {
        // An empty cardId means that no card is known from the open weighing, so there is nothing
        // to compare the swipe with.
        if (cardId.isEmpty())
            return Refuse(QStringLiteral("该车牌号称皮重 非内转车辆【请点击称重】"));
        if (id.compare(cardId, Qt::CaseInsensitive) != 0)
            return Refuse(QStringLiteral("不是该车牌号称毛重【绑定的nfcid卡号】 请换卡"));
        // LoadCardForExit needs the serial number and the project set beforehand: the project
        // decides which service it asks.
        card.serialNumber = cardSerial;
        if (openArriveType == QStringLiteral("15船评铁"))
            card.project = QStringLiteral("一期");
        else if (openArriveType == QStringLiteral("42船销售"))
            card.project = QStringLiteral("二期");
        else
            return Refuse(openArriveType + QStringLiteral(" 不是船刷卡 【请点击内转刷卡 或称重】 "));
        if (!LoadCardForExit(card))
            return ReArm();
        if (card.carType == QLatin1String("0"))
            return Refuse(truckCard);
        HandOver(card);
        return;
    }
    if (!LoadCardForEntry(card))
        return ReArm();
    if (card.carType == QLatin1String("0"))
        return Refuse(truckCard);
    if (ckb_tareWeigh->isChecked()) {
        TITBaseClassWeigh tare;
        if (!ShiftTareOk(&tare))
            return;
        // This only warns; the weighing goes on. A useCount of 2 gives the fixed text for three
        // uses, and 3 gives "【4次】", the count plus one.
        const int used = StrToIntDef(KtTrim(tare.useCount), 0);
        if (card.carType == QLatin1String("1") && used >= 2) {
            const QString head = edt_carNo->text() + QStringLiteral("的皮重 ") + tare.tareWeigh;
            m_main.ShowOKMessage(used == 2 ? head + QStringLiteral("已使用三次,卸车后返回先过皮！")
                                           : head + QStringLiteral("已使用【") + QString::number(used + 1)
                                                 + QStringLiteral("次】,卸车后返回先过皮！"));
        }
    }
    const bool phase2 = card.project == QStringLiteral("二期");
    // Set before HandOver, because a refusal there replaces it with its own message.
    if (phase2 || card.project == QStringLiteral("一期"))
        edt_msgNfc->setText(QStringLiteral(" 船号:") + card.shipNo + QStringLiteral(" 商品:") + card.goodsName
                            + QStringLiteral(" 卸载地:") + (phase2 ? card.loadName2 : card.loadName1)
                            + QStringLiteral(" 备注:") + card.remark
                            + (phase2 ? QStringLiteral(" 【二期】") : QStringLiteral(" 【一期】")));
    HandOver(card);
}
