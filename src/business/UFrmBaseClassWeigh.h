#pragma once
#include "ConsoleDialog.h"

#include "UnitInternalTransfer_BaseClassWeigh.h"

class QLineEdit;
class QPushButton;
class TFrmMain_publicWeight;

// The shift-tare screen ("班次皮重"): records the tare of an empty site truck for the current
// shift and prints the shift-tare ticket. The console fills the plate, state text and tare.
class TFrmBaseClassWeigh : public TConsoleDialog {
public:
    explicit TFrmBaseClassWeigh(TFrmMain_publicWeight &main);

    QLineEdit *edt_carNo = nullptr, *lbl_inputPlate = nullptr, *edt_tareWeigh = nullptr;
    QLineEdit *edt_BaseClass = nullptr, *edt_BaseClassWeigh = nullptr, *edt_msgBaseClassWeigh = nullptr;
    QPushButton *BtnLeave = nullptr, *BtnClose = nullptr;

    bool confirmed = false;
    TITBaseClassWeigh newTare;       // sent and printed
    TITBaseClassWeigh existingTare;  // the truck's current shift tare

    void FormShow() override;
    void BtnLeaveClick();

private:
    TFrmMain_publicWeight &m_main;
};
