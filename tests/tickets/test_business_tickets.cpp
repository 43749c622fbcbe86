// The tickets of the business weighings (internal transfer and ships, sales, scrap and shift tare,
// the second site) on the recording office: template, caption, cells, hidden rows, pictures and
// the QR text each printer leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "OfficeFake.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "TicketTestRecords.h"
#include "Ticket_InternalTransfer.h"
#include "Ticket_Sales.h"
#include "Ticket_Scrap.h"
#include "Ticket_SecondSite.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

namespace {

// SetUp writes a placeholder file for each of these names into PWExcelDir, so a ticket that uses
// another template must have its name added here. The placeholder only makes the file exist; the
// cells a printer finds come from Case::templateCells.
const QStringList kTemplates = {"内转毛重单", "内转过磅单", "车毛重单",   "船毛重单",   "船过磅单",   "销售收料单",
                                "销售提货单", "仓库调拨单", "废不锈钢单", "废钢评铁单", "班次皮重",   "外船毛重单",
                                "外船过磅单", "内船毛重单", "内船过磅单", "发料过磅单"};

// What one printer call is expected to leave on the office.
struct Case {
    std::string name;
    // Called by run() only after its own office is installed. The lambdas capture the test's
    // records by reference, so those records must outlive the loop over the cases.
    std::function<bool()> print;
    QString file, caption;
    // Only the addresses listed here are compared. To prove that a printer leaves a cell alone or
    // blanks it, the cell must be listed with its template text or with "".
    QMap<QString, QString> cells;   // address -> text
    QList<int> hidden;              // rows of height 0, in any order
    // The whole text handed to the bitmap hook. It is compared even when the bitmap then fails, so
    // a case with qrFails still names its text.
    QString qr;                     // the QR text asked for; empty: none asked
    // Row and column numbers of the two corners: "15,1:20,3" is A15:C20. A filled range also means
    // that exactly one .bmp picture is expected.
    QString range;                  // the range call of the picture; empty: no picture
    // Set-up of the call.
    QString qrSwitch = "1";
    // Text put on the template sheet before the print. Some printers decide by it, such as the
    // transfer ticket by the label in D6; elsewhere it shows whether a cell was overwritten.
    QMap<QString, QString> templateCells;
    // Number of columns the merged cell at C4 spans. With 3 the truck gross ticket puts its
    // picture in C4:E7 and hides rows 15 to 20; with 1 it uses A15:C20.
    int mergedC4 = 1;
    // Makes the bitmap hook return false and write no file, so the ticket must still print,
    // without a picture.
    bool qrFails = false;
};

// Fixture for tickets printed on an office that records its calls. SetUp points the ticket hooks
// at the fixture's own members and fills one weighing; a test then builds Case rows and passes
// each to run(), which installs a new office, prints once and compares what was recorded. Because
// the hooks read settings and qrFails when they are called, run() can change both between cases
// without setting the hooks again.
class BusinessTicketsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The content is no real workbook, which is enough here because the recording office
        // serves its sheets from its own state.
        for (const QString &name : kTemplates)
            WriteFileBytes(PWExcelDir + "/" + name + ".xlsx", "template");
        // Returns the member as it is at the time of the call. A copy taken here would hide the QR
        // switch that run() sets for each case.
        TicketHooks().settings = [this] { return settings; };
        TicketHooks().serverTime = [] { return QString("2026-12-16 09:00:00"); };
        // Stands in for the QR encoder. It notes the text first and only then succeeds or fails,
        // so the text can be checked in both outcomes; the file is written only on success.
        TicketHooks().saveQrBitmap = [this](const QString &file, const QString &text, int, int) {
            qrText = text;
            if (!qrFails)
                WriteFileBytes(file, "BM");
            return !qrFails;
        };
        // The tests read this weighing's values throughout: 35.12 and 12.5 as its two weights,
        // 22.62 as the net.
        rec = SampleWeighing();
        rec.printTime = "2026-12-16 10:00:00";
        // The blanks are deliberate: the gross tickets must trim the number on the record itself,
        // which two tests check after their loops.
        rec.nfcId = " NFC01 ";
        rec.nfcUuid = "UU01";
        rec.externalCode = "EXT9";
    }
    void TearDown() override
    {
        // The hooks hold lambdas that capture this fixture, so they must be dropped before it is
        // destroyed or a later test would call into a dead object.
        ResetTicketHooks();
    }

    // Prints one case on a new office and compares caption, cells, hidden rows, QR text and
    // pictures. A failed ASSERT leaves only this function: the caller's loop goes on with the next
    // case, and last then still holds the state of an earlier one.
    void run(const Case &c)
    {
        SCOPED_TRACE(c.name);
        // A new office for each case keeps calls, pictures and row heights of the case before out
        // of the comparison. It lives only as long as this call.
        FakeOfficeInstaller fresh;
        FakeOfficeState &s = fresh.state();
        QMap<QPair<int, int>, QString> cells;
        for (auto it = c.templateCells.begin(); it != c.templateCells.end(); ++it) {
            int row = 0, column = 0;
            // Turns an address into row and column, both counted from 1: "D6" becomes row 6,
            // column 4.
            ASSERT_TRUE(ParseCellAddress(it.key(), row, column));
            cells[{row, column}] = it.value();
        }
        // The office looks the template up by file name with its extension. It gets a single sheet
        // that holds just the cells of this case.
        s.templates[c.file + ".xlsx"] = {{"sheet1", cells}};
        s.mergeColumns["4,3"] = c.mergedC4;
        settings.qrcodeInternalTransfer = c.qrSwitch;
        qrFails = c.qrFails;
        // Without this, a ticket that asks for no QR code would be compared with the text of the
        // case before.
        qrText.clear();

        // Fatal, because after a refused print the comparisons below would only add noise.
        ASSERT_TRUE(c.print());
        EXPECT_TRUE(s.hasCall("addWorkbook " + c.file + ".xlsx"));
        EXPECT_EQ(s.caption, c.caption);
        for (auto it = c.cells.begin(); it != c.cells.end(); ++it) {
            int row = 0, column = 0;
            ASSERT_TRUE(ParseCellAddress(it.key(), row, column));
            EXPECT_EQ(s.cell(row, column), it.value()) << it.key().toStdString();
        }
        // Collects only rows set to height 0; a row given some other height does not count as
        // hidden.
        QList<int> hidden;
        for (auto it = s.rowHeights.begin(); it != s.rowHeights.end(); ++it)
            if (it.value() == 0)
                hidden << it.key();
        // The expected rows are often joined from pieces, such as 8 and then 15 to 20, so a copy
        // is sorted before the two lists are compared.
        QList<int> expectedHidden = c.hidden;
        std::sort(expectedHidden.begin(), expectedHidden.end());
        EXPECT_EQ(hidden, expectedHidden);
        EXPECT_EQ(qrText, c.qr);
        // Counts only .bmp files, because the sales receipt may also place the logo, which is not
        // a QR picture.
        int qrPictures = 0;
        for (const FakeOfficeState::Picture &p : s.pictures)
            qrPictures += p.file.endsWith(".bmp") ? 1 : 0;
        EXPECT_EQ(qrPictures, c.range.isEmpty() ? 0 : 1);
        if (!c.range.isEmpty()) {
            EXPECT_TRUE(s.hasCall("rangeRect " + c.range));
        }
        // One entry with an empty name: the ticket was printed exactly once, on the empty printer
        // name the case passed.
        EXPECT_EQ(s.printedOn, QStringList{""});
        // Copied because the office ends with this function, while the sales test still looks at
        // the logo's picture afterwards.
        last = s;
    }

    // Must stay above folders, whose initializer asks it for the Excel path; members are built in
    // the order they are declared.
    ScopedProgramFolder program;
    ScopedTicketFolders folders{program.file("Excel")};
    TicketSettings settings{"PrintOut", "", "", "", ""};
    TPWBaseWeight rec;
    QString qrText;
    bool qrFails = false;
    FakeOfficeState last;
};

