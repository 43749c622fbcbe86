// The loaded-truck re-weighing: a truck that left with a warehouse transfer is weighed again on
// lane A, compared with the transfer's gross weight, saved in one pass and sent to the second
// site as a receipt sale.
#include "UFrmMain_publicWeight.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include "BusinessCommon.h"
#include "JsonRead.h"
#include "NumberText.h"
#include "ScopeGuard.h"
#include "Ticket_PublicWeight.h"
#include "Ticket_Sales.h"
#include "UnitHalden2_ReceiptSale.h"
#include "UnitPublicWeight.h"
#include "UnitPublicWeight_BaseLoadometer.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

using Console::SameText;

namespace {

// Both page queries of CheckCarRepeatSource log their raw answer under this tag before the answer
// is parsed, so an unreadable one is in the log too.
const QString kRepeatTag = QStringLiteral("BaseWeight_carRepeat");

// The list of a weighing page; false when the service refused or the answer cannot be read.
bool WeighingPage(const QString &response, QJsonArray &list)
{
    QJsonObject answer;
    // A refused or unreadable answer returns before the list is touched, so the caller's array
    // keeps its old rows and must not be read after false.
    if (!ParseJsonObject(response, answer) || !CodeIntIsZero(answer))
        return false;
    // Missing "data" or "list" keys give an empty array and still true. Callers therefore see
    // "nothing found" here and not a failed query.
    list = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray();
    return true;
}

// Compares as numbers but returns the original text: "9.5" and "12.3" give "12.3", where a text
// comparison would pick "9.5". Unreadable text counts as 0, and a tie returns the first argument.
QString Larger(const QString &a, const QString &b)
{
    return StrToFloatDef(b, 0) > StrToFloatDef(a, 0) ? b : a;
}

// Adds the trimmed text unless the list already holds it. The first spelling met is the one kept,
// in the order of the lines, and blank names are dropped.
void CollectCaseless(QStringList &list, const QString &text)
{
    const QString t = KtTrim(text);
    if (t.isEmpty())
        return;
    for (const QString &have : list)
        if (SameText(have, t))
            return;
    list << t;
}

} // namespace

void TFrmMain_publicWeight::BtnRepeatClick()
{
    if (SameText(lbl_inputPlate->text(), QStringLiteral("已完成")))
        return;
    BtnRepeat->hide();
    BtnRepeat->repaint();
    // Declared before the try block, so the button comes back on every way out, including an
    // exception caught below.
    ScopeExit showAgain([this] {
        BtnRepeat->show();
        BtnRepeat->repaint();
    });
    try {
        // When the configured texts lack this entry, indexOf gives -1 and value() falls back to
        // the literal, so the type is never blank for that reason.
        WeighCarRepeat(arriveTypeTexts.value(arriveTypeTexts.indexOf(QStringLiteral("02重车复磅")),
                                             QStringLiteral("02重车复磅")),
                       true);
    } catch (...) {
    }
}

