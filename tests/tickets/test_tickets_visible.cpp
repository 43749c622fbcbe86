// The modes that show the ticket to the operator, with the office's windows on a private X
// display (Xvfb): "out" and the "ExcelOut" print-mode slot leave the document open on the screen
// in a window the operator can work with, "Preview" shows the print preview until the operator
// closes it or its window, whatever the office told of it. When the operator closes the ticket, its office ends: no Start Center, no office,
// no scratch folder, no socket is left.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QRegularExpression>
#include <QSize>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "OfficeTestSupport.h"
#include "TestFolder.h"
#include "MessagePump.h"
#include "ScopeGuard.h"
#include "TicketEngine.h"
#include "TicketOffice.h"
#include "TicketTemplates.h"
#include "TicketTestRecords.h"
#include "Ticket_PublicWeight.h"
#include "UnitPublicWeight.h"
#include "XvfbDisplay.h"

namespace {

// The installed office, telling the test when the engine asked it for the print preview (the
// preview is up once the request has returned to the office's wait for the operator).
class PreviewWatch final : public OfficeDecorator {
public:
    PreviewWatch(std::unique_ptr<OfficeApplication> office, std::shared_ptr<std::atomic<bool>> asked)
        : OfficeDecorator(std::move(office)), m_asked(std::move(asked))
    {
    }
    void showPrintPreview() override
    {
        OfficeDecorator::showPrintPreview();
        *m_asked = true;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_asked;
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
        LibreOfficeOptions options = DefaultLibreOfficeOptions();
        options.headless = false; // our display (the tests themselves run offscreen)
        auto asked = previewAsked;
        auto dropOn = dropPreviewOnNotices;
        SetOfficeFactory([options, asked, dropOn]() -> std::unique_ptr<OfficeApplication> {
            LibreOfficeOptions o = options;
            o.dropPreviewOnNotices = *dropOn;
            std::unique_ptr<OfficeApplication> office = StartLibreOffice(o);
            if (!office)
                return nullptr;
            return std::make_unique<PreviewWatch>(std::move(office), asked);
        });
    }
    void TearDown() override
    {
        StopTicketOffice();
        EXPECT_EQ(watch.leftovers(temp.path()), QStringList()) << "left behind";
        ResetTicketHooks();
        SetOfficeFactory({});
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
    // Visible windows on our display whose title holds the text (any: ".").
    QStringList windows(const QString &title)
    {
        return xdotool({"search", "--onlyvisible", "--name", title}).split('\n', Qt::SkipEmptyParts);
    }
    QSize windowSize(const QString &window)
    {
        const QRegularExpressionMatch m =
            QRegularExpression("Geometry: (\\d+)x(\\d+)").match(xdotool({"getwindowgeometry", window}));
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }
    // Waits until the offices are gone (window messages running).
    bool officesEnd(int limitMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while ((!watch.offices().isEmpty() || OfficesKeptForOperator() > 0) && clock.elapsed() < limitMs)
            PumpWait(50);
        return watch.offices().isEmpty() && OfficesKeptForOperator() == 0;
    }

    void endOffices() { EndProcessesUsing(QFile::encodeName(temp.path())); }

    // The operator's hand on a print preview: presses the keys on the ticket's window once the
    // preview was asked for and had time to come up, and again when the window is still there 8 s
    // later (a key that came before the preview took it); one who finds nothing to close ends the
    // offices after safetyMs rather than wait for ever.
    void pressOnThePreview(QTimer &hand, const QString &keys, int safetyMs = 120000)
    {
        presses = 0;
        endedOffices = false;
        waited.start();
        sinceAsked.invalidate();
        QObject::connect(&hand, &QTimer::timeout, [this, keys, safetyMs] {
            if (*previewAsked && !sinceAsked.isValid())
                sinceAsked.start();
            const QStringList shown = windows("进场过磅单");
            if (sinceAsked.isValid() && sinceAsked.elapsed() > 3000 + presses * 8000 && !shown.isEmpty()) {
                previewSize = windowSize(shown.first());
                xdotool({"windowfocus", "--sync", shown.first(), "key", keys});
                ++presses;
            }
            if (waited.elapsed() > safetyMs && !endedOffices) {
                endedOffices = true;
                endOffices();
            }
        });
        hand.start(500);
    }

    XvfbDisplay xvfb;
    QString display;
    QByteArray savedDisplay;
    ScopedTempFolder temp; // the offices' scratch folders land in it
    OfficeWatch watch{QFile::encodeName(temp.path())};
    ScopedProgramFolder program;
    QString savedExcelDir;
    QString slotMode = "PrintOut";
    std::shared_ptr<std::atomic<bool>> previewAsked = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> dropPreviewOnNotices = std::make_shared<std::atomic<bool>>(false);
    TPWBaseWeight rec;
    // pressOnThePreview's count, the window's size it found, and whether it had to end the offices.
    int presses = 0;
    QSize previewSize;
    bool endedOffices = false;
    QElapsedTimer waited, sinceAsked;
};

TEST_F(TicketsOnTheScreen, OutModesLeaveTheTicketOpenUntilTheOperatorClosesIt)
{
    struct Case {
        QString mode, slot;
    } cases[] = {{"out", "PrintOut"}, {"PrintOut", "excelout"}};
    for (const Case &c : cases) {
        const std::string name = (c.mode + "/" + c.slot).toStdString();
        slotMode = c.slot;
        ASSERT_TRUE(Ticket_PrintArrive(c.mode, "", rec)) << name << ": " << rec.msg.toStdString();
        EXPECT_EQ(rec.msg, "") << name;
        ASSERT_EQ(watch.offices().size(), 1) << name << ": the office stays for the operator";
        const QStringList shown = windows("进场过磅单");
        ASSERT_EQ(shown.size(), 1) << name << ": the ticket's window is on the screen";
        const QSize size = windowSize(shown.first());
        EXPECT_GE(size.width(), 600) << name;
        EXPECT_GE(size.height(), 400) << name;

        // The operator closes the ticket: its office ends, and nothing shows in its place.
        xdotool({"windowfocus", "--sync", shown.first(), "key", "ctrl+w"});
        EXPECT_TRUE(officesEnd()) << name;
        EXPECT_TRUE(windows(".").isEmpty()) << name << ": no Start Center";
        EXPECT_EQ(watch.leftovers(temp.path()), QStringList()) << name;
    }
}

TEST_F(TicketsOnTheScreen, PreviewShowsUntilTheOperatorClosesItThenTheOfficeEnds)
{
    // The operator closes the preview with the office's key (Ctrl+Shift+O turns it off).
    QTimer operatorHand;
    pressOnThePreview(operatorHand, "ctrl+shift+o");
    ASSERT_TRUE(Ticket_PrintArrive("Preview", "", rec)) << rec.msg.toStdString();
    EXPECT_GT(presses, 0) << "the preview stayed until the operator closed it";
    EXPECT_GE(previewSize.width(), 600);
    EXPECT_GE(previewSize.height(), 400);
    EXPECT_TRUE(officesEnd()) << "after the preview the office ends";
    EXPECT_TRUE(windows(".").isEmpty());
}

TEST_F(TicketsOnTheScreen, APreviewWhoseOnNoticeWasMissedEndsWhenTheOperatorClosesIt)
{
    // The office now and then does not tell that its preview came on. The wait ends all the same
    // once the operator leaves the preview (Esc) or closes the ticket's window from it.
    *dropPreviewOnNotices = true;
    struct Case {
        const char *keys;
    } cases[] = {{"Escape"}, {"ctrl+w"}};
    for (const Case &c : cases) {
        *previewAsked = false;
        QTimer operatorHand;
        pressOnThePreview(operatorHand, c.keys, 60000);
        EXPECT_TRUE(Ticket_PrintArrive("Preview", "", rec)) << c.keys << ": " << rec.msg.toStdString();
        operatorHand.stop();
        EXPECT_EQ(rec.msg, "") << c.keys;
        EXPECT_GT(presses, 0) << c.keys << ": the preview stayed until the operator closed it";
        EXPECT_FALSE(endedOffices) << c.keys << ": the ticket waited on after the operator closed the preview";
        EXPECT_TRUE(officesEnd()) << c.keys << ": after the preview the office ends";
        EXPECT_TRUE(windows(".").isEmpty()) << c.keys;
        EXPECT_EQ(watch.leftovers(temp.path()), QStringList()) << c.keys;
    }
}

// Nobody at the screen, the machine under load: the wait for the print preview goes on until the
// operator closes it. The office's "no preview" before its preview has come on does not end it,
// with the office's notices or without them; read right after the preview was asked for and on.
TEST_F(TicketsOnTheScreen, UnderLoadThePreviewWaitDoesNotEndBeforeThePreviewShows)
{
    std::atomic<bool> loaded{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
        load.emplace_back([&loaded] {
            std::atomic<unsigned long> spin{0};
            while (loaded)
                spin.fetch_add(1, std::memory_order_relaxed);
        });
    ScopeExit unload([&] {
        loaded = false;
        for (std::thread &t : load)
            t.join();
    });
    const QString templatePath = PWExcelDir + "/进场过磅单.xlsx";
    for (bool dropNotices : {false, true}) {
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(std::string(dropNotices ? "on-notices dropped" : "with notices") + ", round " + std::to_string(round));
            LibreOfficeOptions options = DefaultLibreOfficeOptions();
            options.headless = false;
            options.dropPreviewOnNotices = dropNotices;
            std::unique_ptr<OfficeApplication> app = StartLibreOffice(options);
            ASSERT_TRUE(app);
            app->addWorkbook(templatePath);
            app->setVisible(true);
            app->showPrintPreview();
            QElapsedTimer looked;
            looked.start();
            int reads = 0;
            while (looked.elapsed() < 3000) {
                ++reads;
                ASSERT_TRUE(app->previewShowing()) << "the wait ended at read " << reads << ", "
                                                   << looked.elapsed() << " ms after the preview was asked for";
            }
            // The operator closes the ticket: the wait ends.
            app->closeWorkbooks();
            QElapsedTimer closing;
            closing.start();
            while (app->previewShowing() && closing.elapsed() < 20000)
                QThread::msleep(50);
            EXPECT_FALSE(app->previewShowing()) << "the wait ends once the ticket was closed";
            app->quit();
        }
    }
}

} // namespace
