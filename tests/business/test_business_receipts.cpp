// Second weighings against goods lines: second-site receipts, sales pickup and warehouse transfer,
// through the dispatcher and on their own, with the back offices on loopback.
#include "BusinessStation.h"

#include <QJsonDocument>

namespace {

const QString kPlate = QStringLiteral("闽A12345");

// Builds one goods line in the form the back office lists it, with the weight as text. Order and
// richardWeight stay empty by default, so a plain line brings no deduction. The id is L1 even when
// a test lists two lines, so the id cannot tell them apart here.
QJsonObject Line(const QString &weight, const QString &unit, const QString &goods = QStringLiteral("螺纹钢"),
                 const QString &order = QString(), const QString &richard = QString())
{
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("L1")},
                       {QStringLiteral("arriveType"), QStringLiteral("销售提货")},
                       {QStringLiteral("weight"), weight},
                       {QStringLiteral("goodsUnit"), unit},
                       {QStringLiteral("goodsName2"), goods},
                       {QStringLiteral("outWarehouseName"), QStringLiteral("一号库")},
                       {QStringLiteral("inWarehouseName"), QStringLiteral("二号库")},
                       {QStringLiteral("outOrderNo"), order},
                       {QStringLiteral("richardWeight"), richard},
                       {QStringLiteral("customerName"), QStringLiteral("甲公司")}};
}

// Wraps the lines in the answer envelope, code 0 with data.list. The weighing methods take this
// raw text beside the first line already parsed, and the shipped weight is the sum over the whole
// list in it, not the weight of that first line.
QString Answer(const QJsonArray &lines)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("code"), 0},
                                                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), lines}}}})
                                 .toJson(QJsonDocument::Compact));
}

TPWBaseWeight Weighing(const QString &first, const QString &second)
{
    TPWBaseWeight w;
    w.id = QStringLiteral("B1");
    w.carNo = kPlate;
    w.arriveNo = QStringLiteral("RK1");
    w.leaveSerial = QStringLiteral("S");
    w.arriveWeighAmount = first;
    w.leaveWeighAmount = second;
    return w;
}