// Finds the transfer to compare with and refuses a truck that was weighed on this same scale or
// has already been re-weighed. The argument works both ways: it goes in with the plate, serves as
// the query filter, and on true holds the transfer's id, number, weights and scale. Apart from a
// blank plate, each refusal is announced here, so the caller just stops.
bool TFrmMain_publicWeight::CheckCarRepeatSource(TPWBaseWeight &source)
{
    const QString carNo = KtTrim(source.carNo);
    if (carNo.isEmpty())
        return false;
    const QString now = BusinessServerNow();
    // The day comes from the service's clock. The local date is used only when the first ten
    // characters do not parse in the configured short format.
    QDate today = QDate::fromString(now.left(10), formatSettings.shortDateFormat);
    if (!today.isValid())
        today = QDate::currentDate();
    // The filter carries a day without a time: a re-weighing on the 10th sends the 9th, whatever
    // the hour.
    const QString since = today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));

    source.arriveType = QStringLiteral("32仓库调拨");
    source.tFlag = QStringLiteral("2");
    source.leaveWeighTime = since;
    source.sort = QStringLiteral("1");
    // A leftover id would narrow the query to one record, so it is emptied before the object is
    // used as a filter.
    source.id.clear();
    QString response;
    BaseWeight_QueryPage(source, 0, 0, response);
    LogTag(response, kRepeatTag);
    QJsonArray list;
    if (!WeighingPage(response, list)) {
        BusinessAnnounce(QStringLiteral("查询离场数据报错！稍后再试"), 0);
        return false;
    }
    if (list.isEmpty()) {
        BusinessAnnounce(carNo + QStringLiteral("查询不到仓库调拨的单据(24小时内)"), 0);
        return false;
    }
    // Only the first row is compared, so the order of the service's answer decides which transfer
    // counts when a truck has several.
    const QJsonObject first = list.at(0).toObject();
    TPWBaseWeight::Fields().read(source, first,
                                 {"id", "arriveNo", "arriveWeighAmount", "leaveWeighAmount", "leaveTime",
                                  "loadometerNo2", "loadometerName2"});
    // For a time written as yyyy-MM-dd hh:mm:ss, mid(2, 11) keeps "yy-MM-dd hh": the century,
    // minutes and seconds are dropped from the announcement.
    const QString description = carNo + QStringLiteral("在") + source.leaveTime.mid(2, 11) + QLatin1Char(' ')
                                + source.loadometerName2 + QStringLiteral("过磅的毛重")
                                + Larger(source.arriveWeighAmount, source.leaveWeighAmount);
    const QString scale = source.loadometerNo2;
    // The transfer's scale must be neither this one nor one of its eight siblings. Empty numbers
    // are skipped on both sides, otherwise an unset sibling would match a record without a scale
    // number.
    bool sameScale = !scale.isEmpty() && SameText(scale, PWLoadometer.selfLoadometerNo);
    for (const QString *sibling :
         {&PWLoadometer.siblingLoadometerNo1, &PWLoadometer.siblingLoadometerNo2, &PWLoadometer.siblingLoadometerNo3,
          &PWLoadometer.siblingLoadometerNo4, &PWLoadometer.siblingLoadometerNo5, &PWLoadometer.siblingLoadometerNo6,
          &PWLoadometer.siblingLoadometerNo7, &PWLoadometer.siblingLoadometerNo8})
        if (!sibling->isEmpty() && SameText(scale, *sibling))
            sameScale = true;
    if (sameScale) {
        BusinessAnnounce(description + QStringLiteral(" (同地磅 不能复磅)"), 0);
        return false;
    }

    TPWBaseWeight earlier;
    earlier.arriveType = QStringLiteral("02重车复磅");
    earlier.tFlag = QStringLiteral("2");
    earlier.carNo = source.carNo;
    // WeighCarRepeat stores the transfer's id as the external code of the re-weighing. This lookup
    // relies on that link to find an earlier one, so both places must keep using the same field,
    // type and flag.
    earlier.externalCode = source.id;
    BaseWeight_QueryPage(earlier, 0, 0, response);
    LogTag(response, kRepeatTag);
    if (!WeighingPage(response, list)) {
        BusinessAnnounce(QStringLiteral("查询重车复磅数据报错！稍后再试"), 0);
        return false;
    }
    if (!list.isEmpty()) {
        const QJsonObject done = list.at(0).toObject();
        source.id.clear();
        BusinessAnnounce(carNo + QStringLiteral("在") + JsonText(done, QStringLiteral("leaveTime")).mid(2, 11) + QLatin1Char(' ')
                     + JsonText(done, QStringLiteral("loadometerName2")) + QStringLiteral("已重车复磅的毛重")
                     + FormatFloat(QStringLiteral("0.###"),
                                   StrToFloatDef(JsonText(done, QStringLiteral("arriveWeighAmount")), 0)),
                 0);
        return false;
    }
    return true;
}

