/*
 * Turns one weighing record into the texts and the job its ticket is made from. The constructor
 * trims the fields and settles net, gross and tare once, so the cell maps only place finished
 * strings. WeighingTicketJob fills in template, checks and times but no cells; the printer adds
 * its cells to the returned job before RunTicket gets it.
 */
#include "TicketWeighing.h"

#include <cmath>

#include "NumberText.h"

TicketWeighing::TicketWeighing(const TPWBaseWeight &rec)
    : carNo(KtTrim(rec.carNo)), arriveNo(KtTrim(rec.arriveNo)), arriveWeighTime(KtTrim(rec.arriveWeighTime)),
      leaveWeighTime(KtTrim(rec.leaveWeighTime)), firstWeight(TicketWeight(rec.arriveWeighAmount)),
      secondWeight(TicketWeight(rec.leaveWeighAmount)), netWeight(TicketWeight(rec.realQuantity)),
      loadometerNo1(KtTrim(rec.loadometerNo1)), loadometerNo2(KtTrim(rec.loadometerNo2)), note(KtTrim(rec.note)),
      nfcId(KtTrim(rec.nfcId)), nfcUuid(KtTrim(rec.nfcUuid)), externalCode(KtTrim(rec.externalCode))
{
    // The net is the back office's (it may deduct); the weights' difference only when it gave none
    // and both weighings are there (a gross-only step has no net yet).
    const double first = StrToFloatDef(firstWeight, 0);
    const double second = StrToFloatDef(secondWeight, 0);
    // The record's raw text is tested because netWeight already reads "0" for an empty one. An
    // empty net with weights 49.5 and 15.2 gives 34.3, while a net given as "0" stays 0.
    if (KtTrim(rec.realQuantity).isEmpty() && first > 0 && second > 0)
        netWeight = FormatWeight(std::fabs(first - second));
    if (first > second) {
        gross = firstWeight;
        tare = secondWeight;
    } else {
        gross = secondWeight;
        tare = firstWeight;
    }
}

TicketJob WeighingTicketJob(const TPWBaseWeight &rec, const QString &folder, const QString &templateName,
                            const QString &caption, TicketTitleRule rule, const QString &numberText)
{
    TicketJob job;
    job.templateFolder = folder;
    job.templateFile = templateName + ".xlsx";
    job.caption = caption;
    job.titleRule = rule;
    job.checks = {{KtTrim(rec.carNo), kTicketNoPlate}, {KtTrim(rec.arriveNo), numberText}};
    job.timeSource = TicketTimeSource::RecordServerClock;
    job.printTime = KtTrim(rec.printTime);
    job.reprintMark = KtTrim(rec.reprintMark);
    return job;
}

TicketCells TicketFirstWeighingCells(const TicketWeighing &w)
{
    return {{"B3", w.arriveNo},
            {"B4", w.carNo},
            {"B5", w.arriveWeighTime},
            {"B6", w.firstWeight + kTicketTon},
            {"B7", w.loadometerNo1}};
}

QString TicketTonnes(const QString &kilograms, const QString &pattern)
{
    // "49500" shows as 49.5; a text that is no number counts as 0.
    return FormatFloat(pattern, TicketNumber(kilograms) * 0.001);
}

