/*
 * Binds an unbound card to an origin and its goods, then passes the card to the weighing hook in
 * the same click. Opening the screen loads the origins as tiles; tapping a tile fills four hidden
 * edits, and the bind button reads them together with the card id in edt_nfcId. The bind step
 * looks the card up, adds the binding, looks the card up again for its serial number and then
 * weighs. The inherited fields card, cardId and cardSerial carry the result from step to step.
 */
#include "UFrmNfcMaterialCar.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

#include "Gbk.h"
#include "NumberText.h"
#include "UFrmMain_publicWeight.h"
#include "UNfcTileList.h"
#include "UnitPublicWeight_BaseLoadometer.h"
#include "UnitPublicWeight_BaseWeight.h"

TFrmNFCMaterialCar::TFrmNFCMaterialCar(TFrmMain_publicWeight &main)
    : TFrmNFC(main, QStringLiteral("NFC刷卡 绑定物料【内转】"), true)
{
    setObjectName(QStringLiteral("TFrmNFCMaterialCar"));
    resize(1201, TNfcTileList::WindowHeight(0));
    for (QPushButton *b : {BtnClose, BtnLeave, BtnCheck})
        b->hide();
    edt_tempName = AddText(QStringLiteral("edt_tempName"), QString(), true);
    BtnClose2 = AddButton(QStringLiteral("BtnClose2"), QStringLiteral("关闭"));
    connect(BtnClose2, &QPushButton::clicked, this, [this] { reject(); });
    // The hidden edits are plain storage for the chosen origin. Blank text in Edt_loadId1 or
    // edt_goodsName means that no complete choice exists, and the bind button refuses.
    auto hidden = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->hide();
        return edit;
    };
    Edt_loadId1 = hidden("Edt_loadId1");
    edt_loadName1 = hidden("edt_loadName1");
    edt_goodsId = hidden("edt_goodsId");
    edt_goodsName = hidden("edt_goodsName");
    AdvLV1->onClick = [this] { AdvLV1Click(); };
}

void TFrmNFCMaterialCar::AfterShow()
{
    edt_msgNfc->clear();
    edt_nfcIdNew->clear();
    FocusInput();
    if (!LoadOrigins())
        edt_msgNfc->setText(QStringLiteral("内转卸载地 获取失败"));
}

// Rebuilds the tiles and origins from the service's JSON answer. False comes back for a blank
// answer and when no origin passes the filter; both leave the tile list empty.
bool TFrmNFCMaterialCar::LoadOrigins()
{
    resize(width(), TNfcTileList::WindowHeight(0));
    AdvLV1->clear();
    origins.clear();
    QString raw;
    ITBaseInLoadGood_GetCount(raw);
    if (KtTrim(raw).isEmpty())
        return false;
    // Text that is not JSON, or has no "result" array, becomes an empty array here and ends in the
    // branch for no origins.
    const QJsonArray result = QJsonDocument::fromJson(raw.toUtf8()).object().value(QStringLiteral("result")).toArray();
    // Only the exact value "1" lets origins with several goods through. Otherwise a loadGoodCount
    // of "1" is kept, while "3" is dropped, and so is a blank one, which reads as 0.
    const bool singleOnly = PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar].configValue2 != QLatin1String("1");
    const TileTableRead read =
        ReadTileTable(result, QStringLiteral("ITBaseInLoadGood"), [&](const QJsonObject &element, bool store) {
            TITBaseInLoadGood origin;
            ITBaseInLoadGood_ReadJson(origin, element);
            if (singleOnly && StrToIntDef(origin.loadGoodCount, 0) != 1)
                return false;
            // An origin that passes the filter still counts as accepted when store is false; it
            // just gets no entry in origins.
            if (store)
                origins.push_back(origin);
            return true;
        });
    if (origins.empty()) {
        edt_msgNfc->setText(QStringLiteral("没有单个商品的启运地"));
        return false;
    }
    // A full table would look complete: the operator is told how many origins it could not hold.
    edt_msgNfc->setText(TilesLeftOutText(QStringLiteral("启运地"), read.leftOut));
    resize(width(), TNfcTileList::WindowHeight(static_cast<int>(origins.size())));
    for (const TITBaseInLoadGood &origin : origins) {
        QString display = origin.loadName;
        display.remove(QStringLiteral("Ravik再生"), Qt::CaseInsensitive);
        // One GBK byte or less is no usable caption, as when the name was nothing but the removed
        // phrase, so the full name returns. A single Chinese character takes two bytes and stays.
        if (Gbk::byteLength(display) <= 1)
            display = origin.loadName;
        // The order loadId, loadName, display matters: AdvLV1Click reads these by index and takes
        // a size of exactly three to mean that the goods are not fetched yet.
        AdvLV1->AddTile(origin.loadName, {origin.loadId, origin.loadName, display});
    }
    return true;
}

