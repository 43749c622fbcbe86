#pragma once
#include <QString>

#include "UnitHalden2_WhDeliverDetail.h"
#include "UnitHalden2_WhInsideWeigh.h"
#include "UnitPublicWeight_BaseWeight.h"

// The tickets of the second site's business weighings: outside ships, ship sales and car issues,
// each with a gross ticket (after the first weighing) and a weigh ticket. The weighing is the reply
// record (status -1, msg the check or office texts); true when printed, previewed or left open.
// The gross tickets write the trimmed nfcId back into the weighing.

bool Ticket_PrintOutsideShipGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                                  THL2WhDeliveryDetails &detail);
bool Ticket_PrintOutsideShip(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                             THL2WhDeliveryDetails &detail);
bool Ticket_PrintInsideShipGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                                 THL2WhDeliveryDetails &detail);
bool Ticket_PrintInsideShip(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                            THL2WhDeliveryDetails &detail);
bool Ticket_PrintIssueGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                            THL2WhInsideWeigh &insideWeigh);
bool Ticket_PrintIssue(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                       THL2WhInsideWeigh &insideWeigh);
