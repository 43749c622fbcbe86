/*
 * Prints the second site's ship and issue tickets, each kind as a gross ticket and as a weigh
 * ticket. Gross tickets start from grossJob and use templates in PWExcelDir; weigh tickets start
 * from weighJob and use HL2ExcelDir. The outside and inside ship variants pass through a common
 * function that picks cells and hidden rows by template name or flag. All of them finish in
 * RunTicket, which gets rec.status and rec.msg.
 */
#include "Ticket_SecondSite.h"

#include "TicketWeighing.h"
#include "UnitHalden2.h"
#include "UnitPublicWeight.h"

namespace {

// The gross tickets: rule F, the first weighing's cells; B8 is the printer's.
TicketJob grossJob(TPWBaseWeight &rec, const TicketWeighing &w, const QString &templateName, const QString &caption)
{
    // Changes the caller's record, which is why rec is not const here as it is in weighJob. The
    // caller must have built w from the same record beforehand.
    rec.nfcId = w.nfcId;
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, templateName, caption, TicketTitleRule::F, kTicketNoSerial);
    job.printTimeCell = "B13";
    job.cells = TicketFirstWeighingCells(w);
    job.hiddenRows = {15, 16, 17, 18, 19, 20};
    return job;
}

// The template name also selects the tare variant: the comparison below matches the exact name
// that Ticket_PrintOutsideShipGross passes. Renaming that template in one place only would switch
// the variant off, and an outside delivery marked "3" would print as a gross ticket.
bool printShipGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                    const THL2WhDeliveryDetails &detail, const QString &templateName, const QString &caption)
{
    const TicketWeighing w(rec);
    TicketJob job = grossJob(rec, w, templateName, caption);
    // The outside ship's delivery marked "3" is weighed empty first: the ticket becomes its tare
    // ticket, and the weight it shows in row 6 is the tare (row 7 stays the scale's).
    if (templateName == QStringLiteral("外船毛重单") && KtTrim(detail.deliverMark) == "3")
        job.beforeTitle = {{"A2", QStringLiteral("外船皮重单")},
                           {"A6", QStringLiteral("皮重")},
                           {"B9", QStringLiteral("卸船后请重车过磅再次外船过磅")}};
    // B8 is added only for a real plate, so a blank one does not put an empty text there.
    const QString plate = KtTrim(detail.carNumber);
    if (!plate.isEmpty())
        job.cells << TicketCell{"B8", plate};
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

// The weigh tickets: no title rule, print time from the record or the clock, not shown.
TicketJob weighJob(const TPWBaseWeight &rec, const QString &folder,
                   const QString &templateName, const QString &caption, TicketTitleRule rule)
{
    // The title rule is the caller's choice: M for the ship tickets and C for the issue ticket.
    TicketJob job = WeighingTicketJob(rec, folder, templateName, caption, rule, kTicketNoBill);
    // Whether the time has a cell is also up to the caller: the ship tickets name none, the issue
    // ticket sets B12.
    job.timeSource = TicketTimeSource::RecordClock;
    job.hiddenRows = {20, 21, 22, 23, 24, 25};
    return job;
}

// The second name brings its own leading blank, so an empty or blank one leaves no trailing space:
// "A" and " " give "A".
QString goodsText(const QString &name, const QString &name2)
{
    const QString second = KtTrim(name2);
    return KtTrim(name) + (second.isEmpty() ? QString() : " " + second);
}

bool printShip(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
               const THL2WhDeliveryDetails &detail, const QString &templateName, bool outside)
{
    const TicketWeighing w(rec);
    // A reprint is told from the ticket the driver took by the mark after its title.
    TicketJob job = weighJob(rec, HL2ExcelDir, templateName, QStringLiteral("船过磅单"), TicketTitleRule::M);
    // B8 and B9 take w.gross and w.tare, not the first and second weight that the
    // internal-transfer ship ticket prints in those cells. B5 puts the delivery's carNumber before
    // the weighing's own plate.
    job.cells = {{"B3", KtTrim(detail.deliverNo)},
                 {"B4", w.arriveWeighTime.left(19)},
                 {"B5", KtTrim(detail.carNumber) + " " + w.carNo},
                 {"B6", KtTrim(outside ? detail.departureName : detail.supplierName)},
                 {"E6", KtTrim(detail.placeName)},
                 {"B7", goodsText(detail.goodsName, detail.goodsName2)},
                 {"B8", w.gross},
                 {"B9", w.tare},
                 {"E8", w.netWeight},
                 {"E9", QString()},
                 {"B10", KtTrim(detail.remark)},
                 {"B11", w.loadometerNo2}};
    // Row 6 holds B6 and E6, so for an outside ship both are filled but sit in a hidden row.
    // Prepending keeps the row list ascending: 6, then 20 to 25.
    if (outside)
        job.hiddenRows.prepend(6);
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

} // namespace

bool Ticket_PrintOutsideShipGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                                  THL2WhDeliveryDetails &detail)
{
    return printShipGross(printMode, printerName, rec, detail, QStringLiteral("外船毛重单"), QStringLiteral("外船毛重单"));
}

// Template and caption differ here: the file is chosen by the 内船 name, while the caption is the
// plain ship one.
bool Ticket_PrintInsideShipGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                                 THL2WhDeliveryDetails &detail)
{
    return printShipGross(printMode, printerName, rec, detail, QStringLiteral("内船毛重单"), QStringLiteral("船毛重单"));
}

// Works from the weighing alone; the inside-weigh record is not read. Row 8, where the ship gross
// tickets put the plate, is hidden as well.
bool Ticket_PrintIssueGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                            THL2WhInsideWeigh &)
{
    const TicketWeighing w(rec);
    TicketJob job = grossJob(rec, w, QStringLiteral("内转毛重单"), QStringLiteral("车毛重单"));
    job.hiddenRows.prepend(8);
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

bool Ticket_PrintOutsideShip(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                             THL2WhDeliveryDetails &detail)
{
    return printShip(printMode, printerName, rec, detail, QStringLiteral("外船过磅单"), true);
}

bool Ticket_PrintInsideShip(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                            THL2WhDeliveryDetails &detail)
{
    return printShip(printMode, printerName, rec, detail, QStringLiteral("内船过磅单"), false);
}

bool Ticket_PrintIssue(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                       THL2WhInsideWeigh &insideWeigh)
{
    const TicketWeighing w(rec);
    const QString inWeighNo = KtTrim(insideWeigh.inWeighNo);
    // The caption names a truck weighing although the template is the issue one, so the two texts
    // must not be merged into one.
    TicketJob job = weighJob(rec, HL2ExcelDir, QStringLiteral("发料过磅单"), QStringLiteral("车过磅单"),
                             TicketTitleRule::C);
    job.printTimeCell = "B12";
    // Without an inWeighNo, B3 falls back to kTicketMissing plus the arriveNo, so the ticket can
    // still be matched to its weighing.
    job.cells = {{"B3", inWeighNo.isEmpty() ? kTicketMissing + w.arriveNo : inWeighNo},
                 {"B4", w.arriveWeighTime.left(19)},
                 {"B5", w.carNo},
                 {"B6", KtTrim(insideWeigh.loadName)},
                 {"E6", KtTrim(insideWeigh.loadName2)},
                 {"B7", KtTrim(insideWeigh.goodsName)},
                 {"B8", w.gross},
                 {"B9", w.tare},
                 {"E8", w.netWeight},
                 {"E9", QString()},
                 {"B10", KtTrim(insideWeigh.remark)},
                 {"B11", w.loadometerNo2}};
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}
