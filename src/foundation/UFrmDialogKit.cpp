/*
 * Builds what the modal windows share: key handling, fixed size, pixel fonts, touch buttons and
 * the course of a message window. On showing, a message window clears its result, takes its
 * caption and lets the derived class fill its control through PresentMessage. From there
 * ConfirmAndClose sets Confirmed and accepts, while reject leaves it false. The free functions
 * need no such window and also serve plain message boxes.
 */
#include "UFrmDialogKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

TFrmModalBase::TFrmModalBase(QWidget *parent) : QDialog(parent)
{
    // CustomizeWindowHint switches off the default frame hints, so just the caption and close
    // button listed here are requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
}

void TFrmModalBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept(); // Enter confirms nothing at window level
        return;
    }
    QDialog::keyPressEvent(event); // Esc -> reject()
}

void TFrmModalBase::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void TFrmModalBase::makeTouchButton(QAbstractButton *button, int pixelSize, bool bold, const QString &colour)
{
    button->setFont(PixelFont(pixelSize, bold));
    // A QPushButton inside a QDialog is auto-default unless told otherwise, and Enter could then
    // click it. Other button classes have no such property, hence the cast.
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    if (!colour.isEmpty())
        button->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

QFont PixelFont(int pixelSize, bool bold)
{
    QFont font = QGuiApplication::font();
    // Chinese text first: its metrics then size the controls, so no glyph is cut at the top.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString NormaliseLineBreaks(const QString &text)
{
    QString out = text;
    // The pairs must go first: replacing '\r' before them would turn "a\r\nb" into "a\n\nb", two
    // breaks for one.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// QMessageBox works out its size from its layout, so the width is forced by a spacer of zero
// height in a new bottom row across all columns. A box without a grid layout is left as it is.
void FitMessageBoxCaption(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QString caption = box.windowTitle();
    const QString appName = QGuiApplication::applicationDisplayName();
    // With the application name "X", "Hint" is measured as "Hint — X" and an empty caption as "X";
    // one already ending in "X" stays as it is.
    if (!appName.isEmpty() && !caption.endsWith(appName))
        caption += (caption.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + appName;
    // Window managers draw captions in bold, often larger than the application's own type; the
    // frame takes an icon and three buttons of about a title bar's height each, and margins.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // A font set in pixels reports a point size of -1, so the unit in use is the one enlarged by a
    // quarter: 12 pixels become 15.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.25);
    else
        font.setPixelSize(font.pixelSize() * 5 / 4);
    const int bar = std::max(24, box.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // With a bar of 24, a caption 200 pixels wide asks for 200 + 96 + 48 = 344 pixels.
    const int width = QFontMetrics(font).horizontalAdvance(caption) + 4 * bar + 48;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void ShowAppMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("appMessageBox"));
    FitMessageBoxCaption(box);
    box.exec();
}

TFrmMessageBase::TFrmMessageBase(QWidget *parent) : TFrmModalBase(parent) {}

// The buttons come back through the two references and belong to this window. The returned row has
// no owner until the caller adds it to a layout.
QHBoxLayout *TFrmMessageBase::MakeAnswerRow(QPushButton *&yes, QPushButton *&no, int buttonWidth, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    yes = new QPushButton(QStringLiteral("是"), this);
    yes->setObjectName(QStringLiteral("btn_yes"));
    makeTouchButton(yes, 60, true, QStringLiteral("red"));
    no = new QPushButton(QStringLiteral("否"), this);
    no->setObjectName(QStringLiteral("btn_no"));
    makeTouchButton(no, 60);
    row->addStretch(1);
    for (QPushButton *b : {yes, no}) {
        b->setFixedSize(buttonWidth, 130);
        row->addWidget(b);
    }
    row->addStretch(1);
    connect(yes, &QPushButton::clicked, this, &TFrmMessageBase::ConfirmAndClose);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

QPlainTextEdit *TFrmMessageBase::MakeMemo(QWidget *parent, const QString &styleSheet)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("mmo_Message"));
    memo->setReadOnly(true);
    memo->setFont(PixelFont(60));
    memo->setFixedSize(1100, 260);
    memo->setStyleSheet(styleSheet);
    memo->clear(); // nothing but MessageText is ever shown
    return memo;
}

// Confirmed is set first, so whatever accept() triggers already sees the result.
void TFrmMessageBase::ConfirmAndClose()
{
    Confirmed = true;
    accept();
}

// All is set before the base handler runs. Clearing Confirmed here keeps the answer of an earlier
// showing from counting when the same window is shown again.
void TFrmMessageBase::showEvent(QShowEvent *event)
{
    Confirmed = false;
    setWindowTitle(TitleText);
    PresentMessage();
    TFrmModalBase::showEvent(event);
}
