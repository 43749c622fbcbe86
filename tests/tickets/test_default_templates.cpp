// Every default template the station ships, filled by its printer with a sample weighing and
// printed by the installed LibreOffice into a PDF: one A5 page, no header or footer of the office,
// a company line, a bold title larger than the rest, the QR code readable from the page beside its
// label, every label with its value beside it, and every value of a table under its own header;
// and with the longest texts a site enters, every written text whole in its cell, as the office
// measures it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSet>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

#include "Gbk.h"
#include "OfficeCellExtents.h"
#include "OfficeFake.h"
#include "PrintServerTestSupport.h"
#include "TicketOffice.h"
#include "TicketOfficeTest.h"
#include "TicketTemplates.h"
#include "Ticket_CementCamera.h"
#include "Ticket_InternalTransfer.h"
#include "Ticket_PublicWeight.h"
#include "Ticket_Sales.h"
#include "Ticket_Scrap.h"
#include "Ticket_SecondSite.h"
#include "ketraLogUnit.h"
#include "ketraQRCode.h"

namespace {

const QString kCompanyPlaceholder = QStringLiteral("××××有限公司");
const QString kQrLabel = QStringLiteral("二维码");

// A text of the page as pdftohtml sees it; size and geometry in points.
struct PageText {
    QString text;
    double size = 0;
    bool bold = false;
    QRectF box;
};

// pdftohtml draws the page at 3 times its size in points (its sizes are whole numbers: a third
// of a point apart).
constexpr double kHtmlZoom = 3;

QList<PageText> PageTexts(const QString &pdf)
{
    QXmlStreamReader xml(
        RunTool("pdftohtml", {"-xml", "-i", "-stdout", "-q", "-zoom", QString::number(kHtmlZoom), pdf}).toUtf8());
    QMap<QString, double> sizes;
    QList<PageText> texts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("fontspec")) {
            sizes[a.value("id").toString()] = a.value("size").toDouble() / kHtmlZoom;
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

// How far apart the text sizes pdftohtml tells lie, in points.
constexpr double kPageSizeStep = 1 / kHtmlZoom;
// The size of the templates' labels and values.
constexpr double kBodyPoints = 10;

// A word of the page as pdftotext sees it (a run of text between blanks or wider gaps); box in points.
struct PageWord {
    QString text;
    QRectF box;
};

QList<PageWord> PageWords(const QString &pdf)
{
    QXmlStreamReader xml(RunTool("pdftotext", {"-bbox", pdf, "-"}).toUtf8());
    QList<PageWord> words;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("word"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QPointF topLeft(a.value("xMin").toDouble(), a.value("yMin").toDouble());
        const QPointF bottomRight(a.value("xMax").toDouble(), a.value("yMax").toDouble());
        words << PageWord{xml.readElementText(), QRectF(topLeft, bottomRight)};
    }
    return words;
}

bool OnOneLine(const QRectF &a, const QRectF &b)
{
    return qAbs(a.center().y() - b.center().y()) < qMin(a.height(), b.height()) / 2;
}

// Whether a word of the page shows the label: the label itself, or a label ending in a colon with
// the value that follows it in the same cell.
bool ShowsLabel(const QString &word, const QString &label)
{
    return word == label || (label.endsWith(':') && word.startsWith(label));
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

// The x positions, in points, of the vertical rules that cross the whole height of a line of text
// on the page: the borders of a table's columns on its head line.
QList<double> ColumnBorders(const QImage &image, const QRectF &line)
{
    const double scale = kPageDpi / 72.0;
    const int top = static_cast<int>((line.top() + 1) * scale), bottom = static_cast<int>((line.bottom() - 1) * scale);
    QList<double> borders;
    int previous = -2;
    for (int x = 0; x < image.width(); ++x) {
        bool rule = top < bottom;
        for (int y = top; y <= bottom && rule; ++y)
            rule = qGray(image.pixel(x, y)) < 200;
        if (!rule)
            continue;
        if (x != previous + 1)
            borders << x / scale;
        previous = x;
    }
    return borders;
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

// The scale the page is printed at (1: full size), from the width of the ticket's title as drawn
// (18 pt, full-width characters each as wide as the title's size), to a hundredth of a point:
// fine enough to tell 99 % from 100 %.
double PageScale(const QList<PageWord> &words, const QString &title)
{
    constexpr double kTitlePoints = 18;
    for (const PageWord &w : words)
        if (w.text == title)
            return w.box.width() / (title.size() * kTitlePoints);
    return 0;
}

// Label cells: "label" (or "labelNote" in a note's row) and plain "text"; values are "value" and
// "valueNote".
bool IsLabelStyle(const QString &style)
{
    return style.startsWith("label") || style == "text";
}

// The labels of a ticket: the texts of its label cells below the title (the QR code's label
// names a picture, not a value).
QMap<QPair<int, int>, QString> TemplateLabels(const TemplateSheet &sheet)
{
    QMap<QPair<int, int>, QString> labels;
    for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
        const QString style = sheet.styles.value(it.key());
        if (it.key().first > 2 && IsLabelStyle(style) && it.value() != kQrLabel)
            labels[it.key()] = it.value();
    }
    return labels;
}

// The texts of the head row of a ticket's table (the first row of header cells); empty when the
// ticket has no table.
QStringList TableHeads(const TemplateSheet &sheet)
{
    QStringList heads;
    int headRow = 0;
    for (auto it = sheet.styles.begin(); it != sheet.styles.end(); ++it) {
        if (it.value() != "gridHead" || (headRow && it.key().first != headRow))
            continue;
        headRow = it.key().first;
        heads << sheet.cells.value(it.key());
    }
    return heads;
}

// A sample of every record the printers read, and the printer of each shipped template.
struct TicketSamples {
    struct Case {
        QString file;    // the template
        QString title;   // its A2
        std::function<bool()> print;
        bool qr = false; // the ticket carries a QR code
        // Values of the sample in the ticket's table and the header each belongs under.
        QList<QPair<QString, QString>> underHeads = {};
    };

    // The longest texts a site enters that the tickets show: a company or partner name of 24
    // characters, a goods name with its grade and packing of 20, a grade of 8 (full-width
    // characters, the widest).
    static inline const QString kLongCompany = QStringLiteral("广东省佛山市南海区狮山镇某某再生资源回收有限公司");
    static inline const QString kLongGoods = QStringLiteral("普通硅酸盐水泥（P.O42.5R，散装）");
    static inline const QString kLongGrade = QStringLiteral("重型废钢（一级）");

    // A company line of n full-width characters, the long one cut or grown with "某".
    static QString company(int n)
    {
        QString line = kLongCompany;
        while (line.size() < n)
            line.insert(line.size() - 4, QStringLiteral("某"));
        return line.right(n);
    }

    // Notes as sites type them, from the back office or the weigh screen (full-width characters).
    static inline const QString kNote20 = QStringLiteral("含水偏高已按合同扣重二成，请财务核对结算");
    static inline const QString kNote28 = QStringLiteral("含水偏高已按合同扣重百分之二，请财务于月底前核对并结算。");

    // A note of n full-width characters as sites type them, without punctuation.
    static QString note(int n)
    {
        static const QString words = QStringLiteral("含水偏高已按合同扣重百分之二请财务于月底前核对并结算过磅员复核");
        QString text;
        while (text.size() < n)
            text += words;
        return text.left(n);
    }

    // Stock-bill and bill numbers as the back office issues them: 17 characters as a rule, 20 at
    // the most.
    static inline const QString kUsualBillNo = QStringLiteral("XSCK2026121600012");
    static inline const QString kLongBillNo = QStringLiteral("XSCK2026121600012345");
    void setBillNos(const QString &number) { cement.billNo = cement.stockBillNo = number; }

    // The note of every record a ticket shows one from (the weighing's own note is the caller's).
    void setNotes(const QString &note)
    {
        for (QString *remark : {&transferInside.remark, &truck.remark, &access.remark, &shipLine.remark,
                                &delivery.remark, &issueInside.remark})
            *remark = note;
    }

    // Every name, goods and grade of the samples at its longest.
    void lengthen()
    {
        for (QString *company : {&truck.consignorName, &shipLine.consignorName, &detail.supplierName,
                                 &detail.customerName, &delivery.supplierName, &delivery.departureName,
                                 &cement.partnerName, &cement.printTitle})
            *company = kLongCompany;
        for (QString *goods : {&transferInside.goodsName, &truck.goodsName, &shipLine.goodsName, &detail.goodsName,
                               &delivery.goodsName, &issueInside.goodsName, &cement.materialName})
            *goods = kLongGoods;
        for (QString *grade : {&truck.goodsSpec, &cement.materialSpec})
            *grade = kLongGrade;
        for (TITWhAccessDetail &d : access.details)
            d.grade = kLongGrade;
        detailAnswer = QString(detailAnswer).replace(QStringLiteral("焦炭"), kLongGoods);
        goodsLine[0].first = kLongGoods;
        goodsLine[1].first = kLongGrade;
        gradeLines[0].first = gradeLines[3].first = kLongGrade;
    }

    // Every name, place and goods of the samples at 40 characters, full-width (the widest).
    void lengthenTo40()
    {
        lengthen();
        const QString name = company(40);
        const QString goods = QStringLiteral("普通硅酸盐水泥（P.O42.5R，散装）出厂检验合格批次二零二六年十二月第三批次");
        const QString place = QStringLiteral("福建省泉州市南安市水头镇石材园区第三号堆场东侧二号泊位码头仓库区域甲段北侧五号棚");
        for (QString *company : {&truck.consignorName, &shipLine.consignorName, &detail.supplierName,
                                 &detail.customerName, &delivery.supplierName, &delivery.departureName,
                                 &cement.partnerName, &cement.printTitle})
            *company = name;
        for (QString *g : {&transferInside.goodsName, &truck.goodsName, &shipLine.goodsName, &detail.goodsName,
                           &delivery.goodsName, &issueInside.goodsName, &cement.materialName})
            *g = goods.left(40);
        for (QString *p : {&transferInside.loadName, &transferInside.loadName2, &truck.placeName, &shipLine.placeName,
                           &detail.inWarehouseName, &detail.outWarehouseName, &delivery.placeName, &issueInside.loadName,
                           &issueInside.loadName2})
            *p = place.left(40);
        detailAnswer = QString(detailAnswer).replace(kLongGoods, goods.left(40));
        // The pickup and transfer tickets show every goods of the bill: two of 40, the second a
        // goods name mixing Chinese, Latin letters, digits and marks.
        const QString second = QStringLiteral("螺纹钢HRB400E（Φ12mm×9m，二级）“华南”钢铁集团有限公司出厂检验合格批次第三批");
        detailAnswer.replace(QStringLiteral("}]}}"), QStringLiteral("},{\"goodsName2\":\"") + second.left(40) +
                                                       QStringLiteral("\",\"outOrderNo\":\"CK02\",\"richardWeight\":\"100\"}]}}"));
        goodsLine[0].first = goods.left(40);
    }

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
        truck.remark = "雨天";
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
            {"废钢评铁单", "废钢评铁单", [this] { return Ticket_PrintScrapGrade("PrintOut", "", truck, access); }, false,
             gradeLines},
            {"班次皮重", "班次皮重", [this] { return Ticket_PrintShiftTare("PrintOut", "", tare); }},
            {"外船毛重单", "外船毛重单", [this, &rec] { return Ticket_PrintOutsideShipGross("PrintOut", "", rec, delivery); }},
            {"外船过磅单", "船过磅单", [this, &rec] { return Ticket_PrintOutsideShip("PrintOut", "", rec, delivery); }},
            {"内船毛重单", "船毛重单", [this, &rec] { return Ticket_PrintInsideShipGross("PrintOut", "", rec, delivery); }},
            {"内船过磅单", "船过磅单", [this, &rec] { return Ticket_PrintInsideShip("PrintOut", "", rec, delivery); }},
            {"发料过磅单", "车过磅单", [this, &rec] { return Ticket_PrintIssue("PrintOut", "", rec, issueInside); }},
            {"01装货单", "装货单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintLoad(r); }, true},
            {"02销售出库单", "销售出库单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintSaleOut(r); }, false,
             goodsLine},
            {"03卸货单", "卸货单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintUnload(r); }},
            {"04采购入库单", "采购入库单", [this] { TVCarWeightInfo r = cement; return Ticket_PrintPurchaseIn(r); }, false,
             goodsLine},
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
    // The stock documents' goods line; the net of the bulk load is its quantity and its total.
    QList<QPair<QString, QString>> goodsLine{{"水泥", "品名"}, {"P.O42.5", "规格"}, {"吨", "单位"}, {"30.03", "数量"}};
    // Two lines of the grading, one in each half of its table.
    QList<QPair<QString, QString>> gradeLines{{"等级1", "等级"}, {"5", "比例"}, {"-1", "扣价"},
                                              {"等级9", "等级"}, {"45", "比例"}, {"-9", "扣价"}};
};

// What the office of a ticket was told, kept for the test (the office works on a thread of its
// own): the rows the ticket hides, and how each text written into the sheet stands in its cell,
// as the office measures it before the ticket closes.
class TicketNotes {
public:
    void hide(int row)
    {
        QMutexLocker lock(&m_mutex);
        m_hidden.insert(row);
    }
    void write(int row, int column, const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        if (text.isEmpty())
            m_written.removeAll(qMakePair(row, column));
        else if (!m_written.contains(qMakePair(row, column)))
            m_written << qMakePair(row, column);
    }
    QList<QPair<int, int>> written()
    {
        QMutexLocker lock(&m_mutex);
        return m_written;
    }
    void measured(const QList<CellExtent> &extents, const QString &failure)
    {
        QMutexLocker lock(&m_mutex);
        m_extents = extents;
        m_failure = failure;
    }
    // The marker of the office to measure on (its profile), set before the tickets print; empty:
    // no measures.
    QByteArray measureOn;
    // Where the office's own print of each filled workbook goes (no print range set, as the
    // office prints a workbook on its own), with the marker of its office; empty: none.
    QString ownPrintPdf;
    QByteArray ownPrintOn;

    struct Taken {
        QSet<int> hidden;
        QList<CellExtent> extents;
        QString failure;
    };
    Taken take()
    {
        QMutexLocker lock(&m_mutex);
        Taken t{std::exchange(m_hidden, {}), std::exchange(m_extents, {}), std::exchange(m_failure, {})};
        m_written.clear();
        return t;
    }

private:
    QMutex m_mutex;
    QSet<int> m_hidden;
    QList<QPair<int, int>> m_written;
    QList<CellExtent> m_extents;
    QString m_failure;
};

class TicketWatch final : public OfficeDecorator {
public:
    TicketWatch(std::unique_ptr<OfficeApplication> office, std::shared_ptr<TicketNotes> notes)
        : OfficeDecorator(std::move(office)), m_notes(std::move(notes))
    {
    }
    void setRowHeight(int row, double points) override
    {
        if (points == 0)
            m_notes->hide(row);
        OfficeDecorator::setRowHeight(row, points);
    }
    void setCellText(int row, int column, const QString &text) override
    {
        // The company line and the title are the template's own cells, measured all the same.
        m_notes->write(row, column, text);
        OfficeDecorator::setCellText(row, column, text);
    }
    void closeWorkbooks() override
    {
        if (!m_notes->measureOn.isEmpty()) {
            try {
                m_notes->measured(MeasureOpenSheetCells(m_notes->measureOn, m_notes->written()), QString());
            } catch (const std::exception &e) {
                m_notes->measured({}, QString::fromUtf8(e.what()));
            }
        }
        if (!m_notes->ownPrintPdf.isEmpty()) {
            try {
                ExportOpenWorkbookAsTheOfficePrintsIt(m_notes->ownPrintOn, m_notes->ownPrintPdf);
            } catch (const std::exception &e) {
                qWarning("the office's own print failed: %s", e.what());
            }
        }
        OfficeDecorator::closeWorkbooks();
    }

private:
    std::shared_ptr<TicketNotes> m_notes;
};

// Every label on the page has its value beside it: text after the label in its own cell, or the
// next word on its line, which is no label. A label missing from the page stands in a hidden row.
void ExpectValuesBesideLabels(const TemplateSheet &sheet, const QList<PageWord> &words, const QSet<int> &hiddenRows)
{
    const QMap<QPair<int, int>, QString> labels = TemplateLabels(sheet);
    const auto isLabel = [&labels](const QString &word) {
        return std::any_of(labels.begin(), labels.end(), [&word](const QString &l) { return ShowsLabel(word, l); });
    };
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        const QString &label = it.value();
        bool shown = false;
        for (const PageWord &w : words) {
            if (!ShowsLabel(w.text, label))
                continue;
            shown = true;
            if (w.text.size() > label.size())
                continue;
            const PageWord *next = nullptr;
            for (const PageWord &v : words)
                if (OnOneLine(v.box, w.box) && v.box.left() > w.box.right() - 0.5 &&
                    (!next || v.box.left() < next->box.left()))
                    next = &v;
            EXPECT_TRUE(next && !isLabel(next->text)) << label.toStdString() << " has no value beside it";
        }
        if (!shown) {
            EXPECT_TRUE(hiddenRows.contains(it.key().first)) << label.toStdString() << " is missing from the page";
        }
    }
}

// How far, in points, a value in a table keeps from its column's borders (their lines included).
constexpr double kClearOfBorders = 2;

// The ticket's table: every column of its head line has one header, and each value of the sample
// stands under its header, clear of the column's borders.
void ExpectTable(const TemplateSheet &sheet, const QList<PageWord> &words, const QImage &image,
                 const QList<QPair<QString, QString>> &underHeads)
{
    const QStringList heads = TableHeads(sheet);
    if (heads.isEmpty())
        return;
    const PageWord *top = nullptr;
    for (const PageWord &w : words)
        if (heads.contains(w.text) && (!top || w.box.top() < top->box.top()))
            top = &w;
    ASSERT_NE(top, nullptr) << "the table has no head";
    QList<PageWord> headWords;
    QRectF line;
    for (const PageWord &w : words) {
        if (heads.contains(w.text) && OnOneLine(w.box, top->box)) {
            headWords << w;
            line = line.isNull() ? w.box : line.united(w.box);
        }
    }
    const QList<double> borders = ColumnBorders(image, line);
    ASSERT_GE(borders.size(), 2) << "the head has no column borders";
    // The headers of the column that holds x.
    const auto headersAt = [&](double x) {
        const auto right = std::upper_bound(borders.begin(), borders.end(), x);
        QStringList found;
        for (const PageWord &h : headWords)
            if (right != borders.begin() && right != borders.end() && h.box.center().x() > *(right - 1) &&
                h.box.center().x() < *right)
                found << h.text;
        return found;
    };
    for (int i = 1; i < borders.size(); ++i) {
        const QStringList found = headersAt((borders[i - 1] + borders[i]) / 2);
        EXPECT_EQ(found.size(), 1) << "the column from " << borders[i - 1] << " to " << borders[i]
                                   << " pt has the headers \"" << found.join(' ').toStdString() << "\"";
    }
    for (const auto &[value, head] : underHeads) {
        int seen = 0;
        for (const PageWord &w : words) {
            const double x = w.box.center().x();
            if (w.text != value || w.box.top() < line.bottom() || x <= borders.first() || x >= borders.last())
                continue;
            ++seen;
            const auto right = std::upper_bound(borders.begin(), borders.end(), x);
            EXPECT_EQ(headersAt(x), QStringList{head}) << value.toStdString() << " stands under the wrong header";
            EXPECT_GE(w.box.left() - *(right - 1), kClearOfBorders) << value.toStdString() << " touches its left border";
            EXPECT_GE(*right - w.box.right(), kClearOfBorders) << value.toStdString() << " touches its right border";
        }
        EXPECT_GT(seen, 0) << value.toStdString() << " is not in the table";
    }
}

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
        // One warm office prints them all, as at a station; the rows each ticket hides are kept.
        const LibreOfficeOptions options = bench.options(pdf);
        const OfficeFactory watched = [options, notes = notes]() -> std::unique_ptr<OfficeApplication> {
            return std::make_unique<TicketWatch>(StartLibreOffice(options), notes);
        };
        SetOfficeFactory(watched);
        InstallTicketOffice(watched);
        StartTicketOffice();
    }
    void TearDown() override
    {
        StopTicketOffice();
        InstallTicketOffice({});
        TicketOfficeTest::TearDown();
    }

    // Prints each note on its ticket and judges the note's row on the page; with keptAs, each page
    // is kept in TICKET_PAGES_DIR (when set) as <ticket>-<keptAs><note length>.pdf.
    void expectNotesFillTheirRows(const QList<QPair<QString, QString>> &cases, const QString &keptAs = QString());

    QString qrText;
    std::shared_ptr<TicketNotes> notes = std::make_shared<TicketNotes>();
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
        notes->take();
        ASSERT_TRUE(c.print()) << name;
        const QSet<int> hidden = notes->take().hidden;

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

        // Filled as its printer fills it: no label without its value, no value under another header.
        const QImage image = PageImage(pdf, bench.path(""));
        const TemplateSheet sheet = ReadTemplateSource(ShippedTemplateSource(c.file));
        const QList<PageWord> words = PageWords(pdf);
        {
            SCOPED_TRACE(name);
            ExpectValuesBesideLabels(sheet, words, hidden);
            ExpectTable(sheet, words, image, c.underHeads);
        }

        // The code on the page is the one the ticket asked for, and it leaves its label readable:
        // it can be read from the part of the page left of the label.
        const QStringList codes = ImageCodes(image, bench.path(""));
        if (!c.qr) {
            EXPECT_TRUE(codes.isEmpty()) << name;
            continue;
        }
        ASSERT_FALSE(qrText.isEmpty()) << name;
        EXPECT_EQ(codes, QStringList{qrText}) << name;
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const PageText &t) { return t.text.contains(kQrLabel); }))
            << name << ": the code has no label";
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

