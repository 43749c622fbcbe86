// Lane B end to end: a camera plate queued -> plate change -> cement lookup -> weight ->
// curtains -> weigh -> pictures -> saved weighing -> exit barrier -> ticket -> finish -> next
// queued truck; then the second weighing with its stock document and ticket, against real
// peers on 127.0.0.1 and the recording office.
#include <gtest/gtest.h>

#include "LaneBStation.h"
#include "ProgramFolder.h"

namespace {

// kPlate1 is the truck followed through both weighings and kPlate2 the one that waits behind it.
// The two table codes go into the stubbed lookup answer and choose the saver: a sale goes to
// sal/firstWeigh and sal/secondWeigh, a purchase to pur/onceWeigh and pur/twiceWeigh.
const QString kPlate1 = QStringLiteral("闽C12345");
const QString kPlate2 = QStringLiteral("闽D67890");
const QString kSale = QStringLiteral("sal_order_entry");
const QString kPurchase = QStringLiteral("pur_arrival_entry");

// Stands in for the operator at the plate keyboard. The hook hands back the plate it is shown and
// returns true, so a click on BtnCarOutput takes up whatever edt_outputPlate holds at that moment.
// Without it the button would need somebody at the dialog.
void TypeThePlateShown(TFrmMain_publicWeight &w)
{
    w.plateKeyboardHook = [](const QString &shown, QString &typed) {
        typed = shown;
        return true;
    };
}

} // namespace