// Both ends are included: rows(15, 20) gives the six rows 15, 16, 17, 18, 19 and 20.
QList<int> rows(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r << i;
    return r;
}

// Covers the tickets that can carry a QR code. The transfer and ship tickets obey the QR switch
// and hide the picture's rows when it is off; the truck gross ticket asks for its code even with
// the switch at "0".
TEST_F(BusinessTicketsTest, TransferAndShipTickets)
{
    TITWhInsideWeigh inside;
    // Padded on purpose: the ticket and its QR text must both show "NZ001".
    inside.InWeighNo = " NZ001 ";
    inside.goodsName = "矿粉";
    inside.loadName = "一号料场";
    inside.loadName2 = "二号料场";
    // Printed divided by 1000, so 1234 becomes 1.234 in B10. The cell is filled although row 10 is
    // hidden on this ticket.
    inside.Impurities = "1234";
    inside.remark = "湿";
    // The same weighing without its number and with a negative deduction. B3 then falls back to
    // the weighing's number behind "【缺失】", B10 stays empty, and the number's place in the QR text
    // is empty too.
    TITWhInsideWeigh noNumber = inside;
    noNumber.InWeighNo = "";
    noNumber.Impurities = "-5";
    TITWhWeigh truck;
    truck.deliverId = "D1";
    truck.id = "W1";
    truck.weighNo = "WN1";
    truck.deliverNo = "FH001";
    truck.consignorName = "甲厂";
    TITWhDeliveryDetails line;
    line.id = "L7";
    line.deliverNo = "FH002";
    line.shipNo = "船8";
    line.consignorName = "乙厂";
    line.goodsName = "废钢";
    line.placeName = "三号泊位";
    line.remark = "夜班";
    TITWhDeliveryDetails twoGoods = line;
    twoGoods.goodsName2 = "重废";

    // Shared by the transfer gross and the ship gross ticket, which fill the same cells and differ
    // here in template and caption.
    const QMap<QString, QString> gross = {{"B13", "2026-12-16 10:00:00"}, {"B3", "RK20261216001"}, {"B4", "粤A12345"},
                                          {"B5", "2026-12-16 08:01:02"}, {"B6", "35.12吨"},      {"B7", "1号磅"},
                                          {"B8", "12.5"}};
    // The fields go by position, so an empty one keeps its comma: the sixth is expected empty
    // although the weighing has a card number.
    const QString grossQr = "RK20261216001,粤A12345,35.12,12.5,EXT9,,UU01,1号磅";
    // The time in B4 ends at the minute here, while the gross ticket prints the seconds. The net
    // 22.62 is 35.12 less 12.5.
    QMap<QString, QString> transfer = {{"B13", "2026-12-16 10:00:00"}, {"B3", "NZ001"},   {"B4", "2026-12-16 08:01"},
                                       {"B5", "粤A12345"},            {"D5", "一号料场"}, {"B6", "矿粉"},
                                       {"B7", "35.12"},               {"D7", "12.5"},     {"B8", "22.62"},
                                       {"A9", "供应:"},               {"B9", "一号料场"}, {"A11", "备注:"},
                                       {"B11", "湿"},                 {"B10", "1.234"},   {"D10", "二号料场"},
                                       {"B12", "2号磅"},              {"E6", "22.62"},    {"D6", "净重:"}};
    QMap<QString, QString> transferOther = transfer;
    // The net's place depends on the template: when D6 already reads "净重:" the figure goes beside
    // it into E6, otherwise it replaces the text of D6 and E6 stays empty.
    transferOther["B3"] = "【缺失】RK20261216001";
    transferOther["B10"] = "";
    transferOther["D6"] = "22.62";
    transferOther["E6"] = "";
    const QString transferQr = "RK20261216001,粤A12345,35.12,12.5,NZ001,NFC01,UU01,2号磅";
    const QMap<QString, QString> truckCells = {{"B3", "RK20261216001"}, {"B4", "粤A12345"}, {"B5", "甲厂"},
                                               {"B6", "35.12"},         {"B7", "1号磅"},    {"B9", "FH001"}};
    // Another field order than the transfer's: one weight only, then the scale, the delivery's id
    // and number, and the weighing's id and number.
    const QString truckQr = "RK20261216001,粤A12345,35.12,1号磅,D1,FH001,W1,WN1";
    const QMap<QString, QString> ship = {{"B3", "FH002"},  {"B4", "2026-12-16 08:01:02"}, {"B5", "船8 粤A12345"},
                                         {"B6", "乙厂"},   {"E6", "三号泊位"},            {"B7", "废钢"},
                                         {"B8", "35.12"},  {"B9", "12.5"},                {"E8", "22.62"},
                                         {"E9", ""},       {"B10", "夜班"},               {"B11", "2号磅"}};
    QMap<QString, QString> shipTwoGoods = ship;
    shipTwoGoods["B7"] = "废钢 重废";

    // The rows are filled by position in the order of Case's fields, so a new field belongs at the
    // end of the struct. Fields left out keep their defaults: QR switch "1", C4 not merged, bitmap
    // succeeds. The third-last transfer setting, an empty switch, counts as off just like "0".
    std::vector<Case> cases = {
        {"transfer gross, QR on", [&] { return Ticket_PrintTransferGross("PrintOut", "", rec, inside); }, "内转毛重单",
         "内转毛重单", gross, {}, grossQr, "15,1:20,3"},
        {"transfer gross, QR off", [&] { return Ticket_PrintTransferGross("PrintOut", "", rec, inside); }, "内转毛重单",
         "内转毛重单", gross, rows(15, 20), "", "", "0"},
        {"ship gross, QR on but no bitmap: the rows stay", [&] { return Ticket_PrintShipGross("PrintOut", "", rec, line); },
         "船毛重单", "船毛重单", gross, {}, grossQr, "", "1", {{"A15", "扫码"}}, 1, true},
        {"transfer, net beside its label, QR off", [&] { return Ticket_PrintTransfer("PrintOut", "", rec, inside); },
         "内转过磅单", "内转过磅单", transfer, QList<int>{10} + rows(15, 20), "", "", "", {{"D6", "净重:"}}},
        {"transfer without number, net in D6, QR in A15:D20",
         [&] { return Ticket_PrintTransfer("PrintOut", "", rec, noNumber); }, "内转过磅单", "内转过磅单", transferOther,
         {10}, "RK20261216001,粤A12345,35.12,12.5,,NFC01,UU01,2号磅", "15,1:20,4", "1", {{"D6", "毛重:"}}},
        {"truck gross, C4 merged: beside the head cells", [&] { return Ticket_PrintTruckGross("PrintOut", "", rec, truck); },
         "车毛重单", "车毛重单", truckCells, rows(15, 20), truckQr, "4,3:7,5", "0", {}, 3},
        {"truck gross, plain layout", [&] { return Ticket_PrintTruckGross("PrintOut", "", rec, truck); }, "车毛重单",
         "车毛重单", truckCells, {}, truckQr, "15,1:20,3", "0"},
        {"ship, QR in A20:C25", [&] { return Ticket_PrintShip("PrintOut", "", rec, line); }, "船过磅单", "船过磅单", ship, {},
         "RK20261216001,粤A12345,35.12,12.5,L7,NFC01,UU01,2号磅", "20,1:25,3"},
        {"ship with second goods, QR off", [&] { return Ticket_PrintShip("PrintOut", "", rec, twoGoods); }, "船过磅单",
         "船过磅单", shipTwoGoods, rows(20, 25), "", "", "0"},
    };
    for (const Case &c : cases)
        run(c);
    // The gross tickets keep the card number trimmed on the weighing.
    EXPECT_EQ(rec.nfcId, "NFC01");
}

