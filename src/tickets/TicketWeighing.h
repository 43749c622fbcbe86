#pragma once
#include <QString>

#include "NumberText.h"
#include "TicketEngine.h"
#include "UnitPublicWeight_BaseWeight.h"

// What every ticket of a main back-office weighing shares: the trimmed fields it prints, its
// weights formatted, gross and tare, the scale text, and the job with the plate and number checks.

struct TicketWeighing {
    QString carNo, arriveNo, arriveWeighTime, leaveWeighTime;
    QString firstWeight, secondWeight, netWeight;   // "0.####", 0 when not a number
    QString loadometerNo1, loadometerNo2, note, nfcId, nfcUuid, externalCode;
    // The greater weight is the gross; equal weights show the same text either way.
    QString gross, tare;

    explicit TicketWeighing(const TPWBaseWeight &rec);
    // "<second scale> (<first scale>) ".
    QString scaleText() const { return loadometerNo2 + " (" + loadometerNo1 + ") "; }
};

inline const QString kTicketTon = QStringLiteral("吨");
inline const QString kTicketNoPlate = QStringLiteral("没有车牌号,");
inline const QString kTicketNoSerial = QStringLiteral("没有称重序号,");
inline const QString kTicketNoBill = QStringLiteral("没有称重单号,");
inline const QString kTicketMissing = QStringLiteral("【缺失】");

// The head cells of a first weighing's ticket: number, plate, weigh time, first weight in tonnes
// and the scale, B3 to B7.
TicketCells TicketFirstWeighingCells(const TicketWeighing &w);

// The job of a weighing's ticket: template "<templateName>.xlsx" in folder, the caption, the title
// rule, the checks on plate and number (numberText), the record's print time and reprint mark,
// print time from record, server, clock.
TicketJob WeighingTicketJob(const TPWBaseWeight &rec, const QString &folder, const QString &templateName,
                            const QString &caption, TicketTitleRule rule, const QString &numberText);

// A weight in kilograms (text) shown in tonnes by the pattern ("0.####" or "0.#####").
QString TicketTonnes(const QString &kilograms, const QString &pattern);
// The number of a text (0 when none), as the tickets test it.
inline double TicketNumber(const QString &text)
{
    return StrToFloatDef(KtTrim(text), 0);
}

