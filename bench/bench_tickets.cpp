// Time per ticket with the installed LibreOffice: template to printed file (PDF), office start and
// quit included, and the office start and quit alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include "../tests/tickets/OfficeTestSupport.h"
#include "../tests/tickets/TicketTestRecords.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "Ticket_PublicWeight.h"
#include "UnitPublicWeight.h"

namespace {

struct Bench {
    ScopedProgramFolder program;
    OfficeTestBench office;
    QString pdf;
    bool ready = false;

    Bench()
    {
        PWExcelDir = program.file("Excel");
        QDir().mkpath(PWExcelDir);
        TicketHooks().serverTime = [] { return QString(); };
        ready = office.makeTemplates({"entry.fods", "exit_unit.fods"},
                                     {PWExcelDir + "/进场过磅单.xlsx", PWExcelDir + "/出场过磅单.xlsx"});
        pdf = office.path("ticket.pdf");
        office.installOffice(pdf);
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

void printTicket(benchmark::State &state, bool (*print)(const QString &, const QString &, TPWBaseWeight &))
{
    if (!bench().ready) {
        state.SkipWithError("templates could not be made");
        return;
    }
    for (auto _ : state) {
        TPWBaseWeight rec = SampleWeighing();
        if (!print("PrintOut", "", rec)) {
            state.SkipWithError("the ticket failed");
            return;
        }
    }
}

void BM_EntryTicket(benchmark::State &state) { printTicket(state, Ticket_PrintArrive); }
void BM_ExitTicket(benchmark::State &state) { printTicket(state, Ticket_PrintLeave); }

void BM_OfficeStartAndQuit(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<OfficeApplication> app = CreateOfficeApplication();
        if (!app) {
            state.SkipWithError("no office");
            return;
        }
        app->quit();
    }
}

BENCHMARK(BM_OfficeStartAndQuit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EntryTicket)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExitTicket)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
