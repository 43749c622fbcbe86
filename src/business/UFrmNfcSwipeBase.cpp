/*
 * Turns the number typed by a card reader into a card id and takes that card through its lookup to
 * the lane's weighing. The reader dialog catches Enter, disables the input and calls Swipe, which
 * converts the number and calls the derived screen's SwipeCard; that loads the binding and ends in
 * HandOver. The shared state is cardId, cardSerial and cardIsTare: FormShow fills them from the
 * open weighing when the truck is leaving, an entry lookup overwrites them, and HandOver weighs
 * only when id and serial match the loaded binding. A refusal has to re-arm the input, or no
 * further swipe is possible.
 */
#include "UFrmNfcSwipeBase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "NumberText.h"
#include "UFrmMain_publicWeight.h"
#include "UFrmNfcCheck.h"
#include "UNfcTileList.h"
#include "UnitHalden2_NfcMaterial.h"
#include "UnitPublicWeight_BaseWeight.h"

namespace {

bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool NfcCardIdFromInput(const QString &input, QString &id)
{
    id.clear();
    // The reader types decimal digits only: "$FF", "0x1A", "-1" or "12345 6789" are no card number.
    const QString digits = KtTrim(input);
    if (digits.isEmpty())
        return false;
    // Compared with '0' to '9' directly, because QChar::isDigit would also accept the digits of
    // other scripts.
    for (QChar c : digits)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    int64_t number = 0;
    if (!DecimalToInt64(digits, number) || number <= 0)
        return false;
    // For example "255" becomes "000000FF" and "305419896" becomes "12345678". Padding fills up to
    // eight digits and never shortens a longer id.
    id = QString::number(static_cast<quint64>(number), 16).toUpper().rightJustified(8, QLatin1Char('0'));
    return true;
}

QString NfcNotACardText(const QString &input)
{
    return QStringLiteral("卡号错误【") + KtTrim(input) + QStringLiteral("】不是卡号, 请重新刷卡");
}

void RunCardScreen(TFrmMain_publicWeight &main, QDialog &screen)
{
    if (main.cardScreenHook)
        main.cardScreenHook(screen);
    else
        screen.exec();
}

// Reader input -------------------------------------------------------------------------------

TNfcReaderDialog::TNfcReaderDialog(TFrmMain_publicWeight &main, const QString &caption, bool withTiles)
    : TConsoleDialog(&main), m_main(main)
{
    setWindowTitle(caption);
    // The layout must exist before the first AddText, which adds its row to it. Without tiles the
    // dialog itself holds the rows and AdvLV1 stays null.
    m_layout = new QVBoxLayout(withTiles ? BuildTileScreen(*this, AdvLV1) : static_cast<QWidget *>(this));
    edt_nfcIdNew = AddText(QStringLiteral("edt_nfcIdNew"), QStringLiteral("NFC卡号"), false);
    edt_nfcId = AddText(QStringLiteral("edt_nfcId"), QStringLiteral("刷卡ID "), true);
    edt_msgNfc = AddText(QStringLiteral("edt_msgNfc"), QString(), true);
    edt_nfcIdNew->installEventFilter(this);
}

QLineEdit *TNfcReaderDialog::AddText(const QString &name, const QString &label, bool readOnly)
{
    auto *row = new QHBoxLayout;
    if (!label.isEmpty())
        row->addWidget(new QLabel(label, this));
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    row->addWidget(edit, 1);
    m_layout->addLayout(row);
    return edit;
}

QPushButton *TNfcReaderDialog::AddButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    // Enter belongs to the reader, never to a default button of the dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    m_layout->addWidget(button);
    return button;
}

// Does nothing while a swipe is being handled, since the input is disabled then.
void TNfcReaderDialog::FocusInput()
{
    if (edt_nfcIdNew->isVisible() && edt_nfcIdNew->isEnabled())
        edt_nfcIdNew->setFocus();
}