TEST(LaneBEndToEnd, CementSaleBothWeighingsStockOutDocumentAndTickets)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    TypeThePlateShown(w);
    ASSERT_TRUE(w.RzPanel_MidRight->isHidden());

    // The traffic camera's plate is only queued; the lane stays idle.
    s.due(LaneBStation::line(kPlate1, kSale, QStringLiteral("1")));
    // The camera event arrives through the event loop, so the test waits for the queue field
    // instead of reading it at once. edt_outputPlate is the queue and edt_carNo_output the truck
    // on the lane; the empty lane field and the zero lookups prove that queueing alone starts
    // nothing.
    ASSERT_TRUE(s.fireItc(kPlate1));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_outputPlate->text() == kPlate1; }));
    EXPECT_TRUE(w.edt_carNo_output->text().isEmpty());
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/pur/isWeigh")), 0);

    // The plate change takes it up: looked up as an entry (12), LED lines, no barrier.
    w.BtnCarOutput->click();
    EXPECT_EQ(w.edt_carNo_output->text(), kPlate1);
    EXPECT_EQ(w.lbl_outputPlate->text(), QStringLiteral("进场过磅"));
    // The camera that brought the truck is remembered here, because later steps depend on it: the
    // weighing looks up with the left camera's type, and the exit barrier is raised at the
    // opposite camera.
    EXPECT_EQ(w.triggerCameraB, FindCameraById(cidBLeft));
    EXPECT_EQ(s.lookupTypes(), QList<int>{12});
    EXPECT_EQ(s.body(QStringLiteral("api/sys/pur/isWeigh")).value(QStringLiteral("code")).toString(), kPlate1);
    EXPECT_EQ(s.itcGates(), 0);
    EXPECT_TRUE(s.itcShowed(kPlate1 + QStringLiteral("请上磅")));
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽C12345请上B地磅 【触发成功】")));

    // The empty truck settles with the curtains clear; the weigh button weighs it.
    ASSERT_TRUE(s.settleB(15200));
    // The answers must be in place before the click. The weighing runs to its end inside click(),
    // which is why the checks below read the results without waiting. The two one-time upload
    // answers are used up in order, b3 for picture 3 and b4 for picture 4, and are joined by a
    // comma in carArriveImage.
    s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::ok());
    s.office.replyOnce(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/b3.jpg")));
    s.office.replyOnce(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/b4.jpg")));
    w.BtnWeightB->click();

    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 1) << s.f.memoLines().join('\n').toStdString();
    const QJsonObject first = s.body(QStringLiteral("api/sys/sal/firstWeigh"));
    EXPECT_EQ(first.value(QStringLiteral("carNo")).toString(), kPlate1);
    EXPECT_EQ(first.value(QStringLiteral("billId")).toString(), QStringLiteral("SO1"));
    // The scale reports kilograms and the back office gets tonnes as text without trailing zeros:
    // 15200 becomes "15.2".
    EXPECT_EQ(first.value(QStringLiteral("carArriveWeightAmount")).toString(), QStringLiteral("15.2"));
    EXPECT_EQ(first.value(QStringLiteral("carArriveMachine")).toString(), QStringLiteral("一号地磅"));
    EXPECT_EQ(first.value(QStringLiteral("carArriveImage")).toString(), QStringLiteral("/image/b3.jpg,/image/b4.jpg"));
    // The weighing number is made by the console, not by the back office: "in" plus 32 more
    // characters gives the 34 checked here. The same number must turn up again in weightInfoB, in
    // the QR text and in the lookup answer for the second weighing.
    const QString arriveNo = first.value(QStringLiteral("carArriveNo")).toString();
    EXPECT_TRUE(arriveNo.startsWith(QStringLiteral("in")) && arriveNo.size() == 34) << arriveNo.toStdString();
    // The weighing looks the truck up again before it saves, with the arrival's type less ten: 12
    // at the arrival, 2 at the weighing. The extra parentheses keep the macro from splitting the
    // list at its comma.
    EXPECT_EQ(s.lookupTypes(), (QList<int>{12, 2}));
    const auto uploads = s.office.requestsTo(QStringLiteral("api/sys/file/upload64Img"));
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_FALSE(uploads[0].json().contains(QStringLiteral("imageName")));
    EXPECT_TRUE(s.memoHas(QStringLiteral("上传图片3成功")));
    EXPECT_TRUE(s.memoHas(QStringLiteral("上传图片4成功")));

    EXPECT_TRUE(w.weighedB);
    EXPECT_FALSE(w.weighBusyB);
    EXPECT_EQ(w.lbl_outputPlate->text(), QStringLiteral("已完成"));
    EXPECT_EQ(w.weightInfoB.carArriveNo, arriveNo);
    EXPECT_EQ(s.gatesOf(cidBRight), 1); // the exit barrier is the other camera's
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽C12345  提货单一次称重成功！15.2")));

    // The loading ticket on the entry printer, its QR text and picture.
    const FakeOfficeState &office = s.officeApp.state();
    // office is a reference to the live recording, not a copy. After the second ticket the same
    // variable shows the new caption and cells, while printedOn keeps growing with one entry per
    // printed ticket. Cells are addressed by row, then column, counted from 1.
    EXPECT_EQ(office.printedOn, QStringList{QStringLiteral("入口打印机")});
    EXPECT_EQ(office.caption, QStringLiteral("装货单"));
    EXPECT_EQ(office.cell(1, 1), QStringLiteral("水泥公司"));
    EXPECT_EQ(office.cell(13, 2), QStringLiteral("2026-12-16 10:00:00"));
    EXPECT_EQ(office.cell(3, 2), QStringLiteral("XS2026001"));
    EXPECT_EQ(office.cell(4, 2), kPlate1);
    EXPECT_EQ(office.cell(7, 2), QStringLiteral("30吨"));
    EXPECT_EQ(office.cell(10, 2), QStringLiteral("闽南K01"));
    EXPECT_EQ(office.cell(12, 2), QStringLiteral("2026-12-15"));
    ASSERT_EQ(s.qrTexts.size(), 1);
    const QString sep(QChar(0x00A4));
    // The QR text is eleven fields joined by U+00A4, and a reader can tell them apart by position
    // alone, so adding, dropping or moving one changes the meaning of those after it. The weighing
    // number is the ninth.
    EXPECT_EQ(s.qrTexts[0], QStringList({"00", "30", "20261216 001", "闽南K01", "0", kPlate1, "P.O42.5", "罐式容器",
                                          arriveNo, "00", "建材客户"})
                                .join(sep));
    // The QR picture is written into the program's Image folder and is gone again once the ticket
    // has been printed, so qrFiles holds a path that no longer exists.
    EXPECT_EQ(QFileInfo(s.qrFiles[0]).absolutePath(), QFileInfo(ExePath(QStringLiteral("Image"))).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(s.qrFiles[0]));
    ASSERT_EQ(office.pictures.size(), 1);
    // The QR picture is square and sized by the shorter side of its cell range, so it fits: the
    // height of 40 less 4 gives 36, where the width of 120 would give 116 and run over the rows
    // below.
    EXPECT_EQ(office.pictures[0].rect.left, office.range.left + 3);
    EXPECT_EQ(office.pictures[0].rect.width, 36.0); // 40 high, 120 wide: 40 - 4
    EXPECT_TRUE(w.msgPanel->isHidden());

    // Truck 2 at the exit camera while truck 1 stands on the scale: only queued.
    ASSERT_TRUE(s.firePlate(cidBRight, kPlate2));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_outputPlate->text() == kPlate2; }));
    EXPECT_EQ(w.edt_carNo_output->text(), kPlate1);

    // Truck 1 drives off through curtain 4, the scale empties, the lane finishes and takes
    // truck 2 up at its camera (exit, 13), barrier raised.
    s.due(LaneBStation::line(kPlate2, kSale, QStringLiteral("1")));
    s.plc.setInputs(QStringLiteral("0001"));
    // The curtain must be seen as latched before the inputs go back to clear. Inputs are polled,
    // so an interruption that is set and removed straight away could pass between two polls and
    // the lane would never learn that the truck drove off. The last of the four input characters
    // belongs to curtain 4.
    ASSERT_TRUE(WaitUntil([&] { return w.curtainLatch4 == QStringLiteral("1"); }));
    s.plc.setInputs(QStringLiteral("0000"));
    s.scale.set(QStringLiteral("commB"), 0, true);
    // Nothing is pressed here: the finish follows from the latched curtain, clear inputs and a
    // steady zero on the scale, all noticed by polling. Truck 2 appearing on the lane shows that
    // the finish ran and went on to the queue.
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_output->text() == kPlate2; }));
    EXPECT_FALSE(w.weighedB);
    EXPECT_EQ(s.lookupTypes().last(), 13);
    // The barrier count is cumulative: the first opening let truck 1 out, the second lets truck 2
    // in.
    EXPECT_EQ(s.gatesOf(cidBRight), 2);

    // Truck 2 is cleared unweighed; truck 1 comes back at the exit camera for its second
    // weighing, taken up by the plate change.
    s.f.confirmAnswer = true;
    // The lane holds an unweighed truck, so the button asks first, and confirmAnswer supplies the
    // yes. The queue field still shows the same plate as the lane and is emptied with it; a
    // different plate would have stayed queued.
    w.BtnClearB->click();
    EXPECT_TRUE(s.f.questions.contains(QStringLiteral("未过磅B,确定清空车牌吗？")));
    EXPECT_TRUE(w.edt_carNo_output->text().isEmpty());
    EXPECT_TRUE(w.edt_outputPlate->text().isEmpty());
    // State "2" makes the lookup answer describe a truck that has been weighed once. It carries
    // the first weighing's number and weight, since the lane was cleared in between and the second
    // ticket has to print 15.2 again.
    s.due(LaneBStation::line(kPlate1, kSale, QStringLiteral("2"),
                             {{QStringLiteral("carArriveNo"), arriveNo},
                              {QStringLiteral("carArriveWeightAmount"), QStringLiteral("15.2")}}));
    ASSERT_TRUE(s.firePlate(cidBRight, kPlate1));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_outputPlate->text() == kPlate1; }));
    w.BtnCarOutput->click();
    EXPECT_EQ(w.lbl_outputPlate->text(), QStringLiteral("出场过磅"));
    // The stubbed net weight agrees with the two readings: 45230 kg is 45.23, and 45.23 - 15.2 =
    // 30.03.
    ASSERT_TRUE(s.settleB(45230));
    s.office.reply(QStringLiteral("api/sys/sal/secondWeigh"),
                   FakeReply::ok(QJsonObject{{QStringLiteral("netWeight"), QStringLiteral("30.03")}}));
    // Saving the stock-out document returns no number, so the console asks for it afterwards by
    // sourceVoucherId. The XSCK001 from that page is what the ticket prints in cell(6, 7).
    s.office.reply(QStringLiteral("api/sys/stk/saveStkOutSale"), FakeReply::ok());
    s.office.reply(QStringLiteral("api/sys/stk/getStkOutSalePage"),
                   FakeReply::ok(QJsonObject{{QStringLiteral("list"),
                                              QJsonArray{QJsonObject{{QStringLiteral("billNo"), QStringLiteral("XSCK001")}}}}}));
    w.BtnWeightB->click();

    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/sal/secondWeigh")), 1) << s.f.memoLines().join('\n').toStdString();
    const QJsonObject second = s.body(QStringLiteral("api/sys/sal/secondWeigh"));
    EXPECT_EQ(second.value(QStringLiteral("carLeaveWeightAmount")).toString(), QStringLiteral("45.23"));
    EXPECT_TRUE(second.value(QStringLiteral("carLeaveNo")).toString().startsWith(QStringLiteral("ou")));
    // For a sale the warehouse comes from the looked-up order line, not from the console's own
    // setting. The second weighing is refused when it is empty.
    EXPECT_EQ(second.value(QStringLiteral("stockId")).toString(), QStringLiteral("CK01"));
    EXPECT_EQ(second.value(QStringLiteral("entryId")).toString(), QStringLiteral("E1"));
    const QJsonObject document = s.body(QStringLiteral("api/sys/stk/saveStkOutSale"));
    EXPECT_EQ(document.value(QStringLiteral("sourceVoucherId")).toString(), QStringLiteral("SO1"));
    EXPECT_EQ(document.value(QStringLiteral("billDate")).toString(), QStringLiteral("2026-12-16"));
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽C12345  提货单二次称重成功！45.23 已生成销售出库单")));
    EXPECT_EQ(s.body(QStringLiteral("api/sys/stk/getStkOutSalePage")).value(QStringLiteral("sourceVoucherId")).toString(),
              QStringLiteral("SO1"));
    EXPECT_EQ(s.itcGates(), 1); // started at the exit camera: leaves at the entry camera

    // The sales-outbound ticket on the exit printer.
    EXPECT_EQ(office.printedOn, (QStringList{QStringLiteral("入口打印机"), QStringLiteral("出口打印机")}));
    EXPECT_EQ(office.caption, QStringLiteral("销售出库单"));
    EXPECT_EQ(office.cell(15, 7), QStringLiteral("2026-12-16 10:00:00"));
    EXPECT_EQ(office.cell(5, 1), kPlate1);
    EXPECT_EQ(office.cell(5, 7), QStringLiteral("闽南"));
    EXPECT_EQ(office.cell(6, 7), QStringLiteral("XSCK001"));
    EXPECT_EQ(office.cell(8, 6), QStringLiteral("30.03"));
    // Column 4 holds the empty weight and column 7 the loaded one, whichever was weighed first. A
    // sale arrives empty, so 15.2 is its first weighing; in the purchase test the same cells show
    // 14 from the second and 40 from the first.
    EXPECT_EQ(office.cell(12, 4), QStringLiteral("15.2"));
    EXPECT_EQ(office.cell(12, 7), QStringLiteral("45.23"));
    // Still one QR text, the loading ticket's: the sales-outbound ticket carries none.
    EXPECT_EQ(s.qrTexts.size(), 1);
}

