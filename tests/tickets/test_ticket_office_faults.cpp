// The warm office on the installed LibreOffice when something goes wrong: an office that hangs
// (its soffice.bin stopped) costs the ticket at its time limit while the window runs, and the
// next ticket prints on a fresh office; an office killed just before or during a ticket costs
// nothing (the ticket prints once); a print server that does not answer costs the ticket at its
// limit, with its text. Whatever happens, no office, scratch folder or socket is left behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <locale.h>

#include "MessagePump.h"
#include "OfficeTestSupport.h"
#include "PostedClick.h"
#include "ScopeGuard.h"
#include "TicketEngine.h"
#include "TicketOffice.h"
#include "TicketTemplates.h"
#include "TicketTestRecords.h"
#include "Ticket_PublicWeight.h"
#include "UnitPublicWeight.h"

namespace {

// The limit of the tickets that are meant to fail: a warm ticket takes well under a second.
constexpr int kLimitMs = 6000;

using Printer = bool (*)(const QString &, const QString &, TPWBaseWeight &);

// Counts the prints that reached the office.
class CountingOffice final : public OfficeDecorator {
public:
    CountingOffice(std::unique_ptr<OfficeApplication> office, std::shared_ptr<std::atomic<int>> prints)
        : OfficeDecorator(std::move(office)), m_prints(std::move(prints))
    {
    }
    void printOut(const QString &queue) override
    {
        OfficeDecorator::printOut(queue);
        ++*m_prints;
    }

private:
    std::shared_ptr<std::atomic<int>> m_prints;
};

// What runs on the console while a ticket waits: a timer and a click from outside.
struct WindowActivity {
    std::atomic<int> ticks{0};
    QTimer timer;
    QStringList seen;
    PostedClick click{seen};
    WindowActivity()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(50);
        click.postWhen([this] { return ticks > 2; });
    }
};

class OfficeFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LibreOfficeInstalled());
        ASSERT_GT(InstallDefaultTemplates(PWExcelDir, QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates")), 0);
        TicketHooks().serverTime = [] { return QString(); };
        rec = SampleWeighing();
        rec.printTime = "2026-12-16 08:40:00";
    }
    void TearDown() override
    {
        StopTicketOffice();
        InstallTicketOffice({});
        SetTicketTimeLimitMs(0);
        SetMessagePumpHook({});
        ResetTicketHooks();
        EXPECT_EQ(watch.leftovers(temp.path()), QStringList()) << "left behind";
    }

    // The station's warm office, printing into pdf (or to the print system).
    void startWarmOffice(bool toPdf = true)
    {
        LibreOfficeOptions options = DefaultLibreOfficeOptions();
        options.headless = true;
        options.profileDir = program.file("OfficeProfile");
        options.endStaleOffices = true;
        if (toPdf)
            options.printToPdfFile = pdf;
        auto counted = prints;
        InstallTicketOffice([options, counted]() -> std::unique_ptr<OfficeApplication> {
            std::unique_ptr<OfficeApplication> office = StartLibreOffice(options);
            if (!office)
                return nullptr;
            return std::make_unique<CountingOffice>(std::move(office), counted);
        });
        StartTicketOffice();
        // The office is up once a ticket could have it.
        TicketOfficeLease up(QDeadlineTimer(120000));
        ASSERT_TRUE(up);
    }

    // A ticket that is meant to fail at the time limit: it fails with its text once the limit has
    // passed, and the window's timer and a click from outside ran while it waited.
    void expectFailsAtTheLimit(Printer print, const char *text)
    {
        SetTicketTimeLimitMs(kLimitMs);
        WindowActivity window;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(print("PrintOut", "", rec));
        const qint64 took = clock.elapsed();
        window.click.join();
        EXPECT_EQ(rec.msg, text);
        EXPECT_GE(took, kLimitMs - 50);
        EXPECT_LT(took, kLimitMs + 3000);
        EXPECT_GT(window.ticks, kLimitMs / 50 / 2) << "the window's timer ran while the ticket waited";
        EXPECT_EQ(window.seen, QStringList{"click"}) << "a click was taken while the ticket waited";
    }

    static bool gone(qint64 pid)
    {
        QElapsedTimer clock;
        clock.start();
        while (OfficeWatch::exists(pid) && clock.elapsed() < 10000)
            PumpWait(20);
        return !OfficeWatch::exists(pid);
    }

    ScopedTempFolder temp; // first: the offices' scratch folders land in it
    ScopedProgramFolder program;
    ScopedTicketFolders folders{program.file("Excel")};
    OfficeWatch watch{QFile::encodeName(temp.path())};
    std::shared_ptr<std::atomic<int>> prints = std::make_shared<std::atomic<int>>(0);
    QString pdf = temp.path() + "/ticket.pdf";
    TPWBaseWeight rec;
};

TEST_F(OfficeFaults, AHungOfficeCostsItsTicketAtTheLimitAndTheNextPrintsOnAFreshOne)
{
    startWarmOffice();
    ASSERT_TRUE(Ticket_PrintArrive("PrintOut", "", rec)) << rec.msg.toStdString();
    const QList<qint64> first = watch.offices();
    ASSERT_EQ(first.size(), 1);

    watch.stop(first[0]);
    expectFailsAtTheLimit(Ticket_PrintLeave, "Excel没有应答");
    EXPECT_TRUE(gone(first[0])) << "the hung office was ended and reaped";
    EXPECT_EQ(*prints, 1);

    // The next ticket prints on a fresh office (started in the background meanwhile).
    SetTicketTimeLimitMs(0);
    QFile::remove(pdf);
    ASSERT_TRUE(Ticket_PrintLeave("PrintOut", "", rec)) << rec.msg.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains("出场过磅单"));
    EXPECT_EQ(*prints, 2);
    const QList<qint64> second = watch.offices();
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second[0], first[0]);
}

