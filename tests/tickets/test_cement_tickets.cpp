// The cement tickets on the recording office: checks, plate lines, bagged loads, the loading
// ticket's QR text and picture, and where their parameters come from.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "OfficeFake.h"
#include "ProgramFolder.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "TicketTestRecords.h"
#include "Ticket_CementCamera.h"
#include "UnitPublicWeight.h"

namespace {

using Printer = bool (*)(TVCarWeightInfo &);

// Fixture for the four cement tickets on the recording office. SetUp writes their templates, sets
// the hooks and fills one line that carries its own printer and mode. The tests change that line,
// print, and read cells, pictures and QR text back; most install a further office for each print
// so that the results do not mix.
class CementTickets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Placeholder files only, so that the check for a template passes; a test that needs cells
        // puts them into the office's state.
        for (const char *name : {"01装货单", "02销售出库单", "03卸货单", "04采购入库单"})
            WriteFileBytes(PWExcelDir + "/" + QString::fromUtf8(name) + ".xlsx", "template");
        // The configuration says "ExcelOut": the cement tickets go by the line's own mode.
        TicketHooks().settings = [] { return TicketSettings{"ExcelOut", "配置公司", "0", "", ""}; };
        // Slashes and a one-digit month on purpose: the ticket prints this text as it is, while
        // the QR text needs the date as 20220115.
        TicketHooks().serverTime = [] { return QString("2022/1/15 07:00:00"); };
        // Keeps the text for the tests and writes a small file in place of the real bitmap, so the
        // picture can be placed.
        TicketHooks().saveQrBitmap = [this](const QString &file, const QString &text, int, int) {
            qrText = text;
            WriteFileBytes(file, "BM");
            return true;
        };
        rec.carNo = " 闽C12345 ";
        rec.carArriveNo = "in1";
        rec.printerName = "甲打印机";
        rec.printMode = "PrintOut";
        // Differs from the weighed net, 45.23 - 15.2 = 30.03, so a test can tell which of the two
        // quantities a ticket printed.
        rec.baseQuantity = "30.000";
        rec.bagQuantity = "600";
        rec.unitName = "吨";
        rec.carArriveWeightAmount = "15.2";
        rec.carLeaveWeightAmount = "45.23";
        rec.code = 0;
    }
    // The QR hook captures this fixture and must not outlive it.
    void TearDown() override { ResetTicketHooks(); }

    ScopedProgramFolder program;
    ScopedTicketFolders folders{program.file("Excel")};
    FakeOfficeInstaller office;
    TVCarWeightInfo rec;
    QString qrText;
};

// Runs each printer three times: on a blank line, on a complete one, and once more after its
// template has been removed.
TEST_F(CementTickets, ChecksAndTheLinesOwnPrinterAndMode)
{
    const struct {
        Printer print;
        QString name;
    } printers[] = {{Ticket_PrintLoad, "01装货单"}, {Ticket_PrintUnload, "03卸货单"},
                    {Ticket_PrintPurchaseIn, "04采购入库单"}, {Ticket_PrintSaleOut, "02销售出库单"}};
    for (const auto &p : printers) {
        SCOPED_TRACE(p.name.toStdString());
        TVCarWeightInfo empty;
        // Set to 0 first so that the -1 expected below can only come from the failed check.
        empty.code = 0;
        EXPECT_FALSE(p.print(empty));
        EXPECT_EQ(empty.msg, "没有车牌号,没有称重序号,");
        EXPECT_EQ(empty.code, -1);
        FakeOfficeInstaller fresh;
        ASSERT_TRUE(p.print(rec));
        // The name comes from the line itself, which shows that the configured mode and printer do
        // not take over.
        EXPECT_EQ(fresh.state().printedOn, QStringList{"甲打印机"});
        EXPECT_FALSE(fresh.state().visible);
        // Removes only this printer's template; the printers later in the table still find theirs.
        // They also print from the same line, so the message left by this failure must not stop
        // them.
        QFile::remove(PWExcelDir + "/" + p.name + ".xlsx");
        EXPECT_FALSE(p.print(rec));
        EXPECT_EQ(rec.msg, "没有" + p.name + "的Excel模板！");
    }
}

// The two plate rules differ: loading and unloading put any ship number before the plate, while
// purchase inbound leaves it out when it equals the plate regardless of case. Neither shows a ship
// unless the flag is "1" and the number is filled.
TEST_F(CementTickets, PlateLinesOfAShipsLoad)
{
    struct Case {
        QString shipFlag, shipNo;
        QString plateLine;   // loading and unloading B4
        QString inboundA5;   // purchase inbound A5 after "车号:"
    } cases[] = {
        {"1", "船88", "船88 闽C12345", "船88 闽C12345"},
        {"1", "闽c12345", "闽c12345 闽C12345", "闽C12345"},
        {"1", "", "闽C12345", "闽C12345"},
        {"0", "船88", "闽C12345", "闽C12345"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.shipFlag + c.shipNo).toStdString());
        rec.shipFlag = c.shipFlag;
        rec.shipNo = c.shipNo;
        for (Printer print : {Ticket_PrintLoad, Ticket_PrintUnload}) {
            FakeOfficeInstaller fresh;
            ASSERT_TRUE(print(rec));
            EXPECT_EQ(fresh.state().cell(4, 2), c.plateLine);
        }
        FakeOfficeInstaller fresh;
        // The label is in the template because the printer adds to the text of A5 and does not
        // replace it.
        fresh.state().templates["04采购入库单.xlsx"] = {{"sheet1", {{{5, 1}, "车号:"}}}};
        ASSERT_TRUE(Ticket_PrintPurchaseIn(rec));
        EXPECT_EQ(fresh.state().cell(5, 1), "车号:" + c.inboundA5);
    }
}

