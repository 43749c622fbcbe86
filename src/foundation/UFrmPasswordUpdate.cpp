/*
 * Runs the keypad window that takes a password or a number. Digit, dot and backspace keys are sent
 * to the edit as key events, so they meet the same FilterEditKey as a physical keyboard, which
 * passes most keys on to EditKeyFilter with the type from KeyFilterType. "确认", or Enter with an
 * input, leads to ConfirmClicked, which either compares digests or hands over to ConfirmNumber.
 * Confirmed is cleared on showing and set just before accept(). The caption, item name, mode and
 * starting number must be set before exec(), because showEvent copies them into the controls.
 */
#include "UFrmPasswordUpdate.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "NumberText.h"
#include "UMyUtils.h"
#include "ketraToolUnit.h"

namespace {
// Type size of the edit, digits and dot in every layout; a Look chooses only the label and side
// button sizes.
constexpr int kDigitPixels = 60;
}

TFrmNumberEntryBase::TFrmNumberEntryBase(QWidget *parent, const Look &look) : TFrmModalBase(parent)
{
    setClientSize(look.clientWidth, look.clientHeight);

    auto *outer = new QVBoxLayout(this);
    // A spacing of 12 gives margins of 24 at the left, right and bottom, and 12 at the top.
    outer->setContentsMargins(look.spacing * 2, look.spacing, look.spacing * 2, look.spacing * 2);
    outer->setSpacing(look.spacing);

    lbl_tareWeigh = new QLabel(this);
    lbl_tareWeigh->setObjectName(QStringLiteral("lbl_tareWeigh"));
    lbl_tareWeigh->setFont(PixelFont(look.labelPixels));
    outer->addWidget(lbl_tareWeigh);

    auto *editRow = new QHBoxLayout;
    editRow->setSpacing(look.spacing);
    edt_tareWeigh = new QLineEdit(this);
    edt_tareWeigh->setObjectName(QStringLiteral("edt_tareWeigh"));
    edt_tareWeigh->setFont(PixelFont(kDigitPixels));
    edt_tareWeigh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Every character must pass the key filter; an input method would hand text past it.
    edt_tareWeigh->setAttribute(Qt::WA_InputMethodEnabled, false);
    InstallKeyPressHandler(edt_tareWeigh, [this](QChar &key) { FilterEditKey(key); });
    editRow->addWidget(edt_tareWeigh, 1);

    btn_confirm = new QPushButton(QStringLiteral("确认"), this);
    btn_confirm->setObjectName(QStringLiteral("btn_confirm"));
    makeTouchButton(btn_confirm, look.sidePixels, true, QStringLiteral("red"));
    btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    makeTouchButton(btn_cancel, look.sidePixels);
    for (QPushButton *b : {btn_confirm, btn_cancel}) {
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        editRow->addWidget(b);
    }
    outer->addLayout(editRow, 1);

    // 7 8 9 | 清除
    // 4 5 6 |
    // 1 2 3 | 退格
    // 0 0 . |
    auto *pad = new QGridLayout;
    pad->setSpacing(look.spacing);
    // Digit for each grid place, top row first: rows[1][1] puts btn_digit[5] in the middle. Zero
    // is placed separately because it spans two columns.
    const int rows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int d = 0; d <= 9; ++d) {
        btn_digit[d] = new QPushButton(QString::number(d), this);
        btn_digit[d]->setObjectName(QStringLiteral("btn_%1").arg(d));
        makeTouchButton(btn_digit[d], kDigitPixels, true);
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pad->addWidget(btn_digit[rows[r][c]], r, c);
    pad->addWidget(btn_digit[0], 3, 0, 1, 2);
    btn_dot = new QPushButton(QStringLiteral("."), this);
    btn_dot->setObjectName(QStringLiteral("btn_dot"));
    makeTouchButton(btn_dot, kDigitPixels, true);
    pad->addWidget(btn_dot, 3, 2);
    btn_clear = new QPushButton(QStringLiteral("清除"), this);
    btn_clear->setObjectName(QStringLiteral("btn_clear"));
    makeTouchButton(btn_clear, look.sidePixels);
    pad->addWidget(btn_clear, 0, 3, 2, 1);
    btn_backspace = new QPushButton(QStringLiteral("退格"), this);
    btn_backspace->setObjectName(QStringLiteral("btn_backspace"));
    makeTouchButton(btn_backspace, look.sidePixels);
    pad->addWidget(btn_backspace, 2, 3, 2, 1);
    for (int c = 0; c < 4; ++c)
        pad->setColumnStretch(c, 1);
    for (int r = 0; r < 4; ++r)
        pad->setRowStretch(r, 1);
    // This search also finds "确认" and "取消", so the height and focus settings below cover them too.
    // It must stay after the last button is created, or a later one would miss both.
    const QList<QPushButton *> padButtons = findChildren<QPushButton *>();
    for (QPushButton *b : padButtons) {
        b->setSizePolicy(b->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        b->setMinimumHeight(0);
    }
    outer->addLayout(pad, 4);

    // The keypad never takes the focus away from the edit.
    for (QPushButton *b : padButtons)
        b->setFocusPolicy(Qt::NoFocus);

    // Qt's digit key codes follow one another, so d = 7 sends Key_7 with the text "7". d is
    // captured by value because the loop variable is gone when the click comes.
    for (int d = 0; d <= 9; ++d)
        connect(btn_digit[d], &QPushButton::clicked, this,
                [this, d] { SendKeyToEdit(Qt::Key_0 + d, QString::number(d)); });
    connect(btn_dot, &QPushButton::clicked, this, [this] { SendKeyToEdit(Qt::Key_Period, QStringLiteral(".")); });
    connect(btn_backspace, &QPushButton::clicked, this,
            [this] { SendKeyToEdit(Qt::Key_Backspace, QString(QChar(0x08))); });
    // Clearing bypasses the key filter, as it brings no character that would need checking.
    connect(btn_clear, &QPushButton::clicked, this, [this] { edt_tareWeigh->clear(); });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_confirm, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions leaving a slot through its event loop, so they are
        // stopped here.
        try {
            ConfirmClicked();
        } catch (...) {
            // the window stays open; nothing is confirmed
        }
    });
}