// The box, in points, of the pixels of one colour on the page drawn at kPageDpi.
QRectF ColourBox(const QImage &image, QRgb colour)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != colour)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < 0)
        return QRectF();
    const double scale = 72.0 / kPageDpi;
    return QRectF(QPointF(left, top) * scale, QPointF(right + 1, bottom + 1) * scale);
}

const PageWord *FindWord(const QList<PageWord> &words, const QString &text)
{
    const auto it = std::find_if(words.begin(), words.end(), [&](const PageWord &w) { return w.text == text; });
    return it == words.end() ? nullptr : &*it;
}

// The left and right end, in points, of the ink of a text whose box on the page is box, looked
// for a little beyond the box on either side: a glyph cut where the printed range ends keeps its
// text, and its box, in the PDF, but not its ink. Empty when the box holds no ink.
QPair<double, double> InkAcross(const QImage &image, const QRectF &box)
{
    const double scale = kPageDpi / 72.0;
    const int top = static_cast<int>((box.top() + 1) * scale), bottom = static_cast<int>((box.bottom() - 1) * scale);
    const int left = qMax(0, static_cast<int>((box.left() - 6) * scale));
    const int right = qMin(image.width() - 1, static_cast<int>((box.right() + 6) * scale));
    int first = -1, last = -1;
    for (int x = left; x <= right; ++x) {
        for (int y = qMax(0, top); y <= bottom && y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    if (first < 0)
        return {};
    return {first / scale, (last + 1) / scale};
}

constexpr double kPointsPerMm = 72 / 25.4;

// Every shipped template with a company line of 24 and of 32 characters (the long name sites have,
// and longer): the line prints whole, in ink, and the title stands where the office's own print
// of the same filled workbook puts it (no print range set, as the office prints a workbook on its
// own), to 1 mm.
TEST_F(DefaultTemplatesOnLibreOffice, EveryTicketPrintsItsHeadWholeWhereTheOfficeCentresIt)
{
    const QString own = bench.path("own.pdf");
    notes->ownPrintOn = QUrl::fromLocalFile(bench.path("profile")).toEncoded();
    TicketSamples samples;
    for (int characters : {24, 32}) {
        const QString company = TicketSamples::company(characters);
        samples.cement.printTitle = company; // the stock documents' company line comes with the record
        TicketHooks().settings = [company] { return TicketSettings{"PrintOut", company, "", "", "1"}; };
        for (const TicketSamples::Case &c : samples.cases(rec)) {
            const std::string name = c.file.toStdString() + ", company line of " + std::to_string(characters);
            QFile::remove(pdf);
            QFile::remove(own);
            notes->ownPrintPdf = own;
            const bool printed = c.print();
            notes->ownPrintPdf.clear();
            ASSERT_TRUE(printed) << name;
            const QList<PageWord> words = PageWords(pdf), ownWords = PageWords(own);
            const PageWord *line = FindWord(words, company);
            ASSERT_NE(line, nullptr) << name << ": the company line is not on the page in one piece";
            const auto [inkLeft, inkRight] = InkAcross(PageImage(pdf, bench.path("")), line->box);
            EXPECT_GE(inkRight, line->box.right() - kPointsPerMm)
                << name << ": the ink of the company line ends " << (line->box.right() - inkRight) / kPointsPerMm
                << " mm before its text";
            EXPECT_LE(inkLeft, line->box.left() + kPointsPerMm)
                << name << ": the ink of the company line starts " << (inkLeft - line->box.left()) / kPointsPerMm
                << " mm after its text";
            const PageWord *title = FindWord(words, c.title), *ownTitle = FindWord(ownWords, c.title);
            ASSERT_NE(title, nullptr) << name;
            ASSERT_NE(ownTitle, nullptr) << name << ": no title in the office's own print";
            EXPECT_NEAR(title->box.center().x(), ownTitle->box.center().x(), kPointsPerMm)
                << name << ": the title stands " << (title->box.center().x() - ownTitle->box.center().x()) / kPointsPerMm
                << " mm right of where the office's own print puts it";
        }
    }
}

// A site's own template (the exit ticket) with a seal picture that reaches past its last row and
// column and a footer of 48 characters that runs on into the empty cells beside it: the ticket
// prints both whole, at full size.
TEST_F(DefaultTemplatesOnLibreOffice, ASiteTemplatePrintsItsPictureAndFooterWhole)
{
    const QString footer = QStringLiteral("本单一式三联，存根联留磅房，客户联交司机，财务联月底交财务部门核对并结算，如有疑问请致电过磅房核实")
                               .left(48);
    const QRgb blue = qRgb(0, 0, 255);
    QImage seal(64, 64, QImage::Format_RGB32);
    seal.fill(blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(seal.save(&buffer, "PNG"));
    }
    QFile shipped(ShippedTemplateSource("出场过磅单"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QString source = QString::fromUtf8(shipped.readAll());
    // The picture from 120 mm to 165 mm across (past column D, the template's last, at 159 mm) and
    // from 60 mm to 100 mm down (past the footer's row), anchored to the sheet.
    const double sealLeft = 120, sealTop = 60, sealWidth = 45, sealHeight = 40;
    source.replace("<office:document ", "<office:document xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                                        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" ");
    const QString table = "<table:table table:name=\"sheet1\" table:style-name=\"sheet\">";
    ASSERT_TRUE(source.contains(table));
    source.replace(table, table + QString("<table:shapes><draw:frame draw:z-index=\"0\" draw:name=\"seal\" svg:x=\"%1mm\" "
                                          "svg:y=\"%2mm\" svg:width=\"%3mm\" svg:height=\"%4mm\"><draw:image>"
                                          "<office:binary-data>%5</office:binary-data></draw:image></draw:frame>"
                                          "</table:shapes>")
                                      .arg(sealLeft)
                                      .arg(sealTop)
                                      .arg(sealWidth)
                                      .arg(sealHeight)
                                      .arg(QString::fromLatin1(png.toBase64())));
    source.replace("</table:table>", "<table:table-row table:style-name=\"row\"><table:table-cell office:value-type=\"string\">"
                                     "<text:p>" + footer + "</text:p></table:table-cell></table:table-row></table:table>");
    QDir().mkpath(bench.path("site"));
    // An ASCII name: the converting office may run without a UTF-8 locale (the locale runs).
    QFile site(bench.path("site/exit-site.fods"));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write(source.toUtf8());
    site.close();
    ASSERT_TRUE(bench.makeTemplates({site.fileName()}, {PWExcelDir + "/出场过磅单.xlsx"}));

    QFile::remove(pdf);
    ASSERT_TRUE(Ticket_PrintLeave("PrintOut", "", rec)) << rec.msg.toStdString();
    const QList<PageWord> words = PageWords(pdf);
    EXPECT_NEAR(PageScale(words, QStringLiteral("出场过磅单")), 1, 0.0005) << "the page is not printed at full size";
    const QImage image = PageImage(pdf, bench.path(""));
    const QRectF picture = ColourBox(image, blue);
    ASSERT_FALSE(picture.isNull()) << "no seal on the page";
    EXPECT_NEAR(picture.width(), sealWidth * kPointsPerMm, 2) << "the seal is cut across";
    EXPECT_NEAR(picture.height(), sealHeight * kPointsPerMm, 2) << "the seal is cut at the bottom";
    const PageWord *printed = FindWord(words, footer);
    ASSERT_NE(printed, nullptr) << "the footer is not on the page in one piece";
    const auto [inkLeft, inkRight] = InkAcross(image, printed->box);
    EXPECT_GE(inkRight, printed->box.right() - kPointsPerMm)
        << "the ink of the footer ends " << (printed->box.right() - inkRight) / kPointsPerMm << " mm before its text";
}

// How many full-width characters a note's line holds on each ticket that shows a note: the first
// line (after the scale numbers 2号磅 (1号磅) where they share the cell) and each further line.
struct NoteLine {
    QString file;
    int first, further;
};
const QList<NoteLine> kNoteLines{{"出场过磅单", 29, 35}, {"销售提货单", 29, 35}, {"仓库调拨单", 29, 35},
                                 {"销售收料单", 41, 41}, {"内转过磅单", 31, 31}, {"发料过磅单", 37, 37},
                                 {"船过磅单", 40, 40},   {"外船过磅单", 40, 40}, {"内船过磅单", 40, 40},
                                 {"废钢评铁单", 38, 38}, {"废不锈钢单", 19, 19}};

const NoteLine *NoteLineOf(const QString &file)
{
    const auto it = std::find_if(kNoteLines.begin(), kNoteLines.end(), [&](const NoteLine &l) { return l.file == file; });
    return it == kNoteLines.end() ? nullptr : &*it;
}

// The marks Chinese print never puts at the start of a line.
const QString kClosingMarks = QStringLiteral("，。、；：！？）」");

// The lines a note is drawn in on the page, in order: each line's text and box. Empty when the
// note is not on the page whole, its pieces in order.
QList<PageWord> NoteLinesOnPage(const QList<PageWord> &words, const QString &note)
{
    QList<PageWord> lines;
    QString rest = note;
    const PageWord *last = nullptr;
    while (!rest.isEmpty()) {
        // The next piece: further right on the same line, else the nearest line below.
        const PageWord *next = nullptr;
        bool nextOnLine = false;
        for (const PageWord &w : words) {
            if (w.text.isEmpty() || !rest.startsWith(w.text) || (!last && w.text.size() < qMin(2, int(note.size()))))
                continue;
            const bool onLine = last && OnOneLine(w.box, last->box) && w.box.left() > last->box.right() - 0.5;
            if (last && !onLine && w.box.top() < last->box.center().y())
                continue;
            if (!next || (onLine && !nextOnLine) ||
                (onLine == nextOnLine && (w.box.top() < next->box.top() - 1 ||
                                          (qAbs(w.box.top() - next->box.top()) <= 1 && w.box.left() < next->box.left())))) {
                next = &w;
                nextOnLine = onLine;
            }
        }
        if (!next)
            return {};
        if (nextOnLine) {
            lines.last().text += next->text;
            lines.last().box = lines.last().box.united(next->box);
        } else {
            lines << *next;
        }
        rest = rest.mid(next->text.size());
        last = next;
    }
    return lines;
}

// The y, in points, of the first rule on the page below y: a row of dark pixels right across
// [left, left + width]; -1 when there is none.
double RuleBelow(const QImage &image, double left, double width, double y)
{
    const double scale = kPageDpi / 72.0;
    const int x0 = static_cast<int>(left * scale), x1 = static_cast<int>((left + width) * scale);
    for (int row = static_cast<int>(y * scale); row < image.height(); ++row) {
        bool rule = x0 < x1 && x1 < image.width();
        for (int x = x0; x <= x1 && rule; ++x)
            rule = qGray(image.pixel(x, row)) < 235;
        if (rule)
            return row / scale;
    }
    return -1;
}

// The note stands whole on the page in its row, which is as tall as its lines: the row's rule
// runs below the last line, no more than a part of a line below it, and no line after the first
// starts with a closing mark. lines > 0: the note takes that many lines.
void ExpectNoteFillsItsRow(const QList<PageWord> &words, const QImage &image, const QString &note, int lines = 0)
{
    const QList<PageWord> drawn = NoteLinesOnPage(words, note);
    ASSERT_FALSE(drawn.isEmpty()) << "the note is not on the page whole";
    QStringList texts;
    for (const PageWord &l : drawn)
        texts << l.text;
    if (lines > 0) {
        EXPECT_EQ(drawn.size(), lines) << "the note is drawn in the lines " << texts.join(" | ").toStdString();
    }
    for (int i = 1; i < drawn.size(); ++i) {
        EXPECT_FALSE(kClosingMarks.contains(drawn[i].text.front()))
            << "line " << i + 1 << " starts with a closing mark: " << texts.join(" | ").toStdString();
    }
    const QRectF last = drawn.last().box;
    constexpr double kRuleProbe = 20; // points of the rule looked at, from the last line's left
    // The first rule below the first line: none may run between the lines or through the last.
    const double rule = RuleBelow(image, last.left(), kRuleProbe, drawn.first().box.center().y());
    ASSERT_GE(rule, 0) << "no rule below the note";
    EXPECT_GE(rule, last.bottom() - 1) << "the row's rule runs through the note's lines (the last from " << last.top()
                                       << " to " << last.bottom() << " pt) at " << rule << " pt";
    EXPECT_LT(rule - last.bottom(), last.height() / 2)
        << "the row ends " << rule - last.bottom() << " pt below its last line: an empty line";
}

QString CellAddress(int row, int column)
{
    return QChar('A' + column - 1) + QString::number(row);
}

// The longest names, goods and grades a site enters, and the station's company line, on every
// shipped template: once with notes of 28 characters and stock-bill and bill numbers of 20; on
// the tickets that show a note and the stock documents once more with notes of 20 and numbers of
// the usual 17; and on the tickets that show a note with notes that fill their first line exactly
// (and with one character more, which takes a line of its own), their first two lines exactly, and
// on 废不锈钢单 with notes of 200 and 280. The office that
// prints the ticket is asked how wide each written text stands in its cell (or the merged area it
// opens) and at what size it draws it. No text may need more room than its cell has, none is drawn
// below 7 pt (on the page either: the ticket is not shrunk as a whole, but for a note beyond what
// the ticket keeps its size for), a note, with the scale numbers where it shares their cell,
// stands at its full size, and the note's row on the page is as tall as its lines.
// TICKET_PAGES_DIR, when set, keeps each page there as a PDF for a look at the paper.
TEST_F(DefaultTemplatesOnLibreOffice, LongestTextsShowWholeInTheirCells)
{
    TicketHooks().settings = [] { return TicketSettings{"PrintOut", TicketSamples::kLongCompany, "", "", "1"}; };
    notes->measureOn = QUrl::fromLocalFile(bench.path("profile")).toEncoded();
    const QString keep = qEnvironmentVariable("TICKET_PAGES_DIR");
    TicketSamples samples;
    samples.lengthen();
    const QStringList stockDocuments{"02销售出库单", "04采购入库单"};
    struct Round {
        QString pages;                                // the kept pages: <ticket><pages>.pdf
        std::function<QString(const NoteLine &)> note; // the ticket's note; empty: the ticket is not printed
        QString billNo;
        int lines = 0;                // the lines the note takes; 0: not counted
        bool everyTicket = false;     // every ticket prints, not only those that show a note
        bool stockDocuments = false;  // the stock documents print too
        bool fullSize = true;         // the ticket keeps its size
    };
    const auto onStainless = [](int n) {
        return [n](const NoteLine &l) { return l.file == "废不锈钢单" ? TicketSamples::note(n) : QString(); };
    };
    const std::vector<Round> rounds{
        {"", [](const NoteLine &) { return TicketSamples::kNote28; }, TicketSamples::kLongBillNo, 0, true},
        {"-note20", [](const NoteLine &) { return TicketSamples::kNote20; }, TicketSamples::kUsualBillNo, 0, false, true},
        {"-full1", [](const NoteLine &l) { return TicketSamples::note(l.first); }, TicketSamples::kUsualBillNo, 1},
        {"-full1over", [](const NoteLine &l) { return TicketSamples::note(l.first + 1); }, TicketSamples::kUsualBillNo, 2},
        {"-full2", [](const NoteLine &l) { return TicketSamples::note(l.first + l.further); }, TicketSamples::kUsualBillNo, 2},
        {"-note200", onStainless(200), TicketSamples::kUsualBillNo},
        {"-note280", onStainless(280), TicketSamples::kUsualBillNo, 0, false, false, false},
    };
    QStringList showNote;
    for (const Round &round : rounds) {
        samples.setBillNos(round.billNo);
        for (const TicketSamples::Case &c : samples.cases(rec)) {
            const NoteLine *noteLine = NoteLineOf(c.file);
            const QString note = round.note(noteLine ? *noteLine : NoteLine{c.file, 0, 0});
            if (note.isEmpty() ||
                !(noteLine || round.everyTicket || (round.stockDocuments && stockDocuments.contains(c.file))))
                continue;
            rec.note = note;
            samples.setNotes(note);
            const std::string name = c.file.toStdString() + " (note of " + std::to_string(note.size()) + ")";
            QFile::remove(pdf);
            notes->take();
            ASSERT_TRUE(c.print()) << name;
            const TicketNotes::Taken taken = notes->take();
            ASSERT_TRUE(taken.failure.isEmpty()) << name << ": " << taken.failure.toStdString();
            ASSERT_FALSE(taken.extents.isEmpty()) << name;
            EXPECT_EQ(PdfPageCount(pdf), 1) << name;
            EXPECT_EQ(line(PdfText(pdf), QStringLiteral("有限公司")), TicketSamples::kLongCompany) << name << ": the company line";
            const QList<PageWord> words = PageWords(pdf);
            const QImage image = PageImage(pdf, bench.path(""));
            {
                // In a table, the longest texts too stand clear of their column's borders.
                SCOPED_TRACE(name);
                ExpectTable(ReadTemplateSource(ShippedTemplateSource(c.file)), words, image, c.underHeads);
                if (noteLine)
                    ExpectNoteFillsItsRow(words, image, note, round.lines);
            }
            for (const CellExtent &e : taken.extents) {
                const std::string cell = name + " " + CellAddress(e.row, e.column).toStdString() + " \"" +
                                         e.text.toStdString() + "\"";
                EXPECT_TRUE(TextShowsWhole(e))
                    << cell << ": the text needs " << e.textWidth << " mm"
                    << (e.wraps ? QString(" (%1 mm high)").arg(e.textHeight).toStdString() : "")
                    << (e.shrinks ? " (shrinks)" : "") << ", its cell has " << e.roomWidth << " x " << e.roomHeight << " mm";
                EXPECT_GE(DrawnSize(e), kLeastPoints) << cell << ": drawn at " << DrawnSize(e) << " pt";
                if (e.text.contains(note)) {
                    if (!showNote.contains(c.file))
                        showNote << c.file;
                    EXPECT_EQ(DrawnSize(e), e.fontSize) << cell << ": the note is shrunk to " << DrawnSize(e) << " pt";
                }
            }
            // On the page: the body at its own size, and no text below the least.
            const QList<PageText> texts = PageTexts(pdf);
            QList<double> sizes;
            for (const PageText &t : texts) {
                sizes << t.size;
                EXPECT_GE(t.size, kLeastPoints - kPageSizeStep)
                    << name << " \"" << t.text.toStdString() << "\" is drawn at " << t.size << " pt";
            }
            if (round.fullSize) {
                EXPECT_NEAR(Median(sizes), kBodyPoints, kPageSizeStep) << name << ": the ticket is shrunk as a whole";
            }
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                const QString kept = keep + "/" + c.file + round.pages + ".pdf";
                QFile::remove(kept);
                QFile::copy(pdf, kept);
            }
        }
    }
    // Every ticket that has a note cell printed the samples' note, and is in the table of note lines.
    showNote.sort();
    EXPECT_EQ(showNote.join(' ').toStdString(), "仓库调拨单 内船过磅单 内转过磅单 出场过磅单 发料过磅单 外船过磅单 废不锈钢单 "
                                                "废钢评铁单 船过磅单 销售提货单 销售收料单");
    QStringList inTable;
    for (const NoteLine &l : kNoteLines)
        inTable << l.file;
    inTable.sort();
    EXPECT_EQ(inTable, showNote);
}

// The stock documents' head values beyond what their cells hold at full size: stock-bill numbers
// of 24 and 32 characters, a 单据号 of 32, a 销售区域 of 13 and 16 full-width characters. Each
// shrinks only its own cell: the page prints at 100 %, the value stands whole in its cell (on two
// lines where 7 pt is too large for one) and is drawn at 7 pt or more.
TEST_F(DefaultTemplatesOnLibreOffice, LongHeadValuesShrinkOnlyTheirOwnCells)
{
    TicketHooks().settings = [] { return TicketSettings{"PrintOut", TicketSamples::kLongCompany, "", "", "1"}; };
    notes->measureOn = QUrl::fromLocalFile(bench.path("profile")).toEncoded();
    const QString keep = qEnvironmentVariable("TICKET_PAGES_DIR");
    const QString digits = QStringLiteral("CKD20261216000123456789012345678");
    const QString area = QStringLiteral("福建省泉州市南安市水头镇石材园区");
    struct Case {
        QString pages; // the kept pages: <ticket><pages>.pdf
        QString billNo, stockBillNo, saleArea;
    };
    const std::vector<Case> cases{
        {"-stock24", TicketSamples::kUsualBillNo, digits.left(24), QStringLiteral("闽南")},
        {"-stock32", TicketSamples::kUsualBillNo, digits.left(32), QStringLiteral("闽南")},
        {"-bill32-area13", digits.left(32), TicketSamples::kUsualBillNo, area.left(13)},
        {"-area16", TicketSamples::kUsualBillNo, TicketSamples::kUsualBillNo, area.left(16)},
    };
    TicketSamples samples;
    samples.lengthen();
    for (const Case &k : cases) {
        samples.cement.billNo = k.billNo;
        samples.cement.stockBillNo = k.stockBillNo;
        samples.cement.saleArea = k.saleArea;
        for (const TicketSamples::Case &c : samples.cases(rec)) {
            if (c.file != "02销售出库单" && c.file != "04采购入库单")
                continue;
            const std::string name = c.file.toStdString() + k.pages.toStdString();
            QFile::remove(pdf);
            notes->take();
            ASSERT_TRUE(c.print()) << name;
            const TicketNotes::Taken taken = notes->take();
            ASSERT_TRUE(taken.failure.isEmpty()) << name << ": " << taken.failure.toStdString();
            EXPECT_EQ(PdfPageCount(pdf), 1) << name;
            const QList<PageWord> words = PageWords(pdf);
            EXPECT_NEAR(PageScale(words, c.title), 1, 0.0005) << name << ": the page is not printed at full size";
            for (const CellExtent &e : taken.extents) {
                const std::string cell = name + " " + CellAddress(e.row, e.column).toStdString() + " \"" +
                                         e.text.toStdString() + "\"";
                EXPECT_TRUE(TextShowsWhole(e)) << cell << ": the text needs " << e.textWidth << " mm"
                                               << (e.wraps ? QString(" (%1 mm high)").arg(e.textHeight).toStdString() : "")
                                               << ", its cell has " << e.roomWidth << " x " << e.roomHeight << " mm";
                EXPECT_GE(DrawnSize(e), kLeastPoints) << cell << ": drawn at " << DrawnSize(e) << " pt";
            }
            for (const PageText &t : PageTexts(pdf))
                EXPECT_GE(t.size, kLeastPoints - kPageSizeStep) << name << " \"" << t.text.toStdString() << "\" is drawn at "
                                                                << t.size << " pt";
            QStringList values{k.billNo, k.stockBillNo};
            if (c.file == "02销售出库单")
                values << k.saleArea;
            for (const QString &value : values) {
                const QList<PageWord> lines = NoteLinesOnPage(words, value);
                EXPECT_FALSE(lines.isEmpty()) << name << ": " << value.toStdString() << " is not on the page whole";
                if (lines.size() < 2)
                    continue;
                // Wrapped, it reads as one value: lines of near-equal length, and its label (the
                // nearest word left of it) beside its first line.
                qsizetype shortest = value.size(), longest = 0;
                for (const PageWord &l : lines) {
                    shortest = qMin(shortest, l.text.size());
                    longest = qMax(longest, l.text.size());
                }
                EXPECT_GE(shortest * 2, longest) << name << ": " << value.toStdString() << " breaks into lines of "
                                                 << shortest << " and " << longest << " characters";
                const PageWord *label = nullptr;
                for (const PageWord &w : words)
                    if (w.box.center().y() > lines.first().box.top() && w.box.center().y() < lines.last().box.bottom() &&
                        w.box.right() < lines.first().box.left() + 0.5 && (!label || w.box.right() > label->box.right()))
                        label = &w;
                ASSERT_NE(label, nullptr) << name << ": " << value.toStdString() << " has no label";
                EXPECT_TRUE(OnOneLine(label->box, lines.first().box))
                    << name << ": the label " << label->text.toStdString() << " of " << value.toStdString()
                    << " does not stand beside its first line";
            }
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                const QString kept = keep + "/" + c.file + k.pages + ".pdf";
                QFile::remove(kept);
                QFile::copy(pdf, kept);
            }
        }
    }
}

// How long a note of full-width characters each ticket that shows one keeps its size for, as
// data/Excel/README.md states it: the last length at which the page prints at 100 % (one more
// character prints it smaller), or, where the README says "more than", a length and the longest
// tried that both print at 100 %.
struct NoteLimit {
    QString file;
    int limit;
    int longestTried = 0; // "more than limit (tried up to longestTried)"; 0: the limit is exact
};
const QList<NoteLimit> kNoteLimits{{"出场过磅单", 379}, {"销售提货单", 239}, {"仓库调拨单", 239},
                                   {"销售收料单", 369}, {"内转过磅单", 93},  {"发料过磅单", 407},
                                   {"船过磅单", 120},   {"外船过磅单", 280, 399}, {"内船过磅单", 280, 399},
                                   {"废钢评铁单", 76},  {"废不锈钢单", 247}};

TEST_F(DefaultTemplatesOnLibreOffice, NotesKeepTheTicketAtFullSizeUpToTheStatedLength)
{
    TicketHooks().settings = [] { return TicketSettings{"PrintOut", TicketSamples::kLongCompany, "", "", "1"}; };
    TicketSamples samples;
    samples.lengthen();
    const auto scaleWith = [&](const QString &file, int length) {
        const QString note = TicketSamples::note(length);
        rec.note = note;
        samples.setNotes(note);
        for (const TicketSamples::Case &c : samples.cases(rec)) {
            if (c.file != file)
                continue;
            QFile::remove(pdf);
            if (!c.print())
                return 0.0;
            return PageScale(PageWords(pdf), c.title);
        }
        return 0.0;
    };
    QStringList covered;
    for (const NoteLimit &l : kNoteLimits) {
        covered << l.file;
        const std::string name = l.file.toStdString();
        EXPECT_NEAR(scaleWith(l.file, l.limit), 1, 0.0005) << name << ": a note of " << l.limit << " characters";
        if (l.longestTried) {
            EXPECT_NEAR(scaleWith(l.file, l.longestTried), 1, 0.0005) << name << ": a note of " << l.longestTried << " characters";
        } else {
            EXPECT_LT(scaleWith(l.file, l.limit + 1), 0.9995) << name << ": a note of " << l.limit + 1 << " characters";
        }
    }
    // Every ticket that shows a note has its figure.
    QStringList withNote;
    for (const NoteLine &l : kNoteLines)
        withNote << l.file;
    covered.sort();
    withNote.sort();
    EXPECT_EQ(covered, withNote);
}

// How long a note each ticket that shows one keeps its size for where every name, place and goods
// on it is 40 characters long, as data/Excel/README.md states it: the tickets below hold less than
// with the usual lengths (the last length at 100 %; one character more prints smaller), the others
// the note of the README's note table.
const QList<NoteLimit> kNoteLimitsBesideFortyCharacterValues{
    {"内转过磅单", 31}, {"发料过磅单", 370}, {"废钢评铁单", 38}, {"废不锈钢单", 228}};

// Every name, place and goods a ticket shows at 40 characters, the company line too, beside the
// longest note the README says the ticket keeps its size for with them: every ticket prints at
// 100 %, and no text on it is drawn below 7 pt; where the README gives a shorter note for such
// values, one character more prints the ticket smaller.
TEST_F(DefaultTemplatesOnLibreOffice, FortyCharacterValuesBesideTheLongestNoteKeepTheTicketAtFullSize)
{
    TicketSamples samples;
    samples.lengthenTo40();
    const QString company = samples.cement.printTitle;
    TicketHooks().settings = [company] { return TicketSettings{"PrintOut", company, "", "", "1"}; };
    const QString keep = qEnvironmentVariable("TICKET_PAGES_DIR");
    const auto limitOf = [](const QList<NoteLimit> &limits, const QString &file) {
        const auto it = std::find_if(limits.begin(), limits.end(), [&](const NoteLimit &l) { return l.file == file; });
        return it == limits.end() ? -1 : it->limit;
    };
    for (const TicketSamples::Case &c : samples.cases(rec)) {
        const int shorter = limitOf(kNoteLimitsBesideFortyCharacterValues, c.file);
        const int usual = limitOf(kNoteLimits, c.file);
        const int limit = shorter >= 0 ? shorter : usual >= 0 ? usual : 20;
        for (const int length : {limit, limit + 1}) {
            if (length > limit && shorter < 0)
                continue;
            const QString note = TicketSamples::note(length);
            rec.note = note;
            samples.setNotes(note);
            const std::string name = c.file.toStdString() + " (names of 40, note of " + std::to_string(length) + ")";
            QFile::remove(pdf);
            ASSERT_TRUE(c.print()) << name;
            const double scale = PageScale(PageWords(pdf), c.title);
            if (length > limit) {
                EXPECT_LT(scale, 0.9995) << name << ": the page is still at full size";
                continue;
            }
            EXPECT_NEAR(scale, 1, 0.0005) << name << ": the page is not printed at full size";
            for (const PageText &t : PageTexts(pdf))
                EXPECT_GE(t.size, kLeastPoints - kPageSizeStep)
                    << name << " \"" << t.text.toStdString() << "\" is drawn at " << t.size << " pt";
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                const QString kept = keep + "/" + c.file + "-names40.pdf";
                QFile::remove(kept);
                QFile::copy(pdf, kept);
            }
        }
    }
}

// The tests of single cells: the same under every locale (the fit measures in the office's own
// fonts), so they run once, not again under each locale as the tickets do.
class PrintedCellsOnLibreOffice : public DefaultTemplatesOnLibreOffice {};

// The templates' cells written through the office layer itself, several values to one print, on
// an office of their own (the fixture's ticket office keeps its profile).
class WrittenCells {
public:
    WrittenCells(OfficeTestBench &bench, const QString &pdf, const QString &excel) : m_pdf(pdf), m_excel(excel)
    {
        LibreOfficeOptions o = bench.options(pdf);
        o.profileDir = bench.path("cells-profile");
        m_office = StartLibreOffice(o);
        m_folder = bench.path("");
        m_marker = QUrl::fromLocalFile(o.profileDir).toEncoded();
    }
    bool ready() const { return m_office != nullptr; }
    OfficeApplication &office() { return *m_office; }

    // The template's cell beside its label (the first label cell that starts with it).
    static QPair<int, int> valueCell(const QString &file, const QString &label)
    {
        const QMap<QPair<int, int>, QString> labels = TemplateLabels(ReadTemplateSource(ShippedTemplateSource(file)));
        for (auto it = labels.begin(); it != labels.end(); ++it)
            if (it.value().startsWith(label))
                return {it.key().first, it.key().second + 1};
        return {0, 0};
    }

    // Prints the template with the texts written (none: as it is); the page's words and picture.
    bool print(const QString &file, const QList<QPair<QPair<int, int>, QString>> &texts)
    {
        QFile::remove(m_pdf);
        m_office->addWorkbook(m_excel + "/" + file + ".xlsx");
        m_office->activateSheet(QStringLiteral("sheet1"));
        QList<QPair<int, int>> written;
        for (const auto &[at, text] : texts) {
            m_office->setCellText(at.first, at.second, text);
            written << at;
        }
        held = measure ? MeasureOpenSheetCells(m_marker, written) : QList<CellExtent>();
        m_office->printOut(m_pdf);
        m_office->closeWorkbooks();
        words = PageWords(m_pdf);
        image = PageImage(m_pdf, m_folder);
        return QFileInfo::exists(m_pdf);
    }

    QList<PageWord> words;
    QImage image;
    // With measure: the written cells as the office holds them before it prints (their paragraphs).
    bool measure = false;
    QList<CellExtent> held;

private:
    QString m_pdf, m_excel, m_folder;
    QByteArray m_marker;
    std::unique_ptr<OfficeApplication> m_office;
};

// A place of n full-width characters (the widest), as long as a site may type it.
QString PlaceOf(int n)
{
    static const QString place = QStringLiteral("福建省泉州市南安市水头镇石材园区第三号堆场东侧二号泊位码头仓库区域甲段");
    QString text;
    while (text.size() < n)
        text += place;
    return text.left(n);
}

// A value of n characters as sites write them: Chinese mixed with Latin words, specs, digits,
// brackets, quotes and codes. Each kind is another mix, so that its Latin runs and marks fall at
// other places of the lines.
QString MixedOf(int n, int kind)
{
    static const QStringList mixes{QStringLiteral("华南Recycling有限公司CoLtd华南Branch三号Yard东门Gate二期Phase"),
                                   QStringLiteral("东门2号磅 (DB01) HRB400E 12mm 螺纹钢 二期3号堆场B区"),
                                   QStringLiteral("“三号”料场〔2024〕027号（B2-07）东侧料棚北二门“甲段”"),
                                   QStringLiteral("ABCDEF甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥")};
    const QString &mix = mixes[kind % mixes.size()];
    QString text;
    while (text.size() < n)
        text += mix;
    text.truncate(n);
    if (text.endsWith(' '))
        text.back() = QChar(0x6863);
    return text;
}

// The same characters with every one that is not Chinese (or a full-width mark) at the end.
QString LatinLast(const QString &value)
{
    QString wide, narrow;
    for (QChar c : value)
        (c.unicode() >= 0x2E80 || c == QChar(0x201C) || c == QChar(0x201D) ? wide : narrow) += c;
    return wide + narrow.trimmed();
}

// The marks Chinese print never starts a line with, and never ends one with.
const QString kLineClosingMarks = QStringLiteral("，。、；：！？）」』》】〉〕］｝”’,.;:!?)]}%");
const QString kLineOpeningMarks = QStringLiteral("（「『《【〈〔［｛“‘([{");

// The value's lines on the page stand inside its own row and over no other text: the row's rule
// runs below its last line (no line lost to the next row, none cut by the rule, no empty line),
// where it has one,
// no word that is not the value's overlaps a line of it, its lines are of near-equal length
// (characters; or width, for a value of mixed characters), no line starts with a closing mark
// or ends with an opening one, and its label stands beside its first line. With held (the cell
// as the office holds it): the lines on the page are its paragraphs, the station's own lines.
void ExpectValueInItsRow(const WrittenCells &page, const QString &written, const QString &label, bool appended = false,
                         const CellExtent *held = nullptr)
{
    // (The page has no word for a blank.)
    const QString value = QString(written).remove(' ');
    const QList<PageWord> lines = NoteLinesOnPage(page.words, value);
    ASSERT_FALSE(lines.isEmpty()) << "not on the page whole";
    // (The stock documents' head lines stand on no rule of their own.)
    if (!appended)
        ExpectNoteFillsItsRow(page.words, page.image, value);
    QStringList texts;
    qsizetype shortest = value.size(), longest = 0;
    double narrowest = 1e9, widest = 0;
    for (const PageWord &l : lines) {
        texts << l.text;
        shortest = qMin(shortest, l.text.size());
        longest = qMax(longest, l.text.size());
        narrowest = qMin(narrowest, l.box.width());
        widest = qMax(widest, l.box.width());
    }
    const std::string drawn = texts.join(" | ").toStdString();
    if (held) {
        const QString paragraphs = QString(held->text).remove(' ').replace('\n', " | ");
        EXPECT_EQ(drawn, paragraphs.toStdString()) << "the page's lines are not the cell's own paragraphs";
        // Two full-width characters at 7 pt.
        EXPECT_LE(widest - narrowest, 2 * kLeastPoints + 1) << "lines of unequal width: " << drawn;
    } else {
        EXPECT_LE(longest - shortest, 2) << "lines of unequal length: " << drawn;
    }
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            EXPECT_FALSE(kLineClosingMarks.contains(lines[i].text.front()))
                << "line " << i + 1 << " starts with a closing mark: " << drawn;
        }
        if (i + 1 < lines.size()) {
            EXPECT_FALSE(kLineOpeningMarks.contains(lines[i].text.back()))
                << "line " << i + 1 << " ends with an opening mark: " << drawn;
        }
    }
    for (const PageWord &w : page.words) {
        if (value.contains(w.text) || w.text.isEmpty())
            continue;
        for (const PageWord &l : lines) {
            const QRectF over = w.box.intersected(l.box.adjusted(0.5, 0.5, -0.5, -0.5));
            EXPECT_TRUE(over.isEmpty()) << "\"" << w.text.toStdString() << "\" is printed over the line "
                                        << l.text.toStdString();
        }
    }
    if (appended) {
        EXPECT_TRUE(lines.first().text.startsWith(label + ":")) << "the label breaks: " << drawn;
        return;
    }
    const PageWord *labelWord = nullptr;
    for (const PageWord &w : page.words)
        if (w.text.startsWith(label) && w.box.right() < lines.first().box.left() + 0.5 &&
            w.box.center().y() > lines.first().box.top() - 2 && w.box.center().y() < lines.last().box.bottom())
            labelWord = &w;
    ASSERT_NE(labelWord, nullptr) << "no label " << label.toStdString() << " beside the value";
    EXPECT_TRUE(OnOneLine(labelWord->box, lines.first().box)) << "the label does not stand beside the first line";
}