// A bagged load shows its base quantity, 30, and clears the two weight cells. A bulk load shows
// the weighed net, 45.23 - 15.2 = 30.03, with both weights behind their labels.
TEST_F(CementTickets, BaggedAndBulkQuantities)
{
    for (const QString &bag : {QString("1"), QString("0")}) {
        SCOPED_TRACE(bag.toStdString());
        rec.bagFlag = bag;
        for (Printer print : {Ticket_PrintPurchaseIn, Ticket_PrintSaleOut}) {
            FakeOfficeInstaller fresh;
            const QString file = print == Ticket_PrintSaleOut ? "02销售出库单.xlsx" : "04采购入库单.xlsx";
            // Labels in D12 and G12: a bagged load must clear them as well, not just leave out the
            // numbers.
            fresh.state().templates[file] = {{"sheet1", {{{12, 4}, "皮:"}, {{12, 7}, "毛:"}}}};
            ASSERT_TRUE(print(rec));
            const FakeOfficeState &s = fresh.state();
            EXPECT_EQ(s.cell(8, 6), bag == "1" ? "30" : "30.03");
            EXPECT_EQ(s.cell(11, 3), s.cell(8, 6));
            EXPECT_EQ(s.cell(12, 4), bag == "1" ? "" : "皮:15.2");
            EXPECT_EQ(s.cell(12, 7), bag == "1" ? "" : "毛:45.23");
            EXPECT_EQ(s.cell(15, 7), "2022/1/15 07:00:00") << "no leave time: the print time";
        }
        FakeOfficeInstaller fresh;
        ASSERT_TRUE(Ticket_PrintLoad(rec));
        // The loading ticket takes the base quantity for bulk too, so it reads 30 and not the
        // weighed 30.03.
        EXPECT_EQ(fresh.state().cell(7, 2), bag == "1" ? "600袋" : "30吨");
        // The QR fields are separated by the character U+00A4 and counted from 0: field 1 is the
        // quantity without its unit, field 7 the packing.
        EXPECT_EQ(qrText.split(QChar(0x00A4)).value(1), bag == "1" ? "600" : "30");
        EXPECT_EQ(qrText.split(QChar(0x00A4)).value(7), bag == "1" ? "编织袋" : "罐式容器");
    }
}

// Title and reprint mark are padded on the line and must be trimmed; the title replaces A1, while
// the mark is added to the text already in A2.
TEST_F(CementTickets, LoadingTicketQrDateTitleMarkAndPicture)
{
    rec.reprintMark = " 补打 ";
    rec.printTitle = " 水泥公司 ";
    rec.carArriveNo = "../../in/1"; // a number from the back office never leaves the picture folder
    office.state().templates["01装货单.xlsx"] = {{"sheet1", {{{1, 1}, "模板"}, {{2, 1}, "装货单"}}}};
    // With sides of 100 the picture is 96 wide and starts 3 points in from the left and the top,
    // at 13 and 23.
    office.state().range = OfficeRect{10, 20, 100, 100};
    ASSERT_TRUE(Ticket_PrintLoad(rec));
    const FakeOfficeState &s = office.state();
    EXPECT_EQ(s.cell(1, 1), "水泥公司");
    EXPECT_EQ(s.cell(2, 1), "装货单（补打）");
    EXPECT_EQ(s.cell(13, 2), "2022/1/15 07:00:00");
    // The month gets its leading zero here, although the server's time has none.
    EXPECT_EQ(qrText.split(QChar(0x00A4)).value(2), "20220115 001");
    ASSERT_EQ(s.pictures.size(), 1);
    EXPECT_EQ(s.pictures[0].rect.left, 13);
    EXPECT_EQ(s.pictures[0].rect.top, 23);
    EXPECT_EQ(s.pictures[0].rect.width, 96); // equal sides: the height - 4
    // Compares the folder the picture was really placed from with the program's Image folder,
    // since the arrival number holds path separators.
    EXPECT_EQ(QFileInfo(s.pictures[0].file).absolutePath(), QFileInfo(ExePath("Image")).absoluteFilePath());
    EXPECT_TRUE(s.hasCall("rangeRect 15,1:20,3"));
    EXPECT_FALSE(s.visible);
}

} // namespace
