#pragma once
// Small steps the business weighings share.
#include <QString>

#include "UnitPublicWeight_BaseWeight.h"

// The memo's words for a document the second site refused after the weighing was saved.
inline const QString kReceiptSaleFailed = QStringLiteral("二期收发货单生成失败");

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

struct TITWhDeliver;
struct TITWhWeigh;
// A delivery's goods on the truck's weighing; a note without goods carries scrap steel (goodsId
// "1", "废钢", the second name too when scrapName2 is set).
void BusinessDeliveryGoods(const TITWhDeliver &delivery, TITWhWeigh &weigh, bool scrapName2);
// The delivery's consignor, else the one the schedule gives the supplier on day ("yyyy-MM-dd");
// false when there is none.
bool BusinessDeliveryConsignor(const TITWhDeliver &delivery, const QString &day, QString &id, QString &name);
// Records the truck's arrival against the delivery on the internal-transfer service.
bool BusinessArriveDelivery(const TITWhDeliver &delivery, const TPWBaseWeight &w, TITWhWeigh &weigh);
// The arrival of a gross weighing whose open delivery was found only afterwards: goods,
// consignor of the weighing's day, and the arrival when there is a consignor (its answer is
// not examined).
void BusinessLateDeliveryArrival(const TITWhDeliver &delivery, const TPWBaseWeight &w);