// With 15 t shipped the net must lie from 15 * 1.0005 = 15.0075 to 15 * 1.0013 = 15.0195, so a net
// equal to the shipped weight is already too low. The number that ends a refusal is (shipped -
// net) / shipped: a net of 15.03 gives -0.002 and a net of 14.88 gives 0.008.
TEST(GoodsLineWeighing, PickupToleranceTable)
{
    // Default rates: +0.13 %, +0.05 % of the shipped weight.
    struct Case {
        const char *name;
        QJsonArray lines;
        // In tonnes, against a first weight of 15.2 in every row: 30.21 means a net of 15.01.
        QString second;
        QString configH; // H-beam switch
        QString msg;     // empty: saved
    };
    const QJsonArray tenAndFive{Line("10", "支"), Line("5", "支")};
    // The bounds themselves count as inside. For 0.1 + 2.2 shipped the lower bound is 2.3 * 1.0005
    // = 2.30115, just what 17.50115 - 15.2 gives on paper, so a comparison of raw doubles would
    // refuse a good weighing. In the deduction row both lines carry 120 kg for order CK1, and the
    // net becomes 15 - 0.12 = 14.88, not 14.76.
    const Case cases[] = {
        {"below the lower bound", tenAndFive, "30.2", "", "净重15低于出货重量15的【15.0075~15.0195】 0"},
        {"inside", tenAndFive, "30.21", "", ""},
        {"kilograms as tonnes", QJsonArray{Line("10000", "Kg"), Line("5000", "公斤")}, "30.2", "",
         "净重15低于出货重量15的【15.0075~15.0195】 0"},
        {"above the upper bound", tenAndFive, "30.23", "", "净重15.03超过出货重量15的【15.0075~15.0195】 -0.002"},
        {"exactly the lower bound", tenAndFive, "30.2075", "", ""},
        {"exactly the upper bound", tenAndFive, "30.2195", "", ""},
        // Equal to the bounds at six decimals while the raw sums lie a last bit beyond them.
        {"lower bound at six decimals, below it as raw doubles", QJsonArray{Line("0.1", "支"), Line("2.2", "支")},
         "17.50115", "", ""},
        {"upper bound at six decimals, above it as raw doubles", QJsonArray{Line("0.1", "支"), Line("3.3", "支")},
         "18.60442", "", ""},
        {"one order's deduction counted once",
         QJsonArray{Line("10", "支", "螺纹钢", "CK1", "120"), Line("5", "支", "螺纹钢", "CK1", "120")}, "30.2", "",
         "净重14.88(已扣120KG) 低于出货重量15的【15.0075~15.0195】 0.008"},
        {"H-beam, switch off: no lower bound", QJsonArray{Line("10", "支", "热轧H型钢"), Line("5", "支", "热轧H型钢")},
         "29.2", "0", ""},
        {"two goods, one of them section steel", QJsonArray{Line("10", "支", "型钢A"), Line("5", "支", "圆钢")}, "29.2",
         "0", ""},
        {"H-beam, switch on with its own band", QJsonArray{Line("10", "支", "热轧H型钢"), Line("5", "支", "热轧H型钢")},
         "29.2", "1", "净重14低于出货重量15的【14.85~15.15】 0.06667"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        // The configs live outside the station, so each row writes its own switch and band.
        // Switched on, these rates replace the default ones: 15 * 0.99 = 14.85 to 15 * 1.01 =
        // 15.15. Switched off, a net of 14 passes, and one section-steel line among two goods is
        // enough for that.
        PWBaseConfigs[TPWConfigKey::enableSteel_hxg].configName = c.configH;
        PWBaseConfigs[TPWConfigKey::enableSteel_hxg].configValue2 = QStringLiteral("-0.01");
        PWBaseConfigs[TPWConfigKey::enableSteel_hxg].configValue3 = QStringLiteral("0.01");
        s.saves(QStringLiteral("15.2"));
        s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(R"({"code":0})"));
        TPWBaseWeight rec = Weighing(QStringLiteral("15.2"), c.second);
        TPWBaseWeightDetail first;
        BaseWeightDetail_ReadJson(first, c.lines.at(0));
        // The last argument decides what a violation does: true refuses the weighing, false saves
        // it as a password override, as the operator mode test below shows.
        const bool saved = w.WeighSalesPickupOut(rec, first, Answer(c.lines), true);
        EXPECT_EQ(saved, c.msg.isEmpty());
        // A refusal has to come before the first write. If one office were written and the other
        // not, a weighing would stand without its document or a document without its weighing.
        EXPECT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), saved ? 1 : 0);
        EXPECT_EQ(s.hl2.count(QStringLiteral("api/sys/saveReceiptSale")), saved ? 1 : 0);
        // The text is compared for refusals alone, because a saved weighing ends with its success
        // message in the same field.
        if (!saved) {
            EXPECT_EQ(rec.msg, c.msg);
        }
    }
}

