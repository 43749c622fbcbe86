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



bool TFrmMain_publicWeight::WeighShipIn1(TPWBaseWeight &w, const TITNFCMaterial &, bool)
{
    return NotBuilt(*this, w, QStringLiteral("一期船刷卡称重"));
}

bool TFrmMain_publicWeight::WeighShipOut1(TPWBaseWeight &w, const TITNFCMaterial &, bool)
{
    return NotBuilt(*this, w, QStringLiteral("一期船刷卡称重"));
}