// Values that wrap in the narrow cells of the two-column tickets, swept across the lengths where
// they go from one line to two, two to three and three to four (two characters either side of
// each): every line inside the value's own row, over no other text, lines of near-equal length,
// the label beside the first.
TEST_F(PrintedCellsOnLibreOffice, WrappedValuesStayInTheirRowsAtEveryLength)
{
    WrittenCells cells(bench, bench.path("cells.pdf"), PWExcelDir);
    ASSERT_TRUE(cells.ready());
    struct Sweep {
        QString file;
        QStringList labels;
        QList<int> lengths = {};
        bool appended = false; // the value follows its label in the label's own cell
        bool code = false;     // a number of Latin letters and digits, not full-width text
    };
    // The lengths where the narrow cells go from one line to two, two to three, three to four.
    QList<int> lengths;
    for (int n = 16; n <= 22; ++n)
        lengths << n;
    for (int n = 32; n <= 42; ++n)
        lengths << n;
    for (int n = 50; n <= 62; ++n)
        lengths << n;
    const QList<Sweep> sweeps{{"内转过磅单", {"供应"}, lengths},
                              {"发料过磅单", {"装货点"}, lengths},
                              {"废不锈钢单", {"规格", "司磅员"}, lengths},
                              {"船过磅单", {"磅号"}, lengths},
                              {"进场过磅单", {"磅号"}, lengths},
                              {"02销售出库单", {"车号"}, {98, 99, 100, 101, 102}, true},
                              {"内船过磅单", {"发货单号"}, {58, 59, 60, 61, 62}, false, true}};
    for (const Sweep &sweep : sweeps) {
        for (int n : sweep.lengths) {
            QList<QPair<QPair<int, int>, QString>> texts;
            for (const QString &label : sweep.labels) {
                QPair<int, int> at = WrittenCells::valueCell(sweep.file, label);
                ASSERT_GT(at.first, 0) << sweep.file.toStdString() << " has no label " << label.toStdString();
                // Each cell its own text, so that the page tells them apart.
                QString text = texts.isEmpty() ? PlaceOf(n) : TicketSamples::note(n);
                if (sweep.code)
                    text = QStringLiteral("HF2026121600012345678901234567890123456789012345678901234567890123").left(n);
                if (sweep.appended) {
                    at.second -= 1;
                    text = label + ":" + text;
                }
                texts << qMakePair(at, text);
            }
            ASSERT_TRUE(cells.print(sweep.file, texts)) << sweep.file.toStdString();
            for (int i = 0; i < texts.size(); ++i) {
                SCOPED_TRACE(sweep.file.toStdString() + " " + sweep.labels[i].toStdString() + " of " + std::to_string(n));
                ExpectValueInItsRow(cells, texts[i].second, sweep.labels[i], sweep.appended);
            }
        }
    }
}

