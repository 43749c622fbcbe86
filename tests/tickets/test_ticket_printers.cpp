// The entry, exit and re-inspection tickets: their checks and cell maps on the recording office.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "OfficeFake.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "TicketTestRecords.h"
#include "Ticket_PublicWeight.h"
#include "UnitPublicWeight.h"

namespace {

// Runs the three ticket printers against a recording office and compares the cells, title, QR text
// and calls they leave there with fixed expectations. The fixture points the global template
// folder at a scratch directory, and the hooks supply settings, server time and the QR bitmap, so
// a result depends only on the record and on what the test sets. Tests change settings, rec or
// qrFails before printing, and the hooks read these members at the time of the call. Cell
// positions are given as row, column, so 13,2 is B13.
class TicketPrintersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedExcelDir = PWExcelDir;
        PWExcelDir = program.file("Excel");
        QDir().mkpath(PWExcelDir);
        // The files only have to exist for the ticket's template check. The cells a test needs in
        // advance are put into the fake office's templates map under the same file name.
        for (const char *name : {"进场过磅单", "出场过磅单", "复检过磅单"})
            WriteFileBytes(PWExcelDir + "/" + QString::fromUtf8(name) + ".xlsx", "template");
        // Returns the member as it is at the call, so a test may change settings between two
        // tickets without installing the hook again.
        TicketHooks().settings = [this] { return settings; };
        TicketHooks().serverTime = [] { return QString("2026-12-16 09:00:00"); };
        TicketHooks().saveQrBitmap = [this](const QString &file, const QString &text, int, int) {
            qrText = text;
            qrFile = file;
            // A failed bitmap leaves no file and answers false, which is how the ticket learns
            // that it has no picture to place.
            if (!qrFails)
                WriteFileBytes(file, "BM");
            return !qrFails;
        };
        rec = SampleWeighing();
        // The blanks around the plate and the number are deliberate: the cells and the QR text are
        // expected without them.
        rec.carNo = " 粤A12345 ";
        rec.arriveNo = " RK20261216001 ";
        rec.note = "备注甲";
        // Start values that no ticket should leave behind: each run is expected to set status to
        // -1 and to replace the message.
        rec.status = 0;
        rec.msg = "old";
    }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture, so they must be gone before its members are
        // destroyed.
        ResetTicketHooks();
        PWExcelDir = savedExcelDir;
    }

    ScopedProgramFolder program;
    FakeOfficeInstaller office;
    QString savedExcelDir;
    TicketSettings settings{"PrintOut", "", "", "", ""};
    TPWBaseWeight rec;
    QString qrText, qrFile;
    bool qrFails = false;
};

using Printer = bool (*)(const QString &, const QString &, TPWBaseWeight &);

// An empty record is refused with the texts of both failed checks joined in one message, while the
// template still exists. A complete record is then refused because its template was removed.
// Neither refusal may start an office, hence the count of zero at the end.
TEST_F(TicketPrintersTest, ChecksNameTheTicketsTemplate)
{
    struct Case {
        Printer print;
        QString name;
    } cases[] = {{Ticket_PrintArrive, "进场过磅单"}, {Ticket_PrintLeave, "出场过磅单"}, {Ticket_PrintRecheck, "复检过磅单"}};
    for (const Case &c : cases) {
        TPWBaseWeight empty;
        empty.status = 0;
        EXPECT_FALSE(c.print("PrintOut", "", empty));
        EXPECT_EQ(empty.msg, "没有车牌号,没有称重序号,");
        EXPECT_EQ(empty.status, -1);
        QFile::remove(PWExcelDir + "/" + c.name + ".xlsx");
        EXPECT_FALSE(c.print("PrintOut", "", rec));
        EXPECT_EQ(rec.msg, "没有" + c.name + "的Excel模板！");
    }
    EXPECT_EQ(office.state().instancesMade, 0);
}

TEST_F(TicketPrintersTest, EntryTicketCellsAndQrPicture)
{
    // With no print time in the record, B13 must show the server time from the hook.
    rec.printTime = "";
    rec.reprintMark = " 补打 ";
    office.state().templates["进场过磅单.xlsx"] = {{"sheet1", {{{2, 1}, "进场过磅单"}}}};
    ASSERT_TRUE(Ticket_PrintArrive("PrintOut", "", rec));
    const FakeOfficeState &s = office.state();
    // Status is -1 after a successful print as well, so success shows in the return value and the
    // empty message.
    EXPECT_EQ(rec.status, -1);
    EXPECT_EQ(rec.msg, "");
    EXPECT_EQ(s.caption, "进场过磅单");
    EXPECT_EQ(s.cell(2, 1), "进场过磅单（补打）");
    EXPECT_EQ(s.cell(13, 2), "2026-12-16 09:00:00");
    EXPECT_EQ(s.cell(3, 2), "RK20261216001");
    EXPECT_EQ(s.cell(4, 2), "粤A12345");
    EXPECT_EQ(s.cell(5, 2), "2026-12-16 08:01:02");
    EXPECT_EQ(s.cell(6, 2), "35.12吨");
    EXPECT_EQ(s.cell(7, 2), "1号磅");
    // The QR text carries the trimmed number and plate, then the weight without its unit, then the
    // scale, separated by commas.
    EXPECT_EQ(qrText, "RK20261216001,粤A12345,35.12,1号磅");
    EXPECT_TRUE(QFileInfo(qrFile).fileName().startsWith("RK20261216001-"));
    EXPECT_EQ(QFileInfo(qrFile).absolutePath(), QFileInfo(PWExcelDir).absoluteFilePath());
    EXPECT_EQ(s.pictures.size(), 1);
    EXPECT_TRUE(s.hasCall("rangeRect 15,1:20,3"));
    EXPECT_EQ(s.printedOn, QStringList{""});
}