// Checks the square picture's place in a wide and in a tall range. The side follows the shorter
// edge and the rest of the longer edge is split in two.
TEST_F(BusinessTicketsTest, TruckGrossPictureIsCentredAlongTheLongerSide)
{
    TITWhWeigh truck;
    struct Geometry {
        // In the wide range of 120 by 40 the side is 40 - 6 = 34 and the left edge 100 + (120 -
        // 34) / 2 = 143. In the tall one the top would be 50 + (121 - 34) / 2 = 93.5, and 93 is
        // expected, so the half point is dropped. Across the shorter edge the picture starts 5
        // points in.
        OfficeRect range;
        OfficeRect picture;
    } geometries[] = {{{100, 50, 120, 40}, {143, 55, 34, 34}}, {{100, 50, 40, 121}, {105, 93, 34, 34}}};
    for (const Geometry &g : geometries) {
        FakeOfficeInstaller fresh;
        // Replaces the rectangle the office reports for a cell range, which is all the printer has
        // to place the picture by.
        fresh.state().range = g.range;
        ASSERT_TRUE(Ticket_PrintTruckGross("PrintOut", "", rec, truck));
        ASSERT_EQ(fresh.state().pictures.size(), 1);
        const OfficeRect r = fresh.state().pictures[0].rect;
        EXPECT_DOUBLE_EQ(r.left, g.picture.left);
        EXPECT_DOUBLE_EQ(r.top, g.picture.top);
        EXPECT_DOUBLE_EQ(r.width, g.picture.width);
        EXPECT_DOUBLE_EQ(r.height, g.picture.height);
    }
}

