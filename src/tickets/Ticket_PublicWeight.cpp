#include "Ticket_PublicWeight.h"

#include "NumberText.h"
#include "TicketWeighing.h"
#include "UnitPublicWeight.h"

bool Ticket_PrintArrive(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const TicketWeighing w(rec);
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, "进场过磅单", "进场过磅单", TicketTitleRule::A, kTicketNoSerial);
    job.printTimeCell = "B13";
    job.cells = TicketFirstWeighingCells(w);
    job.qrPicture = true;
    job.qrText = w.arriveNo + "," + w.carNo + "," + w.firstWeight + "," + w.loadometerNo1;
    job.qrNumber = w.arriveNo;
    job.qrFolder = PWExcelDir;
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

namespace {

// The exit and re-inspection tickets share their rows: the head (number, the weigh time cut to
// the printTimeLen slot, plate) and, from B8 on (a row further down on a site layout with a unit
// row), the weights and the scale, with the print time below them.
void writeHead(TicketSheet &sheet, const TicketWeighing &w, const TicketSettings &settings)
{
    sheet.set("B3", w.arriveNo);
    sheet.set("B4", TicketTimeCut(w.leaveWeighTime, settings));
    sheet.set("B6", w.carNo);
}

void writeWeighingRows(TicketSheet &sheet, const TicketWeighing &w, const QString &scale, int firstRow)
{
    const auto cell = [firstRow](int offset) { return "B" + QString::number(firstRow + offset); };
    sheet.set(cell(0), w.gross + kTicketTon);
    sheet.set(cell(1), w.tare + kTicketTon);
    sheet.set(cell(2), w.netWeight + kTicketTon);
    sheet.set(cell(3), scale);
    sheet.set(cell(4), QString());
}

} // namespace

bool Ticket_PrintLeave(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const TicketWeighing w(rec);
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, "出场过磅单", "出场过磅单", TicketTitleRule::B, kTicketNoSerial);
    job.writeCells = [w](TicketSheet &sheet, const QString &printTime, const TicketSettings &settings) {
        writeHead(sheet, w, settings);
        // Two site layouts: one has a unit row at A8 and everything below moves down a row.
        const bool unitRow = sheet.text("A8").compare(QStringLiteral("单位:"), Qt::CaseInsensitive) == 0;
        const int firstRow = unitRow ? 9 : 8;
        sheet.set("B" + QString::number(firstRow + 5), printTime);
        writeWeighingRows(sheet, w, w.scaleText() + w.note, firstRow);
    };
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

bool Ticket_PrintRecheck(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const TicketWeighing w(rec);
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, "复检过磅单", "复检过磅单", TicketTitleRule::D, kTicketNoSerial);
    job.writeCells = [w](TicketSheet &sheet, const QString &printTime, const TicketSettings &settings) {
        sheet.set("B13", printTime);
        writeHead(sheet, w, settings);
        writeWeighingRows(sheet, w, w.scaleText(), 8);
    };
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

TPWBaseWeight TrackingTicketRecord(const TPWBaseWeight &saved)
{
    TPWBaseWeight t = saved;
    t.loadometerNo1 = KtTrim(saved.arriveLoadometerNo);
    t.loadometerName1 = KtTrim(saved.arriveLoadometerName);
    if (KtTrim(saved.leaveNo).isEmpty()) {
        t.loadometerNo2.clear();
        t.loadometerName2.clear();
        return t;
    }
    // The exit ticket carries the entry ticket's number (the caller fetched it with the stored
    // weighing); without it, what the back office knows the weighing by.
    for (const QString *number : {&saved.arriveNo, &saved.trackingNumber, &saved.id, &saved.leaveNo}) {
        t.arriveNo = KtTrim(*number);
        if (!t.arriveNo.isEmpty())
            break;
    }
    t.loadometerNo2 = KtTrim(saved.leaveLoadometerNo);
    t.loadometerName2 = KtTrim(saved.leaveLoadometerName);
    // The net is the back office's; the ticket falls back on the weights' difference without one.
    t.realQuantity = KtTrim(saved.realQuantity);
    return t;
}