// Every written cell of every template with a value of as many full-width characters as its room
// holds at its size on paper, and one fewer (all of a template's cells in one print): the page
// prints at full size, centred as the office's own print of the template.
TEST_F(PrintedCellsOnLibreOffice, AValueThatFillsItsCellLeavesThePageAsTheTemplatePrints)
{
    WrittenCells cells(bench, bench.path("cells.pdf"), PWExcelDir);
    ASSERT_TRUE(cells.ready());
    notes->measureOn = QUrl::fromLocalFile(bench.path("profile")).toEncoded();
    const QString own = bench.path("own.pdf");
    notes->ownPrintOn = QUrl::fromLocalFile(bench.path("cells-profile")).toEncoded();
    TicketSamples samples;
    for (const TicketSamples::Case &c : samples.cases(rec)) {
        const std::string name = c.file.toStdString();
        // The cells the ticket writes, and the room each has.
        notes->take();
        ASSERT_TRUE(c.print()) << name;
        const TicketNotes::Taken taken = notes->take();
        ASSERT_TRUE(taken.failure.isEmpty()) << name << ": " << taken.failure.toStdString();
        // The template as the office prints it on its own.
        cells.office().addWorkbook(PWExcelDir + "/" + c.file + ".xlsx");
        cells.office().activateSheet(QStringLiteral("sheet1"));
        QFile::remove(own);
        ExportOpenWorkbookAsTheOfficePrintsIt(notes->ownPrintOn, own);
        cells.office().closeWorkbooks();
        const QList<PageWord> ownWords = PageWords(own);
        const PageWord *ownTitle = FindWord(ownWords, c.title);
        ASSERT_NE(ownTitle, nullptr) << name << ": no title in the office's own print";
        for (int fewer : {0, 1}) {
            QList<QPair<QPair<int, int>, QString>> texts;
            for (const CellExtent &e : taken.extents) {
                if (e.hidden || e.wraps || e.row <= 2 || e.fontSize <= 0)
                    continue;
                const int holds = static_cast<int>(e.roomWidth / (e.fontSize / kPointsPerMm));
                texts << qMakePair(qMakePair(e.row, e.column), PlaceOf(holds - fewer));
            }
            const std::string what = name + " with values " + (fewer ? "a character shorter than" : "as long as") +
                                     " their cells hold";
            ASSERT_TRUE(cells.print(c.file, texts)) << what;
            EXPECT_NEAR(PageScale(cells.words, c.title), 1, 0.0005) << what << ": the page is not at full size";
            const PageWord *title = FindWord(cells.words, c.title);
            ASSERT_NE(title, nullptr) << what;
            EXPECT_NEAR(title->box.center().x(), ownTitle->box.center().x(), 0.5 * kPointsPerMm)
                << what << ": the title stands " << (title->box.center().x() - ownTitle->box.center().x()) / kPointsPerMm
                << " mm right of where the office's own print of the template puts it";
        }
    }
}