// Follows one weighing through the receipt, pickup and warehouse transfer tickets. The last two
// also read the goods from a JSON answer, whose shape decides whether anything is printed at all.
TEST_F(BusinessTicketsTest, SalesReceiptPickupAndTransferTickets)
{
    TPWBaseWeightDetail receipt;
    receipt.orderNo = "DD01";
    receipt.inWarehouseName = "原料库";
    receipt.supplierName = "丙公司";
    receipt.goodsName = "焦炭";
    // The deduction is divided by 1000 for the ticket: 250 prints as 0.25 in E9.
    receipt.richardWeight = "250";
    receipt.quantity = "12";
    // Zero values: the deduction cell is expected empty, while the quantity cell B10 must keep the
    // template's text.
    TPWBaseWeightDetail bare = receipt;
    bare.richardWeight = "0";
    bare.quantity = "0";

    TPWBaseWeightDetail pick;
    pick.carType = "1";
    pick.carNo = "粤A12345";
    pick.shipNo = "船9";
    pick.outOrderNo = "CK01";
    pick.customerName = "丁客户";
    pick.outWarehouseName = "成品库";
    // Padded, and used by the transfer cases, whose goods lines carry no weight: 800 becomes
    // "0.8吨".
    pick.richardWeight = " 800 ";
    // The ship number is the plate in another case. It must count as the same vehicle, so B6 shows
    // the plate once.
    TPWBaseWeightDetail sameShip = pick;
    sameShip.shipNo = "粤a12345";
    // Three lines of one goods (names differ in case only), two orders: the first line of each
    // order counts.
    const QString threeLines = R"({"code":0,"data":{"list":[
        {"goodsName2":"螺纹钢","outOrderNo":"CK01","richardWeight":"100"},
        {"goodsName2":"螺纹钢","outOrderNo":"ck01","richardWeight":"900"},
        {"goodsName2":"螺纹钢","outOrderNo":" CK02 ","richardWeight":"50.5"}]}})";
    // Names join into a comma list in which a name with a blank or a quote is put in quotes and an
    // inner quote is doubled; a plain name stays bare.
    const QString quotedGoods = R"({"data":{"list":[{"goodsName2":"H 型钢"},{"goodsName2":"角\"钢"},{"goodsName2":"圆钢"}]}})";
    // A single empty name still yields a pair of quotes, which keeps a list of one empty name
    // apart from an empty list.
    const QString oneEmpty = R"({"data":{"list":[{"goodsName2":""}]}})";

    TPWBaseWeight reprint = rec;
    reprint.reprintMark = "补打";
    WriteFileBytes(PWLogoPath, "PNG");
    // The receipt's reprint mark has half-width brackets, while the pickup ticket uses full-width
    // ones. The trailing blank in B12 is part of the expected text.
    const QMap<QString, QString> receiptCells = {
        {"A2", "销售收料单(补打)"}, {"B14", "2026-12-16 10:00:00"}, {"B3", "DD01"}, {"B4", "2026-12-16 08:01:02"},
        {"B5", "原料库"},           {"E5", "粤A12345"},            {"B6", "丙公司"}, {"B7", "焦炭"},
        {"B8", "35.12"},            {"B9", "12.5"},                {"E8", "22.62"}, {"E9", "0.25"},
        {"B10", "12"},              {"D10", "含水"},               {"B11", "含水"}, {"B12", "2号磅 (1号磅) "}};
    QMap<QString, QString> bareCells = receiptCells;
    bareCells["A2"] = "销售收料单";
    bareCells["E9"] = "";
    bareCells["B10"] = "件数模板";
    const QMap<QString, QString> pickCells = {
        {"A2", "销售提货单（补打）"}, {"B16", "2026-12-16 10:00:00"}, {"B3", "RK20261216001"},
        {"B4", "2026-12-16 08:31:02.456"}, {"B6", "船9 粤A12345"}, {"B7", "螺纹钢"},
        {"B8", "35.12吨"}, {"B9", "12.5吨"}, {"B10", "22.62吨"}, {"B11", "0.1505吨"},
        {"B12", "2号磅 (1号磅) 含水"}, {"B13", "CK01"}, {"B14", "丁客户"}};
    // Starts from the pickup's cells because the layouts agree; B14 names the warehouse instead of
    // the customer.
    QMap<QString, QString> transferCells = pickCells;
    transferCells.remove("A2");
    transferCells["B6"] = "粤A12345";
    transferCells["B7"] = "\"H 型钢\",\"角\"\"钢\",圆钢";
    transferCells["B11"] = "0.8吨";
    transferCells["B14"] = "成品库";
    QMap<QString, QString> emptyGoods = transferCells;
    emptyGoods["B7"] = "\"\"";

    std::vector<Case> cases = {
        {"receipt reprint with logo", [&] { return Ticket_PrintSalesReceipt("PrintOut", "", reprint, receipt); },
         "销售收料单", "销售收料单", receiptCells, {}, "", "", "1", {{"A2", "销售收料单"}}},
        {"receipt without weights or quantity", [&] { return Ticket_PrintSalesReceipt("PrintOut", "", rec, bare); },
         "销售收料单", "销售收料单", bareCells, {}, "", "", "1", {{"A2", "销售收料单"}, {"B10", "件数模板"}}},
        {"pickup by ship, reprinted", [&] { return Ticket_PrintPickup("PrintOut", "", reprint, threeLines, pick); },
         "销售提货单", "销售提货单", pickCells, {}, "", "", "1", {{"A2", "销售提货单"}}},
        {"warehouse transfer, ship number equal to the plate",
         [&] { return Ticket_PrintWarehouseTransfer("PrintOut", "", rec, quotedGoods, sameShip); }, "仓库调拨单",
         "仓库调拨单", transferCells},
        {"warehouse transfer, one empty goods name",
         [&] { return Ticket_PrintWarehouseTransfer("PrintOut", "", rec, oneEmpty, sameShip); }, "仓库调拨单",
         "仓库调拨单", emptyGoods},
    };
    for (const Case &c : cases) {
        // The logo only for the first case: the second has none and says nothing.
        run(c);
        if (c.name == "receipt reprint with logo") {
            ASSERT_EQ(last.pictures.size(), 1);
            EXPECT_EQ(last.pictures[0].file, PWLogoPath);
            // With a reprint mark the logo stands 3 points inside the range. The check after the
            // loop expects 13 without the mark.
            EXPECT_DOUBLE_EQ(last.pictures[0].rect.left, last.range.left + 3);
            EXPECT_DOUBLE_EQ(last.pictures[0].rect.top, last.range.top);
            EXPECT_DOUBLE_EQ(last.pictures[0].rect.width, 0) << "kept at its own size";
            EXPECT_TRUE(QFile::exists(PWLogoPath));
            // The following receipt must run without a logo, so the file goes as soon as its case
            // has been checked. Moving that case in the list would change what the others test.
            QFile::remove(PWLogoPath);
        }
    }
    // The second receipt found no logo file and still left no message on the weighing.
    EXPECT_EQ(rec.msg, "");

    // With the logo and no reprint mark it stands 13 points in.
    WriteFileBytes(PWLogoPath, "PNG");
    FakeOfficeInstaller logo;
    ASSERT_TRUE(Ticket_PrintSalesReceipt("PrintOut", "", rec, receipt));
    ASSERT_EQ(logo.state().pictures.size(), 1);
    EXPECT_DOUBLE_EQ(logo.state().pictures[0].rect.left, logo.state().range.left + 13);

    // A detail answer without data.list: false before any check, no office, nothing thrown.
    for (const QString &answer : {QString(), QString("garbage"), QString(R"({"data":{"list":{}}})")}) {
        FakeOfficeInstaller none;
        TPWBaseWeight r = rec;
        r.msg = "old";
        r.status = 0;
        EXPECT_FALSE(Ticket_PrintPickup("PrintOut", "", r, answer, pick));
        // The old message must survive, which shows that the printer returned before its checks
        // could write one.
        EXPECT_EQ(r.msg, "old");
        EXPECT_EQ(none.state().instancesMade, 0);
    }
}

