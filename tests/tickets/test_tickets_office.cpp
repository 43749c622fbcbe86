// Entry and exit tickets made by the installed LibreOffice from site-like templates, printed to a
// PDF and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "TicketOffice.h"
#include "TicketOfficeTest.h"
#include "TicketTemplates.h"
#include "Ticket_CementCamera.h"
#include "Ticket_PublicWeight.h"
#include "UnitPublicWeight.h"

namespace {

using TicketsOnLibreOffice = TicketOfficeTest;

// Prints through a template with more than one sheet and reads the PDF back, so the checks cover
// what reaches paper rather than what was written into cells.
TEST_F(TicketsOnLibreOffice, EntryTicketFromAThreeSheetTemplate)
{
    ASSERT_TRUE(bench.makeTemplates({"entry.fods"}, {PWExcelDir + "/进场过磅单.xlsx"}));
    // The mark is set without brackets; the ticket puts it in full-width ones behind the title, so
    // 补打 is read back as 进场过磅单（补打）.
    rec.reprintMark = "补打";
    ASSERT_TRUE(Ticket_PrintArrive("PrintOut", "", rec)) << rec.msg.toStdString();
    EXPECT_EQ(rec.msg, "");
    // No office was started ahead for this ticket, so the one that printed it has to be gone by
    // the time the call returns.
    EXPECT_EQ(bench.officesRunning(), 0);

    const QString text = PdfText(pdf);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    // 不应打印 is the text that must not reach paper. Together with the page count of 1 it shows that
    // the other sheets were dropped before printing.
    EXPECT_FALSE(text.contains("不应打印")) << "only sheet1 is left";
    EXPECT_TRUE(text.contains("进场过磅单（补打）"));
    EXPECT_EQ(line(text, "称重序号"), "称重序号 RK20261216001");
    EXPECT_EQ(line(text, "车牌号"), "车牌号 粤A12345");
    EXPECT_EQ(line(text, "过磅时间"), "过磅时间 2026-12-16 08:01:02");
    EXPECT_EQ(line(text, "毛重"), "毛重 35.12吨");
    EXPECT_EQ(line(text, "打印时间"), "打印时间 2026-12-16 08:40:00");
    EXPECT_EQ(PdfImageCount(pdf), 1) << "the QR picture";
    // The QR picture passes through a bitmap in the template folder. It has to be deleted after
    // printing, or each ticket would leave one behind.
    EXPECT_TRUE(QDir(PWExcelDir).entryList({"*.bmp"}).isEmpty()) << "the bitmap is removed";
}

// Both layouts are written to the same template path in turn and must give the same lines, so a
// site can use either without a change in the printing code.
TEST_F(TicketsOnLibreOffice, ExitTicketInBothLayouts)
{
    struct Case {
        QString fixture;
        QString printMark;
    } cases[] = {{"exit_unit.fods", "单位"}, {"exit_plain.fods", ""}};
    for (const Case &c : cases) {
        const std::string name = c.fixture.toStdString();
        ASSERT_TRUE(bench.makeTemplates({c.fixture}, {PWExcelDir + "/出场过磅单.xlsx"})) << name;
        // The PDF path is shared by the cases. Without the removal, a second print that wrote
        // nothing would pass on the first case's ticket.
        QFile::remove(pdf);
        ASSERT_TRUE(Ticket_PrintLeave("PrintOut", "  ", rec)) << name;
        const QString text = PdfText(pdf);
        EXPECT_EQ(line(text, "称重序号"), "称重序号 RK20261216001") << name;
        EXPECT_EQ(line(text, "过磅时间"), "过磅时间 2026-12-16 08:31:02") << name;
        EXPECT_EQ(line(text, "车牌号"), "车牌号 粤A12345") << name;
        EXPECT_EQ(line(text, "毛重"), "毛重 35.12吨") << name;
        EXPECT_EQ(line(text, "皮重"), "皮重 12.5吨") << name;
        // The three weights have to agree with each other: 35.12 gross less 12.5 tare is 22.62
        // net.
        EXPECT_EQ(line(text, "净重"), "净重 22.62吨") << name;
        // The exit scale stands first and the entry scale follows in brackets; the entry ticket
        // prints that same 1号磅 alone.
        EXPECT_EQ(line(text, "磅号"), "磅号 2号磅 (1号磅) 含水") << name;
        // An empty value leaves the bare label on its line, with no placeholder or stray unit
        // after it.
        EXPECT_EQ(line(text, "备用"), "备用") << name;
        EXPECT_EQ(line(text, "打印时间"), "打印时间 2026-12-16 08:40:00") << name;
        EXPECT_FALSE(text.contains("（补打）")) << name;
        EXPECT_EQ(PdfImageCount(pdf), 0) << name;
    }
    EXPECT_EQ(bench.officesRunning(), 0);
}

// The failure path: the caller gets false, a message naming the ticket and status -1. The office
// must be closed here too, and no PDF may appear.
TEST_F(TicketsOnLibreOffice, TemplateWithoutSheet1FailsWithItsTextAndClosesTheOffice)
{
    ASSERT_TRUE(bench.makeTemplates({"no_sheet1.fods"}, {PWExcelDir + "/进场过磅单.xlsx"}));
    EXPECT_FALSE(Ticket_PrintArrive("PrintOut", "", rec));
    EXPECT_EQ(rec.msg, "进场过磅单的Excel模板没有sheet1");
    EXPECT_EQ(rec.status, -1);
    EXPECT_EQ(bench.officesRunning(), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

QString shippedTemplates()
{
    // The macro has to expand to a string literal, because it is joined to the rest of the path at
    // compile time.
    return QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates");
}

TEST_F(TicketsOnLibreOffice, DefaultTemplatesFillAFreshStationAndLeaveASitesOwn)
{
    const QStringList shipped = QDir(shippedTemplates()).entryList({"*.xlsx"});
    ASSERT_TRUE(shipped.contains("进场过磅单.xlsx") && shipped.contains("出场过磅单.xlsx")) << shipped.join(",").toStdString();
    // This name has to be one of the shipped ones. The count below expects exactly one shipped
    // file to be skipped because the site already has it.
    WriteFileBytes(PWExcelDir + "/复检过磅单.xlsx", "the site's own");
    // The return value is the number of files copied, not the number found: with the site's own
    // file in place it is one less than what is shipped.
    EXPECT_EQ(InstallDefaultTemplates(PWExcelDir, shippedTemplates()), shipped.size() - 1);
    EXPECT_EQ(ReadFileBytes(PWExcelDir + "/复检过磅单.xlsx"), "the site's own");
    EXPECT_EQ(InstallDefaultTemplates(PWExcelDir, shippedTemplates()), 0) << "nothing is copied twice";

    using Printer = bool (*)(const QString &, const QString &, TPWBaseWeight &);
    struct Case {
        Printer print;
        QString mark;
        int pictures;
        QList<QPair<QString, QString>> lines; // the line of the label -> its whole text
    } cases[] = {
        {Ticket_PrintArrive, "补打", 1,
         {{"进场过磅单", "进场过磅单（补打）"}, {"称重序号", "称重序号: RK20261216001"}, {"车牌号", "车牌号: 粤A12345"},
          {"过磅时间", "过磅时间: 2026-12-16 08:01:02"}, {"毛重", "毛重: 35.12吨"}, {"磅号", "磅号: 1号磅"},
          {"打印时间", "打印时间: 2026-12-16 08:40:00"}}},
        {Ticket_PrintLeave, "", 0,
         {{"出场过磅单", "出场过磅单"}, {"过磅时间", "过磅时间: 2026-12-16 08:31:02"}, {"毛重", "毛重: 35.12吨"},
          {"皮重", "皮重: 12.5吨"}, {"净重", "净重: 22.62吨"}, {"磅号", "磅号: 2号磅 (1号磅) 含水"},
          {"打印时间", "打印时间: 2026-12-16 08:40:00"}}},
    };
    for (const Case &c : cases) {
        QFile::remove(pdf);
        // Set for every case, also to empty, since rec is shared: the entry ticket's 补打 would
        // otherwise show up in the exit ticket's title.
        rec.reprintMark = c.mark;
        ASSERT_TRUE(c.print("PrintOut", "", rec)) << rec.msg.toStdString();
        const QString text = PdfText(pdf);
        // The first pair names the case in failure messages, so the title line has to stay first
        // in each list.
        const std::string name = c.lines.first().first.toStdString();
        EXPECT_EQ(PdfPageCount(pdf), 1) << name;
        EXPECT_EQ(PdfImageCount(pdf), c.pictures) << name << ": the QR picture";
        for (const auto &l : c.lines)
            EXPECT_EQ(line(text, l.first), l.second) << name;
    }
    EXPECT_EQ(bench.officesRunning(), 0);
}

// Here the office is started once and kept between tickets, unlike in the other tests, where it
// ends with each ticket.
TEST_F(TicketsOnLibreOffice, WarmOfficeServesTicketsOneAfterAnother)
{
    ASSERT_GT(InstallDefaultTemplates(PWExcelDir, shippedTemplates()), 0);
    LibreOfficeOptions options = bench.options(pdf);
    options.endStaleOffices = true;
    // The options are captured by value, so the factory stays valid however late it is called. It
    // is installed before the start, which needs it to get an office.
    InstallTicketOffice([options] { return StartLibreOffice(options); });
    StartTicketOffice();

    ASSERT_TRUE(Ticket_PrintArrive("PrintOut", "", rec));
    const QList<qint64> first = bench.officePids();
    ASSERT_FALSE(first.isEmpty()) << "the office stays after the ticket";
    QFile::remove(pdf);
    ASSERT_TRUE(Ticket_PrintLeave("PrintOut", "", rec));
    // The process ids are compared rather than counted: an office that was restarted between the
    // tickets would give the same count but other ids.
    EXPECT_EQ(bench.officePids(), first) << "the second ticket used the same office";
    EXPECT_TRUE(PdfText(pdf).contains("出场过磅单"));

    // A warm office ends only on this call, so the check for none running has to come after it.
    // The factory is taken out once the office has stopped.
    StopTicketOffice();
    InstallTicketOffice({});
    EXPECT_EQ(bench.officesRunning(), 0);
}

} // namespace

// The cement tickets through the templates the station ships: every value lands beside its label.
TEST_F(TicketsOnLibreOffice, CementTicketsFitTheShippedTemplates)
{
    ASSERT_GT(InstallDefaultTemplates(PWExcelDir, shippedTemplates()), 0);
    // The values the four tickets have in common. Each case works on a copy and adds or replaces
    // only what its own ticket needs.
    TVCarWeightInfo base;
    base.carNo = "闽C12345";
    base.carArriveNo = "in1";
    base.billNo = "XS2026001";
    base.billDate = "2026-12-15";
    base.partnerCode = "K01";
    base.partnerName = "建材客户";
    base.saleArea = "闽南";
    base.materialName = "水泥";
    base.materialSpec = "P.O42.5";
    base.unitName = "吨";
    // Printed with the unit behind it on the loading ticket, as 30吨. The sales outbound ticket
    // takes its quantity from the two weighings instead.
    base.baseQuantity = "30";
    base.bagFlag = "0";
    base.shipFlag = "0";
    base.carArriveMachine = "一号地磅";
    base.printTitle = "水泥公司";
    base.printMode = "PrintOut";
    base.ticketTime = "2026-12-16 10:00:00";

    using Printer = bool (*)(TVCarWeightInfo &);
    struct Case {
        Printer print;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*fill)(TVCarWeightInfo &);
        int pictures;
        QList<QPair<QString, QString>> lines; // a label -> the whole line it stands on
    } cases[] = {
        {Ticket_PrintLoad, [](TVCarWeightInfo &r) { r.reprintMark = "补打"; }, 1,
         {{"装货单", "装货单（补打）"}, {"单据号", "单据号: XS2026001"}, {"车号", "车号: 闽C12345"},
          {"品名", "品名: 水泥"}, {"规格", "规格: P.O42.5"}, {"数量", "数量: 30吨"}, {"客户编码", "客户编码: K01"},
          {"客户名称", "客户名称: 建材客户"}, {"区域编码", "区域编码: 闽南K01"}, {"订单号", "订单号: XS2026001"},
          {"单据日期", "单据日期: 2026-12-15"}, {"打印时间", "打印时间: 2026-12-16 10:00:00"}}},
        {Ticket_PrintUnload,
         [](TVCarWeightInfo &r) {
             r.billNo = "CG2026001";
             r.carArriveWeightAmount = "40";
         },
         0,
         {{"卸货单", "卸货单"}, {"单据号", "单据号: CG2026001"}, {"车号", "车号: 闽C12345"}, {"供应商", "供应商: 建材客户"},
          {"毛重", "毛重: 40"}, {"磅号", "磅号: 一号地磅"}, {"物料", "物料: 水泥"},
          {"打印时间", "打印时间: 2026-12-16 10:00:00"}}},
        {Ticket_PrintSaleOut,
         [](TVCarWeightInfo &r) {
             // A sale arrives empty and leaves loaded, so the entry weight is the tare: 45.23 -
             // 15.2 = 30.03, printed in the row and in the total.
             r.carArriveWeightAmount = "15.2";
             r.carLeaveWeightAmount = "45.23";
             r.carLeaveWeightTime = "2026-12-16 10:11:12";
             r.stockBillNo = "XSCK001";
         },
         0,
         {{"销售出库单", "销售出库单"}, {"客户编码", "客户编码:K01 单据号: XS2026001"}, {"客户名称", "客户名称:建材客户"},
          {"车号", "车号:闽C12345 销售区域: 闽南"}, {"出库单号", "出库单号: XSCK001"}, {"序号", "序号 品名 规格 单位 数量"},
          {"P.O42.5", "1 水泥 P.O42.5 吨 30.03"}, {"合计", "合计 30.03"}, {"皮重", "皮重:15.2 毛重:45.23"},
          {"过磅时间", "过磅时间: 2026-12-16 10:11:12"}}},
        {Ticket_PrintPurchaseIn,
         [](TVCarWeightInfo &r) {
             r.billNo = "CG2026001";
             // A purchase runs the other way round: it arrives loaded with 40 and leaves with 14,
             // so the exit weight is the tare and the quantity is 26.
             r.carArriveWeightAmount = "40";
             r.carLeaveWeightAmount = "14";
             r.carLeaveWeightTime = "2026-12-16 10:11:12";
             r.stockBillNo = "CGRK001";
         },
         0,
         {{"采购入库单", "采购入库单"}, {"供应商编码", "供应商编码:K01 单据号: CG2026001"}, {"供应商名称", "供应商名称:建材客户"},
          {"车号", "车号:闽C12345 入库单号: CGRK001"}, {"序号", "序号 品名 规格 单位 数量"},
          {"P.O42.5", "1 水泥 P.O42.5 吨 26"}, {"合计", "合计 26"}, {"皮重", "皮重:14 毛重:40"},
          {"过磅时间", "过磅时间: 2026-12-16 10:11:12"}}},
    };
    for (const Case &c : cases) {
        const std::string name = c.lines.first().first.toStdString();
        // A fresh copy for each case keeps the reprint mark, bill numbers and weights of one
        // ticket out of the next.
        TVCarWeightInfo r = base;
        c.fill(r);
        QFile::remove(pdf);
        ASSERT_TRUE(c.print(r)) << name << ": " << r.msg.toStdString();
        const QString text = PdfText(pdf);
        EXPECT_EQ(PdfPageCount(pdf), 1) << name;
        EXPECT_EQ(PdfImageCount(pdf), c.pictures) << name << ": the QR picture";
        EXPECT_EQ(line(text, "水泥公司"), "水泥公司") << name;
        for (const auto &l : c.lines)
            EXPECT_EQ(line(text, l.first), l.second) << name << "\n" << text.toStdString();
    }
    EXPECT_EQ(bench.officesRunning(), 0);
}

// A template with its own label wording, such as 单号 where the shipped one has 单据号. The values must
// land beside those labels without replacing them.
TEST_F(TicketsOnLibreOffice, SalesOutboundTicketKeepsTheTemplateLabels)
{
    ASSERT_TRUE(bench.makeTemplates({"sale_out.fods"}, {PWExcelDir + "/02销售出库单.xlsx"}));
    TVCarWeightInfo cement;
    cement.carNo = "闽C12345";
    cement.carArriveNo = "in1";
    cement.partnerCode = "K01";
    cement.partnerName = "建材客户";
    cement.billNo = "XS2026001";
    cement.saleArea = "闽南";
    cement.stockBillNo = "XSCK001";
    cement.materialName = "水泥";
    cement.materialSpec = "P.O42.5";
    cement.unitName = "吨";
    cement.carArriveWeightAmount = "15.2";
    // The trailing zero is deliberate: the ticket has to show 45.23.
    cement.carLeaveWeightAmount = "45.230";
    // The milliseconds must not reach the ticket; the last two checks look for the time up to the
    // second and for the absence of .345.
    cement.carLeaveWeightTime = "2026-12-16 10:11:12.345";
    cement.printTitle = "水泥公司";
    cement.printMode = "PrintOut";
    cement.reprintMark = "补打";
    ASSERT_TRUE(Ticket_PrintSaleOut(cement)) << cement.msg.toStdString();
    EXPECT_EQ(bench.officesRunning(), 0);

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("水泥公司"));
    EXPECT_TRUE(text.contains("补打")) << "a reprinted document ticket is marked";
    // Several label and value pairs share one printed line, so the checks look for each pair
    // within the line instead of comparing the whole.
    EXPECT_TRUE(line(text, "客户编码").contains("客户编码:K01"));
    EXPECT_TRUE(line(text, "客户编码").contains("单号:XS2026001"));
    EXPECT_TRUE(line(text, "车号").contains("车号:闽C12345"));
    EXPECT_TRUE(line(text, "车号").contains("区域:闽南"));
    EXPECT_TRUE(line(text, "出库单号").contains("出库单号:XSCK001"));
    // The row is found by the specification because 水泥 also occurs in the company title. Its
    // quantity is 45.230 - 15.2 = 30.03.
    EXPECT_EQ(line(text, "P.O42.5"), "1 水泥 P.O42.5 吨 30.03");
    EXPECT_TRUE(line(text, "皮重").contains("皮重:15.2"));
    EXPECT_TRUE(line(text, "毛重").contains("毛重:45.23"));
    EXPECT_TRUE(text.contains("2026-12-16 10:11:12")) << text.toStdString();
    EXPECT_FALSE(text.contains("10:11:12.345"));
}