TEST(GoodsLineWeighing, PickupEndToEndThroughTheDispatcher)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    // The scale speaks kilograms while the records hold tonnes: 30210 becomes 30.21. With the
    // first weight of 15.2 the net is 15.01, inside the band for the 15 t of goods below, so the
    // pickup goes through without a password.
    ASSERT_TRUE(s.truckOn(kPlate, 30210));
    s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("00无"), QStringLiteral("15.2")));
    QJsonArray lines{Line("10", "支", "螺纹钢", "CK1"), Line("5000", "KG", "盘 螺", "CK2")};
    // The ship number is put on the first line alone, and the document must still show it in
    // freeItem0. toObject() returns a copy, so the changed line has to be written back into the
    // array.
    QJsonObject firstLine = lines[0].toObject();
    firstLine.insert(QStringLiteral("carType"), QStringLiteral("1"));
    firstLine.insert(QStringLiteral("shipNo"), QStringLiteral("船8"));
    lines[0] = firstLine;
    s.detailLines(lines);
    s.saves(QStringLiteral("15.2"));
    s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(R"({"code":0})"));

    EXPECT_TRUE(s.weighNoCard());

    const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/updateBaseWeight"));
    // The open record came in as 00无. The type saved with the second weighing is found from the
    // arriveType of the goods lines, with its number put in front.
    EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("30销售提货"));
    EXPECT_EQ(saved.value(QStringLiteral("leaveweighAmount")).toString(), QStringLiteral("30.21"));
    EXPECT_FALSE(saved.contains(QStringLiteral("note")));
    ASSERT_EQ(s.hl2.count(QStringLiteral("api/sys/saveReceiptSale")), 1);
    const QJsonObject doc = s.hl2.requestsTo(QStringLiteral("api/sys/saveReceiptSale")).first().json();
    EXPECT_EQ(doc.value(QStringLiteral("carNo")).toString(), kPlate);
    // The truck leaves loaded, so the second weight is the gross and the first one the tare. For a
    // receipt the two change places.
    EXPECT_EQ(doc.value(QStringLiteral("grossWeight")).toString(), QStringLiteral("30.21"));
    EXPECT_EQ(doc.value(QStringLiteral("tareWeight")).toString(), QStringLiteral("15.2"));
    EXPECT_EQ(doc.value(QStringLiteral("netWeight")).toString(), QStringLiteral("15.01"));
    EXPECT_EQ(doc.value(QStringLiteral("ttype")).toString(), QStringLiteral("1"));
    EXPECT_EQ(doc.value(QStringLiteral("loadometerNumber1")).toString(), QStringLiteral("RK1"));
    EXPECT_EQ(doc.value(QStringLiteral("loadometerNumber2")).toString(), QStringLiteral("CK1"));
    EXPECT_EQ(doc.value(QStringLiteral("totalWeigh")).toString(), QStringLiteral("15"));
    EXPECT_EQ(doc.value(QStringLiteral("supplierName")).toString(), QStringLiteral("甲公司"));
    // The names form a comma list in which a name with a blank is put in quotes. Without the
    // quotes a reader that also splits at blanks would take 盘 螺 for two goods.
    EXPECT_EQ(doc.value(QStringLiteral("goodName")).toString(), QStringLiteral("螺纹钢,\"盘 螺\""));
    EXPECT_EQ(doc.value(QStringLiteral("loadName1")).toString(), QStringLiteral("一号库"));
    // The lines do name a receiving warehouse, 二号库, but a pickup leaves it out of the document.
    // The transfer test below expects it.
    EXPECT_FALSE(doc.contains(QStringLiteral("loadName2")));
    EXPECT_EQ(doc.value(QStringLiteral("freeItem0")).toString(), QStringLiteral("船8"));
    EXPECT_EQ(doc.value(QStringLiteral("numberCases")).toString(), QStringLiteral("2"));
    const QJsonArray sent = doc.value(QStringLiteral("receiptSaleInfoList")).toArray();
    ASSERT_EQ(sent.size(), 2);
    // The lines are sent on in tonnes as well, not just summed in them: 5000 KG goes out as 5, in
    // step with totalWeigh 10 + 5 = 15.
    EXPECT_EQ(sent[1].toObject().value(QStringLiteral("weight")).toString(), QStringLiteral("5"));

    EXPECT_TRUE(w.weighedA);
    EXPECT_EQ(w.lastWeighingA.arriveType, QStringLiteral("30销售提货"));
    ASSERT_EQ(s.businessTickets.size(), 1u);
    EXPECT_EQ(s.businessTickets[0].kind, QStringLiteral("Pickup"));
    EXPECT_EQ(w.edt_msg->text(), QStringLiteral("销售提货过磅成功且已打印,请拿小票后下磅"));
    EXPECT_EQ(s.gatesOf(cidARight), 1);
}

