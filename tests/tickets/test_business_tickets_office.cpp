// One ticket of each business family made by the installed LibreOffice from the templates the
// station ships, printed to a PDF and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "TicketOfficeTest.h"
#include "Ticket_InternalTransfer.h"
#include "Ticket_Sales.h"
#include "Ticket_Scrap.h"
#include "Ticket_SecondSite.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

namespace {

// The templates converted for the suite. A test that prints any other ticket needs its name here,
// or it will find no file in PWExcelDir.
const QStringList kShipped = {"内转过磅单", "销售收料单", "废钢评铁单", "外船毛重单"};

// Fixture that prints through a real LibreOffice. The shipped templates are converted once before
// the first test and kept in the static bench; each SetUp then copies the results to where the
// printers look. A test prints one ticket and reads text, page count and pictures back from the
// PDF.
class BusinessTicketsOnLibreOffice : public TicketOfficeTest {
protected:
    // One conversion for the whole file.
    static void SetUpTestSuite()
    {
        // Without LibreOffice nothing is converted, so converter stays null and converted false.
        if (!LibreOfficeInstalled())
            return;
        converter = new OfficeTestBench;
        QStringList sources, targets;
        for (const QString &name : kShipped) {
            sources << ShippedTemplateSource(name);
            targets << converter->path(name + ".xlsx");
        }
        // Takes all the pairs in one call. The two lists must keep the same order, since each
        // source belongs to the target at its own index.
        converted = converter->makeTemplates(sources, targets);
    }
    static void TearDownTestSuite()
    {
        delete converter;
        // Cleared so that a second run of the suite in one process does not meet a deleted bench.
        converter = nullptr;
    }

    void SetUp() override
    {
        TicketOfficeTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        // The suite's set-up only stores the result of the conversion; this is where a failed one
        // stops each test.
        ASSERT_TRUE(converted);
        for (const QString &name : kShipped)
            QFile::copy(converter->path(name + ".xlsx"), PWExcelDir + "/" + name + ".xlsx");
        // The QR switch on: the transfer ticket carries its picture.
        TicketHooks().settings = [] { return TicketSettings{"PrintOut", "", "", "", "1"}; };
    }

    // Static because the conversion outlives the single test objects, of which gtest makes a new
    // one for each test.
    static OfficeTestBench *converter;
    static bool converted;
};

OfficeTestBench *BusinessTicketsOnLibreOffice::converter = nullptr;
bool BusinessTicketsOnLibreOffice::converted = false;

// Resolution of each picture of the PDF as placed (pixels per inch across).
QList<int> PdfImagePpi(const QString &pdf)
{
    QList<int> ppi;
    const QStringList lines = RunTool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    // Starts at 2 because pdfimages prints a line of column names and a ruled line before the
    // first picture.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(' ');
        // The thirteenth column is the horizontal resolution. Shorter lines are passed over, so an
        // unexpected table gives an empty list and no read past the end.
        if (f.size() > 12)
            ppi << f[12].toInt();
    }
    return ppi;
}

// Checks that the switch set in SetUp puts the QR picture on the page and that the ticket still
// fits on one sheet.
TEST_F(BusinessTicketsOnLibreOffice, TransferTicketWithItsQrCode)
{
    TITWhInsideWeigh inside;
    inside.InWeighNo = "NZ001";
    inside.goodsName = "矿粉";
    inside.loadName = "一号料场";
    inside.Impurities = "1234";
    ASSERT_TRUE(Ticket_PrintTransfer("PrintOut", "", rec, inside)) << rec.msg.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_EQ(line(text, "单号"), "单号: NZ001");
    EXPECT_EQ(line(text, "品名"), "品名: 矿粉");
    EXPECT_EQ(line(text, "净重"), "净重: 22.62");
    // The recording office can only tell which cell got the net; here the printed page proves that
    // it does not appear a second time.
    EXPECT_EQ(text.count("22.62"), 1) << "the net shows once, under gross and tare";
    EXPECT_EQ(line(text, "供应"), "供应: 一号料场");
    EXPECT_FALSE(text.contains("扣杂")) << "row 10 is hidden";
    EXPECT_EQ(line(text, "打印时间"), "打印时间: 2026-12-16 08:40:00");
    EXPECT_EQ(PdfImageCount(pdf), 1) << "the QR picture";
    // The printer must close the office it started, or each ticket would leave a process behind.
    EXPECT_EQ(bench.officesRunning(), 0);
}