// Modes "1" and "2" compare the reading with the transfer's gross; other modes save the reading
// without a source, leaving gross, tare and total at 0. Nothing is saved until the comparison, the
// lane checks and the pictures have all passed. After that the record stands, and later failures
// are only announced.
void TFrmMain_publicWeight::WeighCarRepeat(const QString &arriveType, bool checkTolerance)
{
    // One weighing of the lane at a time: the service calls pump messages.
    if (weighBusyA || inputTimerBusy)
        return;
    BusyGuard busy(weighBusyA);
    // Taken before the first service call, so that it marks the lane's state at the start of this
    // weighing.
    businessEpochA = laneEpochA;
    if (SameText(lbl_inputPlate->text(), QStringLiteral("已完成")) || !CheckCanWeighA(arriveType))
        return;
    if (lbl_inputPlate->text() == QStringLiteral("出场过磅")) {
        BusinessAnnounce(QStringLiteral("该车牌存在未离场的,无法重复入场【重车复磅】！"), 0);
        return;
    }
    const QString plate = KtTrim(edt_carNo_input->text());
    const QString mode = PWBaseConfigs[TPWConfigKey::enableCarRepeat].configName;
    TPWBaseWeight source;
    double gross = 0, tare = 0, assist = 0, total = 0;
    QString cases = QStringLiteral("0");
    QStringList goods, outWarehouses, inWarehouses;
    QString note, remark;
    const double current = StrToFloatDef(Edt_arriveWeigh, 0);
    if (mode == QLatin1String("1") || mode == QLatin1String("2")) {
        source.carNo = plate;
        if (!CheckCarRepeatSource(source))
            return;
        TPWBaseWeightDetail detail;
        detail.arriveNo = source.arriveNo;
        detail.carNo = source.carNo;
        QString answerText;
        BaseWeightDetail_GetFirst(detail, answerText);
        if (detail.status != 0) {
            BusinessAnnounce(detail.msg, 0);
            return;
        }
        // Detail weights are divided by 1000 to match the scale's unit. This first detail's value
        // is only a fallback, replaced below when the per-order sum is positive.
        assist = StrToFloatDef(detail.richardWeight, 0) / 1000;
        QJsonObject answer;
        ParseJsonObject(answerText, answer);
        const QJsonArray lines = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray();
        QStringList orders;
        double assistSum = 0;
        for (const QJsonValue &item : lines) {
            TPWBaseWeightDetail line;
            BaseWeightDetail_ReadJson(line, item);
            const double weight = StrToFloatDef(line.weight, 0);
            // Lines may mix units: 28500 in kilograms adds 28.5, while a line in the larger unit
            // adds its number unchanged.
            total += BaseWeightDetail_InKilograms(line.goodsUnit) ? weight / 1000 : weight;
            CollectCaseless(goods, line.goodsName2);
            CollectCaseless(outWarehouses, line.outWarehouseName);
            CollectCaseless(inWarehouses, line.inWarehouseName);
            const QString order = KtTrim(line.outOrderNo);
            bool seen = false;
            for (const QString &o : orders)
                seen = seen || SameText(o, order);
            // The assist weight is counted once per order, not per line. Two lines of order A with
            // 120 and one of order B with 80 give 0.12 + 0.08 = 0.2, not 0.32. Lines without an
            // order number add nothing.
            if (!order.isEmpty() && !seen) {
                orders << order;
                assistSum += StrToFloatDef(line.richardWeight, 0) / 1000;
            }
        }
        cases = QString::number(lines.size());
        if (assistSum > 0)
            assist = assistSum;
        const double first = StrToFloatDef(source.arriveWeighAmount, 0);
        const double second = StrToFloatDef(source.leaveWeighAmount, 0);
        // The heavier weight is the gross whichever came first, so a truck that arrived empty at
        // 15.2 and left loaded at 48.6 gives gross 48.6 and tare 15.2.
        gross = std::max(first, second);
        tare = std::min(first, second);
        const TPWBaseConfig &band = PWBaseConfigs[TPWConfigKey::enableCarRepeat];
        bool ok = false;
        // The entry that holds the mode also holds the band as signed kilogram offsets, so the
        // lower one is normally negative. Blank or unreadable values become -20 and 20; a written
        // 0 is kept.
        double lowerKg = KtTrim(band.configValue2).toDouble(&ok);
        if (!ok)
            lowerKg = -20;
        double upperKg = KtTrim(band.configValue3).toDouble(&ok);
        if (!ok)
            upperKg = 20;
        // With gross 48.6 and the default offsets the band runs from 48.58 to 48.62.
        const double low = gross + lowerKg / 1000;
        const double high = gross + upperKg / 1000;
        const QString f3 = QStringLiteral("0.###");
        // True means stop. Mode "1" stops on any reading outside the band, while mode "2" lets the
        // operator password override it. Without checkTolerance the band is not enforced.
        auto refuse = [&](bool outside, const QString &verb) {
            if (!checkTolerance || !outside)
                return false;
            const QString text = QStringLiteral("毛重") + FormatFloat(f3, current) + verb + FormatFloat(f3, gross)
                                 + QStringLiteral("的【") + FormatFloat(f3, low) + QStringLiteral("~")
                                 + FormatFloat(f3, high) + QStringLiteral("】 ");
            BusinessAnnounce(text, 0);
            if (mode == QLatin1String("1") || !CheckOperatorPassword(PWOperatePassword))
                return true;
            // The remark keeps the tolerance text the password overrode.
            note = QStringLiteral("密码");
            remark = QStringLiteral("密码补打,") + text;
            return false;
        };
        // Readings equal to a limit pass. Both sides go through BusinessMicro because a sum such
        // as 48.6 + 0.02 need not equal 48.62 exactly as a double.
        if (refuse(BusinessMicro(current) > BusinessMicro(high), QStringLiteral("超过 复磅重量"))
            || refuse(BusinessMicro(current) < BusinessMicro(low), QStringLiteral("低于 复磅重量")))
            return;
    } else {
        // Without a transfer this scale stands in as the first one, so the document below still
        // names a scale on both sides.
        source.loadometerNo2 = PWLoadometer.loadometerNo;
        source.loadometerName2 = PWLoadometer.loadometerName;
    }
    // The lane is checked again after the pictures, since the truck may have changed while they
    // were taken and uploaded. Leaving here writes no weighing.
    if (!BusinessLaneHeld() || !CaptureAndUploadImagesA(arriveType) || !BusinessLaneHeld())
        return;

    try {
        TPWBaseWeight w;
        w.carNo = plate;
        w.arriveSerial = NewGuid36();
        // One identifier serves arrival and leave because this single pass completes the record.
        w.leaveSerial = w.arriveSerial;
        w.arriveType = KtTrim(arriveType);
        w.arriveWeighAmount = KtTrim(Edt_arriveWeigh);
        w.loadometerNo1 = w.loadometerNo2 = PWLoadometer.loadometerNo;
        w.loadometerName1 = w.loadometerName2 = PWLoadometer.loadometerName;
        QStringList pictures;
        // Empty addresses are left out so that the joined text has no stray comma.
        for (const QString &url : {KtTrim(Edt_aImageLeftUrl), KtTrim(Edt_aImageRightUrl)})
            if (!url.isEmpty())
                pictures << url;
        w.arriveImage = w.leaveImage = pictures.join(QLatin1Char(','));
        w.tFlag = QStringLiteral("2");
        const QString t6 = QStringLiteral("0.######");
        w.leaveWeighAmount = FormatFloat(t6, tare);
        w.note = note;
        w.externalCode = source.id;
        // The default pictures go only into the document for the second site; the saved weighing
        // keeps what was really captured.
        QString pictureText = KtTrim(w.arriveImage);
        if (pictureText.isEmpty() && useDefaultImageUrls)
            pictureText = defaultImageUrls;
        if (!BaseWeight_SaveArrive(w)) {
            BusinessAnnounce(QStringLiteral("重车复磅失败,请稍等6秒后重试或请联系现场人员"), 0);
            return;
        }
        w.externalCode = source.id; // the save answers without it
        BaseWeight_UpdateExternalCode(w);
        MarkBusinessSaved(w);

        QJsonObject document;
        document.insert(QStringLiteral("receiptSaleInfoList"), QJsonArray());
        document.insert(QStringLiteral("carNo"), w.carNo);
        // Gross, tare and net describe the original transfer. The new reading travels separately
        // in "impurities", so the receiver can set the two side by side.
        document.insert(QStringLiteral("grossWeight"), FormatFloat(t6, gross));
        document.insert(QStringLiteral("tareWeight"), FormatFloat(t6, tare));
        document.insert(QStringLiteral("netWeight"), FormatFloat(t6, std::fabs(gross - tare)));
        document.insert(QStringLiteral("assistWeight"), FormatFloat(t6, assist));
        document.insert(QStringLiteral("impurities"), FormatFloat(t6, current));
        document.insert(QStringLiteral("totalWeigh"), FormatFloat(t6, total));
        // The first scale is the one that weighed the transfer, the second is this one.
        document.insert(QStringLiteral("loadometerNo1"), source.loadometerNo2);
        document.insert(QStringLiteral("loadometerName1"), source.loadometerName2);
        document.insert(QStringLiteral("loadometerNumber1"), w.arriveNo);
        document.insert(QStringLiteral("loadometerNo2"), PWLoadometer.loadometerNo);
        document.insert(QStringLiteral("loadometerName2"), PWLoadometer.loadometerName);
        document.insert(QStringLiteral("loadometerNumber2"), w.leaveNo);
        document.insert(QStringLiteral("tFlag"), QStringLiteral("0"));
        document.insert(QStringLiteral("ttype"), QStringLiteral("12"));
        document.insert(QStringLiteral("originalVoucher"), w.arriveNo);
        document.insert(QStringLiteral("goodName"), TicketGoodsText(goods));
        document.insert(QStringLiteral("loadName1"), TicketGoodsText(outWarehouses));
        document.insert(QStringLiteral("loadName2"), TicketGoodsText(inWarehouses));
        document.insert(QStringLiteral("numberCases"), cases);
        document.insert(QStringLiteral("remark"), remark);
        document.insert(QStringLiteral("freeItem1"), pictureText);
        // The re-weighing stands whatever the second site answers, but a missing document is told.
        QString refused;
        if (!HL2ReceiptSale_Save(JsonToText(document), &refused))
            TellFailedAfterSave(w.carNo, kReceiptSaleFailed, KtTrim(refused));

        w.printTime = w.arriveWeighTime;
        w.reprintMark.clear();
        // The gate opens only once the ticket is printed. Otherwise the truck is told to ask for a
        // reprint, and the saved weighing stays.
        if (PrintBusinessTicket(QStringLiteral("Recheck"), w, [](TPWBaseWeight &r) {
                return Ticket_PrintRecheck(QStringLiteral("PrintOut"), QString(), r);
            })) {
            OpenBusinessGate();
            BusinessAnnounce(QStringLiteral("重车复磅成功且已打印,请拿小票后下磅"), 0);
        } else {
            BusinessAnnounce(QStringLiteral("重车复磅成功但打印失败,请联系现场人员补打"), 0);
        }
    } catch (...) {
    }
}