// A missing QR bitmap must not cost the ticket: it prints without a picture, and the template's
// own text and row heights in the QR area stay as they were.
TEST_F(TicketPrintersTest, EntryTicketWithoutBitmapKeepsTheQrRows)
{
    qrFails = true;
    office.state().templates["进场过磅单.xlsx"] = {{"sheet1", {{{15, 1}, "扫码"}}}};
    ASSERT_TRUE(Ticket_PrintArrive("PrintOut", "", rec));
    EXPECT_TRUE(office.state().pictures.isEmpty());
    EXPECT_EQ(office.state().cell(15, 1), "扫码");
    EXPECT_TRUE(office.state().rowHeights.isEmpty());
}

TEST_F(TicketPrintersTest, ExitAndRecheckCellMaps)
{
    // A8 selects the exit layout: "单位:" with the ASCII colon moves the weights to row 9, while the
    // full-width colon or an empty cell keeps row 8. The re-inspection ticket stays at row 8 even
    // with "单位:". Gross is the heavier weight whichever came first, so 1 and 2 print 2吨 and 1吨,
    // and "abc" counts as 0. A length of "10" cuts 2026-12-16 08:31:02 to its date; "x" or nothing
    // leaves it whole.
    struct Case {
        QString name;
        Printer print;
        QString a8;
        QString first, second, note, timeLen;
        int firstRow;            // row of the gross weight
        QString gross, tare, scale, time;
    } cases[] = {
        {"exit unit row", Ticket_PrintLeave, "单位:", "35.120", "12.5", "备注甲", "", 9, "35.12吨", "12.5吨",
         "2号磅 (1号磅) 备注甲", "2026-12-16 08:31:02"},
        {"exit unit row, second heavier, time cut to 10", Ticket_PrintLeave, "单位:", "1", "2", "", "10", 9, "2吨", "1吨",
         "2号磅 (1号磅) ", "2026-12-16"},
        {"exit plain", Ticket_PrintLeave, "单位：", "10", "10.0", "", "x", 8, "10吨", "10吨", "2号磅 (1号磅) ",
         "2026-12-16 08:31:02"},
        {"exit plain, not a number", Ticket_PrintLeave, "", "abc", "3", "备", "", 8, "3吨", "0吨", "2号磅 (1号磅) 备",
         "2026-12-16 08:31:02"},
        {"recheck", Ticket_PrintRecheck, "单位:", "35.120", "12.5", "备注甲", "", 8, "35.12吨", "12.5吨",
         "2号磅 (1号磅) ", "2026-12-16 08:31:02"},
    };
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        const QString file = c.print == Ticket_PrintLeave ? "出场过磅单.xlsx" : "复检过磅单.xlsx";
        // The cell below the scale starts with text, so that finding it empty later proves the
        // ticket cleared it.
        fresh.state().templates[file] = {{"sheet1", {{{8, 1}, c.a8}, {{c.firstRow + 4, 2}, "模板"}}}};
        settings.printTimeLen = c.timeLen;
        rec.arriveWeighAmount = c.first;
        rec.leaveWeighAmount = c.second;
        rec.note = c.note;
        rec.printTime = " 2026-12-16 10:00:00 ";
        const std::string name = c.name.toStdString();
        ASSERT_TRUE(c.print("PrintOut", "", rec)) << name;
        const FakeOfficeState &s = fresh.state();
        EXPECT_EQ(s.cell(3, 2), "RK20261216001") << name;
        EXPECT_EQ(s.cell(4, 2), c.time) << name;
        EXPECT_EQ(s.cell(6, 2), "粤A12345") << name;
        EXPECT_EQ(s.cell(c.firstRow, 2), c.gross) << name;
        EXPECT_EQ(s.cell(c.firstRow + 1, 2), c.tare) << name;
        // The same net is expected for weights 1 and 2, so it comes from the sample record and not
        // from the two weights.
        EXPECT_EQ(s.cell(c.firstRow + 2, 2), "22.62吨") << name;
        EXPECT_EQ(s.cell(c.firstRow + 3, 2), c.scale) << name;
        EXPECT_EQ(s.cell(c.firstRow + 4, 2), "") << name;
        // The print time is trimmed but never shortened, not even in the case with length 10.
        EXPECT_EQ(s.cell(c.firstRow + 5, 2), "2026-12-16 10:00:00") << name;
        EXPECT_TRUE(s.pictures.isEmpty()) << name;
    }
}