void TNfcReaderDialog::ReArm()
{
    edt_nfcIdNew->clear();
    edt_nfcIdNew->setReadOnly(false);
    // Enabled before setFocus, because Qt gives the keyboard focus only to an enabled widget.
    edt_nfcIdNew->setEnabled(true);
    edt_nfcIdNew->repaint();
    edt_nfcIdNew->setFocus();
}

bool TNfcReaderDialog::TakeCardId(const QString &input, QString &id)
{
    if (NfcCardIdFromInput(input, id))
        return true;
    edt_nfcId->clear();
    edt_msgNfc->setText(NfcNotACardText(input));
    ReArm();
    return false;
}

// Both Enter keys are consumed here even when the input is blank or disabled, so they never reach
// the dialog's own key handling.
bool TNfcReaderDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt_nfcIdNew && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString input = edt_nfcIdNew->text();
            if (!KtTrim(input).isEmpty() && edt_nfcIdNew->isEnabled()) {
                // Disabled before Swipe runs, because Swipe processes pending events: another
                // Enter arriving then must not start a second swipe inside the first.
                edt_nfcIdNew->setEnabled(false);
                edt_nfcIdNew->repaint();
                try {
                    Swipe(input);
                } catch (...) {
                    // Qt does not support exceptions passing through its event handling, so they
                    // end here, and the input is made usable again.
                    ReArm();
                }
            }
            return true; // the Enter character is discarded
        }
    }
    return TConsoleDialog::eventFilter(watched, event);
}

// Swipe screens ------------------------------------------------------------------------------

TFrmNfcSwipeBase::TFrmNfcSwipeBase(TFrmMain_publicWeight &main, const QString &caption, bool withTiles)
    : TNfcReaderDialog(main, caption, withTiles), laneEpoch(main.laneEpochA)
{
    edt_carNo = AddText(QStringLiteral("edt_carNo"), QStringLiteral("车牌号"), true);
    lbl_inputPlate = AddText(QStringLiteral("lbl_inputPlate"), QString(), true);
    ckb_tareWeigh = new QCheckBox(QStringLiteral("已称皮"), this);
    ckb_tareWeigh->setObjectName(QStringLiteral("ckb_tareWeigh"));
    // Ticked from the start, so the shift tare is checked unless the operator unticks it.
    ckb_tareWeigh->setChecked(true);
    m_layout->addWidget(ckb_tareWeigh);
    Edit1 = AddText(QStringLiteral("Edit1"), QString(), true);
    Edit1->setText(QStringLiteral("内转"));
    Edit1->installEventFilter(this);
    BtnClose = AddButton(QStringLiteral("BtnClose"), QStringLiteral("关闭"));
    BtnLeave = AddButton(QStringLiteral("BtnLeave"), QStringLiteral("下地磅"));
    BtnCheck = AddButton(QStringLiteral("BtnCheck"), QStringLiteral("卡使用检测"));
    BtnNFCMaterialCar = AddButton(QStringLiteral("BtnNFCMaterialCar"), QStringLiteral("绑内转物料"));
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    connect(BtnLeave, &QPushButton::clicked, this, [this] { BtnLeaveClick(); });
    connect(BtnCheck, &QPushButton::clicked, this, [this] { BtnCheckClick(); });
    // A click moves the focus to the check box; without this the reader's next digits would not
    // reach the input.
    connect(ckb_tareWeigh, &QCheckBox::clicked, this, [this] { FocusInput(); });
}

// The open weighing is looked up before AfterShow, so a derived screen already finds the final
// direction and card there. An exception in either step is dropped and the input still gets the
// focus.
void TFrmNfcSwipeBase::FormShow()
{
    weighDone = false;
    driveOffRequested = false;
    try {
        LoadOpenWeighing();
        if (!isVisible()) // closed while the open weighing was looked up
            return;
        AfterShow();
    } catch (...) {
    }
    FocusInput();
}

