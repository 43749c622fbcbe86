/*
 * Fills in the texts and number settings of the base entry dialog and passes a confirm click on to
 * its ConfirmNumber.
 */
#include "UFrmTareWeighUpdate.h"

TFrmTareWeighUpdate::TFrmTareWeighUpdate(QWidget *parent)
    : TFrmNumberEntryBase(parent, Look{697, 510, 30, 36, 10})
{
    setObjectName(QStringLiteral("FrmTareWeighUpdate"));
    setWindowTitle(QStringLiteral("设置皮重"));
    TitleText = QStringLiteral("输入数字");
    ItemName = QStringLiteral("数字");
    DecimalsMode = 4;
    PasswordMode = false;
}

void TFrmTareWeighUpdate::ConfirmClicked()
{
    ConfirmNumber(QStringLiteral("重量 不能为空！"));
}