// Covers the two scrap tickets and the shift tare. The grading ticket has room for 16 lines, in
// two blocks of eight from row 12 to row 19.
TEST_F(BusinessTicketsTest, ScrapAndShiftTareTickets)
{
    TITWhWeigh weigh;
    weigh.deliverNo = "FH01";
    weigh.weighNo = "WN01";
    weigh.carNumber = " 粤B1 ";
    // The fraction of a second is cut off on the ticket, and the padded plate above loses its
    // blanks.
    weigh.arriveWeighTime = "2026-12-16 08:01:02.5";
    weigh.arriveWeigh = "30.50";
    weigh.leaveWeigh = "10";
    weigh.netWeigh = "20.5";
    weigh.Impurities = "1500";
    weigh.consignorName = "甲厂";
    weigh.goodsName = "不锈钢";
    weigh.goodsSpec = "304";
    weigh.placeName = "废料场";
    weigh.weighPerson2 = "张三";
    weigh.remark = "无";
    weigh.reprintMark = "补打";
    TITWhWeigh clean = weigh;
    clean.Impurities = "0";
    clean.reprintMark = "";

    // Builds a grading whose stated count can differ from the lines it really holds, so both
    // limits can be tested.
    auto grading = [](int held, int count) {
        TITWhAccess a;
        a.over60 = "是";
        a.priceAdjust = "-20";
        a.sumAdjust = "0";
        a.remark = "评级";
        a.detailCount = count;
        for (int k = 1; k <= held; ++k) {
            TITWhAccessDetail d;
            d.grade = "G" + QString::number(k);
            d.proportion = k == 2 ? "0" : QString::number(k * 1.5);
            d.priceAdjust = k == 2 ? "0" : "-" + QString::number(k);
            a.details << d;
        }
        return a;
    };
    // The last one claims 12 lines but holds 3, so a printer that trusted the count would read
    // past the end of the list.
    TITWhAccess ten = grading(10, 10), twenty = grading(20, 20), short_ = grading(3, 12);

    TITBaseClassWeigh tare;
    tare.printTime = "2026-12-16 07:00:00";
    tare.startTime = "2026-12";
    tare.startDateClass = "早班";
    tare.endDateClass = "中班";
    tare.carNumber = "粤C3";
    tare.tareWeigh = "15.200";
    tare.loadometerNo = "1号磅";

    // Numbers lose their trailing zeros, so "30.50" prints as 30.5, and the deduction 1500 prints
    // as 1.5.
    const QMap<QString, QString> head = {{"A2", "废不锈钢过磅单（补打）"}, {"B3", "FH01"}, {"B4", "2026-12-16 08:01:02"},
                                         {"B5", "甲厂"},   {"E5", "粤B1"},   {"B6", "不锈钢"}, {"E6", "304"},
                                         {"B7", "30.5"},   {"B8", "10"},     {"E7", "20.5"},  {"E8", "1.5"},
                                         {"B9", "废料场"}, {"E9", "无"},     {"B10", "张三"}};
    QMap<QString, QString> cleanHead = head;
    cleanHead["A2"] = "废不锈钢过磅单";
    cleanHead["E8"] = "";
    QMap<QString, QString> gradeTen = {{"A2", "废钢评铁单"}, {"E8", "0"},   {"E9", "是"},   {"A12", "G1"}, {"B12", "1.5"},
                                       {"C12", "-1"},       {"A13", "G2"},  {"B13", "模板"}, {"C13", "模板"}, {"A19", "G8"},
                                       {"D12", "G9"},       {"E12", "13.5"}, {"F12", "-9"},  {"D13", "G10"}, {"D14", "模板"},
                                       {"C20", "-20"},      {"F20", ""},    {"B21", "评级"}, {"B22", "张三"}};
    QMap<QString, QString> gradeTwenty = {{"D19", "G16"}, {"E19", "24"}, {"F19", "-16"}, {"A20", "模板"}};
    // The three lines held end in row 14; A15 and D12 stay untouched although the count says 12.
    QMap<QString, QString> gradeShort = {{"A14", "G3"}, {"A15", "模板"}, {"D12", "模板"}};
    const QMap<QString, QString> gradeTemplate = {{"B13", "模板"}, {"C13", "模板"}, {"D14", "模板"}, {"A20", "模板"},
                                                  {"A15", "模板"}, {"D12", "模板"}};

    QMap<QString, QString> gradeTenTemplate = gradeTemplate;
    gradeTenTemplate["A2"] = "废钢评铁单";

    std::vector<Case> cases = {
        {"stainless, reprinted", [&] { return Ticket_PrintStainlessScrap("PrintOut", "", weigh); }, "废不锈钢单",
         "废不锈钢过磅单", head, {}, "", "", "1", {{"A2", "废不锈钢过磅单"}}},
        {"stainless without impurities", [&] { return Ticket_PrintStainlessScrap("PrintOut", "", clean); }, "废不锈钢单",
         "废不锈钢过磅单", cleanHead, {}, "", "", "1", {{"A2", "废不锈钢过磅单"}}},
        {"grading of 10 lines", [&] { return Ticket_PrintScrapGrade("PrintOut", "", clean, ten); }, "废钢评铁单", "废钢评铁单",
         gradeTen, {}, "", "", "1", gradeTenTemplate},
        {"grading of 20 lines shows 16", [&] { return Ticket_PrintScrapGrade("PrintOut", "", clean, twenty); }, "废钢评铁单",
         "废钢评铁单", gradeTwenty, {}, "", "", "1", gradeTemplate},
        {"grading counting 12 but holding 3", [&] { return Ticket_PrintScrapGrade("PrintOut", "", clean, short_); },
         "废钢评铁单", "废钢评铁单", gradeShort, {}, "", "", "1", gradeTemplate},
        {"shift tare", [&] { return Ticket_PrintShiftTare("PrintOut", "", tare); }, "班次皮重", "班次皮重",
         {{"B9", "2026-12-16 07:00:00"}, {"B3", "2026-12"}, {"B4", "早班-中班"}, {"B5", "粤C3"}, {"B6", "15.2吨"},
          {"B7", "1号磅"}}},
    };
    for (const Case &c : cases)
        run(c);

    // Checks: the stainless ticket needs both numbers, the grading only the weighing number.
    struct Check {
        QString deliverNo, weighNo;
        QString stainless, grade;
    } checks[] = {{"", "WN01", "没有称重单号,", ""}, {"FH01", "", "没有称重单号,", "没有称重单号,"}};
    for (const Check &c : checks) {
        FakeOfficeInstaller fresh;
        TITWhWeigh w = clean;
        w.deliverNo = c.deliverNo;
        w.weighNo = c.weighNo;
        w.carNumber = "";
        EXPECT_FALSE(Ticket_PrintStainlessScrap("PrintOut", "", w));
        EXPECT_EQ(w.msg, "没有车牌号," + c.stainless);
        EXPECT_EQ(w.code, -1);
        // Reuses the record that already holds the first ticket's message. The expected text shows
        // that the new message replaces the old one and is not appended.
        EXPECT_FALSE(Ticket_PrintScrapGrade("PrintOut", "", w, ten));
        EXPECT_EQ(w.msg, "没有车牌号," + c.grade);
        EXPECT_EQ(fresh.state().instancesMade, 0);
    }
}

