// Second weighings of loads with goods lines on the main back office: second-site receipts and
// returns, sales pickup and warehouse transfer.
#include "UFrmMain_publicWeight.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include "BusinessCommon.h"
#include "JsonRead.h"
#include "NumberText.h"
#include "Ticket_Sales.h"
#include "UnitHalden2_ReceiptSale.h"
#include "UnitPublicWeight_BaseLoadometer.h"

using Console::SameText;

namespace {

// The weighing's pictures for the second site, with the default addresses in place of missing
// ones when the station asks for it.
void ReceiptPictures(const TPWBaseWeight &w, bool useDefaults, const QString &defaults, QString &a, QString &b)
{
    // a is the arrival picture and b the leave picture. Each is replaced on its own, so one real
    // picture is kept beside one default.
    a = KtTrim(w.arriveImage);
    b = KtTrim(w.leaveImage);
    if (useDefaults) {
        if (a.isEmpty())
            a = defaults;
        if (b.isEmpty())
            b = defaults;
    }
}

// The default stands in only for blank or unreadable text. A configured "0" is a valid number and
// stays 0.
double ConfigNumber(const QString &text, double def)
{
    bool ok = false;
    const double v = KtTrim(text).toDouble(&ok);
    return ok ? v : def;
}

// Keeps the order of first appearance and drops blanks and repeats, so each goods or warehouse
// name shows once.
void Collect(QStringList &list, const QString &text)
{
    const QString t = KtTrim(text);
    if (!t.isEmpty() && !list.contains(t))
        list << t;
}

} // namespace

// Reads the second site's document, fills the detail for the ticket, sends the tare, then saves
// locally. A refusal by the second site therefore leaves the weighing open.
bool TFrmMain_publicWeight::WeighPhase2ReceiptOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail, bool strict)
{
    Q_UNUSED(strict);
    w.status = -1;
    w.msg.clear();
    QString a, b;
    ReceiptPictures(w, useDefaultImageUrls, defaultImageUrls, a, b);
    QString externalCode = KtTrim(detail.orderNo);
    QString invoiceRemark;

    THL2ReceiptSale document;
    document.id = detail.deliverGuid;
    if (!HL2ReceiptSale_GetById(document)) {
        w.msg = QStringLiteral("找不到2期收料,请稍后重试");
        return false;
    }
    // Overwrites only with text that is not blank, so gaps in the document do not wipe what the
    // detail already holds.
    auto take = [](const QString &from, QString &to) {
        if (!KtTrim(from).isEmpty())
            to = from;
    };
    // The order number of the detail goes first; the document's serial number is used only when
    // there is none.
    if (externalCode.isEmpty())
        take(document.serialNumber, externalCode);
    take(KtTrim(document.remark), invoiceRemark);
    take(document.loadName1, detail.inWarehouseName);
    take(document.supplierName, detail.supplierName);
    take(document.goodName, detail.goodsName);
    take(document.goodName, detail.goodsName2);
    take(KtTrim(document.impurities), detail.richardWeight);
    take(KtTrim(document.numberCases), detail.quantity);

    // A separate record carries just the id, tare and pictures, rather than sending back the whole
    // document that was read.
    THL2ReceiptSale update;
    update.id = document.id;
    update.tareWeight = w.leaveWeighAmount;
    update.freeItem1 = a;
    update.freeItem2 = b;
    if (!HL2ReceiptSale_Update(update)) {
        w.externalCode.clear();
        w.msg = update.msg;
        return false;
    }

    static const std::pair<QStringList, QString> kTypes[] = {
        {{QStringLiteral("二期成品收料")}, QStringLiteral("20二期成品收料")},
        {{QStringLiteral("二期成品退料"), QStringLiteral("二期成品退货")}, QStringLiteral("21二期成品退料")},
        {{QStringLiteral("二期原料收料")}, QStringLiteral("22二期原料收料")},
        {{QStringLiteral("二期原料退料"), QStringLiteral("二期原料退货")}, QStringLiteral("23二期原料退料")},
        {{QStringLiteral("二期其他收料"), QStringLiteral("二期其它收料")}, QStringLiteral("24二期其他收料")},
        {{QStringLiteral("二期其他退料"), QStringLiteral("二期其他退货"), QStringLiteral("二期其它退料"),
          QStringLiteral("二期其它退货")},
         QStringLiteral("25二期其他退料")},
        {{QStringLiteral("二期原料发料")}, QStringLiteral("26二期原料发料")},
        {{QStringLiteral("二期其他发料"), QStringLiteral("二期其它发料")}, QStringLiteral("27二期其他发料")},
    };
    const QString category = KtTrim(detail.arriveType);
    // The category is compared with each spelling in the table. One that matches none leaves
    // w.arriveType as it was, and the weighing goes on.
    for (const auto &[names, type] : kTypes)
        for (const QString &n : names)
            if (SameText(category, n))
                w.arriveType = type;

    w.note = invoiceRemark;
    w.externalCode = externalCode;
    // The second site already has the tare at this point. After a failure here, a new try updates
    // the same document by id instead of adding one.
    if (!BaseWeight_SaveLeave(w)) {
        w.msg = QStringLiteral("出场过磅失败！请重试");
        return false;
    }
    MarkBusinessSaved(w);
    w.printTime = w.leaveWeighTime;
    w.reprintMark.clear();
    if (PrintBusinessTicket(QStringLiteral("SalesReceipt"), w, [&detail](TPWBaseWeight &r) {
            return Ticket_PrintSalesReceipt(QStringLiteral("PrintOut"), QString(), r, detail);
        })) {
        w.msg = QStringLiteral("出场过磅成功且已打印,请拿小票后下磅");
        w.status = 0;
    }
    return true;
}

