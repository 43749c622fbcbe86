/*
 * Declares the yes/no window with a one-line message; set MessageText before exec(), as it is
 * copied to the edit only on showing.
 */
#pragma once
#include "UFrmDialogKit.h"

class QLineEdit;
class QPushButton;

// Yes/no question with a one-line message.
class TFrmChoiseMessage : public TFrmMessageBase {
    Q_OBJECT
public:
    explicit TFrmChoiseMessage(QWidget *parent = nullptr);

    QLineEdit *edt_Message = nullptr;
    QPushButton *btn_yes = nullptr;
    QPushButton *btn_no = nullptr;

protected:
    void PresentMessage() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
