// The station's warm office on the recording office: printed tickets share one office on the
// office thread and close only their document; the window runs while a ticket waits; an office
// that goes away is replaced, and a ticket runs once more only when nothing had reached the
// printer; an office or a print server that does not answer costs the ticket at its time limit,
// with the cause in its message; the modes for the operator and a ticket that comes while the
// office is in use keep an office of their own.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "MessagePump.h"
#include "OfficeFake.h"
#include "OfficeThread.h"
#include "PrintersFake.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "TicketOffice.h"

namespace {

class WarmTicketOfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = program.file("Excel");
        QDir().mkpath(folder);
        WriteFileBytes(folder + "/票.xlsx", "template");
        TicketHooks().settings = [] { return TicketSettings{"PrintOut", "", "", "", ""}; };
        TicketHooks().serverTime = [] { return QString("2026-12-16 08:00:00"); };
        auto state = stateRef;
        InstallTicketOffice([state] { return MakeFakeOffice(state); });
        StartTicketOffice();
    }
    void TearDown() override
    {
        if (silent)
            silent->release();
        SetPrinterList(nullptr);
        SetMessagePumpHook({});
        SetTicketTimeLimitMs(0);
        StopTicketOffice();
        InstallTicketOffice({});
        ResetTicketHooks();
    }

    TicketJob job()
    {
        TicketJob j;
        j.templateFolder = folder;
        j.templateFile = "票.xlsx";
        j.caption = "票";
        j.checks = {{"粤A12345", "没有车牌号,"}};
        j.writeCells = [](TicketSheet &sheet, const QString &time, const TicketSettings &) { sheet.set("B13", time); };
        return j;
    }

    // A ticket; afterwards the office thread has run what the ticket left it, so that its
    // records can be read.
    bool run(const QString &mode = "PrintOut", const QString &printer = QString())
    {
        TicketJob j = job();
        const bool printed = RunTicket(mode, printer, j, status, msg);
        settle();
        return printed;
    }
    static void settle() { RunOnOfficeThread<void>([] {}, QDeadlineTimer(5000)); }

    int count(const QString &call) const { return static_cast<int>(s().calls.count(call)); }
    FakeOfficeState &s() const { return *stateRef; }

    ScopedProgramFolder program;
    FakeOfficeInstaller cold; // offices the tickets start for themselves
    std::shared_ptr<FakeOfficeState> stateRef = std::make_shared<FakeOfficeState>();
    std::shared_ptr<SilentPrinterList> silent;
    QString folder;
    int status = 0;
    QString msg;
};

TEST_F(WarmTicketOfficeTest, PrintedTicketsShareOneOfficeThatEndsAtStop)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(run()) << i;
    EXPECT_EQ(s().instancesMade, 1);
    EXPECT_EQ(s().printedOn.size(), 3);
    EXPECT_EQ(count("addWorkbook 票.xlsx"), 3);
    EXPECT_EQ(count("closeWorkbooks"), 3);
    EXPECT_EQ(count("quit"), 0) << "the office stays for the next ticket";
    EXPECT_EQ(cold.state().instancesMade, 0);

    StopTicketOffice();
    EXPECT_EQ(count("quit"), 1);
    EXPECT_EQ(s().instancesAlive, 0);
    // Without it, a ticket starts its own office again.
    InstallTicketOffice({});
    ASSERT_TRUE(run());
    EXPECT_EQ(cold.state().instancesMade, 1);
    EXPECT_TRUE(cold.state().quitCalled);
}

TEST_F(WarmTicketOfficeTest, AnOfficeThatGoesAwayIsReplacedAndNothingPrintsTwice)
{
    struct Case {
        const char *dieOn;
        bool printed;       // the ticket's answer
        int prints;         // pages that reached the printer
        int offices;        // offices made, the replacement included
        QString message;
    } cases[] = {
        {"addWorkbook", true, 1, 2, ""},     // before anything printed: run once more
        {"setCellText", true, 1, 2, ""},
        {"printOut", false, 0, 2, "Excel打印时退出,请核对是否已出票"}, // it may have reached the printer: never again
        {"closeWorkbooks", true, 1, 2, ""},  // printed; the next ticket gets a new office
    };
    for (const Case &c : cases) {
        StopTicketOffice();
        s() = FakeOfficeState();
        StartTicketOffice();
        s().dieOn = c.dieOn;
        EXPECT_EQ(run(), c.printed) << c.dieOn;
        EXPECT_EQ(msg, c.message) << c.dieOn;
        EXPECT_EQ(s().printedOn.size(), c.prints) << c.dieOn;
        // The office after it serves the next ticket.
        ASSERT_TRUE(run()) << c.dieOn;
        EXPECT_EQ(s().instancesMade, c.offices) << c.dieOn;
        EXPECT_EQ(s().printedOn.size(), c.prints + 1) << c.dieOn;
        StopTicketOffice();
        EXPECT_EQ(s().instancesAlive, 0) << c.dieOn;
    }
    EXPECT_EQ(cold.state().instancesMade, 0);
}

