#pragma once
#include <QString>

#include <functional>

#include "UFrmDialogKit.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The entry window with a large on-screen keypad that both the operator-password window and the
// number window are made of. The caller creates it, sets the public fields, runs exec(), reads
// Confirmed (and, for a number, the text of edt_tareWeigh) and deletes it.
class TFrmNumberEntryBase : public TFrmModalBase {
    Q_OBJECT
public:
    QString TitleText;
    QString ItemName;
    // Password mode: the expected digest (MD5 of the MD5 of the digits, or MD5 once); number
    // mode: the number shown first.
    QString ExpectedValue;
    // Decimals allowed while typing: below 1 none, 1 to 3 that many, above 3 four.
    int DecimalsMode = 0;
    bool PasswordMode = true;
    // Number shown first when ExpectedValue is empty (number mode).
    QString DefaultValue;
    // Cleared when shown; set only by a successful "确认".
    bool Confirmed = false;

    QLineEdit *edt_tareWeigh = nullptr;
    QLabel *lbl_tareWeigh = nullptr;
    QPushButton *btn_confirm = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_clear = nullptr;
    QPushButton *btn_backspace = nullptr;
    QPushButton *btn_dot = nullptr;
    QPushButton *btn_digit[10] = {};

protected:
    struct Look {
        int clientWidth;
        int clientHeight;
        int labelPixels;  // prompt above the edit
        int sidePixels;   // "清除", "退格", "确认", "取消"
        int spacing;
    };
    TFrmNumberEntryBase(QWidget *parent, const Look &look);

    // Key filter type of EditKeyFilter for this window.
    virtual int KeyFilterType() const = 0;
    // "确认" (also Enter in the edit with a non-empty input).
    virtual void ConfirmClicked() = 0;

    // Number confirmation: an input that is no number (empty, ".") confirms as "0"; a value of 0
    // or more confirms and closes; a negative one shows refusal and keeps the window open.
    void ConfirmNumber(const QString &refusal);

    void showEvent(QShowEvent *event) override;

private:
    // The edit's key filter (keyboard and keypad alike): "-" never; Enter with an input acts as
    // "确认"; everything else by EditKeyFilter.
    void FilterEditKey(QChar &key);
    void SendKeyToEdit(int key, const QString &text);
};

// Asks for the operator password (masked digits, compared by digest) or, in number mode, for a
// number with the decimals of DecimalsMode.
class TFrmPasswordUpdate : public TFrmNumberEntryBase {
    Q_OBJECT
public:
    explicit TFrmPasswordUpdate(QWidget *parent = nullptr);

    // Password mode without an expected digest: why no password can pass. When set, "确认"
    // tells it in place of a wrong password.
    QString NoPasswordReason;
    // Password mode without an expected digest: asked again at each "确认" for one, so that a
    // cause fixed while the window is open (the file that holds the default password) counts
    // when "确认" is pressed again; while it finds none it sets the reason anew.
    std::function<QString(QString &reason)> FindExpectedValue;

    // True when the operator-password window can take the password: digits 0 to 9 only, as its
    // keypad and key filter type them. A password that fails this could never be entered here.
    static bool CanBeTyped(const QString &password);

protected:
    int KeyFilterType() const override;
    void ConfirmClicked() override;
};
