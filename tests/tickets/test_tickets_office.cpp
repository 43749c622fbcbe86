// Entry and exit tickets made by the installed LibreOffice from site-like templates, printed to a
// PDF and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "TicketOfficeTest.h"
#include "Ticket_PublicWeight.h"
#include "UnitPublicWeight.h"

namespace {

using TicketsOnLibreOffice = TicketOfficeTest;

TEST_F(TicketsOnLibreOffice, EntryTicketFromAThreeSheetTemplate)
{
    ASSERT_TRUE(bench.makeTemplates({"entry.fods"}, {PWExcelDir + "/进场过磅单.xlsx"}));
    rec.reprintMark = "补打";
    ASSERT_TRUE(Ticket_PrintArrive("PrintOut", "", rec)) << rec.msg.toStdString();
    EXPECT_EQ(rec.msg, "");
    EXPECT_EQ(bench.officesRunning(), 0);

    const QString text = PdfText(pdf);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_FALSE(text.contains("不应打印")) << "only sheet1 is left";
    EXPECT_TRUE(text.contains("进场过磅单（补打）"));
    EXPECT_EQ(line(text, "称重序号"), "称重序号 RK20261216001");
    EXPECT_EQ(line(text, "车牌号"), "车牌号 粤A12345");
    EXPECT_EQ(line(text, "过磅时间"), "过磅时间 2026-12-16 08:01:02");
    EXPECT_EQ(line(text, "毛重"), "毛重 35.12吨");
    EXPECT_EQ(line(text, "打印时间"), "打印时间 2026-12-16 08:40:00");
    EXPECT_EQ(PdfImageCount(pdf), 1) << "the QR picture";
    EXPECT_TRUE(QDir(PWExcelDir).entryList({"*.bmp"}).isEmpty()) << "the bitmap is removed";
}

TEST_F(TicketsOnLibreOffice, ExitTicketInBothLayouts)
{
    struct Case {
        QString fixture;
        QString printMark;
    } cases[] = {{"exit_unit.fods", "单位"}, {"exit_plain.fods", ""}};
    for (const Case &c : cases) {
        const std::string name = c.fixture.toStdString();
        ASSERT_TRUE(bench.makeTemplates({c.fixture}, {PWExcelDir + "/出场过磅单.xlsx"})) << name;
        QFile::remove(pdf);
        ASSERT_TRUE(Ticket_PrintLeave("PrintOut", "  ", rec)) << name;
        const QString text = PdfText(pdf);
        EXPECT_EQ(line(text, "称重序号"), "称重序号 RK20261216001") << name;
        EXPECT_EQ(line(text, "过磅时间"), "过磅时间 2026-12-16 08:31:02") << name;
        EXPECT_EQ(line(text, "车牌号"), "车牌号 粤A12345") << name;
        EXPECT_EQ(line(text, "毛重"), "毛重 35.12吨") << name;
        EXPECT_EQ(line(text, "皮重"), "皮重 12.5吨") << name;
        EXPECT_EQ(line(text, "净重"), "净重 22.62吨") << name;
        EXPECT_EQ(line(text, "磅号"), "磅号 2号磅 (1号磅) 含水") << name;
        EXPECT_EQ(line(text, "备用"), "备用") << name;
        EXPECT_EQ(line(text, "打印时间"), "打印时间 2026-12-16 08:40:00") << name;
        EXPECT_FALSE(text.contains("（补打）")) << name;
        EXPECT_EQ(PdfImageCount(pdf), 0) << name;
    }
    EXPECT_EQ(bench.officesRunning(), 0);
}

TEST_F(TicketsOnLibreOffice, TemplateWithoutSheet1FailsQuietlyAndClosesTheOffice)
{
    ASSERT_TRUE(bench.makeTemplates({"no_sheet1.fods"}, {PWExcelDir + "/进场过磅单.xlsx"}));
    EXPECT_FALSE(Ticket_PrintArrive("PrintOut", "", rec));
    EXPECT_EQ(rec.msg, "");
    EXPECT_EQ(rec.status, -1);
    EXPECT_EQ(bench.officesRunning(), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