// The text of lbl_inputPlate is itself the state: the direction is read by comparing the exact
// words, so changing the wording here, in LoadOpenWeighing or where the text is set changes the
// logic.
bool TFrmNfcSwipeBase::SecondDue() const
{
    return lbl_inputPlate->text() == QStringLiteral("出场过磅");
}

// For a leaving truck there are three outcomes. A weighing with an id supplies the card fields; a
// successful lookup without an id turns the pass into an entry; a failed lookup changes nothing.
void TFrmNfcSwipeBase::LoadOpenWeighing()
{
    if (SecondDue()) {
        TPWBaseWeight open;
        open.carNo = KtTrim(edt_carNo->text());
        if (BaseWeight_GetInYardByCarNo(open)) {
            if (!KtTrim(open.id).isEmpty()) {
                cardId = open.nfcId;
                cardSerial = open.nfcUuid;
                cardIsTare.clear();
                openArriveType = open.arriveType;
            } else {
                lbl_inputPlate->setText(QStringLiteral("进场过磅"));
            }
        }
    }
    // A separate test rather than an else, because the block above may just have switched the text
    // to entry, and then the card fields must be emptied too.
    if (lbl_inputPlate->text() == QStringLiteral("进场过磅")) {
        cardId.clear();
        cardSerial.clear();
        cardIsTare.clear();
        openArriveType.clear();
    }
}

bool TFrmNfcSwipeBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        Edit1DblClick();
        return true;
    }
    return TNfcReaderDialog::eventFilter(watched, event);
}

// Fills in the open weighing's card as the reader would type it, in decimal: "000000FF" becomes
// "255". Enter then runs an ordinary swipe with all its checks. It works only for a leaving truck
// with a known card and a blank input.
void TFrmNfcSwipeBase::Edit1DblClick()
{
    if (!Edit1->isEnabled() || !SecondDue() || cardId.isEmpty() || !KtTrim(edt_nfcIdNew->text()).isEmpty())
        return;
    bool ok = false;
    const quint64 number = cardId.toULongLong(&ok, 16);
    if (!ok)
        return;
    edt_nfcIdNew->setText(QString::number(number));
    FocusInput();
}

void TFrmNfcSwipeBase::BtnLeaveClick()
{
    // Set before the dialog closes, so that it tells this exit from a plain close.
    driveOffRequested = true;
    reject();
}

void TFrmNfcSwipeBase::BtnCheckClick()
{
    TFrmNFCCheck check(m_main);
    RunCardScreen(m_main, check);
}

void TFrmNfcSwipeBase::Swipe(const QString &input)
{
    QCoreApplication::processEvents();
    QString id;
    if (!TakeCardId(input, id))
        return;
    // Starts from an empty record, so that nothing of the previous swipe's binding is carried
    // over.
    card = TITNFCMaterial();
    card.NFCId = id;
    SwipeCard(id);
}

void TFrmNfcSwipeBase::Refuse(const QString &text)
{
    edt_msgNfc->setText(text);
    ReArm();
}

QString TFrmNfcSwipeBase::ConsoleMessage() const
{
    return m_main.edt_msg ? m_main.edt_msg->text() : QString();
}

// Expects the card id in rec.NFCId. Success makes this card the current one; failure empties the
// three card fields, so HandOver cannot match a card from an earlier swipe.
bool TFrmNfcSwipeBase::LoadCardForEntry(TITNFCMaterial &rec, const QString &extraEntryText)
{
    edt_nfcId->setText(rec.NFCId);
    edt_msgNfc->clear();
    if (ITNFCMaterial_GetAllNfc(rec)) {
        cardId = rec.NFCId;
        cardSerial = rec.serialNumber;
        cardIsTare = rec.isTare;
        return true;
    }
    cardId.clear();
    cardSerial.clear();
    cardIsTare.clear();
    edt_msgNfc->setText(rec.msg + extraEntryText);
    // The lookup waits: a truck that took the lane meanwhile is told nothing of this card.
    m_main.AnnounceForLaneA(laneEpoch, rec.msg, 0);
    return false;
}

