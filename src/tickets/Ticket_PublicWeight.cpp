#include "Ticket_PublicWeight.h"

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

// The exit and re-inspection tickets share their rows from B8 on.
TicketCells weighingRows(const TicketWeighing &w, const QString &scale)
{
    return {{"B8", w.gross + kTicketTon}, {"B9", w.tare + kTicketTon}, {"B10", w.netWeight + kTicketTon},
            {"B11", scale}, {"B12", QString()}};
}

} // namespace

bool Ticket_PrintLeave(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const TicketWeighing w(rec);
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, "出场过磅单", "出场过磅单", TicketTitleRule::B, kTicketNoSerial);
    job.printTimeCell = "B13";
    job.cells = TicketCells{{"B3", w.arriveNo}, {"B6", w.carNo}} + weighingRows(w, w.scaleText() + w.note);
    job.writeCells = TicketWeighTimeCut("B4", w.leaveWeighTime);
    // Two site layouts: one has a unit row at A8 and everything below moves down a row.
    TicketProbe unitRow{"A8", QStringLiteral("单位:"), {}};
    for (int row = 8; row <= 13; ++row)
        unitRow.moves << qMakePair("B" + QString::number(row), "B" + QString::number(row + 1));
    job.probes = {unitRow};
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

bool Ticket_PrintRecheck(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const TicketWeighing w(rec);
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, "复检过磅单", "复检过磅单", TicketTitleRule::D, kTicketNoSerial);
    job.printTimeCell = "B13";
    job.cells = TicketCells{{"B3", w.arriveNo}, {"B6", w.carNo}} + weighingRows(w, w.scaleText());
    job.writeCells = TicketWeighTimeCut("B4", w.leaveWeighTime);
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}
