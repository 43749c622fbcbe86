#pragma once
// Small steps the business weighings share.
#include <QString>

#include "UnitPublicWeight_BaseWeight.h"

// Now as the main back office sees it ("yyyy-MM-dd HH:mm:ss"); the local clock without it.
QString BusinessServerNow();
// Tonnes at six decimals: sums of doubles carry noise below that, so bounds compare on these.
qint64 BusinessMicro(double tonnes);
// The shift tare of a card's first weighing: a card that is no tare card ("0") asks the shift
// tares; one above 0 and below the gross makes the trip one pass. False when the shift tares gave
// no answer (w.msg says so).
bool BusinessShiftTare(TPWBaseWeight &w, bool &onePass, QString &tare, QString &useCount);
// The card's first weighing as one pass (gross and the shift tare together) or gross only.
void BusinessPrepareCardGross(TPWBaseWeight &w, const QString &arriveType, bool onePass, const QString &tare);