TEST(LaneBEndToEnd, CementPurchaseUnloadingTicketStockInDocument)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    TypeThePlateShown(w);
    // A purchase is booked into the warehouse set on the console, so these two values must
    // reappear in the stock-in document below.
    w.stockId = QStringLiteral("CK09");
    w.stockName = QStringLiteral("散装库");
    const QJsonObject extra{{QStringLiteral("billNo"), QStringLiteral("CG2026001")}};

    // First weighing of the loaded truck: the unloading ticket.
    s.due(LaneBStation::line(kPlate1, kPurchase, QStringLiteral("0"), extra));
    // Writing straight into the queue field imitates a plate entered by hand. No camera is
    // involved, so the lookup goes out as type 11 instead of 12 or 13.
    w.edt_outputPlate->setText(kPlate1);
    w.BtnCarOutput->click();
    ASSERT_EQ(w.lbl_outputPlate->text(), QStringLiteral("进场过磅"));
    EXPECT_EQ(s.lookupTypes(), QList<int>{11}); // typed, no camera
    ASSERT_TRUE(s.settleB(40000));
    s.office.reply(QStringLiteral("api/sys/pur/onceWeigh"), FakeReply::ok());
    w.BtnWeightB->click();
    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/pur/onceWeigh")), 1) << s.f.memoLines().join('\n').toStdString();
    EXPECT_TRUE(s.memoHas(QStringLiteral("送货单一次称重成功！40")));
    const FakeOfficeState &office = s.officeApp.state();
    EXPECT_EQ(office.printedOn, QStringList{QStringLiteral("入口打印机")});
    EXPECT_EQ(office.caption, QStringLiteral("车毛重单"));
    EXPECT_EQ(office.cell(3, 2), QStringLiteral("CG2026001"));
    EXPECT_EQ(office.cell(6, 2), QStringLiteral("40"));
    EXPECT_EQ(office.cell(7, 2), QStringLiteral("一号地磅"));
    // The rows are hidden by a height of zero. The default of -1 makes a row whose height was
    // never set fail, instead of passing as zero.
    for (int row = 15; row <= 20; ++row)
        EXPECT_EQ(office.rowHeights.value(row, -1), 0.0) << row;
    EXPECT_TRUE(office.pictures.isEmpty());

    // The operator clears the weighed lane; the empty truck comes back for its second weighing.
    w.BtnClearB->click();
    EXPECT_TRUE(w.edt_carNo_output->text().isEmpty());
    s.due(LaneBStation::line(kPlate1, kPurchase, QStringLiteral("2"),
                             {{QStringLiteral("billNo"), QStringLiteral("CG2026001")},
                              {QStringLiteral("carArriveNo"), QStringLiteral("in1")},
                              {QStringLiteral("carArriveWeightAmount"), QStringLiteral("40")}}));
    w.edt_outputPlate->setText(kPlate1);
    w.BtnCarOutput->click();
    ASSERT_TRUE(s.settleB(14000));
    // The source of the stock-in document is the voucher id from this answer, AR7, while the sale
    // uses the order's own id. The net weight fits the readings: 40 - 14 = 26.
    s.office.reply(QStringLiteral("api/sys/pur/twiceWeigh"),
                   FakeReply::ok(QJsonObject{{QStringLiteral("sourceVoucherId"), QStringLiteral("AR7")},
                                             {QStringLiteral("netWeight"), QStringLiteral("26")}}));
    s.office.reply(QStringLiteral("api/sys/stk/saveStkInPurchase"), FakeReply::ok());
    s.office.reply(QStringLiteral("api/sys/stk/getStkInPurchasePage"),
                   FakeReply::ok(QJsonObject{{QStringLiteral("list"),
                                              QJsonArray{QJsonObject{{QStringLiteral("billNo"), QStringLiteral("CGRK001")}}}}}));
    w.BtnWeightB->click();
    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/pur/twiceWeigh")), 1);
    const QJsonObject document = s.body(QStringLiteral("api/sys/stk/saveStkInPurchase"));
    EXPECT_EQ(document.value(QStringLiteral("stockId")).toString(), QStringLiteral("CK09"));
    EXPECT_EQ(document.value(QStringLiteral("stockName")).toString(), QStringLiteral("散装库"));
    EXPECT_EQ(document.value(QStringLiteral("sourceVoucherId")).toString(), QStringLiteral("AR7"));
    EXPECT_EQ(document.value(QStringLiteral("billDate")).toString(), QStringLiteral("2026-12-16"));
    EXPECT_TRUE(s.memoHas(QStringLiteral("送货单二次称重成功！14 已生成采购入库单")));
    // The purchase document's number is looked up by the arrival's bill number, where the sale
    // uses the source voucher id.
    EXPECT_EQ(s.body(QStringLiteral("api/sys/stk/getStkInPurchasePage")).value(QStringLiteral("arrivalBillNo")).toString(),
              QStringLiteral("CG2026001"));
    EXPECT_EQ(office.printedOn.last(), QStringLiteral("出口打印机"));
    EXPECT_EQ(office.caption, QStringLiteral("采购入库单"));
    EXPECT_EQ(office.cell(5, 7), QStringLiteral("CGRK001"));
    EXPECT_EQ(office.cell(8, 6), QStringLiteral("26"));
    EXPECT_EQ(office.cell(12, 4), QStringLiteral("14"));
    EXPECT_EQ(office.cell(12, 7), QStringLiteral("40"));
}