TEST_F(WarmTicketOfficeTest, AnOfficeThatDiesTwiceBeforePrintingFailsWithItsText)
{
    s().dieOn = "addWorkbook";
    // The replacement dies too: the factory's next office is scripted through the same state.
    InstallTicketOffice([state = stateRef] {
        state->dieOn = "addWorkbook";
        return MakeFakeOffice(state);
    });
    StartTicketOffice();
    EXPECT_FALSE(run());
    EXPECT_EQ(msg, "Excel意外退出");
    EXPECT_TRUE(s().printedOn.isEmpty());
}

TEST_F(WarmTicketOfficeTest, AFailedTicketKeepsALiveOfficeAndClosesItsDocument)
{
    s().failOn = "activateSheet sheet1";
    EXPECT_FALSE(run());
    EXPECT_EQ(msg, "票的Excel模板没有sheet1");
    EXPECT_EQ(count("closeWorkbooks"), 1);
    s().failOn.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(s().instancesMade, 1);
    EXPECT_EQ(count("quit"), 0);
}

TEST_F(WarmTicketOfficeTest, AHungOfficeCostsItsTicketAtTheLimitWhileTheWindowRuns)
{
    SetTicketTimeLimitMs(600);
    ASSERT_TRUE(run()); // the office is up
    s().hangOn = "setCellText";
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    TicketFailureWatch watch;
    EXPECT_FALSE(run());
    const qint64 took = clock.elapsed();
    EXPECT_EQ(msg, "Excel没有应答");
    EXPECT_EQ(watch.failure(), "Excel没有应答");
    EXPECT_GE(took, 550);
    EXPECT_LT(took, 3000);
    EXPECT_GT(ticks, 10) << "the window's timers ran while the ticket waited";
    EXPECT_EQ(s().endedNow, 1) << "the office was ended by its caller";
    EXPECT_EQ(s().printedOn.size(), 1);
    // A fresh office takes the next ticket.
    ASSERT_TRUE(run());
    EXPECT_EQ(s().instancesMade, 2);
    EXPECT_EQ(s().printedOn.size(), 2);
}

TEST_F(WarmTicketOfficeTest, TheWindowsOwnWaitsDuringATicketDoNotCostItsOffice)
{
    SetTicketTimeLimitMs(300);
    ASSERT_TRUE(run());
    // A device exchange on top of the ticket's wait uses up the ticket's time; the office
    // answers each call within milliseconds all the same.
    s().callDelayMs = 5;
    bool waited = false;
    SetMessagePumpHook([&] {
        if (!waited)
            QThread::msleep(500);
        waited = true;
    });
    EXPECT_TRUE(run()) << msg.toStdString();
    EXPECT_TRUE(waited);
    EXPECT_EQ(s().endedNow, 0);
    EXPECT_EQ(s().instancesMade, 1);
    EXPECT_EQ(s().printedOn.size(), 2);
}

TEST_F(WarmTicketOfficeTest, APrintServerThatDoesNotAnswerCostsTheTicketNotTheOffice)
{
    SetTicketTimeLimitMs(600);
    s().askPrintSystem = true;
    silent = std::make_shared<SilentPrinterList>(QStringList{"票据打印机"});
    SetPrinterList(silent);
    QElapsedTimer clock;
    clock.start();
    TicketJob j = job();
    EXPECT_FALSE(RunTicket("PrintOut", "", j, status, msg));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(msg, "打印机没有应答");
    EXPECT_EQ(silent->asked(), 1);
    EXPECT_EQ(s().endedNow, 0) << "the office was not at fault";
    // Once the print server answers, the same office prints the next ticket.
    silent->release();
    settle();
    EXPECT_EQ(count("closeWorkbooks"), 1) << "the failed ticket's document was closed";
    ASSERT_TRUE(run());
    EXPECT_EQ(s().printedOn, QStringList{"票据打印机"});
    EXPECT_EQ(s().instancesMade, 1);
}

