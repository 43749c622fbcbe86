#pragma once
#include "UFrmNfcSwipeBase.h"

// The ship card screen of lane A ("船运NFC刷卡"): trucks that carry a ship's cargo.
class TFrmNFCShip : public TFrmNfcSwipeBase {
public:
    explicit TFrmNFCShip(TFrmMain_publicWeight &main);

protected:
    void AfterShow() override;
    void SwipeCard(const QString &id) override;
};