TEST(LaneBEndToEnd, TicketThatFailsIsToldAndTheWeighingStaysSaved)
{
    // The table holds one way to break the ticket per row. The lambdas capture nothing, so they
    // convert to plain function pointers, and each gets the running station to act on. told is the
    // text expected after the common prefix.
    const struct {
        const char *label;
        void (*breakIt)(LaneBStation &s);
        const char *told;
    } cases[] = {
        {"no template",
         [](LaneBStation &) { QFile::remove(PWExcelDir + QStringLiteral("/03卸货单.xlsx")); },
         "没有03卸货单的Excel模板！"},
        {"no office", [](LaneBStation &s) { s.officeApp.state().unavailable = true; }, kTicketNoOfficeText},
        {"office fails printing", [](LaneBStation &s) { s.officeApp.state().failOn = QStringLiteral("printOut"); },
         "Excel打印出错,请核对是否已出票"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new station per case keeps request counts, memo lines and the broken state from
        // leaking into the next one. The break is applied after start() and before the weighing,
        // so start-up itself runs undisturbed.
        LaneBStation s;
        TFrmMain_publicWeight &w = s.start();
        TypeThePlateShown(w);
        c.breakIt(s);
        s.due(LaneBStation::line(kPlate1, kPurchase, QStringLiteral("0")));
        w.edt_outputPlate->setText(kPlate1);
        w.BtnCarOutput->click();
        ASSERT_TRUE(s.settleB(40000));
        s.office.reply(QStringLiteral("api/sys/pur/onceWeigh"), FakeReply::ok());
        w.BtnWeightB->click();
        ASSERT_EQ(s.office.count(QStringLiteral("api/sys/pur/onceWeigh")), 1);
        // The weighing is saved and marked as done whatever becomes of the ticket. If a print
        // failure cleared weighedB, the truck could be weighed and saved twice.
        EXPECT_TRUE(w.weighedB);
        EXPECT_EQ(w.lbl_outputPlate->text(), QStringLiteral("已完成"));
        EXPECT_TRUE(s.memoHas(QStringLiteral("送货单一次称重成功！40")));
        EXPECT_TRUE(s.officeApp.state().printedOn.isEmpty());
        // The operator reads the failure in the memo, and the same text goes to the error log,
        // where it outlasts the session.
        const QString told = QStringLiteral("车号:闽C12345 小票打印失败 ") + QString::fromUtf8(c.told);
        EXPECT_TRUE(s.memoHas(told)) << s.f.memoLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(ReadLogText(QStringLiteral("ErrorLog")).contains(told));
    }
}

// Lane A's double-tap test drives the laid-out button row; lane B's panel stays hidden, so here
// the drive-off is pressed straight while the weighing's save waits.
TEST(LaneBEndToEnd, DriveOffRefusedWhileTheWeighingIsInFlight)
{
    LaneBStation s;
    TFrmMain_publicWeight &w = s.start();
    TypeThePlateShown(w);
    s.due(LaneBStation::line(kPlate1, kSale, QStringLiteral("1")));
    ASSERT_TRUE(s.fireItc(kPlate1));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_outputPlate->text() == kPlate1; }));
    w.BtnCarOutput->click();
    ASSERT_EQ(w.triggerCameraB, FindCameraById(cidBLeft));
    ASSERT_TRUE(s.settleB(15200));
    s.office.reply(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/b.jpg")));
    // The delayed answer keeps the save open long enough for the drive-off to be pressed inside
    // it. The weighing waits in an event loop, so other clicks do get through, and it takes
    // LaneWeighingInFlight to refuse them.
    s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::delayed(300));
    bool inFlight = false;
    WhenRequested duringTheSave(s.office, QStringLiteral("api/sys/sal/firstWeigh"), [&] {
        inFlight = w.LaneWeighingInFlight(2);
        w.BtnDownB->click();
    });
    w.BtnWeightB->click();

    // Proves that the callback ran; without this check the refusal below might be tested against a
    // press that never happened.
    ASSERT_TRUE(duringTheSave.done());
    EXPECT_TRUE(inFlight);
    EXPECT_TRUE(s.memoHas(QStringLiteral("正在称重,请等称重完成再下磅")));
    EXPECT_FALSE(w.driveOffConfirmedB);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/sal/firstWeigh")), 1);
    EXPECT_TRUE(w.weighedB);
    // One save, one success line and one barrier opening: the refused press neither broke off the
    // weighing nor started a second one.
    EXPECT_EQ(s.memoCount(QStringLiteral("提货单一次称重成功")), 1);
    EXPECT_EQ(s.gatesOf(cidBRight), 1); // the weighing's own exit barrier, once
    EXPECT_EQ(s.itcGates(), 0);
}