TEST_F(BusinessTicketsOnLibreOffice, ReceiptTicketWithTheLogoAtItsOwnSize)
{
    QImage logo(192, 48, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    // 3780 dots per metre times 0.0254 is about 96 per inch, so the 192 pixels should come out two
    // inches wide.
    logo.setDotsPerMeterX(3780); // 96 dpi
    logo.setDotsPerMeterY(3780);
    ASSERT_TRUE(logo.save(PWLogoPath, "PNG"));
    TPWBaseWeightDetail detail;
    detail.orderNo = "DD01";
    detail.supplierName = "丙公司";
    detail.goodsName = "焦炭";
    detail.richardWeight = "250";
    rec.reprintMark = "补打";
    ASSERT_TRUE(Ticket_PrintSalesReceipt("PrintOut", "", rec, detail)) << rec.msg.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("销售收料单(补打)"));
    EXPECT_EQ(line(text, "订单号"), "订单号 DD01");
    EXPECT_EQ(line(text, "毛重"), "毛重 35.12 净重 22.62");
    EXPECT_EQ(line(text, "皮重"), "皮重 12.5 扣杂 0.25");
    EXPECT_EQ(line(text, "备注"), "备注 含水");
    // The recording test expects the note in both D10 and B11, so only the printed page can show
    // that the reader sees it once.
    EXPECT_EQ(text.count("含水"), 1) << "the note shows once";
    const QList<int> ppi = PdfImagePpi(pdf);
    ASSERT_EQ(ppi.size(), 1) << "the logo";
    // A logo stretched to twice its width would read about 48 here. The margin of 8 leaves room
    // for rounding in the PDF.
    EXPECT_NEAR(ppi[0], 96, 8) << "placed at its own size";
    EXPECT_TRUE(QFile::exists(PWLogoPath));
}

TEST_F(BusinessTicketsOnLibreOffice, GradingTicketInTwoColumns)
{
    TITWhWeigh weigh;
    weigh.deliverNo = "FH01";
    weigh.weighNo = "WN01";
    weigh.carNumber = "粤B1";
    weigh.arriveWeigh = "30.5";
    weigh.leaveWeigh = "10";
    weigh.netWeigh = "20.5";
    weigh.Impurities = "0";
    TITWhAccess access;
    // Set to match the ten lines added below, since the count is a field of its own and does not
    // follow the list.
    access.detailCount = 10;
    for (int k = 1; k <= 10; ++k) {
        TITWhAccessDetail d;
        d.grade = "等级" + QString::number(k) + "号";
        d.proportion = QString::number(k);
        access.details << d;
    }
    ASSERT_TRUE(Ticket_PrintScrapGrade("PrintOut", "", weigh, access)) << weigh.msg.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_EQ(line(text, "等级1号"), "等级1号 1 等级9号 9");
    EXPECT_EQ(line(text, "等级2号"), "等级2号 2 等级10号 10");
    EXPECT_EQ(line(text, "等级8号"), "等级8号 8");
    EXPECT_EQ(line(text, "发货单号"), "发货单号 FH01");
    EXPECT_EQ(line(text, "皮重"), "皮重 10 扣杂 0");
}

TEST_F(BusinessTicketsOnLibreOffice, OutsideShipTareTicket)
{
    THL2WhDeliveryDetails detail;
    // Mark "3" turns the gross ticket into a tare ticket, so 35.12 must appear beside "皮重".
    detail.deliverMark = "3";
    detail.carNumber = "船5";
    rec.reprintMark = "补打";
    ASSERT_TRUE(Ticket_PrintOutsideShipGross("PrintOut", "", rec, detail)) << rec.msg.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("外船皮重单（补打）"));
    EXPECT_EQ(line(text, "35.12吨"), "皮重 35.12吨");
    EXPECT_EQ(line(text, "磅号"), "磅号 1号磅");
    EXPECT_FALSE(text.contains("毛重")) << "the empty truck's weight is its tare";
    EXPECT_EQ(line(text, "车号"), "车号 船5");
    EXPECT_TRUE(text.contains("卸船后请重车过磅再次外船过磅"));
    EXPECT_FALSE(text.contains("二维码")) << "rows 15 to 20 are hidden";
    // No picture although the fixture has the QR switch on: this ticket does not carry a code.
    EXPECT_EQ(PdfImageCount(pdf), 0);
}

} // namespace
