#pragma once
#include "UFrmNfcSwipeBase.h"
#include "UnitPublicWeight_BaseWeight.h"

// The card check screen ("NFC刷卡检测 "): what a card is bound to and whether it was weighed;
// unbinds an unused card and records the receipt of a load. It never weighs.
class TFrmNFCCheck : public TNfcReaderDialog {
public:
    explicit TFrmNFCCheck(TFrmMain_publicWeight &main);

    QPushButton *BtnClose = nullptr;
    QPushButton *BtnLeave = nullptr;            // "解绑"
    QPushButton *BtnNFCMaterialCar = nullptr;   // "临时收料"
    QPushButton *BtnInsideWeigh = nullptr;      // "内转收料"

    void FormShow() override;
    void BtnLeaveClick();
    void BtnNFCMaterialCarClick();
    void BtnInsideWeighClick();

protected:
    void Swipe(const QString &input) override;

private:
    enum class Weighed { Yes, No, LookupFailed };
    bool LoadCard(TITNFCMaterial &rec);
    QString Summary(const TITNFCMaterial &rec) const;
    // The weighing of the card's serial number into w; Yes when it carries the card's number.
    Weighed WeighedTest(const TITNFCMaterial &rec, TPWBaseWeight &w) const;
    // The frame of the three buttons: card looked up, then body(card) unless the lookup failed.
    void ButtonFrame(QPushButton *button, const QString &notBoundText,
                     const std::function<void(TITNFCMaterial &)> &body);
    void Receipt(TITNFCMaterial &rec, bool inside);
    void Append(const QString &text);
};
