#pragma once
#include <QString>

#include "UnitInternalTransfer_BaseClassWeigh.h"
#include "UnitInternalTransfer_WhAccess.h"
#include "UnitInternalTransfer_WhWeigh.h"

// Tickets printed from internal-transfer records alone: the stainless-scrap and grading tickets of
// a truck scrap weighing, and the shift-tare ticket. The first record is the reply record (code -1,
// msg the check or office texts); true when printed, previewed or left open.

bool Ticket_PrintStainlessScrap(const QString &printMode, const QString &printerName, TITWhWeigh &weigh);
// Prints the grading's lines that it holds (never more than detailCount, at most 16).
bool Ticket_PrintScrapGrade(const QString &printMode, const QString &printerName, TITWhWeigh &weigh,
                            TITWhAccess &access);
bool Ticket_PrintShiftTare(const QString &printMode, const QString &printerName, TITBaseClassWeigh &tare);