// The second site's tickets leave no QR text even with the switch on and hide the rows kept for
// the picture: 15 to 20 on gross tickets, 20 to 25 on weigh tickets.
TEST_F(BusinessTicketsTest, SecondSiteTickets)
{
    THL2WhDeliveryDetails detail;
    detail.deliverNo = "HF01";
    detail.carNumber = "船5";
    detail.departureName = "北港";
    detail.supplierName = "戊公司";
    detail.goodsName = "铁矿";
    detail.placeName = "泊位2";
    detail.remark = "急";
    // Mark "3" means the vehicle was weighed empty first, so the gross ticket turns into a tare
    // ticket with its own title, label and note. Without a ship number B8 keeps the template's
    // text.
    THL2WhDeliveryDetails tareFirst = detail;
    tareFirst.deliverMark = "3";
    tareFirst.carNumber = "";
    THL2WhInsideWeigh inside;
    inside.loadName = "甲库";
    inside.loadName2 = "乙库";
    inside.goodsName = "煤";
    inside.remark = "夜";
    TPWBaseWeight reprint = rec;
    reprint.reprintMark = "补打";
    // The first weight is missing and the second is 40. The ticket must print 40 as gross and 0 as
    // tare, while the net remains the weighing's own 22.62 and is not worked out from these two.
    TPWBaseWeight heavierSecond = rec;
    heavierSecond.arriveWeighAmount = "";
    heavierSecond.leaveWeighAmount = "40";

    const QMap<QString, QString> gross = {{"B13", "2026-12-16 10:00:00"}, {"B3", "RK20261216001"}, {"B4", "粤A12345"},
                                          {"B5", "2026-12-16 08:01:02"}, {"B6", "35.12吨"}, {"B7", "1号磅"}};
    QMap<QString, QString> outsideTare = gross;
    // The empty truck's weight stands in row 6, now labelled as the tare; row 7 keeps the scale's label.
    outsideTare.insert({{"A2", "外船皮重单（补打）"}, {"A6", "皮重"}, {"A7", "磅号"}, {"B9", "卸船后请重车过磅再次外船过磅"}, {"B8", "模板"}});
    QMap<QString, QString> insideGross = gross;
    insideGross.insert({{"A2", "船毛重单"}, {"B8", "船5"}});
    const QMap<QString, QString> ship = {{"B3", "HF01"},  {"B4", "2026-12-16 08:01:02"}, {"B5", "船5 粤A12345"},
                                         {"B6", "北港"},  {"E6", "泊位2"},              {"B7", "铁矿"},
                                         {"B8", "35.12"}, {"B9", "12.5"},               {"E8", "22.62"},
                                         {"E9", ""},      {"B10", "急"},                {"B11", "2号磅"}};
    // The inside ticket names the supplier in B6 where the outside one has the departure, a row
    // the outside ticket hides.
    QMap<QString, QString> insideShip = ship;
    insideShip["B6"] = "戊公司";
    insideShip["B8"] = "40";
    insideShip["B9"] = "0";
    // The inside record has no number, so B3 falls back to the weighing's number behind "【缺失】".
    const QMap<QString, QString> issue = {{"A2", "车过磅单"}, {"B12", "2026-12-16 10:00:00"}, {"B3", "【缺失】RK20261216001"},
                                          {"B4", "2026-12-16 08:01:02"}, {"B5", "粤A12345"}, {"B6", "甲库"},
                                          {"E6", "乙库"}, {"B7", "煤"}, {"B8", "35.12"}, {"B9", "12.5"},
                                          {"E8", "22.62"}, {"B10", "夜"}, {"B11", "2号磅"}};

    // Template and caption are checked separately because they differ here: the issue gross ticket
    // uses the internal transfer's template under the caption of a truck gross ticket.
    std::vector<Case> cases = {
        {"outside gross of an empty-first delivery, reprinted",
         [&] { return Ticket_PrintOutsideShipGross("PrintOut", "", reprint, tareFirst); }, "外船毛重单", "外船毛重单",
         outsideTare, rows(15, 20), "", "", "1", {{"A2", "外船毛重单"}, {"A6", "毛重"}, {"A7", "磅号"}, {"B8", "模板"}}},
        {"inside gross", [&] { return Ticket_PrintInsideShipGross("PrintOut", "", rec, detail); }, "内船毛重单", "船毛重单",
         insideGross, rows(15, 20), "", "", "1", {{"A2", "船毛重单"}}},
        {"issue gross", [&] { return Ticket_PrintIssueGross("PrintOut", "", rec, inside); }, "内转毛重单", "车毛重单", gross,
         QList<int>{8} + rows(15, 20)},
        {"outside ship", [&] { return Ticket_PrintOutsideShip("PrintOut", "", rec, detail); }, "外船过磅单", "船过磅单", ship,
         QList<int>{6} + rows(20, 25)},
        {"inside ship, second weight heavier", [&] { return Ticket_PrintInsideShip("PrintOut", "", heavierSecond, detail); },
         "内船过磅单", "船过磅单", insideShip, rows(20, 25)},
        {"issue without its number", [&] { return Ticket_PrintIssue("PrintOut", "", rec, inside); }, "发料过磅单", "车过磅单",
         issue, rows(20, 25), "", "", "1", {{"A2", "车过磅单"}}},
    };
    for (const Case &c : cases)
        run(c);
    // SetUp had put the padded number back for this test, so the trimmed value comes from the
    // second site's gross tickets.
    EXPECT_EQ(rec.nfcId, "NFC01");

    // Gross tickets name the missing number "称重序号", weigh tickets "称重单号".
    TPWBaseWeight none;
    EXPECT_FALSE(Ticket_PrintIssueGross("PrintOut", "", none, inside));
    EXPECT_EQ(none.msg, "没有车牌号,没有称重序号,");
    EXPECT_FALSE(Ticket_PrintOutsideShip("PrintOut", "", none, detail));
    EXPECT_EQ(none.msg, "没有车牌号,没有称重单号,");
}

} // namespace