TEST_F(WarmTicketOfficeTest, NoPrinterIsNamed)
{
    s().askPrintSystem = true;
    SetPrinterList(std::make_shared<FixedPrinterList>(QStringList{}));
    EXPECT_FALSE(run());
    EXPECT_EQ(msg, "没有默认打印机");
    SetPrinterList(std::make_shared<FixedPrinterList>(QStringList{"A"}));
    EXPECT_FALSE(run("PrintOut", "出口打印机"));
    EXPECT_EQ(msg, "找不到打印机出口打印机");
    ASSERT_TRUE(run("PrintOut", "A"));
    EXPECT_EQ(s().printedOn, QStringList{"A"});
    EXPECT_FALSE(s().hasCall("printOut 出口")) << "nothing went to a printer that is not there";
}

TEST_F(WarmTicketOfficeTest, OperatorModesAndATicketDuringATicketUseTheirOwnOffice)
{
    for (const char *mode : {"out", "ExcelOut", "Preview"}) {
        cold.state() = FakeOfficeState();
        ASSERT_TRUE(run(mode)) << mode;
        EXPECT_EQ(cold.state().instancesMade, 1) << mode;
        EXPECT_FALSE(s().hasCall("addWorkbook")) << mode;
    }

    // A ticket that a window message starts while another one fills the warm office.
    cold.state() = FakeOfficeState();
    bool innerPrinted = false;
    bool outerRunning = false;
    bool innerRan = false;
    SetMessagePumpHook([&] {
        if (!outerRunning || innerRan)
            return;
        innerRan = true;
        TicketJob inner = job();
        int innerStatus = 0;
        QString innerMsg;
        innerPrinted = RunTicket("PrintOut", "", inner, innerStatus, innerMsg);
    });
    TicketJob outer = job();
    outer.beforeTitle = {{"B1", "外"}};
    outerRunning = true;
    ASSERT_TRUE(RunTicket("PrintOut", "", outer, status, msg));
    outerRunning = false;
    settle();
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(innerPrinted);
    EXPECT_EQ(s().printedOn.size(), 1);
    EXPECT_EQ(cold.state().printedOn.size(), 1);
    EXPECT_TRUE(cold.state().quitCalled);
    EXPECT_EQ(s().instancesMade, 1);
}

TEST_F(WarmTicketOfficeTest, ALeftOpenTicketsOfficeEndsWhenTheOperatorClosesIt)
{
    ASSERT_TRUE(run("out"));
    EXPECT_TRUE(cold.state().visible);
    EXPECT_FALSE(cold.state().quitCalled);
    EXPECT_EQ(OfficesKeptForOperator(), 1);
    cold.state().operatorClosed = true;
    QElapsedTimer clock;
    clock.start();
    while (OfficesKeptForOperator() > 0 && clock.elapsed() < 5000)
        PumpWait(20);
    EXPECT_EQ(OfficesKeptForOperator(), 0);
    settle();
    EXPECT_TRUE(cold.state().quitCalled);
    EXPECT_EQ(cold.state().instancesAlive, 0);

    // One still open at the station's stop is ended with it.
    cold.state() = FakeOfficeState();
    ASSERT_TRUE(run("out"));
    StopTicketOffice();
    EXPECT_TRUE(cold.state().quitCalled);
    EXPECT_EQ(cold.state().instancesAlive, 0);
}

TEST_F(WarmTicketOfficeTest, AnOfficeThatDoesNotStartLeavesTheTicketToItsOwn)
{
    StopTicketOffice();
    s() = FakeOfficeState();
    s().unavailable = true;
    StartTicketOffice();
    ASSERT_TRUE(run());
    EXPECT_EQ(cold.state().instancesMade, 1);
    // No office at all: the office text, as before.
    cold.state().unavailable = true;
    EXPECT_FALSE(run());
    EXPECT_EQ(msg, QString::fromUtf8(kTicketNoOfficeText));
}

} // namespace
