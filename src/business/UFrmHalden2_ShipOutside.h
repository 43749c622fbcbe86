#pragma once
#include "ConsoleDialog.h"

#include <vector>

#include "UnitHalden2_WhDeliver.h"

class QLineEdit;
class QPushButton;
class TFrmMain_publicWeight;
class TNfcTileList;

// The outside-ship selection screen ("外部船 打过磅单"): the open deliveries of outside ships as
// tiles; the chosen one goes to the console's first outside-ship weighing.
class TFrmHalden2_ShipOutside : public TConsoleDialog {
public:
    explicit TFrmHalden2_ShipOutside(TFrmMain_publicWeight &main);

    QLineEdit *edt_carNo = nullptr, *lbl_inputPlate = nullptr, *Edit1 = nullptr;
    QLineEdit *edt_tempName = nullptr, *edt_msgNfc = nullptr;
    QLineEdit *Edt_loadId1 = nullptr, *edt_loadName1 = nullptr, *edt_goodsId = nullptr, *edt_goodsName = nullptr,
              *Edt_loadNo1 = nullptr, *Edt_loadFlag = nullptr, *Edt_loadMark = nullptr;
    QPushButton *BtnNFCMaterialCar = nullptr, *BtnClose2 = nullptr;
    TNfcTileList *AdvLV1 = nullptr;
    std::vector<THL2WhDeliver> deliveries;  // the delivery table, in the order of the answer

    bool weighDone = false;
    bool driveOffRequested = false;
    // Lane A's epoch when the screen opened: the chosen ship is weighed only with that truck.
    quint64 laneEpoch = 0;

    void FormShow() override;
    bool LoadShips();
    void AdvLV1Click();
    void BtnNFCMaterialCarClick();

private:
    TFrmMain_publicWeight &m_main;
};
