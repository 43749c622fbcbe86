#pragma once
#include "ConsoleDialog.h"
#include <QString>

#include <functional>

#include "UnitInternalTransfer_BaseClassWeigh.h"
#include "UnitInternalTransfer_NfcMaterial.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TFrmMain_publicWeight;
class TNfcTileList;

// Hands a swiped card to the lane's business weighing (the console sets it): business type,
// card number, serial number, isTare, binding, strict. True when the weighing was handled.
using TCardWeighHook = std::function<bool(const QString &arriveType, const QString &cardId,
                                          const QString &cardSerial, const QString &cardIsTare,
                                          const TITNFCMaterial *card, bool strict)>;

// The decimal number the reader types, as the card id: upper-case hexadecimal of at least eight
// digits. Blanks around and leading zeros are taken; anything else that is not a card number
// (other characters, a sign, beyond 64 bits, 0) gives false and no id, so no card 00000000 is
// ever looked up or bound for a garbled read.
bool NfcCardIdFromInput(const QString &input, QString &id);
// The words with which a card screen refuses such an input.
QString NfcNotACardText(const QString &input);

// Shows a modal screen of the console: through the console's cardScreenHook when set (tests
// drive the real screen there), else exec().
void RunCardScreen(TFrmMain_publicWeight &main, QDialog &screen);

// The reader input of every card screen: the reader types the decimal card number and Enter into
// edt_nfcIdNew; Enter on a non-empty trimmed input is one swipe, the input stays disabled until
// it is re-armed. edt_nfcId shows the card's id, edt_msgNfc the screen's message.
class TNfcReaderDialog : public TConsoleDialog {
public:
    // withTiles: a tile screen (top strip, tile list AdvLV1, the controls in the bottom panel).
    TNfcReaderDialog(TFrmMain_publicWeight &main, const QString &caption, bool withTiles = false);

    QLineEdit *edt_nfcIdNew = nullptr;
    QLineEdit *edt_nfcId = nullptr;
    QLineEdit *edt_msgNfc = nullptr;
    TNfcTileList *AdvLV1 = nullptr;

    void FocusInput();
    // Empty, writable, enabled, repainted and focused input.
    void ReArm();
    // The card id of a swipe; an input that is no card number is refused on the screen (the
    // last card id is forgotten, so no button acts on it) and false comes back.
    bool TakeCardId(const QString &input, QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // One swipe; the input is disabled. Exceptions are swallowed and the input re-armed.
    virtual void Swipe(const QString &input) = 0;
    QPushButton *AddButton(const QString &name, const QString &text);
    QLineEdit *AddText(const QString &name, const QString &label, bool readOnly);

    TFrmMain_publicWeight &m_main;
    QVBoxLayout *m_layout = nullptr;
};

// The swipe screens of lane A share this: the reader types the card number and Enter into
// edt_nfcIdNew (kept focused); Enter on a non-empty input is one swipe, the input stays disabled
// until it is re-armed. The plate and the state text ("进场过磅"/"出场过磅") come from the console.
class TFrmNfcSwipeBase : public TNfcReaderDialog {
public:
    TFrmNfcSwipeBase(TFrmMain_publicWeight &main, const QString &caption, bool withTiles = false);

    QLineEdit *edt_carNo = nullptr;
    QLineEdit *lbl_inputPlate = nullptr;
    QCheckBox *ckb_tareWeigh = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BtnClose = nullptr, *BtnLeave = nullptr, *BtnCheck = nullptr, *BtnNFCMaterialCar = nullptr;

    bool weighDone = false;          // a swipe led to a handled weighing
    bool driveOffRequested = false;  // "下地磅" was pressed
    // Lane A's epoch when the screen opened for its plate: a lane reset while the screen waits on
    // a card service hands the lane to another truck, which this screen's card must not weigh.
    quint64 laneEpoch = 0;
    // The refusal of a swipe after the lane changed trucks.
    static QString LaneChangedText();
    QString cardId, cardSerial, cardIsTare, openArriveType;
    TITNFCMaterial card;             // the binding of the swipe in hand
    TCardWeighHook weighHook;

    void FormShow() override;
    void BtnCloseClick() { reject(); }
    void BtnLeaveClick();
    void BtnCheckClick();
    void Edit1DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The open-weighing lookup of the show step ("出场过磅" may turn into "进场过磅").
    void LoadOpenWeighing();
    void Swipe(const QString &input) override;
    // The screen's own steps of a swipe, with the card id in card.NFCId.
    virtual void SwipeCard(const QString &id) = 0;
    virtual void AfterShow() {}
    bool SecondDue() const;
    // The card loads; extraEntryText follows the service's msg on the screen.
    bool LoadCardForEntry(TITNFCMaterial &rec, const QString &extraEntryText = QString());
    bool LoadCardForExit(TITNFCMaterial &rec);
    // The shift-tare test of "已称皮": false (text shown) when ticked and the truck has none.
    bool ShiftTareOk(TITBaseClassWeigh *found = nullptr);
    // The equality test and the dispatcher: true when the weighing was made (screen closed).
    bool HandOver(TITNFCMaterial &rec);
    // Whether lane A still holds the truck the screen opened for.
    bool LaneStillOurs() const;
    void Refuse(const QString &text);
    QString ConsoleMessage() const;
};

