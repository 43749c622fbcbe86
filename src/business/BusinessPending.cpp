// Business flows whose bodies are not part of this build yet: each refuses with a memo line, so
// the weighing stays open and nothing is saved.
#include "UFrmMain_publicWeight.h"

#include "UnitInternalTransfer_NfcMaterial.h"

namespace {

bool NotBuilt(TFrmMain_publicWeight &w, TPWBaseWeight &rec, const QString &flow)
{
    rec.status = -1;
    rec.msg = flow + QStringLiteral("暂不支持,请联系管理员");
    w.AddMemoLog(QStringLiteral("车号:") + rec.carNo + QLatin1Char(' ') + rec.msg);
    return false;
}

} // namespace

bool TFrmMain_publicWeight::WeighInternalTransferIn2(TPWBaseWeight &w, const TITNFCMaterial &, bool)
{
    return NotBuilt(*this, w, QStringLiteral("二期内转刷卡称重"));
}

bool TFrmMain_publicWeight::WeighInternalTransferOut2(TPWBaseWeight &w, const TITNFCMaterial &, bool)
{
    return NotBuilt(*this, w, QStringLiteral("二期内转刷卡称重"));
}

bool TFrmMain_publicWeight::WeighShipIn2(TPWBaseWeight &w, const TITNFCMaterial &, bool)
{
    return NotBuilt(*this, w, QStringLiteral("二期船刷卡称重"));
}

bool TFrmMain_publicWeight::WeighShipOut2(TPWBaseWeight &w, const TITNFCMaterial &, bool)
{
    return NotBuilt(*this, w, QStringLiteral("二期船刷卡称重"));
}

bool TFrmMain_publicWeight::RejectInternalPlate(const QString &, TPWBaseWeight &w, bool)
{
    return NotBuilt(*this, w, QStringLiteral("内部车牌称重"));
}

bool TFrmMain_publicWeight::WeighShipOutsideOut(TPWBaseWeight &w, bool)
{
    return NotBuilt(*this, w, QStringLiteral("外船过磅"));
}










