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

// The record a tracking weighing of lane A prints as (the lane's saved record holds the weighing
// in the tracking fields; the tickets read the record list's fields). A first weighing (no
// leaveNo) becomes the entry ticket's record: its number, the weigh time and weight it saved and
// its scale as the first scale. A second weighing becomes the exit ticket's record: the entry
// ticket's number (arriveNo) as the weighing number (else the tracking number, else the record
// id, else the leave number), the leave time it saved, the first weight and scale from the
// lookup, the reading and this scale as the second, and the net the save answered (the two
// weights' difference only when it answered none).
TPWBaseWeight TrackingTicketRecord(const TPWBaseWeight &saved);
