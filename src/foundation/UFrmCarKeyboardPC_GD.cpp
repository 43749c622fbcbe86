/*
 * Gives the shared plate keyboard its own province rows, each string split at its blanks into
 * twelve captions, and an editable plate edit.
 */
#include "UFrmCarKeyboardPC_GD.h"

TFrmCarKeyboardPC_GD::TFrmCarKeyboardPC_GD(QWidget *parent)
    : TCarKeyboardBase(parent,
                       Look{1264, 733, 75, 40, 175, 510, 68, 60, true,
                            QStringLiteral("粤 赣 桂 闽 湘 贵 川 渝 鄂 皖 浙 苏").split(QLatin1Char(' ')),
                            QStringLiteral("京 津 沪 新 云 豫 冀 鲁 晋 辽 吉 黑").split(QLatin1Char(' '))})
{
    setObjectName(QStringLiteral("FrmCarKeyboardPC_GD"));
}
