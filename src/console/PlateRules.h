#pragma once
#include <QString>

// Plate rules of the station that need no window.
namespace PlateRules {

// The prefix of the site's own vehicles.
inline const QString kInternalPrefix = QStringLiteral("闽HL");

// True when the plate in its normal form (below, before the internal rules) holds the internal
// prefix.
bool IsInternalPlate(const QString &plate);
// The one form of a plate, whether a camera read it or someone typed it: full-width letters and
// digits as their ASCII twins, letters upper-cased, no blank, control or invisible character
// anywhere. Internal plates besides (judged on that form): every "D" read as "0", and a yellow
// plate of 9 GBK bytes ending in "1" loses that "1". Normalizing twice gives what normalizing
// once gave.
QString NormalizePlate(const QString &plate, const QString &colour);
// The words a camera reports for a truck without a plate (and the empty plate).
bool IsNoPlate(const QString &plate);

} // namespace PlateRules
