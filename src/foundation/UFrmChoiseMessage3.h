/*
 * Declares the yes/no window for longer messages, whose memo keeps line breaks; Confirmed holds
 * the answer after exec().
 */
#pragma once
#include "UFrmDialogKit.h"

class QPlainTextEdit;
class QPushButton;

// Yes/no question with a large multi-line message.
class TFrmChoiseMessage3 : public TFrmMessageBase {
    Q_OBJECT
public:
    explicit TFrmChoiseMessage3(QWidget *parent = nullptr);

    QPlainTextEdit *mmo_Message = nullptr;
    QPushButton *btn_yes = nullptr;
    QPushButton *btn_no = nullptr;

protected:
    void PresentMessage() override;
};
