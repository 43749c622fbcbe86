/*
 * Turns a weighing and its partner record into a filled TicketJob and prints it. A TicketWeighing
 * built from the record supplies the weighing's texts, WeighingTicketJob starts the job with
 * template, caption, title rule and check text, and each ticket then adds its cells, time settings
 * and QR data before RunTicket gets the job together with rec.status and rec.msg. The two card
 * gross tickets share one helper and differ in their name alone; the others lay out their own
 * cells. Templates come from PWExcelDir or ITExcelDir, but the QR folder is PWExcelDir for all of
 * them.
 */
#include "Ticket_InternalTransfer.h"

#include "TicketWeighing.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

namespace {

// Position is the only thing that identifies a field in the QR text, so an empty field must stay
// in the list: "A", "" and "B" give "A,,B". Dropping or reordering one shifts the meaning of those
// after it.
QString joinQr(const QStringList &fields)
{
    return fields.join(',');
}

// The gross tickets of a transfer or a ship load by card: the same cells, the QR by the switch.
bool printCardGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                    const QString &name)
{
    const TicketWeighing w(rec);
    // This happens before RunTicket, so the caller's record holds the changed nfcId even when the
    // ticket is not printed.
    rec.nfcId = w.nfcId;
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, name, name, TicketTitleRule::A, kTicketNoSerial);
    job.printTimeCell = "B13";
    job.cells = TicketFirstWeighingCells(w) << TicketCell{"B8", w.secondWeight};
    job.qrPicture = true;
    job.qrSwitched = true;
    // The sixth field stays empty on the gross tickets.
    job.qrText = joinQr({w.arriveNo, w.carNo, w.firstWeight, w.secondWeight, w.externalCode, QString(), w.nfcUuid,
                         w.loadometerNo1});
    job.qrNumber = w.arriveNo;
    job.qrFolder = PWExcelDir;
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

} // namespace

bool Ticket_PrintTransferGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                               TITWhInsideWeigh &)
{
    return printCardGross(printMode, printerName, rec, QStringLiteral("内转毛重单"));
}

bool Ticket_PrintShipGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                           TITWhDeliveryDetails &)
{
    return printCardGross(printMode, printerName, rec, QStringLiteral("船毛重单"));
}

