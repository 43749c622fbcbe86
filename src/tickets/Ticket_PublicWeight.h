#pragma once
#include <QString>

#include "UnitPublicWeight_BaseWeight.h"

// The tickets of a plain weighing of the main back office. Each takes the print mode, the
// printer name (blank: the default printer) and the weighing; it answers true when the ticket
// was printed, previewed or left open. rec.status is set to -1 and rec.msg collects the check
// texts or the office failure text.

// Entry ticket of a first weighing, with a QR picture.
bool Ticket_PrintArrive(const QString &printMode, const QString &printerName, TPWBaseWeight &rec);
// Exit ticket of a second weighing: gross, tare and net, in the layout with or without a unit row.
bool Ticket_PrintLeave(const QString &printMode, const QString &printerName, TPWBaseWeight &rec);
// Re-inspection ticket of a loaded-truck re-weighing.
bool Ticket_PrintRecheck(const QString &printMode, const QString &printerName, TPWBaseWeight &rec);
