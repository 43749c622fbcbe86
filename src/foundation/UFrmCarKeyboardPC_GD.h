#pragma once
#include "UFrmCarKeyboard.h"

// Smaller keys, another order of provinces, and a plate edit that also takes a physical keyboard.
class TFrmCarKeyboardPC_GD : public TCarKeyboardBase {
    Q_OBJECT
public:
    explicit TFrmCarKeyboardPC_GD(QWidget *parent = nullptr);
};

// The same rule as IsValidPlateNo.
inline bool IsValidPlateNo_PC_GD(const QString &plate)
{
    return IsValidPlateNo(plate);
}
