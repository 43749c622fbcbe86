// Every default template the station ships, filled by its printer with a sample weighing and
// printed by the installed LibreOffice into a PDF: one A5 page, no header or footer of the office,
// a company line, a bold title larger than the rest, and the QR code readable from the page
// without covering its label.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRectF>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

#include "OfficeFake.h"
#include "TicketOffice.h"
#include "TicketOfficeTest.h"
#include "TicketTemplates.h"
#include "Ticket_CementCamera.h"
#include "Ticket_InternalTransfer.h"
#include "Ticket_PublicWeight.h"
#include "Ticket_Sales.h"
#include "Ticket_Scrap.h"
#include "Ticket_SecondSite.h"
#include "ketraQRCode.h"

namespace {

const QString kCompanyPlaceholder = QStringLiteral("××××有限公司");
const QString kQrLabel = QStringLiteral("二维码");

// A text of the page as pdftohtml sees it; geometry in points.
struct PageText {
    QString text;
    double size = 0;
    bool bold = false;
    QRectF box;
};

// pdftohtml draws the page at 1.5 times its size in points.
constexpr double kHtmlZoom = 1.5;

QList<PageText> PageTexts(const QString &pdf)
{
    QXmlStreamReader xml(RunTool("pdftohtml", {"-xml", "-i", "-stdout", "-q", pdf}).toUtf8());
    QMap<QString, double> sizes;
    QList<PageText> texts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("fontspec")) {
            sizes[a.value("id").toString()] = a.value("size").toDouble();
        } else if (xml.name() == QLatin1String("text")) {
            PageText t;
            t.size = sizes.value(a.value("font").toString());
            t.box = QRectF(a.value("left").toDouble(), a.value("top").toDouble(), a.value("width").toDouble(),
                           a.value("height").toDouble());
            t.box = QRectF(t.box.topLeft() / kHtmlZoom, t.box.size() / kHtmlZoom);
            // The text holds its words, wrapped in <b> when they are bold.
            while (!(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == QLatin1String("text")) &&
                   !xml.atEnd()) {
                if (xml.isStartElement() && xml.name() == QLatin1String("b"))
                    t.bold = true;
                if (xml.isCharacters())
                    t.text += xml.text();
            }
            texts << t;
        }
    }
    return texts;
}