bool Ticket_PrintTransfer(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                          TITWhInsideWeigh &insideWeigh)
{
    const TicketWeighing w(rec);
    const QString inWeighNo = KtTrim(insideWeigh.InWeighNo);
    const QString loadName = KtTrim(insideWeigh.loadName);
    // The parsed number only decides whether B10 is filled; the printed text is made from the
    // original Impurities field.
    const double impurities = TicketNumber(insideWeigh.Impurities);
    TicketJob job = WeighingTicketJob(rec, ITExcelDir, "内转过磅单", "内转过磅单", TicketTitleRule::C, kTicketNoBill);
    job.timeSource = TicketTimeSource::RecordClock;
    job.printTimeCell = "B13";
    // Without an inWeighNo, B3 shows kTicketMissing followed by the arriveNo, so the ticket still
    // carries a number. The time is cut to 16 characters, which ends a "yyyy-MM-dd HH:mm:ss" text
    // at the minute.
    job.cells = {{"B3", inWeighNo.isEmpty() ? kTicketMissing + w.arriveNo : inWeighNo},
                 {"B4", w.arriveWeighTime.left(16)},
                 {"B5", w.carNo},
                 {"D5", loadName},
                 {"B6", KtTrim(insideWeigh.goodsName)},
                 {"D6", w.netWeight},
                 {"B7", w.firstWeight},
                 {"D7", w.secondWeight},
                 {"B8", w.netWeight},
                 {"A9", QStringLiteral("供应:")},
                 {"B9", loadName},
                 {"A11", QStringLiteral("备注:")},
                 {"B11", KtTrim(insideWeigh.remark)},
                 {"B10", impurities > 0 ? TicketTonnes(insideWeigh.Impurities, "0.#####") : QString()},
                 {"D10", KtTrim(insideWeigh.loadName2)},
                 {"B12", w.loadometerNo2}};
    // Sites whose template labels the net at D6 take it one cell to the right.
    job.probes = {{"D6", QStringLiteral("净重:"), {{"D6", "E6"}}}};
    // Row 10 is the row of B10 and D10, which are filled above all the same.
    job.hiddenRows = {10};
    job.qrPicture = true;
    job.qrSwitched = true;
    job.qrRight = 4;
    // The fifth field is the plain inWeighNo, empty when there is none; the fallback text of B3
    // does not go into the QR text.
    job.qrText = joinQr({w.arriveNo, w.carNo, w.firstWeight, w.secondWeight, inWeighNo, w.nfcId, w.nfcUuid,
                         w.loadometerNo2});
    job.qrNumber = w.arriveNo;
    job.qrFolder = PWExcelDir;
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

// Unlike the transfer and ship gross tickets, this one does read its partner record: consignor and
// delivery number for the cells, and four identifiers for the QR text. It also leaves qrSwitched
// unset.
bool Ticket_PrintTruckGross(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                            TITWhWeigh &weigh)
{
    const TicketWeighing w(rec);
    rec.nfcId = w.nfcId;
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, "车毛重单", "车毛重单", TicketTitleRule::E, kTicketNoSerial);
    job.printTimeCell = "B13";
    job.cells = {{"B3", w.arriveNo},
                 {"B4", w.carNo},
                 {"B5", KtTrim(weigh.consignorName)},
                 {"B6", w.firstWeight},
                 {"B7", w.loadometerNo1},
                 {"B9", KtTrim(weigh.deliverNo)}};
    job.qrPicture = true;
    // The card fields are absent here; the last four places hold the delivery's id and number,
    // then the weighing's id and number.
    job.qrText = joinQr({w.arriveNo, w.carNo, w.firstWeight, w.loadometerNo1, KtTrim(weigh.deliverId),
                         KtTrim(weigh.deliverNo), KtTrim(weigh.id), KtTrim(weigh.weighNo)});
    job.qrNumber = w.arriveNo;
    job.qrFolder = PWExcelDir;
    // Sites with C4 merged across columns keep the code beside the head cells.
    job.qrMergedCell = "C4";
    job.qrMergedRange = {4, 3, 7, 5};
    job.qrCentred = true;
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

bool Ticket_PrintShip(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                      TITWhDeliveryDetails &detail)
{
    const TicketWeighing w(rec);
    // Trimmed first so that the joining blank in B7 appears only with a real second name: "A" and
    // "B" give "A B", "A" and " " give "A".
    const QString goods2 = KtTrim(detail.goodsName2);
    // A reprint is told from the ticket the driver took by the mark after its title.
    TicketJob job = WeighingTicketJob(rec, ITExcelDir, "船过磅单", "船过磅单", TicketTitleRule::M, kTicketNoBill);
    job.timeSource = TicketTimeSource::NotShown;
    job.cells = {{"B3", KtTrim(detail.deliverNo)},
                 {"B4", w.arriveWeighTime.left(19)},
                 {"B5", KtTrim(detail.shipNo) + " " + w.carNo},
                 {"B6", KtTrim(detail.consignorName)},
                 {"E6", KtTrim(detail.placeName)},
                 {"B7", KtTrim(detail.goodsName) + (goods2.isEmpty() ? QString() : " " + goods2)},
                 {"B8", w.firstWeight},
                 {"B9", w.secondWeight},
                 {"E8", w.netWeight},
                 {"E9", QString()},
                 {"B10", KtTrim(detail.remark)},
                 {"B11", w.loadometerNo2}};
    job.qrPicture = true;
    job.qrSwitched = true;
    job.qrTop = 20;
    job.qrBottom = 25;
    // Same order as the transfer ticket's text, except that the fifth place holds the delivery
    // detail's id instead of an inWeighNo.
    job.qrText = joinQr({w.arriveNo, w.carNo, w.firstWeight, w.secondWeight, KtTrim(detail.id), w.nfcId, w.nfcUuid,
                         w.loadometerNo2});
    job.qrNumber = w.arriveNo;
    job.qrFolder = PWExcelDir;
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}
