/*
 * Lets the operator pick an outside ship's delivery for the truck on lane A and starts that
 * truck's first weighing. FormShow settles the entry or exit state and has LoadShips turn the
 * service's JSON answer into tiles. A click on a tile copies its sub-items into hidden fields, and
 * BtnNFCMaterialCarClick builds the delivery from those fields, not from the deliveries table. The
 * caller must fill the plate and state text before FormShow and can read weighDone and
 * driveOffRequested afterwards.
 */
#include "UFrmHalden2_ShipOutside.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "NumberText.h"
#include "UFrmMain_publicWeight.h"
#include "UFrmNfcSwipeBase.h"
#include "UNfcTileList.h"
#include "UnitPublicWeight_BaseWeight.h"

// The epoch is copied at construction, so a screen built before the lane changes trucks will
// refuse to weigh the newcomer.
TFrmHalden2_ShipOutside::TFrmHalden2_ShipOutside(TFrmMain_publicWeight &main)
    : TConsoleDialog(&main), laneEpoch(main.laneEpochA), m_main(main)
{
    setObjectName(QStringLiteral("TFrmHalden2_ShipOutside"));
    setWindowTitle(QStringLiteral("外部船 打过磅单"));
    // BuildTileScreen also sets AdvLV1, so it has to run before the click handler is attached to
    // the tile list below.
    auto *layout = new QVBoxLayout(BuildTileScreen(*this, AdvLV1));
    auto text = [&](const char *name, bool readOnly) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(readOnly);
        layout->addWidget(edit);
        return edit;
    };
    edt_carNo = text("edt_carNo", true);
    lbl_inputPlate = text("lbl_inputPlate", true);
    Edit1 = text("Edit1", true);
    Edit1->setText(QStringLiteral("外船"));
    Edit1->setEnabled(false);
    edt_tempName = text("edt_tempName", true);
    edt_msgNfc = text("edt_msgNfc", true);
    BtnNFCMaterialCar = new QPushButton(QStringLiteral("外船首次过磅"), this);
    BtnNFCMaterialCar->setObjectName(QStringLiteral("BtnNFCMaterialCar"));
    BtnClose2 = new QPushButton(QStringLiteral("关闭"), this);
    BtnClose2->setObjectName(QStringLiteral("BtnClose2"));
    for (QPushButton *b : {BtnNFCMaterialCar, BtnClose2}) {
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    // These fields are never shown; they hold the chosen delivery between the tile click and the
    // weighing click.
    for (auto [field, name] : {std::pair{&Edt_loadId1, "Edt_loadId1"}, {&edt_loadName1, "edt_loadName1"},
                               {&edt_goodsId, "edt_goodsId"}, {&edt_goodsName, "edt_goodsName"},
                               {&Edt_loadNo1, "Edt_loadNo1"}, {&Edt_loadFlag, "Edt_loadFlag"},
                               {&Edt_loadMark, "Edt_loadMark"}}) {
        *field = new QLineEdit(this);
        (*field)->setObjectName(QLatin1String(name));
        (*field)->hide();
    }
    resize(1201, TNfcTileList::WindowHeight(0));
    connect(BtnNFCMaterialCar, &QPushButton::clicked, this, [this] { BtnNFCMaterialCarClick(); });
    connect(BtnClose2, &QPushButton::clicked, this, [this] { reject(); });
    AdvLV1->onClick = [this] { AdvLV1Click(); };
}

void TFrmHalden2_ShipOutside::FormShow()
{
    weighDone = false;
    driveOffRequested = false;
    edt_msgNfc->clear();
    try {
        // The exit state is kept only if an open weighing backs it up. When the lookup succeeds
        // but returns a blank id, the truck has nothing open and is switched to entry, which lets
        // the weigh button work. A failed lookup changes nothing, so the button goes on refusing.
        if (lbl_inputPlate->text() == QStringLiteral("出场过磅")) {
            TPWBaseWeight open;
            open.carNo = KtTrim(edt_carNo->text());
            if (BaseWeight_GetInYardByCarNo(open) && KtTrim(open.id).isEmpty())
                lbl_inputPlate->setText(QStringLiteral("进场过磅"));
            if (!isVisible()) // closed while the open weighing was looked up
                return;
        }
        if (!LoadShips())
            edt_msgNfc->setText(QStringLiteral("外船船号 获取失败"));
    } catch (...) {
    }
}

