#pragma once
#include <QString>

#include "UnitPublicWeight_BaseWeight.h"
#include "UnitPublicWeight_BaseWeightDetail.h"

// The tickets of second weighings with goods lines of the main back office: the receipt ticket
// (with the site logo), the pickup ticket and its twin, the warehouse-transfer ticket. The weighing
// is the reply record (status -1, msg the check or office texts); true when printed, previewed or
// left open.

bool Ticket_PrintSalesReceipt(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                              TPWBaseWeightDetail &detail);
// detailAnswer: the back office's answer to the detail query of this weighing, whose data.list
// holds all its lines. An answer without that list gives false before any check, without a text.
bool Ticket_PrintPickup(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                        const QString &detailAnswer, TPWBaseWeightDetail &detail);
bool Ticket_PrintWarehouseTransfer(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                                   const QString &detailAnswer, TPWBaseWeightDetail &detail);

// True when the detail answer holds the array data.list that the pickup tickets read.
bool TicketHasDetailList(const QString &detailAnswer);

// The goods names joined by ",", a name with a blank, control character, double quote or comma
// in double quotes (inner quotes doubled); one empty name alone gives "".
QString TicketGoodsText(const QStringList &names);
