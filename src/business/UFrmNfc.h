#pragma once
#include "UFrmNfcSwipeBase.h"

// The internal-transfer card screen of lane A ("内部转运NFC刷卡").
class TFrmNFC : public TFrmNfcSwipeBase {
public:
    explicit TFrmNFC(TFrmMain_publicWeight &main);
    virtual void BtnNFCMaterialCarClick();

protected:
    TFrmNFC(TFrmMain_publicWeight &main, const QString &caption, bool withTiles);
    void AfterShow() override;
    void SwipeCard(const QString &id) override;
    // The texts and rules in which the binding screen's swipe differs.
    virtual QString NoOpenCardText() const { return QStringLiteral("该车牌号称皮重 非内转车辆【请点击称重】"); }
    virtual bool ExactTypeRequired() const { return false; }
    virtual QString EntryExtraText() const { return QString(); }
    virtual QString Phase1ShipCardText() const { return QStringLiteral("该卡为船绑物料，本页面为内转刷卡【非卸船】"); }
};