QSizeF PdfPageSize(const QString &pdf)
{
    static const QRegularExpression re("Page size:\\s+([0-9.]+) x ([0-9.]+) pts");
    const QRegularExpressionMatch m = re.match(RunTool("pdfinfo", {pdf}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The page drawn as a picture, at this many dots per inch.
constexpr int kPageDpi = 200;

QImage PageImage(const QString &pdf, const QString &folder)
{
    const QString prefix = folder + "/page";
    RunTool("pdftoppm", {"-r", QString::number(kPageDpi), "-png", "-singlefile", pdf, prefix});
    return QImage(prefix + ".png");
}

// The texts of the QR codes that can be read from the picture.
QStringList ImageCodes(const QImage &image, const QString &folder)
{
    const QString file = folder + "/codes.png";
    if (!image.save(file))
        return {};
    // Binary: the codes carry UTF-8, which zbar would otherwise take for a charset of its guess.
    return RunTool("zbarimg", {"--nodbus", "-q", "--raw", "-Sbinary", file}).split('\n', Qt::SkipEmptyParts);
}

double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A sample of every record the printers read, and the printer of each shipped template.
struct TicketSamples {
    struct Case {
        QString file;    // the template
        QString title;   // its A2
        std::function<bool()> print;
        bool qr = false; // the ticket carries a QR code
    };

    TicketSamples()
    {
        transferInside.InWeighNo = "NZ01";
        transferInside.goodsName = "焦炭";
        transferInside.loadName = "一号库";
        transferInside.loadName2 = "二号库";
        transferInside.Impurities = "1234";
        transferInside.remark = "夜班";
        truck.deliverId = "D1";
        truck.id = "W1";
        truck.weighNo = "WN01";
        truck.deliverNo = "FH01";
        truck.consignorName = "甲公司";
        truck.carNumber = "粤A12345";
        truck.arriveWeighTime = "2026-12-16 08:01:02";
        truck.arriveWeigh = "35.12";
        truck.leaveWeigh = "12.5";
        truck.netWeigh = "22.62";
        truck.Impurities = "1500";
        truck.goodsName = "废钢";
        truck.goodsSpec = "重废";
        truck.placeName = "料场";
        truck.weighPerson2 = "张三";
        access.over60 = "1";
        access.priceAdjust = "-20";
        access.sumAdjust = "-30";
        access.remark = "评级";
        access.detailCount = 10;
        for (int k = 1; k <= 10; ++k) {
            TITWhAccessDetail d;
            d.grade = "等级" + QString::number(k);
            d.proportion = QString::number(k * 5);
            d.priceAdjust = QString::number(-k);
            access.details << d;
        }
        shipLine.id = "SL1";
        shipLine.deliverNo = "FH02";
        shipLine.shipNo = "船8";
        shipLine.consignorName = "乙公司";
        shipLine.goodsName = "矿石";
        shipLine.placeName = "泊位1";
        shipLine.remark = "急";
        tare.carNumber = "粤A12345";
        tare.startTime = "2026-12-16 08:00:00";
        tare.startDateClass = "08:00";
        tare.endDateClass = "20:00";
        tare.tareWeigh = "12.5";
        tare.loadometerNo = "1号磅";
        tare.printTime = "2026-12-16 08:40:00";
        detail.orderNo = "DD01";
        detail.goodsName = "焦炭";
        detail.inWarehouseName = "成品库";
        detail.supplierName = "丙公司";
        detail.richardWeight = "250";
        detail.quantity = "3";
        detail.outOrderNo = "CK01";
        detail.customerName = "丁公司";
        detail.outWarehouseName = "原料库";
        delivery.deliverNo = "HF01";
        delivery.carNumber = "船5";
        delivery.departureName = "北港";
        delivery.supplierName = "戊公司";
        delivery.goodsName = "铁矿";
        delivery.placeName = "泊位2";
        delivery.remark = "急";
        issueInside.inWeighNo = "FL01";
        issueInside.loadName = "甲库";
        issueInside.loadName2 = "乙库";
        issueInside.goodsName = "煤";
        issueInside.remark = "夜";
        cement.carNo = "闽C12345";
        cement.carArriveNo = "in1";
        cement.billNo = "XS2026001";
        cement.billDate = "2026-12-15";
        cement.partnerCode = "K01";
        cement.partnerName = "建材客户";
        cement.saleArea = "闽南";
        cement.materialName = "水泥";
        cement.materialSpec = "P.O42.5";
        cement.unitName = "吨";
        cement.baseQuantity = "30";
        cement.bagFlag = "0";
        cement.shipFlag = "0";
        cement.carArriveMachine = "一号地磅";
        cement.carArriveWeightAmount = "15.2";
        cement.carLeaveWeightAmount = "45.23";
        cement.carLeaveWeightTime = "2026-12-16 10:11:12";
        cement.stockBillNo = "CK2026001";
        cement.printMode = "PrintOut";
        cement.ticketTime = "2026-12-16 10:00:00";
    }

    std::vector<Case> cases(TPWBaseWeight &rec)
    {
        return {
            {"进场过磅单", "进场过磅单", [&rec] { return Ticket_PrintArrive("PrintOut", "", rec); }, true},
            {"出场过磅单", "出场过磅单", [&rec] { return Ticket_PrintLeave("PrintOut", "", rec); }},
            {"复检过磅单", "复检过磅单", [&rec] { return Ticket_PrintRecheck("PrintOut", "", rec); }},
            {"内转毛重单", "内转毛重单", [this, &rec] { return Ticket_PrintTransferGross("PrintOut", "", rec, transferInside); }, true},
            {"内转过磅单", "内转过磅单", [this, &rec] { return Ticket_PrintTransfer("PrintOut", "", rec, transferInside); }, true},
            {"车毛重单", "车毛重单", [this, &rec] { return Ticket_PrintTruckGross("PrintOut", "", rec, truck); }, true},
            {"船毛重单", "船毛重单", [this, &rec] { return Ticket_PrintShipGross("PrintOut", "", rec, shipLine); }, true},
            {"船过磅单", "船过磅单", [this, &rec] { return Ticket_PrintShip("PrintOut", "", rec, shipLine); }, true},
            {"销售收料单", "销售收料单", [this, &rec] { return Ticket_PrintSalesReceipt("PrintOut", "", rec, detail); }},
            {"销售提货单", "销售提货单", [this, &rec] { return Ticket_PrintPickup("PrintOut", "", rec, detailAnswer, detail); }},
            {"仓库调拨单", "仓库调拨单",
             [this, &rec] { return Ticket_PrintWarehouseTransfer("PrintOut", "", rec, detailAnswer, detail); }},
            {"废不锈钢单", "废不锈钢过磅单", [this] { return Ticket_PrintStainlessScrap("PrintOut", "", truck); }},
            {"废钢评铁单", "废钢评铁单", [this] { return Ticket_PrintScrapGrade("PrintOut", "", truck, access); }},
            {"班次皮重", "班次皮重", [this] { return Ticket_PrintShiftTare("PrintOut", "", tare); }},
            {"外船毛重单", "外船毛重单", [this, &rec] { return Ticket_PrintOutsideShipGross("PrintOut", "", rec, delivery); }},
            {"外船过磅单", "船过磅单", [this, &rec] { return Ticket_PrintOutsideShip("PrintOut", "", rec, delivery); }},
            {"内船毛重单", "船毛重单", [this, &rec] { return Ticket_PrintInsideShipGross("PrintOut", "", rec, delivery); }},
            {"内船过磅单", "船过磅单", [this, &rec] { return Ticket_PrintInsideShip("PrintOut", "", rec, delivery); }},
            {"发料过磅单", "车过磅单", [this, &rec] { return Ticket_PrintIssue("PrintOut", "", rec, issueInside); }},
            {"01装货单", "装货单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintLoad(r); }, true},
            {"02销售出库单", "销售出库单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintSaleOut(r); }},
            {"03卸货单", "卸货单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintUnload(r); }},
            {"04采购入库单", "采购入库单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintPurchaseIn(r); }},
        };
    }

    TITWhInsideWeigh transferInside;
    TITWhWeigh truck;
    TITWhAccess access;
    TITWhDeliveryDetails shipLine;
    TITBaseClassWeigh tare;
    TPWBaseWeightDetail detail;
    QString detailAnswer =
        R"({"code":0,"data":{"list":[{"goodsName2":"焦炭","outOrderNo":"CK01","richardWeight":"250"}]}})";
    THL2WhDeliveryDetails delivery;
    THL2WhInsideWeigh issueInside;
    TVCarWeightInfo cement;
};

class DefaultTemplatesOnLibreOffice : public TicketOfficeTest {
protected:
    void SetUp() override
    {
        TicketOfficeTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(InstallDefaultTemplates(PWExcelDir, QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates")),
                  23);
        // The QR switch on, so that every ticket that can carry a code carries one; the code's
        // text is kept to compare with what the page gives back.
        TicketHooks().settings = [] { return TicketSettings{"PrintOut", "", "", "", "1"}; };
        TicketHooks().saveQrBitmap = [this](const QString &file, const QString &text, int width, int height) {
            qrText = text;
            return SaveQrCodeBmp(file, text, width, height);
        };
        rec.nfcId = "NFC01";
        rec.nfcUuid = "UU01";
        rec.externalCode = "EXT9";
        // One warm office prints them all, as at a station.
        const LibreOfficeOptions options = bench.options(pdf);
        InstallTicketOffice([options] { return StartLibreOffice(options); });
        StartTicketOffice();
    }
    void TearDown() override
    {
        StopTicketOffice();
        InstallTicketOffice({});
        TicketOfficeTest::TearDown();
    }

    QString qrText;
};

TEST_F(DefaultTemplatesOnLibreOffice, EveryTicketPrintsOneCleanPageWithItsTitleAndCode)
{
    TicketSamples samples;
    QStringList covered;
    for (const TicketSamples::Case &c : samples.cases(rec)) {
        const std::string name = c.file.toStdString();
        covered << c.file + ".xlsx";
        QFile::remove(pdf);
        qrText.clear();
        ASSERT_TRUE(c.print()) << name;

        // One page of the one size all tickets share, and nothing of the office's own.
        EXPECT_EQ(PdfPageCount(pdf), 1) << name;
        const QSizeF page = PdfPageSize(pdf);
        EXPECT_NEAR(page.width(), 595.3, 1) << name << ": A5 landscape";
        EXPECT_NEAR(page.height(), 419.5, 1) << name << ": A5 landscape";
        const QString text = PdfText(pdf);
        EXPECT_FALSE(text.contains("sheet1", Qt::CaseInsensitive)) << name << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QRegularExpression("\\bPage\\b"))) << name << "\n" << text.toStdString();
        EXPECT_EQ(line(text, "有限公司"), kCompanyPlaceholder) << name << ": the company line";

        // The title: bold, and clearly larger than the body of the ticket.
        const QList<PageText> texts = PageTexts(pdf);
        QList<double> sizes;
        for (const PageText &t : texts)
            sizes << t.size;
        const auto title = std::find_if(texts.begin(), texts.end(), [&](const PageText &t) { return t.text == c.title; });
        ASSERT_NE(title, texts.end()) << name << "\n" << text.toStdString();
        EXPECT_TRUE(title->bold) << name;
        EXPECT_GE(title->size, 1.5 * Median(sizes)) << name;

        // The code on the page is the one the ticket asked for, and it leaves its label readable:
        // it can be read from the part of the page left of the label.
        const QImage image = PageImage(pdf, bench.path(""));
        const QStringList codes = ImageCodes(image, bench.path(""));
        if (!c.qr) {
            EXPECT_TRUE(codes.isEmpty()) << name;
            continue;
        }
        ASSERT_FALSE(qrText.isEmpty()) << name;
        EXPECT_EQ(codes, QStringList{qrText}) << name;
        for (const PageText &t : texts) {
            if (t.text.contains(kQrLabel)) {
                const int left = static_cast<int>(t.box.left() * kPageDpi / 72.0);
                EXPECT_EQ(ImageCodes(image.copy(0, 0, left, image.height()), bench.path("")), QStringList{qrText})
                    << name << ": the code covers its label";
            }
        }
    }
    covered.sort();
    QStringList shipped = QDir(PWExcelDir).entryList({"*.xlsx"});
    shipped.sort();
    EXPECT_EQ(covered, shipped) << "every shipped template has its row";
}

class DefaultTemplateCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        TicketHooks().settings = [] { return TicketSettings{"PrintOut", "", "", "", "1"}; };
        TicketHooks().serverTime = [] { return QString("2026-12-16 09:00:00"); };
        TicketHooks().saveQrBitmap = [](const QString &file, const QString &, int, int) {
            WriteFileBytes(file, "BM");
            return true;
        };
        rec = SampleWeighing();
    }
    void TearDown() override { ResetTicketHooks(); }

    ScopedProgramFolder program;
    ScopedTicketFolders folders{program.file("Excel")};
    TPWBaseWeight rec;
};

// Each printer on its shipped template: a value goes only into an empty cell or after the text a
// cell already holds (the stock documents append to their labels), never over a label, and never
// outside the sheet the template lays out. Rows 1 and 2 belong to the title rules.
TEST_F(DefaultTemplateCells, NoWrittenCellCoversALabelOrLeavesTheSheet)
{
    static const QRegularExpression write("^setCellText (\\d+),(\\d+) (.*)$",
                                          QRegularExpression::DotMatchesEverythingOption);
    TicketSamples samples;
    for (const TicketSamples::Case &c : samples.cases(rec)) {
        const std::string name = c.file.toStdString();
        const TemplateSheet sheet = ReadTemplateSource(ShippedTemplate(c.file));
        ASSERT_GT(sheet.columns, 0) << name;
        FakeOfficeInstaller office;
        office.state().templates[c.file + ".xlsx"] = {{"sheet1", sheet.cells}};
        WriteFileBytes(PWExcelDir + "/" + c.file + ".xlsx", "template");
        ASSERT_TRUE(c.print()) << name;

        QMap<QPair<int, int>, QString> cells = sheet.cells;
        int writes = 0;
        for (const QString &call : office.state().calls) {
            const QRegularExpressionMatch m = write.match(call);
            if (!m.hasMatch())
                continue;
            const int row = m.captured(1).toInt(), column = m.captured(2).toInt();
            const QString address = QChar('A' + column - 1) + QString::number(row);
            const QString before = cells.value({row, column});
            ++writes;
            EXPECT_LE(row, sheet.rows) << name << ": " << address.toStdString() << " is below the ticket";
            EXPECT_LE(column, sheet.columns) << name << ": " << address.toStdString() << " is beside the ticket";
            if (row > 2) {
                EXPECT_TRUE(m.captured(3).startsWith(before))
                    << name << ": " << address.toStdString() << " holds \"" << before.toStdString() << "\"";
            }
            cells[{row, column}] = m.captured(3);
        }
        EXPECT_GT(writes, 3) << name;
    }
}

} // namespace