TEST(GoodsLineWeighing, OperatorModeSavesAViolationWithItsText)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    s.saves(QStringLiteral("15.2"));
    s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(R"({"code":0})"));
    const QJsonArray lines{Line("10", "支"), Line("5", "支")};
    // The same net of 15 that the first row of the tolerance table refuses. Here it must be saved,
    // and the text of the violation must go along with it.
    TPWBaseWeight rec = Weighing(QStringLiteral("15.2"), QStringLiteral("30.2"));
    // An old remark must be replaced. If the new text were appended to it, the exact comparison
    // below would fail.
    rec.remark = QStringLiteral("stale");
    TPWBaseWeightDetail first;
    BaseWeightDetail_ReadJson(first, lines.at(0));
    EXPECT_TRUE(w.WeighWarehouseTransferOut(rec, first, Answer(lines), false));
    const QString tolerance = QStringLiteral("净重15低于出货重量15的【15.0075~15.0195】 0");
    EXPECT_EQ(rec.note, QStringLiteral("密码"));
    EXPECT_EQ(rec.remark, QStringLiteral("密码补打,") + tolerance);
    EXPECT_EQ(s.lastBody(QStringLiteral("api/sys/updateBaseWeight")).value(QStringLiteral("arriveType")).toString(),
              QStringLiteral("32仓库调拨"));
    const QJsonObject doc = s.hl2.requestsTo(QStringLiteral("api/sys/saveReceiptSale")).first().json();
    EXPECT_EQ(doc.value(QStringLiteral("ttype")).toString(), QStringLiteral("11"));
    // The second site gets the same remark as the main record, so the override and its reason can
    // be read at both offices.
    EXPECT_EQ(doc.value(QStringLiteral("remark")).toString(), QStringLiteral("密码补打,") + tolerance);
    EXPECT_EQ(doc.value(QStringLiteral("loadName2")).toString(), QStringLiteral("二号库"));
    // The lines carry a customer, yet a transfer between warehouses has none to name, so the key
    // must be absent and not just empty.
    EXPECT_FALSE(doc.contains(QStringLiteral("supplierName")));
    EXPECT_EQ(s.businessTickets.at(0).kind, QStringLiteral("WarehouseTransfer"));
    EXPECT_EQ(rec.msg, QStringLiteral("仓库调拨过磅成功且已打印,请拿小票后下磅"));
}

// The second site's document is made after the weighing is saved: a refusal leaves the weighing
// and its ticket standing and is told in the memo and the error log.
TEST(GoodsLineWeighing, ARefusedSecondSiteDocumentIsToldAndTheWeighingStands)
{
    // The code comes as a number in one answer and as text in the others, and both forms must be
    // understood. The blanks around a refusal's msg are trimmed: " 单据重复 " is told with a single
    // blank before it.
    struct Case {
        const char *name;
        bool transfer;
        QByteArray answer;
        QString told; // empty: nothing told
    } cases[] = {
        {"pickup, accepted", false, R"({"code":0})", {}},
        {"pickup, refused", false, R"({"code":"1","msg":" 单据重复 "})", "车号:闽A12345 二期收发货单生成失败 单据重复"},
        {"transfer, refused", true, R"({"code":"1","msg":"仓库未启用"})", "车号:闽A12345 二期收发货单生成失败 仓库未启用"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        s.saves(QStringLiteral("15.2"));
        s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(c.answer));
        const QJsonArray lines{Line("10", "支"), Line("5", "支")};
        // A net of 15.01 is inside the band, so the document's answer is the one thing that
        // differs between the rows.
        TPWBaseWeight rec = Weighing(QStringLiteral("15.2"), QStringLiteral("30.21"));
        TPWBaseWeightDetail first;
        BaseWeightDetail_ReadJson(first, lines.at(0));
        EXPECT_TRUE(c.transfer ? w.WeighWarehouseTransferOut(rec, first, Answer(lines), true)
                               : w.WeighSalesPickupOut(rec, first, Answer(lines), true));
        EXPECT_EQ(s.hl2.count(QStringLiteral("api/sys/saveReceiptSale")), 1);
        EXPECT_EQ(s.businessTickets.size(), 1u);
        // The message opens with the kind of weighing, 销售提货 or 仓库调拨, so the shared ending is what
        // both rows can be checked by.
        EXPECT_TRUE(rec.msg.endsWith(QStringLiteral("过磅成功且已打印,请拿小票后下磅"))) << rec.msg.toStdString();
        if (c.told.isEmpty()) {
            EXPECT_FALSE(s.memoHas(QStringLiteral("生成失败")));
        } else {
            EXPECT_TRUE(s.memoHas(c.told));
            EXPECT_TRUE(ReadLogText(QStringLiteral("ErrorLog")).contains(c.told));
        }
    }
}

