// Time per ticket with the installed LibreOffice, printed to a PDF file, from the shipped default
// templates, side by side in one run:
//   - the cold ticket: the ticket starts and quits an office of its own;
//   - the warm ticket: the station's warm office, which stays between tickets;
//   - the bare round on that same warm office: load the template, fill one cell, export, close;
//   - the first ticket right after a station start: the office is started in the background and
//     the ticket comes at once; it waits for that start, not for a second one;
//   - the warm transfer ticket with short values and with places and goods of 40 characters,
//     which the office fits to their cells (each measured, drawn smaller and wrapped in lines of
//     the station's making), of 80, and of 40 that mix Chinese with Latin letters, digits and
//     brackets: what fitting costs a ticket;
//   - the warm ticket and the bare round printed on a print server's queues (a server of the
//     bench's own, as in the tests): its default queue, and a named one with another driver. On
//     the default queue (the one the office's new workbooks take) a ticket pays nothing for its
//     layout; on the named one each new workbook changes its printer once, before it is filled
//     (the bare round pays that change when it prints).
// Every office call runs on the office thread, the ticket waiting with window messages pumped.
// The warm ticket should stay within 1.5 times the bare round (into the file and on each queue),
// the first ticket within 2 s; the cold/warm ratio shows what the warm office saves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "../tests/tickets/OfficeTestSupport.h"
#include "../tests/tickets/PrintServerTestSupport.h"
#include "../tests/tickets/TicketTestRecords.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "TicketOffice.h"
#include "TicketTemplates.h"
#include "Ticket_InternalTransfer.h"
#include "Ticket_PublicWeight.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

namespace {

using Printer = bool (*)(const QString &, const QString &, TPWBaseWeight &);

struct Bench {
    ScopedProgramFolder program;
    OfficeTestBench office;
    QString pdf;
    bool ready = false;

