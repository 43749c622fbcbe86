#pragma once
#include "UFrmCarKeyboard.h"

// Smaller keys, the same provinces and behaviour as TFrmCarKeyboard.
class TFrmCarKeyboardPC : public TCarKeyboardBase {
    Q_OBJECT
public:
    explicit TFrmCarKeyboardPC(QWidget *parent = nullptr);
};

// The same rule as IsValidPlateNo.
inline bool IsValidPlateNo_PC(const QString &plate)
{
    return IsValidPlateNo(plate);
}