// A value of Chinese, Latin letters, digits and brackets in a one-line cell is drawn as large as
// its room allows on paper: it fills its room to within a few per cent, and stays inside it.
TEST_F(PrintedCellsOnLibreOffice, AMixedValueIsDrawnAsLargeAsItsRoomAllows)
{
    WrittenCells cells(bench, bench.path("cells.pdf"), PWExcelDir);
    ASSERT_TRUE(cells.ready());
    const QList<QPair<QString, QString>> where{{"内转过磅单", "供应"}, {"发料过磅单", "装货点"}, {"销售收料单", "磅号"}};
    for (const QString &value : {QStringLiteral("DB02西门2号磅 (DB01东门1号磅)"), QStringLiteral("3号库A区(B2-07)东侧料棚北二门"),
                                 QStringLiteral("粤A12345挂车 (WN202612160001)")}) {
        for (const auto &[file, label] : where) {
            const std::string name = file.toStdString() + " " + label.toStdString() + " \"" + value.toStdString() + "\"";
            const QPair<int, int> at = WrittenCells::valueCell(file, label);
            ASSERT_GT(at.first, 0) << name;
            cells.office().addWorkbook(PWExcelDir + "/" + file + ".xlsx");
            cells.office().activateSheet(QStringLiteral("sheet1"));
            const int span = cells.office().mergeAreaColumns(at.first, at.second);
            const double room = cells.office().rangeRect(at.first, at.second, at.first, at.second + span - 1).width;
            cells.office().closeWorkbooks();
            ASSERT_TRUE(cells.print(file, {{at, value}})) << name;
            QRectF drawn;
            QString seen;
            for (const PageWord &w : cells.words)
                if (value.contains(w.text) && w.text.size() > 1 && w.box.top() > 40) {
                    drawn = drawn.isNull() ? w.box : drawn.united(w.box);
                    seen += w.text;
                }
            ASSERT_FALSE(drawn.isNull()) << name << ": not on the page";
            for (const PageWord &w : cells.words) {
                if (value.contains(w.text) && w.text.size() > 1 && w.box.top() > 40) {
                    EXPECT_TRUE(OnOneLine(w.box, drawn)) << name << ": drawn on more than one line";
                }
            }
            double size = 0;
            for (const PageText &t : PageTexts(bench.path("cells.pdf")))
                if (value.contains(t.text.trimmed()) && t.text.trimmed().size() > 1)
                    size = qMax(size, t.size);
            // Drawn smaller than the template's size: as large as the room allows.
            if (size < kBodyPoints - kPageSizeStep / 2) {
                EXPECT_GE(drawn.width(), room * 0.93) << name << ": drawn at " << size << " pt, it fills "
                                                      << 100 * drawn.width() / room << " % of its room";
            }
            EXPECT_LE(drawn.width(), room) << name << ": wider than its room";
        }
    }
}