    Bench()
    {
        PWExcelDir = ITExcelDir = program.file("Excel");
        TicketHooks().serverTime = [] { return QString(); };
        ready = InstallDefaultTemplates(PWExcelDir, QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates")) > 0;
        pdf = office.path("ticket.pdf");
        office.installOffice(pdf); // the tickets' own offices
    }
    ~Bench()
    {
        StopTicketOffice();
        InstallTicketOffice({});
    }

    // A print server of the bench's own, for the tickets that print on a queue: its default
    // queue and a second one with a dot-matrix driver (an exit printer), started once.
    PrivatePrintServer server;
    bool queues = false;
    QString queueProblem;
    bool startQueues()
    {
        if (queues || !queueProblem.isEmpty())
            return queues;
        queues = server.start() && server.addQueue("entry", PrivatePrintServer::kGenericPostScript) &&
                 server.addQueue("exit", PrivatePrintServer::kEpson24Pin) && server.setDefault("entry");
        if (!queues)
            queueProblem = server.why();
        return queues;
    }

    // The warm office on the print system (its tickets print on queues, not into a file).
    void warmOnQueues()
    {
        StopTicketOffice();
        LibreOfficeOptions options = office.options();
        options.profileDir = office.path("queue-profile");
        InstallTicketOffice([options] { return StartLibreOffice(options); });
        StartTicketOffice();
    }

    // Offices the warm factory started.
    std::shared_ptr<std::atomic<int>> warmStarts = std::make_shared<std::atomic<int>>(0);

    void warm(bool on)
    {
        StopTicketOffice();
        if (!on) {
            InstallTicketOffice({});
            return;
        }
        LibreOfficeOptions options = office.options(pdf);
        options.profileDir = office.path("warm-profile");
        auto starts = warmStarts;
        InstallTicketOffice([options, starts] {
            ++*starts;
            return StartLibreOffice(options);
        });
        StartTicketOffice();
    }
};

Bench &bench()
{
    static Bench b;
    return b;
}

// Mean milliseconds per round, by figure name, for the summary.
std::map<std::string, double> g_means;

template <class Round>
void timeRounds(benchmark::State &state, const char *figure, Round round)
{
    double total = 0;
    int rounds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!round()) {
            state.SkipWithError("the round failed");
            return;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++rounds;
    }
    if (rounds > 0)
        g_means[figure] = total / rounds;
}

bool printTicket(Printer print)
{
    TPWBaseWeight rec = SampleWeighing();
    return print("PrintOut", "", rec);
}

void BM_ColdTicket(benchmark::State &state)
{
    if (!bench().ready)
        return state.SkipWithError("no default templates (build the ticket_templates target)");
    bench().warm(false);
    timeRounds(state, "cold", [] { return printTicket(Ticket_PrintArrive); });
}

void BM_WarmTicket(benchmark::State &state)
{
    if (!bench().ready)
        return state.SkipWithError("no default templates (build the ticket_templates target)");
    bench().warm(true);
    printTicket(Ticket_PrintArrive); // the office's own first document is not the ticket's cost
    timeRounds(state, "warm", [] { return printTicket(Ticket_PrintArrive); });
}

// The transfer ticket, with its places and goods as given.
bool printTransfer(const QString &place, const QString &goods)
{
    TPWBaseWeight rec = SampleWeighing();
    TITWhInsideWeigh inside;
    inside.InWeighNo = "NZ01";
    inside.loadName = inside.loadName2 = place;
    inside.goodsName = goods;
    inside.remark = QStringLiteral("夜班");
    return Ticket_PrintTransfer("PrintOut", "", rec, inside);
}

// The warm transfer ticket with its places and goods as given, timed as figure.
void warmTransferRounds(benchmark::State &state, const char *figure, const QString &place, const QString &goods)
{
    if (!bench().ready)
        return state.SkipWithError("no default templates (build the ticket_templates target)");
    bench().warm(true);
    const auto round = [&] { return printTransfer(place, goods); };
    round();
    timeRounds(state, figure, round);
}

const QString kPlace40 = QStringLiteral("福建省泉州市南安市水头镇石材园区第三号堆场东侧二号泊位码头仓库区域甲段北侧五号棚");
const QString kGoods40 = QStringLiteral("普通硅酸盐水泥（P.O42.5R，散装）出厂检验合格批次二零二六年十二月第三批次");

void BM_WarmTransferTicket(benchmark::State &state)
{
    warmTransferRounds(state, "transfer", QStringLiteral("一号库"), QStringLiteral("焦炭"));
}

void BM_WarmTransferTicketWithLongValues(benchmark::State &state)
{
    warmTransferRounds(state, "transfer long", kPlace40, kGoods40);
}

// Places and goods of 80 characters (three lines each at 7 pt), and of 40 that mix Chinese with
// specs, codes and brackets as sites write them.
void BM_WarmTransferTicketWithValuesOf80(benchmark::State &state)
{
    warmTransferRounds(state, "transfer 80", kPlace40 + kPlace40, kGoods40 + kGoods40);
}

void BM_WarmTransferTicketWithMixedValues(benchmark::State &state)
{
    warmTransferRounds(state, "transfer mixed", QStringLiteral("东门2号磅 (DB01) HRB400E 12mm 螺纹钢 二期3号堆场B区Yard"),
                       QStringLiteral("华南Recycling有限公司CoLtd“三号”Branch东门Gate二期"));
}

void BM_BareRoundOnTheWarmOffice(benchmark::State &state)
{
    if (!bench().ready)
        return state.SkipWithError("no default templates (build the ticket_templates target)");
    const QString templatePath = PWExcelDir + "/进场过磅单.xlsx";
    timeRounds(state, "bare", [&] {
        TicketOfficeLease lease{QDeadlineTimer(TicketTimeLimitMs())};
        if (!lease)
            return false;
        try {
            OfficeApplication &app = *lease;
            app.addWorkbook(templatePath);
            app.setCellText(3, 2, "RK20261216001");
            app.printOut(QString());
            app.closeWorkbooks();
            return true;
        } catch (const OfficeError &) {
            return false;
        }
    });
}

// The bare round on the warm office, printed on a queue: load the template, fill one cell, print
// there, close.
bool bareRoundOnQueue(const QString &printerName)
{
    TicketOfficeLease lease{QDeadlineTimer(TicketTimeLimitMs())};
    if (!lease)
        return false;
    try {
        OfficeApplication &app = *lease;
        const QString queue = app.printQueueFor(printerName);
        app.addWorkbook(PWExcelDir + "/进场过磅单.xlsx");
        app.setCellText(3, 2, "RK20261216001");
        app.printOut(queue);
        app.closeWorkbooks();
        return true;
    } catch (const OfficeError &) {
        return false;
    }
}

// Warm tickets and bare rounds on the print server's default queue and on a named one.
void BM_QueueRounds(benchmark::State &state, const char *figure, const QString &printerName, bool ticket)
{
    if (!bench().ready)
        return state.SkipWithError("no default templates (build the ticket_templates target)");
    if (!bench().startQueues())
        return state.SkipWithError(("no print server: " + bench().queueProblem).toStdString().c_str());
    static bool warmed = false;
    if (!warmed) {
        bench().warmOnQueues();
        warmed = true;
    }
    const auto round = [&] {
        if (!ticket)
            return bareRoundOnQueue(printerName);
        TPWBaseWeight rec = SampleWeighing();
        return Ticket_PrintArrive("PrintOut", printerName, rec);
    };
    round(); // the office's first document on the queue is not the ticket's cost
    timeRounds(state, figure, round);
    bench().server.waitIdle();
}

void BM_WarmTicketOnTheDefaultQueue(benchmark::State &state) { BM_QueueRounds(state, "warm default", QString(), true); }
void BM_BareRoundOnTheDefaultQueue(benchmark::State &state) { BM_QueueRounds(state, "bare default", QString(), false); }
void BM_WarmTicketOnANamedQueue(benchmark::State &state) { BM_QueueRounds(state, "warm named", "exit", true); }
void BM_BareRoundOnANamedQueue(benchmark::State &state) { BM_QueueRounds(state, "bare named", "exit", false); }

void BM_FirstTicketAfterAStationStart(benchmark::State &state)
{
    if (!bench().ready)
        return state.SkipWithError("no default templates (build the ticket_templates target)");
    bench().warm(true); // the profile exists, as on a station that ran before
    printTicket(Ticket_PrintArrive);
    const int startsBefore = *bench().warmStarts;
    int rounds = 0;
    timeRounds(state, "first", [&] {
        ++rounds;
        bench().warm(true); // a station start: the office starts in the background ...
        return printTicket(Ticket_PrintArrive); // ... and a truck comes at once
    });
    state.counters["office starts per ticket"] = double(*bench().warmStarts - startsBefore) / std::max(rounds, 1);
}

BENCHMARK(BM_ColdTicket)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WarmTicket)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareRoundOnTheWarmOffice)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WarmTransferTicket)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WarmTransferTicketWithLongValues)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WarmTransferTicketWithValuesOf80)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WarmTransferTicketWithMixedValues)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstTicketAfterAStationStart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WarmTicketOnTheDefaultQueue)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareRoundOnTheDefaultQueue)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WarmTicketOnANamedQueue)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareRoundOnANamedQueue)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_means.count("cold") && g_means.count("warm") && g_means.count("bare")) {
        const double cold = g_means["cold"], warm = g_means["warm"], bare = g_means["bare"];
        std::printf("\nentry ticket, mean per round: cold %.0f ms | warm %.0f ms | bare round %.0f ms\n", cold, warm, bare);
        std::printf("cold/warm = %.1f x\n", cold / warm);
        std::printf("warm/bare = %.2f x (target <= 1.50): %s\n", warm / bare, warm <= 1.5 * bare ? "met" : "NOT met");
    }
    if (g_means.count("transfer") && g_means.count("transfer long"))
        std::printf("transfer ticket, mean per round: short values %.0f ms | places and goods of 40 characters %.0f ms | "
                    "of 80 %.0f ms | mixed of 40 %.0f ms\n",
                    g_means["transfer"], g_means["transfer long"], g_means["transfer 80"], g_means["transfer mixed"]);
    for (const char *queue : {"default", "named"}) {
        const std::string warm = std::string("warm ") + queue, bare = std::string("bare ") + queue;
        if (g_means.count(warm) && g_means.count(bare))
            std::printf("on the %s queue: warm ticket %.0f ms | bare round %.0f ms | warm/bare = %.2f x (target <= 1.50): %s\n",
                        queue, g_means[warm], g_means[bare], g_means[warm] / g_means[bare],
                        g_means[warm] <= 1.5 * g_means[bare] ? "met" : "NOT met");
    }
    if (g_means.count("first"))
        std::printf("first ticket right after a station start: %.0f ms (target <= 2000 ms): %s\n", g_means["first"],
                    g_means["first"] <= 2000 ? "met" : "NOT met");
    bench().warm(false);
    benchmark::Shutdown();
    return 0;
}