// Copies the tapped tile into the hidden edits. The first successful lookup grows the tile from
// three sub-items to five, so later taps on it need no service call.
void TFrmNFCMaterialCar::AdvLV1Click()
{
    QListWidgetItem *tile = AdvLV1->SelectedTile();
    if (!tile) {
        for (QLineEdit *e : {Edt_loadId1, edt_loadName1, edt_goodsId, edt_goodsName})
            e->clear();
        FocusInput();
        return;
    }
    QStringList sub = TNfcTileList::SubItems(tile);
    Edt_loadId1->setText(sub.value(0));
    edt_loadName1->setText(sub.value(1));
    // Cleared before the lookup, so that the new origin never stands beside the previous origin's
    // goods while the service is answering or after it fails.
    edt_goodsId->clear();
    edt_goodsName->clear();
    if (sub.size() == 3) {
        TITBaseInLoadGood goods;
        goods.loadId = sub.value(0);
        QString answer;
        ITBaseInLoadGood_GetByLoadId(goods, answer);
        // The lookup lets the operator tap another tile meanwhile: the goods stay with their own
        // tile, and the fields are written only while this tile is still the chosen one.
        const bool stillChosen = AdvLV1->SelectedTile() == tile && Edt_loadId1->text() == sub.value(0);
        // After a blank answer the tile keeps its three sub-items, so the next tap tries the
        // lookup again.
        if (!KtTrim(answer).isEmpty()) {
            sub << goods.goodsId << goods.goodsName;
            TNfcTileList::SetSubItems(tile, sub);
        } else if (stillChosen) {
            edt_msgNfc->setText(QStringLiteral("卸载地") + sub.value(1) + QStringLiteral("获取绑定商品失败!"));
        }
        if (!stillChosen)
            return;
    }
    // Goods fetched by this click are taken at once.
    if (sub.size() == 5) {
        edt_goodsId->setText(sub.value(3));
        edt_goodsName->setText(sub.value(4));
    }
    const QString goodsName = edt_goodsName->text();
    edt_tempName->setText(KtTrim(goodsName).isEmpty()
                              ? QStringLiteral(" 商品缺失 (") + sub.value(2) + QStringLiteral(" )")
                              : goodsName + QStringLiteral(" (") + sub.value(2) + QStringLiteral(" )"));
}

// For refusals before the controls are disabled: nothing needs enabling, and the typed text stays.
void TFrmNFCMaterialCar::BindRefuse(const QString &text)
{
    edt_msgNfc->setText(text);
    if (edt_nfcIdNew->isEnabled())
        edt_nfcIdNew->setFocus();
}

// Once the bind click has disabled the controls, each way out that leaves the screen open must
// come through here. Unlike ReArm it keeps the typed text.
void TFrmNFCMaterialCar::ButtonReArm()
{
    BtnNFCMaterialCar->setEnabled(true);
    edt_nfcIdNew->setEnabled(true);
    BtnNFCMaterialCar->repaint();
    edt_nfcIdNew->repaint();
    edt_nfcIdNew->setFocus();
}

