#pragma once
#include <QString>

#include "UnitInternalTransfer_WhDeliveryDetails.h"
#include "UnitInternalTransfer_WhInsideWeigh.h"
#include "UnitInternalTransfer_WhWeigh.h"
#include "UnitPublicWeight_BaseWeight.h"

// The tickets of weighings kept on both the main back office and the internal-transfer service:
// internal transfers by card, truck scrap gradings and ship loads. Each takes the print mode, the
// printer name (blank: the default printer), the weighing (reply record: status -1, msg the check
// or office texts) and a partner record; true when printed, previewed or left open. The gross
// tickets write the trimmed nfcId back into the weighing and do not read their partner record.

bool Ticket_PrintTransferGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                               TITWhInsideWeigh &insideWeigh);
bool Ticket_PrintTransfer(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                          TITWhInsideWeigh &insideWeigh);
bool Ticket_PrintTruckGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                            TITWhWeigh &weigh);
bool Ticket_PrintShipGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                           TITWhDeliveryDetails &detail);
bool Ticket_PrintShip(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                      TITWhDeliveryDetails &detail);
