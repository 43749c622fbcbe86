#pragma once
#include "UFrmDialogKit.h"

class QFrame;
class QPlainTextEdit;
class QPushButton;

// Notice with a single confirming button; a touch on the text or anywhere on the window's panel
// confirms as well.
class TFrmOKMessage : public TFrmMessageBase {
    Q_OBJECT
public:
    explicit TFrmOKMessage(QWidget *parent = nullptr);

    QFrame *pnl_Main = nullptr;
    QPlainTextEdit *mmo_Message = nullptr;
    QPushButton *btn_ok = nullptr;

protected:
    void PresentMessage() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
