#pragma once
#include "UnitCementCamera.h"

// The tickets of lane B's cement weighings. Each takes the weighing line, which carries the
// printer name, print mode, title, print time and reprint mark in its print fields (filled by
// the console's weight-info ticket step). rec.code is set to -1 and rec.msg collects the check
// texts; true when the ticket was printed or left open.

// Loading ticket of a sale's first weighing, with a QR picture.
bool Ticket_PrintLoad(TVCarWeightInfo &rec);
// Unloading ticket of a purchase's first weighing.
bool Ticket_PrintUnload(TVCarWeightInfo &rec);
// Purchase-inbound ticket of a purchase's second weighing.
bool Ticket_PrintPurchaseIn(TVCarWeightInfo &rec);
// Sales-outbound ticket of a sale's second weighing.
bool Ticket_PrintSaleOut(TVCarWeightInfo &rec);

// The QR text of a loading ticket printed at printTime.
QString LoadTicketQrText(const TVCarWeightInfo &rec, const QString &printTime);