TEST_F(OfficeFaults, AnOfficeKilledBeforeOrDuringATicketCostsNothingAndPrintsOnce)
{
    struct Case {
        const char *when;
        bool duringTicket; // killed from the ticket's first wait, else just before it
    } cases[] = {{"just before the ticket", false}, {"during the ticket's first wait", true}};
    startWarmOffice();
    for (const Case &c : cases) {
        const int printsBefore = *prints;
        const QList<qint64> office = watch.offices();
        ASSERT_EQ(office.size(), 1) << c.when;
        bool killed = false;
        auto kill = [&] {
            if (!killed)
                ::kill(static_cast<pid_t>(office[0]), SIGKILL);
            killed = true;
        };
        if (c.duringTicket)
            SetMessagePumpHook([&] {
                kill();
                QCoreApplication::processEvents();
            });
        else
            kill();
        QFile::remove(pdf);
        EXPECT_TRUE(Ticket_PrintArrive("PrintOut", "", rec)) << c.when;
        SetMessagePumpHook({});
        EXPECT_TRUE(killed) << c.when;
        EXPECT_EQ(rec.msg, "") << c.when;
        EXPECT_EQ(*prints, printsBefore + 1) << c.when << ": printed exactly once";
        EXPECT_TRUE(PdfText(pdf).contains("进场过磅单")) << c.when;
        EXPECT_TRUE(gone(office[0])) << c.when << ": the dead office was reaped";
    }
}

TEST_F(OfficeFaults, APrintServerThatDoesNotAnswerCostsTheTicketAtTheLimit)
{
    startWarmOffice(false);
    const QList<qint64> office = watch.offices();
    ASSERT_EQ(office.size(), 1);
    // A print server that takes connections and never answers; the print system asks it from
    // now on (the office, started before, does not).
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    qputenv("CUPS_SERVER", QString("127.0.0.1:%1").arg(server.serverPort()).toLatin1());
    ScopeExit answerAgain([&server] {
        qunsetenv("CUPS_SERVER");
        server.close(); // what waits on it gets its connection reset
    });

    expectFailsAtTheLimit(Ticket_PrintArrive, "打印机没有应答");
    EXPECT_EQ(watch.offices(), office) << "the office was not at fault and stays";
    EXPECT_EQ(*prints, 0);
}

// A stop of the station (a stop signal) while an office call hangs does not wait for the ticket's
// time limit: the wait gives up at once, the stop ends the offices by their process ids, and no
// office process, scratch folder or socket is left. Both for an office that hangs and for a print
// server that does not answer (the office thread stays held by it).
TEST_F(OfficeFaults, AStopWhileAnOfficeCallHangsEndsWithinTheOfficeTimeLimitAndLeavesNothing)
{
    struct Case {
        const char *name;
        bool printServerHangs; // else the office hangs
    } cases[] = {{"the office hangs", false}, {"the print server does not answer", true}};
    // The office's own time limit; the tickets here are given far longer, so that only the stop
    // can end their waits in time.
    constexpr int kOfficeTimeLimitMs = 30000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopeExit goOn([] { ClearStationStopRequest(); });
        startWarmOffice(!c.printServerHangs);
        const QList<qint64> office = watch.offices();
        ASSERT_EQ(office.size(), 1);
        QTcpServer server;
        ScopeExit answerAgain([&server] {
            qunsetenv("CUPS_SERVER");
            server.close();
        });
        if (c.printServerHangs) {
            ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
            qputenv("CUPS_SERVER", QString("127.0.0.1:%1").arg(server.serverPort()).toLatin1());
        } else {
            watch.stop(office[0]);
        }
        SetTicketTimeLimitMs(4 * kOfficeTimeLimitMs);
        QElapsedTimer sinceStop;
        QTimer::singleShot(1500, [&sinceStop] {
            sinceStop.start();
            RequestStationStop();
        });
        EXPECT_FALSE(Ticket_PrintArrive("PrintOut", "", rec));
        StopTicketOffice();
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), kOfficeTimeLimitMs) << "the stop ended the ticket and the offices in time";
        EXPECT_TRUE(gone(office[0])) << "the office was ended by its process id";
        EXPECT_EQ(watch.leftovers(temp.path()), QStringList()) << "nothing left behind";
        EXPECT_EQ(*prints, 0);
        SetTicketTimeLimitMs(0);
    }
}

// A machine without any UTF-8 locale: the office cannot open a template by its Chinese name, and
// the ticket fails with words the operator can pass on. Such a machine is made by the test's own
// ctest entry, which hides the installed locales; elsewhere the case is skipped.
TEST_F(OfficeFaults, WithoutAUtf8LocaleTheTicketSaysWhatIsMissing)
{
    if (locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {
        ::freelocale(utf8);
        GTEST_SKIP() << "this machine has a UTF-8 locale (the ctest entry ...WithoutUtf8Locale hides them)";
    }
    startWarmOffice();
    EXPECT_FALSE(Ticket_PrintArrive("PrintOut", "", rec));
    EXPECT_EQ(rec.msg, QString::fromUtf8(kOfficeNoUtf8LocaleText));
    EXPECT_EQ(*prints, 0);
}

} // namespace

