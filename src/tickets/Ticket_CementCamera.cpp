/*
 * Prints the four cement tickets of a car's weighing record: loading, unloading, purchase receipt
 * and sale issue. Each entry point copies the record into CementTexts, takes a job with the common
 * settings from cementJob, adds a writeCells callback for its own template and hands both to run,
 * which leaves the outcome in the record. The callbacks hold references to the entry point's
 * locals, so a job must not be kept or run after that function has returned.
 */
#include "Ticket_CementCamera.h"

#include <QDir>
#include <QRegularExpression>

#include "NumberText.h"
#include "ProgramFolder.h"
#include "TicketEngine.h"
#include "UnitPublicWeight.h"

namespace {

// The trimmed fields these tickets read, quantities and weights formatted.
struct CementTexts {
    QString carNo, carArriveNo, billNo, billDate, partnerCode, partnerName, saleArea, shipFlag, shipNo;
    QString materialName, materialSpec, unitName, baseQuantity, bagFlag, bagQuantity;
    QString firstWeight, arriveMachine, secondWeight, leaveWeighTime, stockBillNo;

    // Weights and quantities go through TicketWeight, so an empty one prints as "0" and not as a
    // blank.
    explicit CementTexts(const TVCarWeightInfo &r)
        : carNo(KtTrim(r.carNo)), carArriveNo(KtTrim(r.carArriveNo)), billNo(KtTrim(r.billNo)),
          billDate(KtTrim(r.billDate)), partnerCode(KtTrim(r.partnerCode)), partnerName(KtTrim(r.partnerName)),
          saleArea(KtTrim(r.saleArea)), shipFlag(KtTrim(r.shipFlag)), shipNo(KtTrim(r.shipNo)),
          materialName(KtTrim(r.materialName)), materialSpec(KtTrim(r.materialSpec)), unitName(KtTrim(r.unitName)),
          baseQuantity(TicketWeight(r.baseQuantity)), bagFlag(KtTrim(r.bagFlag)),
          bagQuantity(TicketWeight(r.bagQuantity)), firstWeight(TicketWeight(r.carArriveWeightAmount)),
          arriveMachine(KtTrim(r.carArriveMachine)), secondWeight(TicketWeight(r.carLeaveWeightAmount)),
          leaveWeighTime(KtTrim(r.carLeaveWeightTime)), stockBillNo(KtTrim(r.stockBillNo))
    {
    }

