/*
 * Asks a yes/no question in a memo that keeps the message's line breaks, with caption, result and
 * closing handled by TFrmMessageBase.
 */
#include "UFrmChoiseMessage3.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmChoiseMessage3::TFrmChoiseMessage3(QWidget *parent) : TFrmMessageBase(parent)
{
    setObjectName(QStringLiteral("FrmChoiseMessage3"));
    setClientSize(1140, 464);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 24);
    outer->setSpacing(24);

    // The tint shows only while the memo lacks the focus; PresentMessage focuses it on showing.
    mmo_Message = MakeMemo(this, QStringLiteral("QPlainTextEdit { background: #FFFFE1; }"
                                                "QPlainTextEdit:focus { background: white; }"));
    outer->addWidget(mmo_Message, 0, Qt::AlignHCenter);

    outer->addLayout(MakeAnswerRow(btn_yes, btn_no, 260, 160));
}

void TFrmChoiseMessage3::PresentMessage()
{
    mmo_Message->setPlainText(NormaliseLineBreaks(MessageText));
    mmo_Message->setFocus();
}