// A cell written again (a title that gets its reprint mark) is fitted from the template's look,
// not from its last fit: a value that wrapped in lines at 7 pt, then a short one, which stands at
// the template's size on one line; and the wrapped value reads back as it was written.
TEST_F(PrintedCellsOnLibreOffice, ACellWrittenAgainStartsFromTheTemplatesLook)
{
    WrittenCells cells(bench, bench.path("cells.pdf"), PWExcelDir);
    ASSERT_TRUE(cells.ready());
    const QPair<int, int> at = WrittenCells::valueCell(QStringLiteral("内转过磅单"), QStringLiteral("供应"));
    ASSERT_GT(at.first, 0);
    const QString wrapped = PlaceOf(40), shrunk = PlaceOf(15), shortOne = QStringLiteral("一号库");
    OfficeApplication &office = cells.office();
    for (const QString &first : {wrapped, shrunk}) {
        office.addWorkbook(PWExcelDir + "/内转过磅单.xlsx");
        office.activateSheet(QStringLiteral("sheet1"));
        office.setCellText(at.first, at.second, first);
        EXPECT_EQ(office.cellText(at.first, at.second), first);
        office.closeWorkbooks();
        ASSERT_TRUE(cells.print(QStringLiteral("内转过磅单"), {{at, first}, {at, shortOne}}));
        const QList<PageWord> lines = NoteLinesOnPage(cells.words, shortOne);
        ASSERT_EQ(lines.size(), 1) << "after " << first.size() << " characters";
        double size = 0;
        for (const PageText &t : PageTexts(bench.path("cells.pdf")))
            if (t.text.trimmed() == shortOne)
                size = t.size;
        EXPECT_NEAR(size, kBodyPoints, kPageSizeStep) << "after " << first.size() << " characters, drawn at " << size << " pt";
    }
}

// Values as sites write them, Chinese mixed with specs, codes, quotes and brackets, in the cells
// where they wrap: each in lines of the station's making (one paragraph each in the office, the
// same lines on the page), inside its own row and over no other text, no line starting with a
// closing mark or ending with an opening one. Beside each, its controls: the same characters
// with the Latin ones at the end, and full-width text of the same length.
TEST_F(PrintedCellsOnLibreOffice, MixedValuesPrintInTheStationsLinesInsideTheirRows)
{
    WrittenCells cells(bench, bench.path("cells.pdf"), PWExcelDir);
    ASSERT_TRUE(cells.ready());
    cells.measure = true;
    struct Form {
        QString file, label, value;
    };
    const QString marks = QStringLiteral("“甲”〔乙〕〈丙〉［丁］｛戊｝‘己’《庚》【辛】「壬」");
    const QList<Form> forms{
        {"废钢评铁单", "卸货点", QStringLiteral("cling有限公司CoLtd华南Branch三号Yard东门Gate二期Phas")},
        {"内船过磅单", "卸货点", QStringLiteral("门2号磅 (DB01) HRB400E 12mm 螺纹钢 二期3")},
        {"销售提货单", "品名",
         QStringLiteral("普通硅酸盐水泥（P.O42.5R，散装）出厂检验合格批次二零二六年十二月第三批,"
                        "“华南”牌螺纹钢〔HRB400E〕Φ12mm×9m（二级）出厂检验合格批次一二")},
        {"班次皮重", "班次", QStringLiteral("白班A组（泵站东侧）“甲”班组HRB班〔二〕号")},
        {"仓库调拨单", "调出仓库", MixedOf(60, 0)},
        {"废不锈钢单", "发货单号", QStringLiteral("HF2026121600012345678901234567890123456789012345678901234567")},
        {"内船过磅单", "船号车号", MixedOf(72, 1)},
        {"内转过磅单", "供应", marks.left(24)},
        {"发料过磅单", "装货点", marks.mid(1, 33)}};
    // TICKET_PAGES_DIR, when set, keeps each page there.
    const QString keep = qEnvironmentVariable("TICKET_PAGES_DIR");
    int page = 0;
    for (const Form &f : forms) {
        const QPair<int, int> at = WrittenCells::valueCell(f.file, f.label);
        ASSERT_GT(at.first, 0) << f.file.toStdString() << " has no label " << f.label.toStdString();
        QStringList values{f.value, LatinLast(f.value), PlaceOf(f.value.size())};
        values.removeDuplicates();
        for (const QString &value : values) {
            SCOPED_TRACE(f.file.toStdString() + " " + f.label.toStdString() + " \"" + value.toStdString() + "\" (" +
                         std::to_string(value.size()) + ")");
            ASSERT_TRUE(cells.print(f.file, {{at, value}}));
            ASSERT_EQ(cells.held.size(), 1);
            ExpectValueInItsRow(cells, value, f.label, false, &cells.held[0]);
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                const QString kept = keep + "/" + f.file + "-" + f.label + "-mixed" + QString::number(++page) + ".pdf";
                QFile::remove(kept);
                QFile::copy(bench.path("cells.pdf"), kept);
            }
        }
    }
}

