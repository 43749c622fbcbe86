/*
 * Shows a notice that a touch on its button, text or panel confirms. The button reaches
 * ConfirmAndClose by its clicked signal, while mouse releases on the panel and the memo come
 * through eventFilter to the same call. Closing by Esc goes through reject and leaves Confirmed
 * false.
 */
#include "UFrmOKMessage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmOKMessage::TFrmOKMessage(QWidget *parent) : TFrmMessageBase(parent)
{
    setObjectName(QStringLiteral("FrmOKMessage"));
    setClientSize(1142, 456);

    auto *whole = new QVBoxLayout(this);
    // Without margins the panel fills the client area, so a touch near the edge still lands on it.
    whole->setContentsMargins(0, 0, 0, 0);
    pnl_Main = new QFrame(this);
    pnl_Main->setObjectName(QStringLiteral("pnl_Main"));
    whole->addWidget(pnl_Main);

    auto *outer = new QVBoxLayout(pnl_Main);
    outer->setContentsMargins(21, 20, 21, 24);
    outer->setSpacing(24);

    mmo_Message = MakeMemo(pnl_Main, QStringLiteral("QPlainTextEdit { background: white; }"));
    outer->addWidget(mmo_Message, 0, Qt::AlignHCenter);

    btn_ok = new QPushButton(QStringLiteral("确定"), pnl_Main);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    makeTouchButton(btn_ok, 60, true, QStringLiteral("red"));
    btn_ok->setFixedSize(300, 130);
    outer->addWidget(btn_ok, 0, Qt::AlignHCenter);

    connect(btn_ok, &QPushButton::clicked, this, &TFrmMessageBase::ConfirmAndClose);
    // A click is a press and release on the same control, as a touch is.
    pnl_Main->installEventFilter(this);
    // A scroll area gets its mouse events at the viewport, so a filter on the memo itself would
    // miss them.
    mmo_Message->viewport()->installEventFilter(this);
}

void TFrmOKMessage::PresentMessage()
{
    mmo_Message->setPlainText(NormaliseLineBreaks(MessageText));
    mmo_Message->setFocus();
}

bool TFrmOKMessage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == pnl_Main || watched == mmo_Message->viewport())
        && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *w = static_cast<QWidget *>(watched);
        // Qt sends the release to the control that took the press even when the pointer has left
        // it; the test lets a user slide off to cancel.
        if (w->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            ConfirmAndClose();
            return true;
        }
    }
    return TFrmMessageBase::eventFilter(watched, event);
}
