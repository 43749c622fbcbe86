/*
 * Gives the shared plate keyboard 75-pixel keys and a plate edit closed to a physical keyboard.
 */
#include "UFrmCarKeyboardPC.h"

TFrmCarKeyboardPC::TFrmCarKeyboardPC(QWidget *parent)
    : TCarKeyboardBase(parent, Look{1264, 733, 75, 40, 175, 510, 68, 60, false,
                                    CarKeyboardProvincesRow2(), CarKeyboardProvincesRow5()})
{
    setObjectName(QStringLiteral("FrmCarKeyboardPC"));
}