    // Only "1" means bagged; an empty or other flag is treated as bulk.
    bool bagged() const { return bagFlag == QLatin1String("1"); }
    // The plate line of the loading and unloading tickets: a ship's load shows its ship first.
    QString plateText() const
    {
        // A load flagged as a ship's but without a ship number falls back to the plate alone.
        if (shipFlag == QLatin1String("1") && !shipNo.isEmpty())
            return shipNo + QLatin1Char(' ') + carNo;
        return carNo;
    }
};

// A reprint marks every cement ticket's title (A2): a second stock document without the mark would
// pass for the original.
TicketJob cementJob(TVCarWeightInfo &rec, const CementTexts &t, const QString &name, const QString &caption)
{
    TicketJob job;
    job.templateFolder = PWExcelDir;
    job.templateFile = name + QStringLiteral(".xlsx");
    job.caption = caption;
    // Rule R prints the title the record carries. markA2 keeps its default of true, which is what
    // lets the reprint mark reach A2.
    job.titleRule = TicketTitleRule::R;
    job.titleText = KtTrim(rec.printTitle);
    // The mode comes from the record's own printMode (see run), so the slot reading that is on by
    // default is switched off.
    job.readPrintModeSlot = false;
    job.checks = {{t.carNo, QStringLiteral("没有车牌号,")}, {t.carArriveNo, QStringLiteral("没有称重序号,")}};
    // Unlike the default source, this one does not fall back on the station's clock.
    job.timeSource = TicketTimeSource::RecordServer;
    job.printTime = KtTrim(rec.ticketTime);
    job.reprintMark = KtTrim(rec.reprintMark);
    return job;
}

bool run(TVCarWeightInfo &rec, TicketJob &job)
{
    // RunTicket sets code to -1 and empties msg at its start, so whatever the record held there
    // before is lost.
    return RunTicket(rec.printMode, rec.printerName, job, rec.code, rec.msg);
}

// "yyyyMMdd" of a print time such as "2022-01-15 08:00:00" or "2022/1/15"; empty when none.
QString DateDigits(const QString &printTime)
{
    // Any single non-digit separates the parts, and what follows the day is ignored: "2022/1/5
    // 08:00" gives "20220105". "20220105" itself has no separators and gives an empty text. Month
    // and day are not checked for range.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})\\D(\\d{1,2})\\D(\\d{1,2})"));
    const QRegularExpressionMatch m = re.match(printTime);
    if (!m.hasMatch())
        return QString();
    return m.captured(1) + m.captured(2).rightJustified(2, QLatin1Char('0'))
           + m.captured(3).rightJustified(2, QLatin1Char('0'));
}

// Appends value to the text the template already has in the cell (its label stays in front).
void append(TicketSheet &sheet, const char *address, const QString &value)
{
    // The old text is read back first, so a second append to the same cell would add to the first
    // one's result; each cell gets one append per ticket.
    const QString a = QString::fromLatin1(address);
    sheet.set(a, sheet.text(a) + value);
}

// Both stock documents share this cell map; purchase picks the template and the few cells that
// differ between the two layouts.
bool printDocument(TVCarWeightInfo &rec, bool purchase)
{
    const CementTexts t(rec);
    TicketJob job = purchase ? cementJob(rec, t, QStringLiteral("04采购入库单"), QStringLiteral("采购入库单"))
                             : cementJob(rec, t, QStringLiteral("02销售出库单"), QStringLiteral("销售出库单"));
    job.writeCells = [&t, purchase](TicketSheet &sheet, const QString &printTime, const TicketSettings &) {
        const double first = StrToFloatDef(t.firstWeight, 0);
        const double second = StrToFloatDef(t.secondWeight, 0);
        // The order of the weighings does not matter: 49.5 then 15.2 (unloading) and 15.2 then
        // 49.5 (loading) both give net 34.3, gross 49.5 and tare 15.2. A missing weight counts as
        // 0, so the net is then the other weight.
        const QString net = FormatWeight(qAbs(first - second));
        const QString gross = second < first ? t.firstWeight : t.secondWeight;
        const QString tare = second < first ? t.secondWeight : t.firstWeight;
        // 19 characters hold "2022-01-15 08:00:00"; fractions of a second after them are cut off.
        const QString leaveTime = t.leaveWeighTime.left(19);
        sheet.set("G15", leaveTime.isEmpty() ? printTime : leaveTime);
        // The appended cells carry a label in the template, which set would overwrite.
        append(sheet, "A3", t.partnerCode);
        append(sheet, "G3", t.billNo);
        append(sheet, "A4", t.partnerName);
        if (purchase && t.shipFlag == QLatin1String("1") && !t.shipNo.isEmpty()
            && t.shipNo.compare(t.carNo, Qt::CaseInsensitive) != 0)
            append(sheet, "A5", t.shipNo + QLatin1Char(' ') + t.carNo);
        else
            append(sheet, "A5", t.carNo);
        // G5 means different things in the two templates: the stock bill on a purchase, the sale
        // area on a sale, whose stock bill goes to G6.
        if (purchase) {
            append(sheet, "G5", t.stockBillNo);
        } else {
            append(sheet, "G5", t.saleArea.isEmpty() ? QStringLiteral("无") : t.saleArea);
            append(sheet, "G6", t.stockBillNo);
        }
        sheet.set("A8", QStringLiteral("1"));
        sheet.set("B8", t.materialName);
        sheet.set("C8", t.materialSpec);
        sheet.set("E8", t.unitName);
        // A bagged load is counted in its base quantity; bulk goes by the net weight.
        const QString quantity = t.bagged() ? t.baseQuantity : net;
        sheet.set("F8", quantity);
        sheet.set("C11", quantity);
        // Setting an empty text removes the template's labels too, so a bagged ticket shows
        // neither tare nor gross.
        if (t.bagged()) {
            sheet.set("D12", QString());
            sheet.set("G12", QString());
        } else {
            append(sheet, "D12", tare);
            append(sheet, "G12", gross);
        }
    };
    return run(rec, job);
}

} // namespace

