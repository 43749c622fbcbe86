#pragma once
#include <QDialog>
#include <QFont>
#include <QString>

class QAbstractButton;
class QHBoxLayout;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Common ground of the station's modal touch-screen windows (entry dialogs, message dialogs,
// plate keyboards): Esc closes without confirming, Enter has no role of its own (a window that
// gives Enter a role handles it in its edit before it reaches the window), and no button becomes
// a default button that Enter would click.
class TFrmModalBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmModalBase(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Fixes the window's client area (touch-screen windows are not resized).
    void setClientSize(int width, int height);
    // Buttons of these windows are clicked by touch; none of them reacts to Enter.
    static void makeTouchButton(QAbstractButton *button, int pixelSize, bool bold = false,
                                const QString &colour = QString());
};

// A font of the given pixel size (the windows are laid out in pixels, not points).
QFont PixelFont(int pixelSize, bool bold = false);
// Message "line break" forms ("\r\n", "\r", "\n") all become '\n'.
QString NormaliseLineBreaks(const QString &text);
// Widens a small message box so that the window manager has room for its whole caption (as it
// is shown: Qt adds the application's name to any other caption) beside the frame's icon and
// buttons; a box as narrow as a short text gets its caption cut ("【... 】"). Call it after the
// box's texts and icon are set, before it is shown.
void FitMessageBoxCaption(QMessageBox &box);
// The simple application message box of these windows (an information box with one button,
// the application's name as caption); modal over parent.
void ShowAppMessage(QWidget *parent, const QString &text);

// What the three message windows share: caption, message and result. The caller sets
// MessageText (and TitleText), runs exec(), reads Confirmed and deletes the window.
class TFrmMessageBase : public TFrmModalBase {
    Q_OBJECT
public:
    QString TitleText = QStringLiteral("消息提示");
    QString MessageText = QStringLiteral("是否确认");
    // Cleared when shown; set by the confirming action only.
    bool Confirmed = false;

    // The confirming action: sets Confirmed and closes the window.
    void ConfirmAndClose();

protected:
    explicit TFrmMessageBase(QWidget *parent = nullptr);
    // "是" (confirms) and "否" (closes) side by side, centred.
    QHBoxLayout *MakeAnswerRow(QPushButton *&yes, QPushButton *&no, int buttonWidth, int spacing);
    // The read-only 1100 x 260 message memo in 60-pixel type.
    QPlainTextEdit *MakeMemo(QWidget *parent, const QString &styleSheet);
    // Puts MessageText into the message control and gives that control the focus.
    virtual void PresentMessage() = 0;
    void showEvent(QShowEvent *event) override;
};