bool TFrmMain_publicWeight::WeighSalesPickupOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail,
                                                const QString &detailAnswer, bool strict)
{
    return WeighGoodsLinesOut(w, detail, detailAnswer, strict, false);
}

bool TFrmMain_publicWeight::WeighWarehouseTransferOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail,
                                                      const QString &detailAnswer, bool strict)
{
    return WeighGoodsLinesOut(w, detail, detailAnswer, strict, true);
}

// Sums the goods lines, checks the net against the bounds, saves, and only then sends the document
// and prints. With strict, a net out of bounds refuses before the save; without it, the weighing
// is saved and the deviation goes into the remark.
bool TFrmMain_publicWeight::WeighGoodsLinesOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail,
                                               const QString &detailAnswer, bool strict, bool transfer)
{
    w.status = -1;
    w.msg.clear();
    // These texts are rebuilt below, partly by appending, so nothing from an earlier try may
    // remain in them.
    w.goodsNames.clear();
    w.note.clear();
    w.remark.clear();
    const double ratePlus = ConfigNumber(PWBaseConfigs[TPWConfigKey::netWeightRate].configName, 0.0013);
    const double rateMinus = ConfigNumber(PWBaseConfigs[TPWConfigKey::netWeightRateMin].configName, 0.0005);
    const TPWBaseConfig &hxg = PWBaseConfigs[TPWConfigKey::enableSteel_hxg];
    const TPWBaseConfig &gzg = PWBaseConfigs[TPWConfigKey::enableSteel_gzg];
    const bool hOn = KtTrim(hxg.configName) == QLatin1String("1");
    // The rates are signed fractions added to 1. Without settings the upper bound is the total
    // itself, and -1 makes the lower bound 0, which is no lower limit.
    const double hPlus = ConfigNumber(hxg.configValue3, 0), hMinus = ConfigNumber(hxg.configValue2, -1);
    const bool gOn = KtTrim(gzg.configName) == QLatin1String("1");
    const double gPlus = ConfigNumber(gzg.configValue3, 0), gMinus = ConfigNumber(gzg.configValue2, -1);
    // The deduction is kept in kilograms and used in tonnes: "150" becomes 0.15.
    double deduction = StrToFloatDef(KtTrim(detail.richardWeight), 0) * 0.001;

    double total = 0, upper = 0, lower = 0, hUpper = 0, hLower = 0, gUpper = 0, gLower = 0, orderDeduction = 0;
    QStringList goods, outWarehouses, inWarehouses, orders;
    QJsonArray lines;
    QJsonObject answer;
    // An answer without data.list gives an empty array. Total and bounds then stay 0, so a net of
    // 1 t counts as over.
    ParseJsonObject(detailAnswer, answer);
    const QJsonArray list = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray();
    for (const QJsonValue &item : list) {
        TPWBaseWeightDetail line;
        BaseWeightDetail_ReadJson(line, item);
        double weight = StrToFloatDef(KtTrim(line.weight), 0);
        // Everything below is in tonnes, so a line of 25000 in kilograms counts as 25.
        if (BaseWeightDetail_InKilograms(line.goodsUnit))
            weight *= 0.001;
        total += weight;
        // All three pairs of bounds are summed in one pass, because which pair applies is known
        // only from the goods text after the loop. A 20 t line at a rate of 0.0013 adds 20.026 to
        // the upper bound.
        upper += weight * (1 + ratePlus);
        lower += weight * (1 + rateMinus);
        hUpper += weight * (1 + hPlus);
        hLower += weight * (1 + hMinus);
        gUpper += weight * (1 + gPlus);
        gLower += weight * (1 + gMinus);
        Collect(goods, line.goodsName2);
        Collect(outWarehouses, line.outWarehouseName);
        if (transfer)
            Collect(inWarehouses, line.inWarehouseName);
        const QString order = KtTrim(line.outOrderNo);
        // The deduction belongs to the order and not to the line: two lines of one order with 150
        // each take off 0.15 t once. Lines without an order number add nothing.
        if (!order.isEmpty() && !orders.contains(order)) {
            orders << order;
            orderDeduction += StrToFloatDef(KtTrim(line.richardWeight), 0) * 0.001;
        }
        QString lineJson;
        HL2ReceiptSale_DetailJson(line, lineJson);
        QJsonObject lineObject;
        ParseJsonObject(lineJson, lineObject);
        lines.append(lineObject);
    }
    w.goodsNames = TicketGoodsText(goods);
    w.outWarehouseNames = TicketGoodsText(outWarehouses);
    if (transfer)
        w.inWarehouseNames = TicketGoodsText(inWarehouses);
    // The orders' own deductions replace the one from the detail; they are not added to it.
    if (orderDeduction > 0)
        deduction = orderDeduction;

    // The test runs on the combined goods text, so the special bounds apply to the whole load and
    // not line by line.
    if (SameText(w.goodsNames, QStringLiteral("热轧H型钢")) || w.goodsNames.contains(QStringLiteral("型钢"))) {
        if (hOn) {
            upper = hUpper;
            lower = hLower;
        } else {
            // With the setting off only the lower limit is dropped; the ordinary upper bound still
            // holds.
            lower = 0;
        }
    }
    // Runs after the block above, so for a load that matches both, this one has the last word on
    // the bounds it sets.
    if (SameText(w.goodsNames, QStringLiteral("热轧工字钢")) || w.goodsNames.contains(QStringLiteral("工字钢"))) {
        if (gOn) {
            upper = gUpper;
            lower = gLower;
        } else {
            lower = 0;
        }
    }

    const double first = StrToFloatDef(w.arriveWeighAmount, 0);
    const double second = StrToFloatDef(w.leaveWeighAmount, 0);
    // The truck comes empty and leaves loaded, so the second weight is the larger. 15 in, 35.2 out
    // and 0.15 deducted give a net of 20.05.
    const double net = second - first - deduction;
    // Positive when the load is short. A total of 20 with a net of 20.05 gives -0.0025; an empty
    // total gives 0 instead of a division by zero.
    const double deviation = total == 0 ? 0 : (total - net) / total;
    const QString t6 = QStringLiteral("0.######");
    auto toleranceText = [&](const QString &verb) {
        const QString deducted = deduction > 0 ? QStringLiteral("(已扣") + FormatFloat(QStringLiteral("0.###"), deduction * 1000)
                                                     + QStringLiteral("KG) ")
                                               : QString();
        return QStringLiteral("净重") + FormatFloat(t6, net) + deducted + verb + FormatFloat(t6, total)
               + QStringLiteral("的【") + FormatFloat(t6, lower) + QStringLiteral("~") + FormatFloat(t6, upper)
               + QStringLiteral("】 ") + FormatFloat(QStringLiteral("0.#####"), deviation);
    };
    // Compared in whole grams, so a net exactly on a bound passes in spite of rounding noise in
    // the sums.
    if (BusinessMicro(net) > BusinessMicro(upper)) {
        w.msg = toleranceText(QStringLiteral("超过出货重量"));
        if (strict)
            return false;
    } else if (BusinessMicro(net) < BusinessMicro(lower)) {
        w.msg = toleranceText(QStringLiteral("低于出货重量"));
        if (strict)
            return false;
    }
    // The mark of a weighing passed without the strict check. w.msg was cleared at the start, so
    // it adds the deviation text only when the net was out of bounds.
    if (!strict) {
        w.note = QStringLiteral("密码");
        w.remark = QStringLiteral("密码补打,") + w.msg;
    }

    w.externalCode.clear();
    w.arriveType = transfer ? QStringLiteral("32仓库调拨") : QStringLiteral("30销售提货");
    if (!BaseWeight_SaveLeave(w)) {
        w.msg = transfer ? QStringLiteral("仓库调拨过磅失败！请重试") : QStringLiteral("销售提货过磅失败！请重试");
        return false;
    }
    MarkBusinessSaved(w);

    QString a, b;
    ReceiptPictures(w, useDefaultImageUrls, defaultImageUrls, a, b);
    QJsonObject document;
    document.insert(QStringLiteral("carNo"), w.carNo);
    // The reverse of a receipt: the leave weight is the gross and the arrival weight the tare.
    document.insert(QStringLiteral("grossWeight"), w.leaveWeighAmount);
    document.insert(QStringLiteral("tareWeight"), w.arriveWeighAmount);
    // The plain difference of the two weighings, before the deduction, which travels separately as
    // assistWeight: 35.2 and 15 give 20.2 here with 0.15 beside it.
    document.insert(QStringLiteral("netWeight"),
                    FormatFloat(transfer ? t6 : QStringLiteral("0.#######"), std::fabs(second - first)));
    document.insert(QStringLiteral("loadometerNo1"), w.loadometerNo1);
    document.insert(QStringLiteral("loadometerName1"), w.loadometerName1);
    document.insert(QStringLiteral("loadometerNumber1"), w.arriveNo);
    document.insert(QStringLiteral("loadometerNo2"), w.loadometerNo2);
    document.insert(QStringLiteral("loadometerName2"), w.loadometerName2);
    document.insert(QStringLiteral("loadometerNumber2"), w.leaveNo);
    document.insert(QStringLiteral("tFlag"), QStringLiteral("0"));
    document.insert(QStringLiteral("ttype"), transfer ? QStringLiteral("11") : QStringLiteral("1"));
    document.insert(QStringLiteral("originalVoucher"), w.arriveNo);
    document.insert(QStringLiteral("assistWeight"), FormatFloat(t6, deduction));
    document.insert(QStringLiteral("remark"), w.remark);
    if (!transfer)
        document.insert(QStringLiteral("supplierName"), detail.customerName);
    document.insert(QStringLiteral("totalWeigh"), FormatFloat(t6, total));
    document.insert(QStringLiteral("goodName"), w.goodsNames);
    document.insert(QStringLiteral("loadName1"), w.outWarehouseNames);
    if (transfer)
        document.insert(QStringLiteral("loadName2"), w.inWarehouseNames);
    document.insert(QStringLiteral("freeItem1"), a);
    document.insert(QStringLiteral("freeItem2"), b);
    if (detail.carType == QLatin1String("1"))
        document.insert(QStringLiteral("freeItem0"), detail.shipNo);
    // The number of goods lines sent in receiptSaleInfoList, not a quantity of goods.
    document.insert(QStringLiteral("numberCases"), QString::number(lines.size()));
    document.insert(QStringLiteral("receiptSaleInfoList"), lines);
    // The weighing stands whatever the second site answers, but a missing document is told.
    QString refused;
    if (!HL2ReceiptSale_Save(JsonToText(document), &refused))
        TellFailedAfterSave(w.carNo, kReceiptSaleFailed, KtTrim(refused));

    w.printTime = w.leaveWeighTime;
    w.reprintMark.clear();
    // The ticket gets the raw detail answer and so reads the goods lines itself, rather than from
    // the sums made here.
    const bool printed =
        PrintBusinessTicket(transfer ? QStringLiteral("WarehouseTransfer") : QStringLiteral("Pickup"), w,
                            [&](TPWBaseWeight &r) {
                                return transfer ? Ticket_PrintWarehouseTransfer(QStringLiteral("PrintOut"), QString(), r,
                                                                                detailAnswer, detail)
                                                : Ticket_PrintPickup(QStringLiteral("PrintOut"), QString(), r,
                                                                     detailAnswer, detail);
                            });
    // Without a ticket the function still returns true, since the weighing is saved, but status
    // stays -1.
    if (printed) {
        w.msg = transfer ? QStringLiteral("仓库调拨过磅成功且已打印,请拿小票后下磅")
                         : QStringLiteral("销售提货过磅成功且已打印,请拿小票后下磅");
        w.status = 0;
    }
    return true;
}
