#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "UFrmDialogKit.h"

class QLineEdit;
class QPushButton;

// Plate rule, counting bytes as GBK does: a province (one double-byte character), then a letter
// A-Z, then 5 or 6 more single-byte characters (8 or 9 bytes in all), or 4 and one of the last
// words "挂", "学", "警" (9 bytes). The text is trimmed and its letters upper-cased first.
bool IsValidPlateNo(const QString &plate);

// The plate after pressing a key of the plate keyboard on it (plate already trimmed, key the
// key's caption upper-cased): a single-byte key is appended; a province key becomes the plate's
// province (replacing a province already there, else put in front).
QString PlateAfterKey(const QString &plate, const QString &key);
// The plate after "退格": the last character goes (both bytes of a double-byte one).
QString PlateAfterBackspace(const QString &plate);

// One plate keyboard behaviour behind three layouts. The caller writes the current plate into
// edt_carNumber, sets ValidatePlate off when any text is to be accepted, runs exec(), reads
// Confirmed and the trimmed text of edt_carNumber, and deletes the window.
class TCarKeyboardBase : public TFrmModalBase {
    Q_OBJECT
public:
    QLineEdit *edt_carNumber = nullptr;
    // On: "确定" accepts only a plate that passes IsValidPlateNo.
    bool ValidatePlate = true;
    // Cleared when shown; set by an accepted "确定".
    bool Confirmed = false;

    QPushButton *btn_ok = nullptr;
    QPushButton *btn_exit = nullptr;
    QPushButton *btn_backspace = nullptr;
    // Every character key, in row order (digits, provinces, letters).
    QList<QPushButton *> CharacterKeys;

    // The character key with this caption (nullptr when there is none).
    QPushButton *KeyButton(const QString &caption) const;

protected:
    struct Look {
        int clientWidth;
        int clientHeight;
        int keySize;
        int keyPixels;
        int backspaceWidth;
        int editWidth;
        int editHeight;
        int editPixels;
        bool editable; // the plate edit also takes a physical keyboard
        QStringList provinceRow2;
        QStringList provinceRow5;
    };
    TCarKeyboardBase(QWidget *parent, const Look &look);

    void showEvent(QShowEvent *event) override;

private:
    void KeyClicked(const QString &caption);
    void BackspaceClicked();
    void OkClicked();
};

// Large keys: the console's kiosk layout and the record list.
class TFrmCarKeyboard : public TCarKeyboardBase {
    Q_OBJECT
public:
    explicit TFrmCarKeyboard(QWidget *parent = nullptr);
};

// The provinces in the order of the first two plate keyboards.
QStringList CarKeyboardProvincesRow2();
QStringList CarKeyboardProvincesRow5();