bool TFrmHalden2_ShipOutside::LoadShips()
{
    // The old tiles and deliveries go first, so a load that fails further down leaves an empty
    // list rather than ships from an earlier answer.
    resize(width(), TNfcTileList::WindowHeight(0));
    AdvLV1->clear();
    deliveries.clear();
    THL2WhDeliver filter;
    filter.mark.clear();
    // The mark bounds take in the two kinds that AdvLV1Click can label: "2" for loading and "3"
    // for unloading.
    filter.markStart = QStringLiteral("2");
    filter.markEnd = QStringLiteral("3");
    filter.flagStart = QStringLiteral("1");
    filter.flagEnd = QStringLiteral("3");
    if (!HL2WhDeliver_FindShipOutside(filter))
        return false;
    const QString answer = KtTrim(filter.shipOutsideAnswer);
    if (answer.isEmpty())
        return false;
    // Text that is not valid JSON yields an empty object here and not an error, so it ends up in
    // the same branch as an answer without deliveries.
    const QJsonObject data = QJsonDocument::fromJson(answer.toUtf8()).object().value(QStringLiteral("data")).toObject();
    // No list array means no deliveries.
    const QJsonArray list = data.value(QStringLiteral("list")).toArray();
    // The element is parsed even when store is false, so the return value still reports whether it
    // was readable; only stored ones enter the table.
    const TileTableRead read =
        ReadTileTable(list, QStringLiteral("ITBaseInLoadGood"), [&](const QJsonObject &element, bool store) {
            THL2WhDeliver delivery;
            if (!HL2WhDeliver_ReadJson(delivery, element))
                return false;
            if (store)
                deliveries.push_back(delivery);
            return true;
        });
    if (deliveries.empty()) {
        edt_msgNfc->setText(QStringLiteral("没有单个商品的启运地"));
        return false;
    }
    // A full table would look complete: the operator is told how many ships it could not hold.
    edt_msgNfc->setText(TilesLeftOutText(QStringLiteral("外船船号"), read.leftOut));
    resize(width(), TNfcTileList::WindowHeight(static_cast<int>(deliveries.size())));
    // The order of the sub-items is a contract with AdvLV1Click, which reads them by position. The
    // car number is there twice: index 1 feeds the hidden field and index 2 the label.
    for (const THL2WhDeliver &d : deliveries)
        AdvLV1->AddTile(d.carNumber,
                        {d.id, d.carNumber, d.carNumber, d.goodsId, d.goodsName, d.deliverNo, d.flag, d.mark});
    return true;
}

void TFrmHalden2_ShipOutside::AdvLV1Click()
{
    const QList<QLineEdit *> fields{Edt_loadId1, edt_loadName1, edt_goodsId, edt_goodsName,
                                    Edt_loadNo1, Edt_loadFlag,  Edt_loadMark};
    QListWidgetItem *tile = AdvLV1->SelectedTile();
    // With no tile selected the hidden fields are emptied, so the weigh button cannot use an
    // earlier choice.
    if (!tile) {
        for (QLineEdit *e : fields)
            e->clear();
        return;
    }
    const QStringList sub = TNfcTileList::SubItems(tile);
    // Each entry is the sub-item position for the field at the same place in the list above. Index
    // 2 is skipped, so the fifth field, Edt_loadNo1, takes position 5, the delivery number. A
    // position that does not exist gives an empty string.
    const int from[] = {0, 1, 3, 4, 5, 6, 7};
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(sub.value(from[i]));
    const QString mark = Edt_loadMark->text();
    const QString kind = mark == QLatin1String("2")   ? QStringLiteral("外部装船")
                         : mark == QLatin1String("3") ? QStringLiteral("外部卸船")
                                                      : QString();
    const QString goods = edt_goodsName->text();
    // For goods "砂石", ship "A1" and mark "3" this reads "砂石 (A1) 外部卸船". Blank goods show as
    // missing here, and BtnNFCMaterialCarClick then refuses the delivery.
    edt_tempName->setText((KtTrim(goods).isEmpty() ? QStringLiteral(" 商品缺失") : goods) + QStringLiteral(" (")
                          + sub.value(2) + QStringLiteral(") ") + kind);
}

void TFrmHalden2_ShipOutside::BtnNFCMaterialCarClick()
{
    // Only a first weighing starts from here, so a truck still in the exit state is sent back to
    // the console.
    if (lbl_inputPlate->text() == QStringLiteral("出场过磅")) {
        edt_msgNfc->setText(QStringLiteral("外船已首次过磅，请确认后【点击关闭，再次点击外船过磅】"));
        return;
    }
    if (KtTrim(Edt_loadId1->text()).isEmpty() || KtTrim(edt_goodsName->text()).isEmpty()) {
        edt_msgNfc->setText(QStringLiteral("必须选择船号，才能有商品过磅"));
        return;
    }
    BtnNFCMaterialCar->setEnabled(false);
    BtnNFCMaterialCar->repaint();
    try {
        THL2WhDeliver deliver;
        deliver.id = KtTrim(Edt_loadId1->text());
        deliver.deliverNo = KtTrim(Edt_loadNo1->text());
        deliver.carNumber = KtTrim(edt_loadName1->text());
        deliver.goodsId = KtTrim(edt_goodsId->text());
        deliver.goodsName = KtTrim(edt_goodsName->text());
        deliver.flag = KtTrim(Edt_loadFlag->text());
        deliver.mark = KtTrim(Edt_loadMark->text());
        // The reply record works both ways: it carries the plate into the weighing and brings the
        // failure text back in msg.
        TPWBaseWeight reply;
        reply.carNo = KtTrim(edt_carNo->text());
        // The lane took another truck while the screen was open: that truck is not this ship's.
        if (laneEpoch != m_main.laneEpochA) {
            edt_msgNfc->setText(TFrmNfcSwipeBase::LaneChangedText());
            BtnNFCMaterialCar->setEnabled(true);
            return;
        }
        if (m_main.WeighShipOutsideIn(reply, &deliver)) {
            // Both flags are set before accept() so that they are in place when the dialog closes.
            weighDone = true;
            driveOffRequested = true;
            accept();
            return;
        }
        // The routine's own text when it left one, else the console's message line.
        edt_msgNfc->setText(!reply.msg.isEmpty() ? reply.msg : (m_main.edt_msg ? m_main.edt_msg->text() : QString()));
        edt_msgNfc->repaint();
    } catch (...) {
    }
    BtnNFCMaterialCar->setEnabled(true);
    BtnNFCMaterialCar->repaint();
}
