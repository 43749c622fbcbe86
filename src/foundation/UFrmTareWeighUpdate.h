#pragma once
#include "UFrmPasswordUpdate.h"

// Asks for a number with up to four decimals (the test weights of the console). With
// PasswordMode set the input is masked, but any number of 0 or more confirms.
class TFrmTareWeighUpdate : public TFrmNumberEntryBase {
    Q_OBJECT
public:
    explicit TFrmTareWeighUpdate(QWidget *parent = nullptr);

protected:
    int KeyFilterType() const override { return 6; }
    void ConfirmClicked() override;
};
