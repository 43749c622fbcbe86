// The station's warm office on the recording office: printed tickets share one office and close
// only their document; an office that goes away is replaced, and a ticket runs once more only
// when nothing had reached the printer; the modes for the operator and a ticket that comes while
// the office is in use keep an office of their own.
#include <gtest/gtest.h>

#include <QDir>

#include "OfficeFake.h"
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

    bool run(const QString &mode = "PrintOut")
    {
        TicketJob j = job();
        return RunTicket(mode, "", j, status, msg);
    }

    int count(const QString &call) const { return static_cast<int>(s().calls.count(call)); }
    FakeOfficeState &s() const { return *stateRef; }

    ScopedProgramFolder program;
    FakeOfficeInstaller cold; // offices the tickets start for themselves
    std::shared_ptr<FakeOfficeState> stateRef = std::make_shared<FakeOfficeState>();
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
    } cases[] = {
        {"addWorkbook", true, 1, 2},     // before anything printed: run once more
        {"setCellText", true, 1, 2},
        {"printOut", false, 0, 2},       // it may have reached the printer: never again
        {"closeWorkbooks", true, 1, 2},  // printed; the next ticket gets a new office
    };
    for (const Case &c : cases) {
        StopTicketOffice();
        s() = FakeOfficeState();
        StartTicketOffice();
        s().dieOn = c.dieOn;
        EXPECT_EQ(run(), c.printed) << c.dieOn;
        EXPECT_EQ(msg, "") << c.dieOn;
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

TEST_F(WarmTicketOfficeTest, AFailedTicketKeepsALiveOfficeAndClosesItsDocument)
{
    s().failOn = "activateSheet sheet1";
    EXPECT_FALSE(run());
    EXPECT_EQ(msg, "");
    EXPECT_EQ(count("closeWorkbooks"), 1);
    s().failOn.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(s().instancesMade, 1);
    EXPECT_EQ(count("quit"), 0);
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
    TicketJob outer = job();
    outer.writeCells = [&](TicketSheet &sheet, const QString &, const TicketSettings &) {
        sheet.set("B13", "外");
        TicketJob inner = job();
        int innerStatus = 0;
        QString innerMsg;
        innerPrinted = RunTicket("PrintOut", "", inner, innerStatus, innerMsg);
    };
    ASSERT_TRUE(RunTicket("PrintOut", "", outer, status, msg));
    EXPECT_TRUE(innerPrinted);
    EXPECT_EQ(s().printedOn.size(), 1);
    EXPECT_EQ(cold.state().printedOn.size(), 1);
    EXPECT_TRUE(cold.state().quitCalled);
    EXPECT_EQ(s().instancesMade, 1);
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
