/*
 * Prints the tickets of second weighings that have goods lines. The receipt takes its goods data
 * from one detail record. The pickup and warehouse-transfer tickets share printPickupFamily, which
 * first reads the back office's JSON answer into a list of distinct goods and a summed extra
 * weight, then combines these with the weighing and a single detail record. Both routes end in
 * RunTicket, which gets rec.status and rec.msg.
 */
#include "Ticket_Sales.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "TicketWeighing.h"
#include "UnitPublicWeight.h"

QString TicketGoodsText(const QStringList &names)
{
    // A single empty name becomes a pair of quotes, which keeps it apart from an empty list, whose
    // result is an empty text. Among several names an empty one stays bare: "" and "x" give ,x.
    if (names.size() == 1 && names.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString &name : names) {
        bool quote = false;
        for (QChar c : name)
            if (c.unicode() <= 0x20 || c == '"' || c == ',')
                quote = true;
        // Inner quotes are doubled before the outer pair is added, on a copy because name is
        // const. For example 5" pipe becomes "5"" pipe".
        parts << (quote ? "\"" + QString(name).replace("\"", "\"\"") + "\"" : name);
    }
    return parts.join(',');
}

bool Ticket_PrintSalesReceipt(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                              TPWBaseWeightDetail &detail)
{
    const TicketWeighing w(rec);
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, "销售收料单", "销售收料单", TicketTitleRule::C, kTicketNoSerial);
    job.markText = QStringLiteral("(补打)");
    job.logoFile = PWLogoPath;
    job.logoCell = "A1";
    // Reads the mark that WeighingTicketJob put into the job, so it must come after that call.
    // Only the exact text 补打 gives 3; an empty or different mark gives 13.
    job.logoLeft = job.reprintMark == QStringLiteral("补打") ? 3 : 13;
    job.printTimeCell = "B14";
    job.cells = {{"B3", detail.orderNo},
                 {"B4", w.arriveWeighTime},
                 {"B5", detail.inWarehouseName},
                 {"E5", w.carNo},
                 {"B6", detail.supplierName},
                 {"B7", detail.goodsName},
                 {"B8", w.gross},
                 {"B9", w.tare},
                 {"E8", w.netWeight},
                 {"E9", TicketNumber(detail.richardWeight) > 0 ? TicketTonnes(detail.richardWeight, "0.#####") : QString()}};
    // A quantity of 0 leaves the template's cell.
    if (TicketNumber(detail.quantity) != 0)
        job.cells << TicketCell{"B10", detail.quantity};
    // Appended after the optional B10. The note is written to both D10 and B11.
    job.cells << TicketCell{"D10", w.note} << TicketCell{"B11", w.note} << TicketCell{"B12", w.scaleText()};
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

namespace {

// Text that is not JSON, or a missing step on the way, ends in an undefined value instead of an
// error, because Qt gives empty objects for the failed conversions. Callers therefore need to test
// only isArray().
QJsonValue detailList(const QString &answer)
{
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    return doc.object().value("data").toObject().value("list");
}

} // namespace

// Uses the same lookup as readDetailList, so both agree on what counts as a list; an empty array
// counts as one.
bool TicketHasDetailList(const QString &detailAnswer)
{
    return detailList(detailAnswer).isArray();
}

namespace {

// The goods of all lines and the extra weight of the distinct orders; false when the answer holds
// no data.list.
bool readDetailList(const QString &answer, QStringList &goods, double &extraKg)
{
    const QJsonValue list = detailList(answer);
    if (!list.isArray())
        return false;
    // The sets hold lower-case keys, while goods keeps the first spelling met, in the order of the
    // lines: "Steel", "STEEL", "Iron" give "Steel", "Iron". Names are compared untrimmed.
    QSet<QString> seenGoods, seenOrders;
    extraKg = 0;
    for (const QJsonValue &item : list.toArray()) {
        TPWBaseWeightDetail line;
        BaseWeightDetail_ReadJson(line, item);
        if (!seenGoods.contains(line.goodsName2.toLower())) {
            seenGoods.insert(line.goodsName2.toLower());
            goods << line.goodsName2;
        }
        const QString order = KtTrim(line.outOrderNo);
        // An order's weight counts once, from its first line, however many lines repeat it. Lines
        // of O1 with 500, o1 with 500 and O2 with 300 give 800. A line without an order number
        // adds nothing.
        if (!order.isEmpty() && !seenOrders.contains(order.toLower())) {
            seenOrders.insert(order.toLower());
            extraKg += TicketNumber(line.richardWeight);
        }
    }
    return true;
}

bool printPickupFamily(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                       const QString &detailAnswer, TPWBaseWeightDetail &detail, const QString &name,
                       const QString &b14)
{
    QStringList goods;
    double extraKg = 0;
    // Leaves before rec is used, so its status and msg stay as the caller set them.
    if (!readDetailList(detailAnswer, goods, extraKg))
        return false;
    const TicketWeighing w(rec);
    const QString shipNo = detail.shipNo;
    // The ship number goes in front of the plate only for carType "1" with both numbers filled and
    // different apart from case; otherwise B6 would show the same number twice or a stray blank.
    const bool byShip = detail.carType == "1" && !detail.carNo.isEmpty() && !shipNo.isEmpty() &&
                        shipNo.compare(detail.carNo, Qt::CaseInsensitive) != 0;
    // The sum over the orders wins when positive, converted from kilograms to tonnes: 800 gives
    // 0.8. Otherwise the single detail record's own richardWeight is used. A result of exactly "0"
    // leaves B11 without number and unit.
    const QString extra = extraKg * 0.001 > 0 ? FormatWeight(extraKg * 0.001)
                                              : TicketTonnes(KtTrim(detail.richardWeight), "0.####");
    TicketJob job = WeighingTicketJob(rec, PWExcelDir, name, name, TicketTitleRule::D, kTicketNoSerial);
    job.printTimeCell = "B16";
    job.cells = {{"B3", w.arriveNo},
                 {"B4", w.leaveWeighTime},
                 {"B6", byShip ? shipNo + " " + w.carNo : w.carNo},
                 {"B7", TicketGoodsText(goods)},
                 {"B8", w.gross + kTicketTon},
                 {"B9", w.tare + kTicketTon},
                 {"B10", w.netWeight + kTicketTon},
                 {"B11", extra != "0" ? extra + kTicketTon : QString()},
                 {"B12", w.scaleText() + w.note},
                 {"B13", detail.outOrderNo},
                 {"B14", b14}};
    return RunTicket(printMode, printerName, job, rec.status, rec.msg);
}

} // namespace

bool Ticket_PrintPickup(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                        const QString &detailAnswer, TPWBaseWeightDetail &detail)
{
    return printPickupFamily(printMode, printerName, rec, detailAnswer, detail, QStringLiteral("销售提货单"),
                             detail.customerName);
}

bool Ticket_PrintWarehouseTransfer(const QString &printMode, const QString &printerName, TPWBaseWeight &rec,
                                   const QString &detailAnswer, TPWBaseWeightDetail &detail)
{
    return printPickupFamily(printMode, printerName, rec, detailAnswer, detail, QStringLiteral("仓库调拨单"),
                             detail.outWarehouseName);
}