// Expects NFCId, serialNumber and project in rec. Unlike the entry load it leaves cardId and
// cardSerial alone, because they hold the open weighing's card, against which HandOver compares.
// Any other project gives false without a message.
bool TFrmNfcSwipeBase::LoadCardForExit(TITNFCMaterial &rec)
{
    edt_nfcId->setText(rec.NFCId);
    edt_msgNfc->clear();
    if (rec.project == QStringLiteral("一期")) {
        if (ITNFCMaterial_GetByNfcId(rec))
            return true;
        edt_msgNfc->setText(rec.msg);
        m_main.AnnounceForLaneA(laneEpoch, rec.msg, 0);
        return false;
    }
    if (rec.project == QStringLiteral("二期")) {
        THL2NFCMaterial phase2;
        phase2.nfcSequence = rec.NFCId;
        phase2.nfcId = rec.NFCId;
        phase2.serialNumber = rec.serialNumber;
        if (!HL2NFCMaterial_GetByNfcSequence(phase2)) {
            edt_msgNfc->setText(phase2.msg);
            m_main.AnnounceForLaneA(laneEpoch, phase2.msg, 0);
            return false;
        }
        // Copied field by field so that later steps treat both phases alike. NFCId, serialNumber
        // and project keep the caller's values.
        rec.id = phase2.id;
        rec.goodsId = phase2.goodsId;
        rec.goodsName = phase2.goodsName;
        rec.loadId1 = phase2.loadId1;
        rec.loadName1 = phase2.loadName1;
        rec.loadId2 = phase2.loadId2;
        rec.loadName2 = phase2.loadName2;
        rec.flag = phase2.flag;
        rec.isTare = phase2.isTare;
        rec.carType = phase2.carType;
        rec.shipNo = phase2.shipNo;
        rec.carNo = phase2.carNo;
        rec.deliverId = phase2.deliverId;
        rec.consignorId = phase2.consignorId;
        rec.consignorName = phase2.consignorName;
        rec.remark = phase2.remark;
        return true;
    }
    return false;
}

// On false the refusal is already shown and the input re-armed, so the caller just returns. With
// the box unticked the result is true and found is left untouched.
bool TFrmNfcSwipeBase::ShiftTareOk(TITBaseClassWeigh *found)
{
    if (!ckb_tareWeigh->isChecked())
        return true;
    TITBaseClassWeigh tare;
    tare.carNumber = edt_carNo->text();
    // A tare that is blank, not a number, zero or negative counts as none.
    if (!ITBaseClassWeigh_SelectCar(tare) || StrToFloatDef(tare.tareWeigh, 0) <= 0) {
        Refuse(edt_carNo->text() + QStringLiteral("没有班次皮重，请核对车牌（或修改）再过重车"));
        return false;
    }
    if (found)
        *found = tare;
    return true;
}

bool TFrmNfcSwipeBase::LaneStillOurs() const
{
    return laneEpoch == m_main.laneEpochA;
}

QString TFrmNfcSwipeBase::LaneChangedText()
{
    return QStringLiteral("车道已换车,请关闭后重新刷卡");
}

// The last step of a swipe: it either closes the screen with weighDone set or refuses and re-arms.
bool TFrmNfcSwipeBase::HandOver(TITNFCMaterial &rec)
{
    if (!LaneStillOurs()) {
        Refuse(LaneChangedText());
        return false;
    }
    // The tests for empty values are needed because two empty strings would compare as equal, and
    // a card without a serial number would pass.
    if (!cardId.isEmpty() && !cardSerial.isEmpty() && SameText(cardId, rec.NFCId)
        && SameText(cardSerial, rec.serialNumber)) {
        if (weighHook && weighHook(QString(), cardId, cardSerial, cardIsTare, &rec, true)) {
            weighDone = true;
            accept();
            return true;
        }
    }
    // Reached on a mismatch, without a hook, or when the hook returns false; the console's current
    // message is shown as the reason.
    Refuse(ConsoleMessage());
    return false;
}