void TFrmNFCMaterialCar::BtnNFCMaterialCarClick()
{
    if (SecondDue())
        return BindRefuse(QStringLiteral("必须先过空车，才需要绑卡!"));
    const QString number = KtTrim(edt_nfcId->text());
    if (number.isEmpty())
        return BindRefuse(QStringLiteral("必须先刷卡才能绑定物料!"));
    // Ids are padded to eight digits but not cut, so a number above 4294967295 gives a longer id:
    // 4294967296 becomes 100000000, nine digits, and is refused.
    if (number.size() != 8)
        return BindRefuse(QStringLiteral("卡号错误请重新刷卡!"));
    if (KtTrim(Edt_loadId1->text()).isEmpty() || KtTrim(edt_goodsName->text()).isEmpty())
        return BindRefuse(QStringLiteral("必须选择启运地，才能绑定物料!"));
    // The origin and goods checked here are the ones bound: the card lookups below let a tile be
    // tapped meanwhile.
    const QString loadId = Edt_loadId1->text(), loadName = edt_loadName1->text();
    const QString goodsId = edt_goodsId->text(), goodsName = edt_goodsName->text();
    BtnNFCMaterialCar->setEnabled(false);
    edt_nfcIdNew->setEnabled(false);
    BtnNFCMaterialCar->repaint();
    edt_nfcIdNew->repaint();
    try {
        card = TITNFCMaterial();
        card.NFCId = number;
        auto refuse = [this](const QString &text) {
            edt_msgNfc->setText(text);
            ButtonReArm();
        };
        // True means that the refusal is already shown and the controls are enabled again, so the
        // caller just returns. A tare of 0 or one that is not a number counts as missing.
        auto shiftTareMissing = [this, &refuse] {
            if (!ckb_tareWeigh->isChecked())
                return false;
            TITBaseClassWeigh tare;
            tare.carNumber = edt_carNo->text();
            if (ITBaseClassWeigh_SelectCar(tare) && StrToFloatDef(tare.tareWeigh, 0) > 0)
                return false;
            refuse(edt_carNo->text() + QStringLiteral("没有班次皮重，请核对车牌（或修改）再过重车"));
            return true;
        };
        if (!LoadCardForEntry(card, EntryExtraText())) {
            // Only an answer "not bound" lets the card be bound; a failed lookup keeps its text.
            if (card.code != 0)
                return ButtonReArm();
            if (shiftTareMissing())
                return;
            TITNFCMaterial binding;
            binding.NFCId = number;
            binding.loadId1 = loadId;
            binding.loadName1 = loadName;
            binding.goodsId = goodsId;
            binding.goodsName = goodsName;
            if (!ITNFCMaterial_AddCar(binding))
                return refuse(QStringLiteral("内转绑定物料失败，请5秒后再点击"));
            // The binding just added is not read back by the call above. This second lookup fills
            // card, cardId and cardSerial, which the first one cleared and the comparison below
            // needs.
            if (!LoadCardForEntry(card, EntryExtraText()))
                return refuse(QStringLiteral("查询内转物料失败，请5秒后再点击"));
            // Tested after the last lookup, since the lane can change during each wait. A refusal
            // from here on leaves the card bound, so another click finds it bound and ends in the
            // refusals below.
            if (!LaneStillOurs())
                return refuse(LaneChangedText());
            if (!cardId.isEmpty() && !cardSerial.isEmpty() && cardId.compare(card.NFCId, Qt::CaseInsensitive) == 0
                && cardSerial.compare(card.serialNumber, Qt::CaseInsensitive) == 0 && weighHook
                && weighHook(QString(), cardId, cardSerial, cardIsTare, &card, true)) {
                weighDone = true;
                accept();
                return;
            }
            return refuse(ConsoleMessage());
        }
        // From here on the card was already bound, and this button does not weigh it; the branches
        // only choose the message.
        if (card.carType != QLatin1String("1")) {
            const QString bound = QStringLiteral("该卡已绑定 ") + card.goodsName + QStringLiteral(",请重新刷卡过磅！");
            if (card.goodsId.compare(goodsId, Qt::CaseInsensitive) == 0
                && card.loadId1.compare(loadId, Qt::CaseInsensitive) == 0) {
                if (shiftTareMissing())
                    return;
                QString text = bound;
                TPWBaseWeight weighed;
                weighed.nfcUuid = card.serialNumber;
                // The weighing is searched by serial number, so its card number is compared as
                // well before the card is reported as already weighed.
                if (BaseWeight_GetByNfcUuid(weighed) && weighed.nfcId == number)
                    text = QStringLiteral("该卡已绑定 ") + card.goodsName + QStringLiteral("且已过磅,请先收料后重新刷卡！");
                return refuse(text);
            }
            return refuse(bound);
        }
        refuse(card.project == QStringLiteral("二期") ? QStringLiteral("该卡为二期船绑物料，本页面为内转刷卡【非装船】")
                                                    : QStringLiteral("该卡为一期船绑物料，本页面为内转刷卡【非卸船】"));
    } catch (...) {
        // Without this an exception would leave the button and the input disabled.
        ButtonReArm();
    }
}
