#include "Ticket_PublicWeight.h"

#include "NumberText.h"
#include "TicketEngine.h"
#include "UnitPublicWeight.h"

namespace {

// The trimmed fields these tickets read, weights formatted.
struct WeighingTexts {
    QString carNo, arriveNo, arriveWeighTime, firstWeight, leaveWeighTime, secondWeight, netWeight;
    QString loadometerNo1, loadometerNo2, note;
    QString gross, tare;

    explicit WeighingTexts(const TPWBaseWeight &rec)
        : carNo(KtTrim(rec.carNo)), arriveNo(KtTrim(rec.arriveNo)), arriveWeighTime(KtTrim(rec.arriveWeighTime)),
          firstWeight(TicketWeight(rec.arriveWeighAmount)), leaveWeighTime(KtTrim(rec.leaveWeighTime)),
          secondWeight(TicketWeight(rec.leaveWeighAmount)), netWeight(TicketWeight(rec.realQuantity)),
          loadometerNo1(KtTrim(rec.loadometerNo1)), loadometerNo2(KtTrim(rec.loadometerNo2)), note(KtTrim(rec.note))
    {
        // The greater weight is the gross; equal weights put the second one there.
        if (StrToFloatDef(firstWeight, 0) > StrToFloatDef(secondWeight, 0)) {
            gross = firstWeight;
            tare = secondWeight;
        } else {
            gross = secondWeight;
            tare = firstWeight;
        }
    }

    QString scaleText() const { return loadometerNo2 + " (" + loadometerNo1 + ") "; }
};

TicketJob plainJob(const TPWBaseWeight &rec, const WeighingTexts &w, const QString &name, TicketTitleRule rule)
{
    TicketJob job;
    job.templateFolder = PWExcelDir;
    job.templateFile = name + ".xlsx";
    job.caption = name;
    job.titleRule = rule;
    job.checks = {{w.carNo, QStringLiteral("没有车牌号,")}, {w.arriveNo, QStringLiteral("没有称重序号,")}};
    job.timeSource = TicketTimeSource::RecordServerClock;
    job.printTime = KtTrim(rec.printTime);
    job.reprintMark = KtTrim(rec.reprintMark);
    return job;
}

const QString kTon = QStringLiteral("吨");

} // namespace

bool Ticket_PrintArrive(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const WeighingTexts w(rec);
    TicketJob job = plainJob(rec, w, QStringLiteral("进场过磅单"), TicketTitleRule::A);
    job.writeCells = [&w](TicketSheet &sheet, const QString &printTime, const TicketSettings &) {
        sheet.set("B13", printTime);
        sheet.set("B3", w.arriveNo);
        sheet.set("B4", w.carNo);
        sheet.set("B5", w.arriveWeighTime);
        sheet.set("B6", w.firstWeight + kTon);
        sheet.set("B7", w.loadometerNo1);
    };
    job.qrPicture = true;
    job.qrText = w.arriveNo + "," + w.carNo + "," + w.firstWeight + "," + w.loadometerNo1;
    job.qrNumber = w.arriveNo;
    job.qrFolder = PWExcelDir;
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

bool Ticket_PrintLeave(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const WeighingTexts w(rec);
    TicketJob job = plainJob(rec, w, QStringLiteral("出场过磅单"), TicketTitleRule::B);
    job.writeCells = [&w](TicketSheet &sheet, const QString &printTime, const TicketSettings &settings) {
        sheet.set("B3", w.arriveNo);
        sheet.set("B4", TicketTimeCut(w.leaveWeighTime, settings));
        sheet.set("B6", w.carNo);
        const QString scale = w.scaleText() + w.note;
        // Two site layouts: one has a unit row at A8 and everything below moves down a row.
        const int shift = sheet.text("A8").compare(QStringLiteral("单位:"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        auto at = [shift](int row) { return "B" + QString::number(row + shift); };
        sheet.set(at(13), printTime);
        sheet.set(at(8), w.gross + kTon);
        sheet.set(at(9), w.tare + kTon);
        sheet.set(at(10), w.netWeight + kTon);
        sheet.set(at(11), scale);
        sheet.set(at(12), QString());
    };
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

bool Ticket_PrintRecheck(const QString &printMode, const QString &printerName, TPWBaseWeight &rec)
{
    const WeighingTexts w(rec);
    TicketJob job = plainJob(rec, w, QStringLiteral("复检过磅单"), TicketTitleRule::D);
    job.writeCells = [&w](TicketSheet &sheet, const QString &printTime, const TicketSettings &settings) {
        sheet.set("B13", printTime);
        sheet.set("B3", w.arriveNo);
        sheet.set("B4", TicketTimeCut(w.leaveWeighTime, settings));
        sheet.set("B6", w.carNo);
        sheet.set("B8", w.gross + kTon);
        sheet.set("B9", w.tare + kTon);
        sheet.set("B10", w.netWeight + kTon);
        sheet.set("B11", w.scaleText());
        sheet.set("B12", QString());
    };
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}