// The truck came loaded with 40.5 and leaves empty, so the 12000 kg on the scale are the tare. The
// goods line's deliverGuid finds the second site's document, which gets the tare and gives back
// its serial number and remark for the weighing.
TEST(GoodsLineWeighing, ReceiptUpdatesTheDocumentAndSavesUnderItsType)
{
    BusinessStation s;
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 12000));
    s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("00无"), QStringLiteral("40.5")));
    // The line's wording and the saved type differ: 二期其它退货 is saved as 25二期其他退料. The two texts are
    // matched through a mapping, so neither can be built from the other by adding a number.
    s.detailLines(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("L1")},
                                         {QStringLiteral("arriveType"), QStringLiteral("二期其它退货")},
                                         {QStringLiteral("deliverGuid"), QStringLiteral("RS1")}}});
    s.saves(QStringLiteral("40.5"));
    s.hl2.reply(QStringLiteral("api/sys/getReceiptSale"),
                FakeReply::json(R"({"code":"0","data":{"id":"RS1","serialNumber":"XS-1","remark":" 发票A ",)"
                                R"("goodName":"废料","numberCases":"7"}})"));
    s.hl2.reply(QStringLiteral("api/sys/updateReceiptSale"), FakeReply::json(R"({"code":"0","data":{}})"));

    EXPECT_TRUE(s.weighNoCard());

    // The update is addressed by the id of the fetched document and carries the new tare of 12 t.
    // The remark " 发票A " comes back trimmed as the note of the weighing.
    const QJsonObject update = s.hl2.requestsTo(QStringLiteral("api/sys/updateReceiptSale")).first().json();
    EXPECT_EQ(update.value(QStringLiteral("id")).toString(), QStringLiteral("RS1"));
    EXPECT_EQ(update.value(QStringLiteral("tareWeight")).toString(), QStringLiteral("12"));
    EXPECT_EQ(update.value(QStringLiteral("freeItem1")).toString(), QStringLiteral("/image/in.jpg"));
    const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/updateBaseWeight"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("25二期其他退料"));
    EXPECT_EQ(saved.value(QStringLiteral("externalCode")).toString(), QStringLiteral("XS-1"));
    EXPECT_EQ(saved.value(QStringLiteral("note")).toString(), QStringLiteral("发票A"));
    EXPECT_TRUE(w.weighedA);
    EXPECT_EQ(s.businessTickets.at(0).kind, QStringLiteral("SalesReceipt"));
    EXPECT_EQ(w.edt_msg->text(), QStringLiteral("出场过磅成功且已打印,请拿小票后下磅"));
    EXPECT_EQ(s.gatesOf(cidARight), 1);
}

// Both refusals happen before the weighing is saved. A document that cannot be found is told in
// the station's own words, while a refused update passes on the second site's msg.
TEST(GoodsLineWeighing, ReceiptRefusals)
{
    struct Case {
        const char *name;
        QByteArray get, update;
        QString msg;
    } cases[] = {
        {"no document", R"({"code":"1","msg":"无记录"})", R"({"code":"0","data":{}})",
         QStringLiteral("找不到2期收料,请稍后重试")},
        {"update refused", R"({"code":"0","data":{"id":"RS1"}})", R"({"code":"1","msg":"已结算"})",
         QStringLiteral("已结算")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        // The saves are scripted to succeed although neither row may reach them, so a save made by
        // mistake would go through and show in the count below.
        s.saves();
        s.hl2.reply(QStringLiteral("api/sys/getReceiptSale"), FakeReply::json(c.get));
        s.hl2.reply(QStringLiteral("api/sys/updateReceiptSale"), FakeReply::json(c.update));
        TPWBaseWeight rec = Weighing(QStringLiteral("40.5"), QStringLiteral("12"));
        rec.externalCode = QStringLiteral("old");
        TPWBaseWeightDetail detail;
        detail.arriveType = QStringLiteral("二期成品收料");
        detail.deliverGuid = QStringLiteral("RS1");
        EXPECT_FALSE(w.WeighPhase2ReceiptOut(rec, detail, true));
        EXPECT_EQ(rec.msg, c.msg);
        // The order is document first, weighing second. This is the reverse of a pickup, whose
        // weighing is saved before its document, so a refusal here still stops the save and the
        // lane stays open for another try.
        EXPECT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), 0);
        EXPECT_FALSE(w.weighedA);
    }
}

} // namespace