void TFrmNumberEntryBase::showEvent(QShowEvent *event)
{
    Confirmed = false;
    setWindowTitle(TitleText);
    lbl_tareWeigh->setText(QStringLiteral("请输入 ") + ItemName + QStringLiteral("："));
    edt_tareWeigh->clear();
    // A password starts from an empty, masked edit, and ExpectedValue, being a digest there, is
    // not displayed. In number mode ExpectedValue wins over DefaultValue: an empty one with a
    // default of "12" opens with 12, and two empty ones leave the edit empty.
    if (PasswordMode) {
        edt_tareWeigh->setEchoMode(QLineEdit::Password);
        btn_dot->setVisible(false);
    } else {
        edt_tareWeigh->setEchoMode(QLineEdit::Normal);
        btn_dot->setVisible(true);
        if (!KtTrim(ExpectedValue).isEmpty())
            edt_tareWeigh->setText(KtTrim(ExpectedValue));
        else if (!KtTrim(DefaultValue).isEmpty())
            edt_tareWeigh->setText(KtTrim(DefaultValue));
    }
    TFrmModalBase::showEvent(event);
    edt_tareWeigh->setFocus();
}

void TFrmNumberEntryBase::FilterEditKey(QChar &key)
{
    // Enter is used up here whether or not it confirms; with a blank edit it does nothing, so no
    // empty entry is judged.
    if (key == QLatin1Char('\r')) {
        if (!KtTrim(edt_tareWeigh->text()).isEmpty())
            ConfirmClicked();
        key = QChar(0);
        return;
    }
    // Refused ahead of EditKeyFilter, so the minus stays out whatever filter type the derived
    // class returns.
    if (key == QLatin1Char('-')) {
        key = QChar(0);
        return;
    }
    EditKeyFilter(edt_tareWeigh, key, KeyFilterType());
}

