/*
 * Builds tickets straight from internal-transfer records, without a TicketWeighing, so folder,
 * checks, times and reprint mark are set on the job here. The two truck scrap tickets start from
 * truckScrapJob and truckHead and append their own cells; the shift-tare ticket fills a job of its
 * own. RunTicket receives the first record's code and msg.
 */
#include "Ticket_Scrap.h"

#include "TicketWeighing.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

namespace {

// A truck weighing's ticket: checks on the plate and the number, mark rule M, no print time.
TicketJob truckScrapJob(const TITWhWeigh &weigh, const QString &templateName, const QString &caption,
                        const QString &number)
{
    TicketJob job;
    job.templateFolder = ITExcelDir;
    job.templateFile = templateName + ".xlsx";
    job.caption = caption;
    job.titleRule = TicketTitleRule::M;
    // The number is handed in because the callers check different things: the grading ticket
    // passes the weighNo, the stainless ticket a value that depends on two numbers.
    job.checks = {{KtTrim(weigh.carNumber), kTicketNoPlate}, {number, kTicketNoBill}};
    job.timeSource = TicketTimeSource::NotShown;
    job.reprintMark = KtTrim(weigh.reprintMark);
    return job;
}

// The head cells both scrap tickets share; E8 is the printer's.
TicketCells truckHead(const TITWhWeigh &weigh)
{
    return {{"B3", KtTrim(weigh.deliverNo)},
            {"B4", KtTrim(weigh.arriveWeighTime).left(19)},
            {"B5", KtTrim(weigh.consignorName)},
            {"E5", KtTrim(weigh.carNumber)},
            {"B6", KtTrim(weigh.goodsName)},
            {"E6", KtTrim(weigh.goodsSpec)},
            {"B7", TicketWeight(weigh.arriveWeigh)},
            {"B8", TicketWeight(weigh.leaveWeigh)}};
}

// Gives an empty text for zero, so the cell shows no 0; a negative adjustment still prints.
QString nonZero(const QString &text)
{
    return TicketNumber(text) != 0 ? TicketWeight(text) : QString();
}

} // namespace

bool Ticket_PrintStainlessScrap(const QString &printMode, const QString &printerName, TITWhWeigh &weigh)
{
    // Both deliverNo and weighNo must be filled for the number check to get a text. The "1" goes
    // into the check alone; B3 prints the deliverNo.
    const bool numbered = !KtTrim(weigh.deliverNo).isEmpty() && !KtTrim(weigh.weighNo).isEmpty();
    TicketJob job = truckScrapJob(weigh, "废不锈钢单", "废不锈钢过磅单", numbered ? "1" : "");
    job.cells = truckHead(weigh);
    job.cells << TicketCell{"E8", TicketNumber(weigh.Impurities) != 0 ? TicketTonnes(weigh.Impurities, "0.####") : QString()}
              << TicketCell{"E7", TicketWeight(weigh.netWeigh)} << TicketCell{"B9", KtTrim(weigh.placeName)}
              << TicketCell{"E9", KtTrim(weigh.remark)} << TicketCell{"B10", KtTrim(weigh.weighPerson2)};
    return RunTicket(printMode, printerName, job, weigh.code, weigh.msg);
}

bool Ticket_PrintScrapGrade(const QString &printMode, const QString &printerName, TITWhWeigh &weigh,
                            TITWhAccess &access)
{
    // Here the weighNo alone is checked, so a grading without a deliverNo gets past the number
    // check with an empty B3.
    TicketJob job = truckScrapJob(weigh, "废钢评铁单", "废钢评铁单", KtTrim(weigh.weighNo));
    job.cells = truckHead(weigh);
    job.cells << TicketCell{"E7", TicketWeight(weigh.netWeigh)}
              << TicketCell{"E8", TicketTonnes(weigh.Impurities, "0.####")}
              << TicketCell{"B9", KtTrim(weigh.placeName)} << TicketCell{"E9", KtTrim(access.over60)};
    // Two columns of eight lines; only lines the grading holds, at most sixteen.
    const int lines = qMin(qMin(access.detailCount, static_cast<int>(access.details.size())), 16);
    // k counts from 1 for the row arithmetic, hence details[k - 1].
    for (int k = 1; k <= lines; ++k) {
        const TITWhAccessDetail &line = access.details[k - 1];
        const int row = k <= 8 ? 11 + k : 3 + k;
        const QString columns = k <= 8 ? "ABC" : "DEF";
        auto at = [&](int i) { return QString(columns[i]) + QString::number(row); };
        job.cells << TicketCell{at(0), KtTrim(line.grade)};
        // A proportion must be positive to be listed, while the price adjustment below may also be
        // negative, as a deduction. A value that fails its test adds no cell at all.
        if (TicketNumber(line.proportion) > 0)
            job.cells << TicketCell{at(1), TicketWeight(line.proportion)};
        if (TicketNumber(line.priceAdjust) != 0)
            job.cells << TicketCell{at(2), TicketWeight(line.priceAdjust)};
    }
    // Unlike the line cells, the two totals are always listed, with an empty text for zero.
    job.cells << TicketCell{"C20", nonZero(access.priceAdjust)} << TicketCell{"F20", nonZero(access.sumAdjust)}
              << TicketCell{"B21", KtTrim(access.remark)} << TicketCell{"B22", KtTrim(weigh.weighPerson2)};
    return RunTicket(printMode, printerName, job, weigh.code, weigh.msg);
}

bool Ticket_PrintShiftTare(const QString &printMode, const QString &printerName, TITBaseClassWeigh &tare)
{
    TicketJob job;
    job.templateFolder = PWExcelDir;
    job.templateFile = QStringLiteral("班次皮重.xlsx");
    job.caption = QStringLiteral("班次皮重");
    job.titleRule = TicketTitleRule::A;
    // The plate is the only check; a shift tare has no ticket number to test.
    job.checks = {{KtTrim(tare.carNumber), kTicketNoPlate}};
    job.printTime = KtTrim(tare.printTime);
    job.reprintMark = KtTrim(tare.reprintMark);
    job.printTimeCell = "B9";
    // Ten characters keep the date of a "yyyy-MM-dd HH:mm:ss" start time. B4 joins the two shift
    // texts, so "A" and "B" give "A-B".
    job.cells = {{"B3", KtTrim(tare.startTime).left(10)},
                 {"B4", KtTrim(tare.startDateClass) + "-" + KtTrim(tare.endDateClass)},
                 {"B5", KtTrim(tare.carNumber)},
                 {"B6", TicketWeight(tare.tareWeigh) + kTicketTon},
                 {"B7", KtTrim(tare.loadometerNo)}};
    return RunTicket(printMode, printerName, job, tare.code, tare.msg);
}