// Mixed values swept across the lengths where the cells that wrap them go from one line to two,
// two to three and three to four, each length with another mix in each cell: every value in the
// station's lines, inside its own row, over no other text.
TEST_F(PrintedCellsOnLibreOffice, MixedValuesStayInTheirRowsAtEveryLength)
{
    WrittenCells cells(bench, bench.path("cells.pdf"), PWExcelDir);
    ASSERT_TRUE(cells.ready());
    cells.measure = true;
    const QList<QPair<QString, QStringList>> sweeps{{"内转过磅单", {"供应", "品名"}},
                                                    {"废钢评铁单", {"卸货点", "发货单位"}},
                                                    {"内船过磅单", {"船号车号", "卸货点"}}};
    int kind = 0;
    for (int n = 14; n <= 74; n += 3) {
        for (const auto &[file, labels] : sweeps) {
            QList<QPair<QPair<int, int>, QString>> texts;
            for (const QString &label : labels) {
                const QPair<int, int> at = WrittenCells::valueCell(file, label);
                ASSERT_GT(at.first, 0) << file.toStdString() << " has no label " << label.toStdString();
                texts << qMakePair(at, MixedOf(n, kind++));
            }
            ASSERT_TRUE(cells.print(file, texts)) << file.toStdString();
            ASSERT_EQ(cells.held.size(), texts.size());
            for (int i = 0; i < texts.size(); ++i) {
                SCOPED_TRACE(file.toStdString() + " " + labels[i].toStdString() + " \"" + texts[i].second.toStdString() +
                             "\" (" + std::to_string(n) + ")");
                ExpectValueInItsRow(cells, texts[i].second, labels[i], false, &cells.held[i]);
            }
        }
    }
}

// A mixed value that takes up to 97 % of one 7 pt line in its cell stays on one line, drawn at
// the size that fits (7 pt at the least); only one that does not fit that line wraps. Each cell
// is written with the value growing a character at a time until it wraps; in some cells one of
// the values tried takes 95-97 % of the line (in the others a character steps over that).
TEST_F(PrintedCellsOnLibreOffice, AMixedValueThatFitsOneLeastLineStaysOnOneLine)
{
    WrittenCells cells(bench, bench.path("cells.pdf"), PWExcelDir);
    ASSERT_TRUE(cells.ready());
    cells.measure = true;
    const QList<QPair<QString, QString>> where{{"仓库调拨单", "称重序号"}, {"发料过磅单", "装货点"}, {"内转过磅单", "供应"},
                                               {"废不锈钢单", "规格"},     {"船过磅单", "磅号"},     {"废钢评铁单", "卸货点"},
                                               {"班次皮重", "班次"},       {"销售收料单", "磅号"}};
    int kind = 0, nearCells = 0;
    for (const auto &[file, label] : where) {
        kind = kind == 3 ? 0 : 3;
        const QPair<int, int> at = WrittenCells::valueCell(file, label);
        ASSERT_GT(at.first, 0) << file.toStdString() << " has no label " << label.toStdString();
        bool near = false, jumped = false;
        for (int n = 10; n < 80; ++n) {
            const QString value = MixedOf(n, kind);
            SCOPED_TRACE(file.toStdString() + " " + label.toStdString() + " \"" + value.toStdString() + "\"");
            ASSERT_TRUE(cells.print(file, {{at, value}}));
            ASSERT_EQ(cells.held.size(), 1);
            const CellExtent &e = cells.held[0];
            // The value's width on one line at 7 pt, in parts of its room.
            const double part = e.oneLineWidth * kLeastPoints / e.fontSize / e.roomWidth;
            if (!jumped) {
                // On to the length that takes about 90 % (a character more is a full-width one).
                jumped = true;
                const double perCharacter = kLeastPoints / kPointsPerMm / e.roomWidth;
                n += qMax(0, static_cast<int>((0.9 - part) / perCharacter)) - 1;
                continue;
            }
            const QList<PageWord> lines = NoteLinesOnPage(cells.words, value);
            ASSERT_FALSE(lines.isEmpty()) << "not on the page whole";
            if (part <= 0.97) {
                near = near || part >= 0.95;
                EXPECT_FALSE(e.text.contains('\n')) << "wrapped though it takes " << 100 * part << " % of one 7 pt line";
                EXPECT_EQ(lines.size(), 1) << "drawn in " << lines.size() << " lines though it takes " << 100 * part
                                           << " % of one 7 pt line";
                EXPECT_GE(e.fontSize, kLeastPoints - 0.01);
            }
            if (e.text.contains('\n'))
                break;
        }
        nearCells += near ? 1 : 0;
    }
    EXPECT_GE(nearCells, 2) << "too few values tried take 95-97 % of their line";
}

void DefaultTemplatesOnLibreOffice::expectNotesFillTheirRows(const QList<QPair<QString, QString>> &cases,
                                                             const QString &keptAs)
{
    TicketSamples samples;
    const QString keep = keptAs.isEmpty() ? QString() : qEnvironmentVariable("TICKET_PAGES_DIR");
    for (const auto &[file, note] : cases) {
        rec.note = note;
        samples.setNotes(note);
        const std::string name = file.toStdString() + " \"" + note.toStdString() + "\"";
        for (const TicketSamples::Case &c : samples.cases(rec)) {
            if (c.file != file)
                continue;
            QFile::remove(pdf);
            ASSERT_TRUE(c.print()) << name;
            SCOPED_TRACE(name);
            ExpectNoteFillsItsRow(PageWords(pdf), PageImage(pdf, bench.path("")), note);
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                const QString kept = keep + "/" + c.file + "-" + keptAs + QString::number(note.size()) + ".pdf";
                QFile::remove(kept);
                QFile::copy(pdf, kept);
            }
        }
    }
}

// A note of Chinese with Latin letters, digits and marks whose line ends a little past its cell's
// edge: the office's measure for the row breaks it there, the page draws it whole on the line, and
// the row ended in an empty line (a full line and half a character of room filled by two letters;
// on 出场过磅单 after the scale numbers in the same cell; a site's note with a plate number and
// brackets). The row holds exactly the lines on the page.
TEST_F(PrintedCellsOnLibreOffice, ANoteThatEndsAtItsCellsEdgeLeavesNoEmptyLine)
{
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("内船过磅单"), TicketSamples::note(40) + QStringLiteral("ii")},
        {QStringLiteral("内船过磅单"),
         QStringLiteral("【急】堃喆物流送货，“质检合格”后卸货；含水3.5%，扣重0.2t。车号粤B12345（挂车）")},
        {QStringLiteral("出场过磅单"), TicketSamples::note(29) + QStringLiteral("ii")},
    };
    expectNotesFillTheirRows(cases);
}

// A wrapped note with a closing mark where its line is full: on every ticket that shows a note,
// each mark in turn right after a full first line, and on 废不锈钢单 a note of 200 characters with
// a "，" after every 19 (a full line): no line starts with the mark (the character before it goes
// along), and the row still holds the lines.
TEST_F(DefaultTemplatesOnLibreOffice, WrappedNotesStartNoLineWithAClosingMark)
{
    QList<QPair<QString, QString>> cases;
    int mark = 0;
    for (const NoteLine &l : kNoteLines)
        cases << qMakePair(l.file, TicketSamples::note(l.first) + kClosingMarks[mark++ % kClosingMarks.size()] +
                                       TicketSamples::note(12));
    QString longNote;
    while (longNote.size() < 200)
        longNote += TicketSamples::note(19) + QStringLiteral("，");
    cases << qMakePair(QStringLiteral("废不锈钢单"), longNote.left(200));
    expectNotesFillTheirRows(cases, QStringLiteral("mark"));
}

// The x, in points, of the right end of the ticket below y: its rightmost rule (or text).
double TicketRightEnd(const QImage &image, double y)
{
    const double scale = kPageDpi / 72.0;
    int right = -1;
    for (int row = static_cast<int>(y * scale); row < image.height(); ++row)
        for (int x = image.width() - 1; x > right; --x)
            if (qGray(image.pixel(x, row)) < 200)
                right = x;
    return (right + 1) / scale;
}

// A site logo as high as the company row (9 mm), from narrow to wider than sites use, beside
// company lines of 23 to 35 characters, on the ticket's first print and its reprint (the logo then
// stands 10 points further left): the whole line is drawn in the head, every glyph of it at least
// 1 mm clear of the picture (which keeps its own size), within the ticket's right rule and at
// 7 pt or more; at its full 12 pt as long as data/Excel/README.md's rule holds. Where it cannot
// stand on one line even at 7 pt it takes two, and the station says so once, naming 打印抬头.
TEST_F(DefaultTemplatesOnLibreOffice, ReceiptLogoLeavesTheCompanyLineClear)
{
    constexpr double kMmPerInch = 25.4, kLogoDpi = 96;
    // The rule of data/Excel/README.md: the line stays at full size while the logo's width and
    // this much for each full-width character add up to no more than kRuleMm.
    constexpr double kMmPerCharacter = 4.23, kRuleMm = 162.5, kLinePoints = 12;
    const QRgb blue = qRgb(0, 0, 255);
    const QString keep = qEnvironmentVariable("TICKET_PAGES_DIR");
    QStringList told;
    const int owner = 0;
    SetTicketCompanyLine(&owner, {}, [&told](const QString &text) { told << text; });
    struct Case {
        double logoMm;
        int characters; // of the company line, full-width
        bool twoLines = false;
    };
    const std::vector<Case> cases{{24, 23}, {24, 35}, {53, 24}, {53, 28}, {53, 35}, {60, 24},  {60, 25},
                                  {60, 35}, {70, 23}, {70, 25}, {70, 35}, {43, 28}, {110, 30, true}};
    for (const Case &c : cases) {
        const QString company = TicketSamples::company(c.characters);
        TicketHooks().settings = [company] { return TicketSettings{"PrintOut", company, "", "", ""}; };
        const QSizeF logoMm(c.logoMm, 9);
        QImage logo(qRound(logoMm.width() / kMmPerInch * kLogoDpi), qRound(logoMm.height() / kMmPerInch * kLogoDpi),
                    QImage::Format_RGB32);
        logo.fill(blue);
        logo.setDotsPerMeterX(qRound(kLogoDpi / kMmPerInch * 1000));
        logo.setDotsPerMeterY(qRound(kLogoDpi / kMmPerInch * 1000));
        ASSERT_TRUE(logo.save(PWLogoPath, "PNG"));
        TicketSamples samples;
        told.clear();
        for (const QString &mark : {QString(), QStringLiteral("补打")}) {
            const std::string name = QString("%1 mm logo, %2 characters, %3")
                                         .arg(c.logoMm)
                                         .arg(c.characters)
                                         .arg(mark.isEmpty() ? "first print" : "reprint")
                                         .toStdString();
            rec.reprintMark = mark;
            QFile::remove(pdf);
            ASSERT_TRUE(Ticket_PrintSalesReceipt("PrintOut", "", rec, samples.detail)) << name << ": " << rec.msg.toStdString();
            const QImage image = PageImage(pdf, bench.path(""));
            const QRectF picture = ColourBox(image, blue);
            ASSERT_FALSE(picture.isNull()) << name << ": no logo on the page";
            EXPECT_NEAR(picture.width(), c.logoMm * kPointsPerMm, 2) << name << ": the logo keeps its size";
            // The head's text beside the logo, line by line from the top.
            QList<PageText> head;
            for (const PageText &t : PageTexts(pdf))
                if (t.box.center().y() < picture.bottom() + 2 && t.box.bottom() > picture.top() - 2)
                    head << t;
            std::sort(head.begin(), head.end(), [](const PageText &a, const PageText &b) { return a.box.top() < b.box.top(); });
            QString drawn;
            for (const PageText &t : head)
                drawn += t.text;
            EXPECT_EQ(drawn, company) << name << ": the head shows " << drawn.toStdString();
            EXPECT_EQ(head.size(), c.twoLines ? 2 : 1) << name << ": the line takes " << head.size() << " lines";
            const double rightRule = TicketRightEnd(image, picture.bottom() + 3);
            for (const PageText &t : head) {
                EXPECT_GE(t.box.left() - picture.right(), 1 * kPointsPerMm)
                    << name << ": \"" << t.text.toStdString() << "\" (" << t.box.left() << " to " << t.box.right()
                    << " pt) is not 1 mm clear of the logo (" << picture.left() << " to " << picture.right() << " pt)";
                EXPECT_LE(t.box.right(), rightRule + 0.5)
                    << name << ": \"" << t.text.toStdString() << "\" ends at " << t.box.right() << " pt, the ticket at "
                    << rightRule << " pt";
                EXPECT_GE(t.size, kLeastPoints - kPageSizeStep) << name << ": drawn at " << t.size << " pt";
                if (c.logoMm + kMmPerCharacter * c.characters <= kRuleMm) {
                    EXPECT_NEAR(t.size, kLinePoints, kPageSizeStep) << name << ": not at full size";
                }
                // On one line, as large as the room beside the logo allows (first print and
                // reprint alike): its full-width characters each as wide as the size.
                const double room = rightRule - picture.right() - 1.5 * kPointsPerMm;
                const double allowed = qMin(kLinePoints, room / c.characters);
                if (!c.twoLines) {
                    EXPECT_GE(t.size, allowed - 2 * kPageSizeStep)
                        << name << ": drawn at " << t.size << " pt where the room allows " << allowed << " pt";
                }
            }
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                const QString kept = keep + QString("/销售收料单-logo%1-%2%3.pdf")
                                                .arg(c.logoMm)
                                                .arg(c.characters)
                                                .arg(mark.isEmpty() ? "" : "-reprint");
                QFile::remove(kept);
                QFile::copy(pdf, kept);
            }
        }
        // Told once for the line and the logo, first print and reprint together.
        if (c.twoLines) {
            ASSERT_EQ(told.size(), 1) << c.logoMm << " mm, " << c.characters << " characters: " << told.join(" | ").toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral("打印抬头")) && told[0].contains(company)) << told[0].toStdString();
        } else {
            EXPECT_TRUE(told.isEmpty()) << c.logoMm << " mm, " << c.characters << " characters: " << told.join(" | ").toStdString();
        }
    }
    ClearTicketCompanyLine(&owner);
}

