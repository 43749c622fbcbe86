#pragma once
#include <vector>

#include "UFrmNfc.h"

// The internal-transfer card screen with binding ("NFC刷卡 绑定物料【内转】"): the origins of the
// internal-transfer service as tiles; an unbound card is bound to the chosen origin and its
// goods and weighed at once.
class TFrmNFCMaterialCar : public TFrmNFC {
public:
    explicit TFrmNFCMaterialCar(TFrmMain_publicWeight &main);

    QLineEdit *Edt_loadId1 = nullptr, *edt_loadName1 = nullptr, *edt_goodsId = nullptr, *edt_goodsName = nullptr;
    QLineEdit *edt_tempName = nullptr;
    QPushButton *BtnClose2 = nullptr;
    std::vector<TITBaseInLoadGood> origins;  // the origin table, in the order of the answer

    void BtnNFCMaterialCarClick() override;
    void AdvLV1Click();
    bool LoadOrigins();

protected:
    void AfterShow() override;
    QString NoOpenCardText() const override
    {
        return QStringLiteral("该车牌号称皮重 非内转车辆【请点击 右边称重按钮】");
    }
    bool ExactTypeRequired() const override { return true; }
    QString EntryExtraText() const override { return QStringLiteral(" 请选择启运地！"); }
    QString Phase1ShipCardText() const override
    {
        return QStringLiteral("该卡为一期船绑物料，本页面为内转刷卡【非卸船】");
    }

private:
    void BindRefuse(const QString &text);
    void ButtonReArm();
};
