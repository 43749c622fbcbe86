// The modes that show the ticket to the operator, with the office's windows on a private X
// display (Xvfb): "out" and the "ExcelOut" print-mode slot leave the document open on the screen,
// "Preview" shows the print preview until the operator closes it. The test ends the offices it
// left open.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "OfficeTestSupport.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "TicketTemplates.h"
#include "TicketTestRecords.h"
#include "Ticket_PublicWeight.h"
#include "UnitPublicWeight.h"
#include "XvfbDisplay.h"

namespace {

// The installed office, telling the test when the engine asked it for the print preview (the
// preview is up once the request has returned to the office's wait for the operator).
class PreviewWatch final : public OfficeApplication {
public:
    PreviewWatch(std::unique_ptr<OfficeApplication> office, std::shared_ptr<bool> asked)
        : m_office(std::move(office)), m_asked(std::move(asked)) {}
    void setVisible(bool visible) override { m_office->setVisible(visible); }
    bool visible() override { return m_office->visible(); }
    void setDisplayAlerts(bool on) override { m_office->setDisplayAlerts(on); }
    void setCaption(const QString &caption) override { m_office->setCaption(caption); }
    void addWorkbook(const QString &path) override { m_office->addWorkbook(path); }
    int sheetCount() override { return m_office->sheetCount(); }
    QString sheetName(int index) override { return m_office->sheetName(index); }
    void activateSheet(const QString &name) override { m_office->activateSheet(name); }
    void activateSheet(int index) override { m_office->activateSheet(index); }
    QString activeSheetName() override { return m_office->activeSheetName(); }
    void deleteActiveSheet() override { m_office->deleteActiveSheet(); }
    QString cellText(int row, int column) override { return m_office->cellText(row, column); }
    void setCellText(int row, int column, const QString &text) override { m_office->setCellText(row, column, text); }
    void setRowHeight(int row, double points) override { m_office->setRowHeight(row, points); }
    OfficeRect rangeRect(int t, int l, int b, int r) override { return m_office->rangeRect(t, l, b, r); }
    int mergeAreaColumns(int row, int column) override { return m_office->mergeAreaColumns(row, column); }
    int insertPicture(const QString &file) override { return m_office->insertPicture(file); }
    void placePicture(int p, bool lock, const OfficeRect &rect) override { m_office->placePicture(p, lock, rect); }
    void setSaved(bool saved) override { m_office->setSaved(saved); }
    void printOut(const QString &printer) override { m_office->printOut(printer); }
    void printPreview() override
    {
        *m_asked = true;
        m_office->printPreview();
    }
    void closeWorkbooks() override { m_office->closeWorkbooks(); }
    void quit() override { m_office->quit(); }
    bool alive() override { return m_office->alive(); }

private:
    std::unique_ptr<OfficeApplication> m_office;
    std::shared_ptr<bool> m_asked;
};

class TicketsOnTheScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LibreOfficeInstalled());
        // A display of our own.
        ASSERT_TRUE(xvfb.start()) << xvfb.error().toStdString();
        display = xvfb.display();
        savedDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLatin1());
        qputenv("SAL_USE_VCLPLUGIN", "gen");

        savedExcelDir = PWExcelDir;
        PWExcelDir = program.file("Excel");
        ASSERT_GT(InstallDefaultTemplates(PWExcelDir, QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates")), 0);
        TicketHooks().serverTime = [] { return QString(); };
        TicketHooks().settings = [this] { return TicketSettings{slotMode, "", "", "", ""}; };
        rec = SampleWeighing();
        LibreOfficeOptions options = bench.options();
        options.headless = false;
        auto asked = previewAsked;
        SetOfficeFactory([options, asked]() -> std::unique_ptr<OfficeApplication> {
            std::unique_ptr<OfficeApplication> office = StartLibreOffice(options);
            if (!office)
                return nullptr;
            return std::make_unique<PreviewWatch>(std::move(office), asked);
        });
    }
    void TearDown() override
    {
        endOffices();
        ResetTicketHooks();
        PWExcelDir = savedExcelDir;
        if (savedDisplay.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", savedDisplay);
        qunsetenv("SAL_USE_VCLPLUGIN");
        // Ended as a display server should be, so that it removes its socket and lock file.
        EXPECT_TRUE(xvfb.stop()) << xvfb.error().toStdString();
    }

    // The operator's hands on our display.
    QString xdotool(const QStringList &args) { return xvfb.xdotool(args); }
    // Visible windows on our display whose title holds the text.
    QStringList windows(const QString &title)
    {
        return xdotool({"search", "--onlyvisible", "--name", title}).split('\n', Qt::SkipEmptyParts);
    }

    void endOffices() { EndProcessesUsing(QUrl::fromLocalFile(bench.path("profile")).toEncoded()); }

    XvfbDisplay xvfb;
    QString display;
    QByteArray savedDisplay;
    ScopedProgramFolder program;
    OfficeTestBench bench;
    QString savedExcelDir;
    QString slotMode = "PrintOut";
    std::shared_ptr<bool> previewAsked = std::make_shared<bool>(false);
    TPWBaseWeight rec;
};

TEST_F(TicketsOnTheScreen, OutModesLeaveTheTicketOpenOnTheScreen)
{
    struct Case {
        QString mode, slot;
    } cases[] = {{"out", "PrintOut"}, {"PrintOut", "excelout"}};
    for (const Case &c : cases) {
        const std::string name = (c.mode + "/" + c.slot).toStdString();
        slotMode = c.slot;
        ASSERT_TRUE(Ticket_PrintArrive(c.mode, "", rec)) << name;
        EXPECT_EQ(rec.msg, "") << name;
        EXPECT_GT(bench.officesRunning(), 0) << name << ": the office stays for the operator";
        EXPECT_EQ(windows("进场过磅单").size(), 1) << name << ": the ticket's window is on the screen";
        endOffices();
        EXPECT_EQ(bench.officesRunning(), 0) << name;
    }
}

TEST_F(TicketsOnTheScreen, PreviewShowsUntilTheOperatorClosesItThenTheOfficeEnds)
{
    // The operator closes the preview with the office's key (Ctrl+Shift+O turns it off) once it
    // is up, and presses again when a key came before the preview took it; one who finds nothing
    // to close ends the office rather than wait for ever.
    int presses = 0;
    QTimer operatorHand;
    QElapsedTimer waited, sinceAsked;
    waited.start();
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (*previewAsked && !sinceAsked.isValid())
            sinceAsked.start();
        const QStringList shown = windows("进场过磅单");
        if (sinceAsked.isValid() && sinceAsked.elapsed() > 3000 + presses * 8000 && !shown.isEmpty()) {
            xdotool({"windowfocus", "--sync", shown.first(), "key", "ctrl+shift+o"});
            ++presses;
        }
        if (waited.elapsed() > 120000)
            endOffices();
    });
    operatorHand.start(500);

    ASSERT_TRUE(Ticket_PrintArrive("Preview", "", rec)) << rec.msg.toStdString();
    EXPECT_GT(presses, 0) << "the preview stayed until the operator closed it";
    EXPECT_EQ(bench.officesRunning(), 0) << "after the preview the office ends";
}

} // namespace