// A cell the printer wrote, as the fake office records it: row, column, text.
const QRegularExpression &CellWrite()
{
    static const QRegularExpression write("^setCellText (\\d+),(\\d+) (.*)$", QRegularExpression::DotMatchesEverythingOption);
    return write;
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
    const QRegularExpression &write = CellWrite();
    TicketSamples samples;
    for (const TicketSamples::Case &c : samples.cases(rec)) {
        const std::string name = c.file.toStdString();
        const TemplateSheet sheet = ReadTemplateSource(ShippedTemplateSource(c.file));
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
            const QString address = CellAddress(row, column);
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

// Each printer on its shipped template: every rule left on the ticket stands beside a label and
// carries a value. A rule that the station leaves empty, or that no label explains, is a line
// without meaning on paper.
TEST_F(DefaultTemplateCells, EveryRuleLeftOnTheTicketIsLabelledAndFilled)
{
    static const QRegularExpression hide("^setRowHeight (\\d+) 0$");
    TicketSamples samples;
    for (const TicketSamples::Case &c : samples.cases(rec)) {
        const std::string name = c.file.toStdString();
        const TemplateSheet sheet = ReadTemplateSource(ShippedTemplateSource(c.file));
        FakeOfficeInstaller office;
        office.state().templates[c.file + ".xlsx"] = {{"sheet1", sheet.cells}};
        WriteFileBytes(PWExcelDir + "/" + c.file + ".xlsx", "template");
        ASSERT_TRUE(c.print()) << name;

        QMap<QPair<int, int>, QString> cells = sheet.cells;
        QSet<int> hidden;
        for (const QString &call : office.state().calls) {
            if (const QRegularExpressionMatch m = CellWrite().match(call); m.hasMatch())
                cells[{m.captured(1).toInt(), m.captured(2).toInt()}] = m.captured(3);
            else if (const QRegularExpressionMatch h = hide.match(call); h.hasMatch())
                hidden.insert(h.captured(1).toInt());
        }
        for (auto it = sheet.styles.begin(); it != sheet.styles.end(); ++it) {
            const auto [row, column] = it.key();
            if (!it.value().startsWith("value") || hidden.contains(row))
                continue;
            const std::string address = CellAddress(row, column).toStdString();
            EXPECT_FALSE(cells.value(it.key()).trimmed().isEmpty()) << name << ": " << address << " is left empty";
            // The nearest cell to its left that shows anything: its label.
            QString left;
            for (int c = column - 1; c >= 1 && left.isEmpty(); --c)
                if (!sheet.covered.contains({row, c}) && (!cells.value({row, c}).isEmpty() || sheet.styles.contains({row, c})))
                    left = sheet.styles.value({row, c}, "none");
            EXPECT_TRUE(IsLabelStyle(left)) << name << ": " << address << " has no label beside it";
        }
    }
}

// Tickets printed the station's way, on the queue INPUTPRINTER/OUTPUTPRINTER names, through a print
// server of the test's own with two queues whose drivers lay text out differently: the generic
// PostScript printer and the 24-pin dot-matrix printer (120 dpi across: a line of 船过磅单 holds
// a character fewer there). One is the default queue, the other named; then the other way round.
// One warm office prints each round, on the named queue, the default, and a reprint, in turn.
class TicketsOnPrintQueues : public TicketOfficeTest {
protected:
    void SetUp() override
    {
        TicketOfficeTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!server.start())
            GTEST_SKIP() << "no print server of the test's own: " << server.why().toStdString();
        if (!server.addQueue("generic", PrivatePrintServer::kGenericPostScript) ||
            !server.addQueue("dotmatrix", PrivatePrintServer::kEpson24Pin))
            GTEST_SKIP() << "the print server has no queue with the sample drivers: " << server.why().toStdString();
        ASSERT_EQ(InstallDefaultTemplates(PWExcelDir, QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates")),
                  23);
        TicketHooks().settings = [] { return TicketSettings{"PrintOut", "", "", "", "1"}; };
        // The office prints on the print system, not into a file.
        const LibreOfficeOptions options = bench.options();
        SetOfficeFactory([options] { return StartLibreOffice(options); });
    }
    void TearDown() override
    {
        StopTicketOffice();
        InstallTicketOffice({});
        server.stop();
        TicketOfficeTest::TearDown();
    }

    // A warm office started on the print system as it is now (it takes its default queue then).
    void startWarmOffice()
    {
        const LibreOfficeOptions options = bench.options();
        InstallTicketOffice([options] { return StartLibreOffice(options); });
        StartTicketOffice();
    }

    // The document the office handed to the print server for the last job, as a PDF.
    QString lastJobAsPdf()
    {
        const QString document = server.lastDocument();
        if (document.isEmpty())
            return QString();
        const QString pdf = bench.path("job.pdf");
        QFile::remove(pdf);
        if (ReadFileBytes(document).startsWith("%PDF"))
            QFile::copy(document, pdf);
        else
            RunTool("ps2pdf", {document, pdf});
        return pdf;
    }

    PrivatePrintServer server;
};

TEST_F(TicketsOnPrintQueues, EveryNoteRowHoldsItsLinesOnTheQueueTheTicketPrintsOn)
{
    TicketSamples samples;
    struct Ticket {
        QString file;
        int perLine; // full-width characters a line holds on the generic queue
        int lines;   // full lines of the note there
        std::function<bool(const QString &printer, bool reprint)> print;
    };
    const std::vector<Ticket> tickets{
        {"船过磅单", 40, 2,
         [&](const QString &printer, bool reprint) {
             rec.reprintMark = reprint ? QStringLiteral("补打") : QString();
             return Ticket_PrintShip("PrintOut", printer, rec, samples.shipLine);
         }},
        {"废不锈钢单", 19, 10,
         [&](const QString &printer, bool reprint) {
             samples.truck.reprintMark = reprint ? QStringLiteral("补打") : QString();
             return Ticket_PrintStainlessScrap("PrintOut", printer, samples.truck);
         }},
    };
    const QStringList queues{"generic", "dotmatrix"};
    for (const QString &defaultQueue : queues) {
        const QString other = queues[1 - queues.indexOf(defaultQueue)];
        SCOPED_TRACE("default queue " + defaultQueue.toStdString());
        ASSERT_TRUE(server.setDefault(defaultQueue)) << server.why().toStdString();
        startWarmOffice();
        // The printer's name as the station's settings give it ("" is the default queue), the
        // queue that takes the ticket, and whether it is a reprint.
        const QList<std::tuple<QString, QString, bool>> prints{
            {other, other, false}, {"", defaultQueue, false}, {other, other, true}, {defaultQueue, defaultQueue, true}};
        for (const Ticket &t : tickets) {
            // Lines that are full on the generic queue: on 船过磅单 one character over on the
            // dot-matrix's; on 废不锈钢单 ten lines, a little taller there.
            const QString note = TicketSamples::note(t.lines * t.perLine);
            rec.note = note;
            samples.setNotes(note);
            for (const auto &[printer, queue, reprint] : prints) {
                const std::string name = t.file.toStdString() + " on " + queue.toStdString() +
                                         (printer.isEmpty() ? " (the default)" : "") + (reprint ? ", reprint" : "");
                SCOPED_TRACE(name);
                for (const QString &q : queues)
                    QFile::remove(server.outputOf(q));
                const QString before = server.lastDocument();
                ASSERT_TRUE(t.print(printer, reprint)) << rec.msg.toStdString();
                ASSERT_TRUE(server.waitIdle()) << server.jobs().toStdString();
                ASSERT_NE(server.lastDocument(), before) << "no job reached the print server";
                EXPECT_GT(QFileInfo(server.outputOf(queue)).size(), 0)
                    << "nothing came out of " << queue.toStdString() << ":\n" << server.jobs().toStdString()
                    << server.log().toStdString();
                EXPECT_FALSE(QFileInfo::exists(server.outputOf(queues[1 - queues.indexOf(queue)])));
                const QString pdf = lastJobAsPdf();
                if (!qEnvironmentVariableIsEmpty("TICKET_PAGES_DIR"))
                    QFile::copy(pdf, qEnvironmentVariable("TICKET_PAGES_DIR") + "/" + t.file + "-default-" + defaultQueue +
                                         "-on-" + queue + (reprint ? "-reprint" : "") + ".pdf");
                ExpectNoteFillsItsRow(PageWords(pdf), PageImage(pdf, bench.path("")), note);
            }
        }
        StopTicketOffice();
    }
    EXPECT_EQ(server.stop(), QList<qint64>()) << "processes of the print server outlived it";
}

// A queue set up after the warm office started is one that office does not know: it cannot lay
// the ticket out for it (nor print there). The ticket is not laid out for another printer: it
// runs once more on a new office, which finds the queue, and the error log says so.
TEST_F(TicketsOnPrintQueues, AQueueSetUpAfterTheOfficeStartedGetsATicketLaidOutForIt)
{
    TicketSamples samples;
    ASSERT_TRUE(server.setDefault("generic"));
    startWarmOffice();
    const QString note = TicketSamples::note(80);
    rec.note = note;
    samples.setNotes(note);
    ASSERT_TRUE(Ticket_PrintShip("PrintOut", "generic", rec, samples.shipLine)) << rec.msg.toStdString();
    ASSERT_TRUE(server.addQueue("later", PrivatePrintServer::kEpson24Pin)) << server.why().toStdString();
    ASSERT_TRUE(server.waitIdle());
    const QString before = server.lastDocument();
    ASSERT_TRUE(Ticket_PrintShip("PrintOut", "later", rec, samples.shipLine)) << rec.msg.toStdString();
    ASSERT_TRUE(server.waitIdle()) << server.jobs().toStdString();
    ASSERT_NE(server.lastDocument(), before) << "no job reached the print server";
    EXPECT_GT(QFileInfo(server.outputOf("later")).size(), 0) << server.jobs().toStdString();
    const QString pdf = lastJobAsPdf();
    ExpectNoteFillsItsRow(PageWords(pdf), PageImage(pdf, bench.path("")), note);
    QFile log(LogFileNameForTag("ErrorLog"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Gbk::decode(log.readAll()).contains("the office cannot lay out for the queue later"));
    StopTicketOffice();
    EXPECT_EQ(server.stop(), QList<qint64>()) << "processes of the print server outlived it";
}

} // namespace


