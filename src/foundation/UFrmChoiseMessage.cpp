/*
 * Asks a yes/no question in a read-only one-line edit: the base's showEvent calls PresentMessage
 * to fill it, and the answer buttons end the window through ConfirmAndClose or reject.
 */
#include "UFrmChoiseMessage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFrmChoiseMessage::TFrmChoiseMessage(QWidget *parent) : TFrmMessageBase(parent)
{
    setObjectName(QStringLiteral("FrmChoiseMessage"));
    setClientSize(872, 414);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(36, 40, 36, 40);
    outer->setSpacing(40);

    edt_Message = new QLineEdit(this);
    edt_Message->setObjectName(QStringLiteral("edt_Message"));
    edt_Message->setReadOnly(true);
    edt_Message->setFont(PixelFont(60));
    edt_Message->setFixedSize(800, 111);
    edt_Message->installEventFilter(this);
    outer->addWidget(edt_Message, 0, Qt::AlignHCenter);

    outer->addLayout(MakeAnswerRow(btn_yes, btn_no, 240, 120));
}

// The filter runs before the edit handles FocusIn itself and may select its text, so the deselect
// waits for the event loop. With the edit as context, the timer call is dropped if the edit is
// destroyed first.
bool TFrmChoiseMessage::eventFilter(QObject *watched, QEvent *event)
{
    // The message is read, not edited: it is never shown selected.
    if (watched == edt_Message && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edt_Message, [edit = edt_Message] { edit->deselect(); });
    return TFrmMessageBase::eventFilter(watched, event);
}

void TFrmChoiseMessage::PresentMessage()
{
    // A one-line edit: line breaks of the message become blanks.
    edt_Message->setText(NormaliseLineBreaks(MessageText).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // setText leaves the cursor at the end; moved to 0, a message too long for the edit shows its
    // beginning.
    edt_Message->setCursorPosition(0);
    edt_Message->setFocus();
}