QString LoadTicketQrText(const TVCarWeightInfo &rec, const QString &printTime)
{
    const CementTexts t(rec);
    // Eleven fields in a fixed order. An empty value still keeps its place between two separators,
    // so the later fields do not shift. A print time of "2022-01-15 08:00:00" makes the third
    // field "20220115 001"; without a readable date only " 001" remains.
    const QStringList items{QStringLiteral("00"),
                            t.bagged() ? t.bagQuantity : t.baseQuantity,
                            DateDigits(printTime) + QStringLiteral(" 001"),
                            t.saleArea + t.partnerCode,
                            QStringLiteral("0"),
                            t.carNo,
                            t.materialSpec,
                            t.bagged() ? QStringLiteral("编织袋") : QStringLiteral("罐式容器"),
                            t.carArriveNo,
                            QStringLiteral("00"),
                            t.partnerName};
    return items.join(QChar(0x00A4));
}

bool Ticket_PrintLoad(TVCarWeightInfo &rec)
{
    const CementTexts t(rec);
    TicketJob job = cementJob(rec, t, QStringLiteral("01装货单"), QStringLiteral("装货单"));
    // Carries the print time from writeCells to beforeQr, which is not given it. This relies on
    // the engine running the cells first; otherwise the QR text would lack its date.
    QString shownTime;
    job.writeCells = [&t, &shownTime](TicketSheet &sheet, const QString &printTime, const TicketSettings &) {
        shownTime = printTime;
        sheet.set("B13", printTime);
        sheet.set("B3", t.billNo);
        sheet.set("B4", t.plateText());
        sheet.set("B5", t.materialName);
        sheet.set("B6", t.materialSpec);
        // Bags are counted with their own unit, such as "200袋"; bulk shows the base quantity with
        // the record's unit.
        sheet.set("B7", t.bagged() ? t.bagQuantity + QStringLiteral("袋") : t.baseQuantity + t.unitName);
        sheet.set("B8", t.partnerCode);
        sheet.set("B9", t.partnerName);
        // The same joined text is the fourth field of the QR text, so a change here belongs there
        // as well.
        sheet.set("B10", t.saleArea + t.partnerCode);
        sheet.set("B11", t.billNo);
        sheet.set("B12", t.billDate);
    };
    job.beforeQr = [&rec, &shownTime](TicketSheet &, TicketJob &j, const TicketSettings &) {
        // The text goes into the job the engine passes in, in time for the picture drawn after
        // this callback.
        j.qrText = LoadTicketQrText(rec, shownTime);
    };
    job.qrPicture = true;
    job.qrNumber = t.carArriveNo;
    // An empty qrFolder would put the bitmaps among the templates. mkpath creates the folder when
    // it is absent and leaves an existing one as it is.
    job.qrFolder = ExePath(QStringLiteral("Image"));
    QDir().mkpath(job.qrFolder);
    // The picture keeps the default range, rows 15 to 20 and columns 1 to 3, but fills more of it:
    // a shorter side of 100 points gives a square of 96, set 3 points in.
    job.qrInset = 3;
    job.qrShrink = 4;
    return run(rec, job);
}

bool Ticket_PrintUnload(TVCarWeightInfo &rec)
{
    const CementTexts t(rec);
    TicketJob job = cementJob(rec, t, QStringLiteral("03卸货单"), QStringLiteral("车毛重单"));
    job.writeCells = [&t](TicketSheet &sheet, const QString &printTime, const TicketSettings &) {
        sheet.set("B13", printTime);
        sheet.set("B3", t.billNo);
        sheet.set("B4", t.plateText());
        sheet.set("B5", t.partnerName);
        sheet.set("B6", t.firstWeight);
        sheet.set("B7", t.arriveMachine);
        sheet.set("B9", t.materialName);
        // These are the rows of the default QR range. This ticket draws no picture, so they are
        // hidden rather than printed as an empty block.
        for (int row = 15; row <= 20; ++row)
            sheet.hideRow(row);
    };
    return run(rec, job);
}

bool Ticket_PrintPurchaseIn(TVCarWeightInfo &rec)
{
    return printDocument(rec, true);
}

bool Ticket_PrintSaleOut(TVCarWeightInfo &rec)
{
    return printDocument(rec, false);
}