// The net printed is the back office's, which may deduct; only a record without one prints the
// weights' difference, and a gross-only record none.
TEST_F(TicketPrintersTest, NetIsTheBackOfficesElseTheWeightsDifference)
{
    // 25.14 less 9.6 is 15.54, so 15吨 in the first row can only be the record's own net. A blank
    // net counts as none, the order of the weights does not matter, and a second weight of 0 gives
    // 0吨 instead of 30.5.
    const struct {
        const char *net, *first, *second, *printed;
    } cases[] = {
        {"15.00", "25.14", "9.6", "15吨"},
        {"", "25.14", "9.6", "15.54吨"},
        {" ", "9.6", "25.14", "15.54吨"},
        {"", "30.5", "0", "0吨"},
    };
    for (const auto &c : cases) {
        FakeOfficeInstaller fresh;
        fresh.state().templates["出场过磅单.xlsx"] = {{"sheet1", {{{8, 1}, "单位："}}}};
        rec.realQuantity = c.net;
        rec.arriveWeighAmount = c.first;
        rec.leaveWeighAmount = c.second;
        ASSERT_TRUE(Ticket_PrintLeave("PrintOut", "", rec)) << c.net << "/" << c.first << "/" << c.second;
        EXPECT_EQ(fresh.state().cell(10, 2), QString::fromUtf8(c.printed)) << c.net << "/" << c.first << "/" << c.second;
    }
}

// The order in which the exit and re-inspection tickets touch their cells after the title: the
// exit ticket writes its head, then reads the layout probe, then the print time and the rows; the
// re-inspection ticket starts with the print time.
TEST_F(TicketPrintersTest, ExitAndRecheckWriteTheirCellsInOrder)
{
    struct Case {
        QString name;
        Printer print;
        QString a8;
        QStringList order; // "B3" a write, "A8?" a read
    } cases[] = {
        {"exit plain", Ticket_PrintLeave, "毛重:", {"B3", "B4", "B6", "A8?", "B13", "B8", "B9", "B10", "B11", "B12"}},
        {"exit unit row", Ticket_PrintLeave, "单位:", {"B3", "B4", "B6", "A8?", "B14", "B9", "B10", "B11", "B12", "B13"}},
        {"recheck", Ticket_PrintRecheck, "单位:", {"B13", "B3", "B4", "B6", "B8", "B9", "B10", "B11", "B12"}},
    };
    // The leading anchor keeps reads and writes apart, and whatever follows the column, such as
    // the written text, is ignored.
    static const QRegularExpression cellCall("^(setCellText|cellText) (\\d+),(\\d+)");
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        const QString file = c.print == Ticket_PrintLeave ? "出场过磅单.xlsx" : "复检过磅单.xlsx";
        fresh.state().templates[file] = {{"sheet1", {{{8, 1}, c.a8}}}};
        ASSERT_TRUE(c.print("PrintOut", "", rec)) << c.name.toStdString();
        QStringList order;
        for (const QString &call : fresh.state().calls) {
            const QRegularExpressionMatch m = cellCall.match(call);
            if (!m.hasMatch() || m.captured(2).toInt() < 3)
                continue; // the title rule's rows
            // Turns column 2 and row 13 into "B13"; a read of 8,1 becomes "A8?". This holds for
            // single-letter columns only.
            const QString cell = QChar('A' + m.captured(3).toInt() - 1) + m.captured(2);
            order << (m.captured(1) == "cellText" ? cell + "?" : cell);
        }
        EXPECT_EQ(order, c.order) << c.name.toStdString();
    }
}

TEST_F(TicketPrintersTest, ExitTitleFollowsRuleBAndRecheckRuleD)
{
    settings.printCompany = " 甲公司 ";
    settings.printSubTitle = "0";
    rec.reprintMark = "补打";
    // With the subtitle set to "0", the exit ticket adds the reprint mark to the company and
    // empties A2, while re-inspection keeps the company alone and puts the mark in A2. The entry
    // ticket moves the template's title up to A1 in place of the company.
    struct Case {
        Printer print;
        QString file, a1, a2;
    } cases[] = {{Ticket_PrintLeave, "出场过磅单.xlsx", "甲公司（补打）", ""},
                 {Ticket_PrintRecheck, "复检过磅单.xlsx", "甲公司", "（补打）"},
                 {Ticket_PrintArrive, "进场过磅单.xlsx", "标题", "（补打）"}};
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        // The sheet is spelled "Sheet1" here and "sheet1" in the other tests; the tickets must
        // find it either way.
        fresh.state().templates[c.file] = {{"Sheet1", {{{1, 1}, "公司"}, {{2, 1}, "标题"}}}};
        ASSERT_TRUE(c.print("PrintOut", "", rec));
        EXPECT_EQ(fresh.state().cell(1, 1), c.a1) << c.file.toStdString();
        EXPECT_EQ(fresh.state().cell(2, 1), c.a2) << c.file.toStdString();
    }
}

} // namespace