// sendEvent delivers at once, so both events can live on the stack, and the edit has handled the
// key when this returns.
void TFrmNumberEntryBase::SendKeyToEdit(int key, const QString &text)
{
    edt_tareWeigh->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(edt_tareWeigh, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edt_tareWeigh, &release);
}

void TFrmNumberEntryBase::ConfirmNumber(const QString &refusal)
{
    // Callers read the number from the edit: what they read is what was judged here.
    if (!IsNumberText(edt_tareWeigh->text()))
        edt_tareWeigh->setText(QStringLiteral("0"));
    // A minus cannot be typed but can come in with the starting number: "-5" counts as a number,
    // fails this test and leaves the window open with its text unchanged. An empty input has
    // become "0" above and passes.
    if (StrToFloatDef(edt_tareWeigh->text(), 0) >= 0) {
        Confirmed = true;
        accept();
        return;
    }
    ShowAppMessage(this, refusal);
}

TFrmPasswordUpdate::TFrmPasswordUpdate(QWidget *parent)
    : TFrmNumberEntryBase(parent, Look{872, 589, 36, 44, 12})
{
    setObjectName(QStringLiteral("FrmPasswordUpdate"));
    // These defaults make a password window; a caller that wants a number changes the fields after
    // construction and before exec().
    TitleText = QStringLiteral("输入操作密码");
    ItemName = QStringLiteral("操作密码");
    DecimalsMode = 0;
    PasswordMode = true;
}

// The empty case needs its own test, since all_of is true for an empty range. Comparing with '0'
// and '9' keeps out the digits of other scripts, which QChar::isDigit would accept.
bool TFrmPasswordUpdate::CanBeTyped(const QString &password)
{
    return !password.isEmpty() && std::all_of(password.begin(), password.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// DecimalsMode 0 gives 2, 1 gives 3, 3 gives 5, and 4 or more gives 6.
int TFrmPasswordUpdate::KeyFilterType() const
{
    if (DecimalsMode < 1)
        return 2;
    if (DecimalsMode > 3)
        return 6;
    return 2 + DecimalsMode;
}

void TFrmPasswordUpdate::ConfirmClicked()
{
    if (!PasswordMode) {
        ConfirmNumber(ItemName + QStringLiteral(" 不能为空！"));
        return;
    }
    // A digest found here is stored, so later presses use it without asking again; one set by the
    // caller is not replaced.
    if (ExpectedValue.isEmpty() && FindExpectedValue)
        ExpectedValue = FindExpectedValue(NoPasswordReason);
    // Nothing typed could pass: say why rather than call the password wrong.
    if (ExpectedValue.isEmpty() && !NoPasswordReason.isEmpty()) {
        ShowAppMessage(this, NoPasswordReason);
        return;
    }
    const QString input = KtTrim(edt_tareWeigh->text());
    if (input.isEmpty()) {
        ShowAppMessage(this, ItemName + QStringLiteral(" 不能为空！"));
        return;
    }
    // No expected digest means no password is known: nothing passes. The digest is MD5 of the
    // MD5 of the digits; a back office that keeps the device record's password as the wizard
    // sent it (MD5 once) hands that form back, and the same digits must still open. Only digits
    // count for that form: a pasted one-MD5 text (the wire value) must not open the other.
    const QString once = Md5HexLower(input);
    // Case is ignored, so a digest held in upper-case hex matches as well. The test for an empty
    // ExpectedValue comes first and rules out both forms at once.
    if (!ExpectedValue.isEmpty()
        && (Md5HexLower(once).compare(ExpectedValue, Qt::CaseInsensitive) == 0
            || (CanBeTyped(input) && once.compare(ExpectedValue, Qt::CaseInsensitive) == 0))) {
        Confirmed = true;
        accept();
        return;
    }
    // The window stays open with the typed text in place, so the user can correct it and press
    // again.
    ShowAppMessage(this, ItemName + QStringLiteral(" 错误！"));
}
