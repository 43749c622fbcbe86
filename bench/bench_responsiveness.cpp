// Input latency of the console window (an event posted from another thread until the window
// handles it) while, in turn, the back office answers after 3 s, the weight service hangs, the
// curtain PLC stays silent and tickets print on the warm office (the installed LibreOffice),
// beside the idle latency. The station waits for each of these peers on the GUI thread; the
// waits pump window messages, so the latency should stay far below the peers' delays (target:
// p99 <= 100 ms in every case).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "../tests/console/LaneAStation.h"
#include "../tests/tickets/TicketTestRecords.h"
#include "BenchApplication.h"
#include "LibreOfficeCalc.h"
#include "TicketOffice.h"
#include "TicketTemplates.h"
#include "Ticket_PublicWeight.h"
#include "UnitModbusTcp.h"
#include "UnitPublicWeight_jl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCaseMs = 8000;
constexpr int kProbeEveryMs = 15;

const QEvent::Type kProbeType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct ProbeEvent : QEvent {
    explicit ProbeEvent(Clock::time_point at) : QEvent(kProbeType), postedAt(at) {}
    Clock::time_point postedAt;
};

// Catches the probes on the window and keeps their latencies.
class ProbeCatcher : public QObject {
public:
    std::vector<double> latenciesMs;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != kProbeType)
            return QObject::eventFilter(watched, event);
        const auto *probe = static_cast<ProbeEvent *>(event);
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - probe->postedAt).count());
        return true;
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

// Posts probes to the window from its own thread, as input arrives from outside.
// peerRequests tells how many requests the faulty peer got during the case (it shows the
// station really waited on it).
void measure(const char *name, QWidget &window, ProbeCatcher &catcher, const std::function<int()> &peerRequests,
             const std::function<void()> &during = {})
{
    const int requestsBefore = peerRequests();
    catcher.latenciesMs.clear();
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop) {
            QCoreApplication::postEvent(&window, new ProbeEvent(Clock::now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(kProbeEveryMs));
        }
    });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kCaseMs) {
        if (during)
            during(); // may itself wait on a peer; probes are handled inside that wait
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    poster.join();
    QCoreApplication::processEvents();
    const auto &v = catcher.latenciesMs;
    std::printf("%-32s p50 %7.2f ms   p99 %7.2f ms   max %8.2f ms   (%zu probes, %d requests to the peer)\n", name,
                percentile(v, 0.5), percentile(v, 0.99), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()),
                v.size(), peerRequests() - requestsBefore);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);

    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    ProbeCatcher catcher;
    w.installEventFilter(&catcher);
    // A lane showing a plate: the curtain supervision reads the PLC on every raster tick.
    w.edt_carNo_input->setText(QStringLiteral("闽A12345"));
    s.settle(12340);

    measure("idle (all peers answer)", w, catcher, [&] { return s.scale.polls(); });

    // A back-office request from the console that waits 3 s for its answer, again and again.
    s.office.reply(QStringLiteral("api/sys/getTrackingInfoById"), FakeReply::delayed(3000, R"({"code":1,"msg":"none"})"));
    bool inCall = false;
    measure("back office answers after 3 s", w, catcher,
            [&] { return s.office.count(QStringLiteral("api/sys/getTrackingInfoById")); }, [&] {
        if (inCall)
            return;
        inCall = true;
        TPWBaseWeight rec;
        rec.driverId = QStringLiteral("350100199001010011");
        BaseWeightQdx_GetCarNoByIdNumber(rec);
        inCall = false;
    });

    // A weight service that accepts and never answers: every poll waits out its time-outs.
    FakeBackOffice hung;
    hung.reply(QStringLiteral("getdata"), FakeReply::delayed(600000));
    const QString weightIP = w.weightIP;
    w.weightIP = hung.baseUrlWithoutSlash();
    measure("weight service hangs", w, catcher, [&] { return hung.count(QStringLiteral("getdata")); });
    w.weightIP = weightIP;

    // A PLC that accepts and never answers: each raster tick runs three attempts.
    ModbusTestServer silent(ModbusTestServer::Behaviour::Silent);
    if (silent.start()) {
        w.plc->Port = silent.port();
        w.plc->Connect(w.IdTCPClient1.get(), QStringLiteral("127.0.0.1"), 0);
        measure("PLC silent", w, catcher, [&] { return silent.requestCount(); });
        // The curtain PLC answers again for what follows.
        w.plc->Port = s.plc.port();
        w.plc->Connect(w.IdTCPClient1.get(), QStringLiteral("127.0.0.1"), 0);
    } else {
        std::printf("PLC silent: no loopback port\n");
    }
    // Tickets printed one after another on the warm office, into a PDF file.
    if (LibreOfficeInstalled()) {
        QTemporaryDir scratch;
        InstallDefaultTemplates(PWExcelDir, QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates"));
        LibreOfficeOptions options = DefaultLibreOfficeOptions();
        options.headless = true;
        options.profileDir = scratch.path() + "/profile";
        options.printToPdfFile = scratch.path() + "/ticket.pdf";
        InstallTicketOffice([options] { return StartLibreOffice(options); });
        StartTicketOffice();
        {
            TicketOfficeLease up{QDeadlineTimer(120000)}; // the office has started
        }
        TPWBaseWeight first = SampleWeighing();
        QElapsedTimer firstTicket;
        firstTicket.start();
        const bool firstPrinted = Ticket_PrintArrive(QStringLiteral("PrintOut"), QString(), first);
        std::printf("(first ticket on the warm office: %s in %lld ms)\n", firstPrinted ? "printed" : "failed",
                    static_cast<long long>(firstTicket.elapsed()));
        int printed = 0;
        bool inTicket = false;
        measure("a ticket prints", w, catcher, [&] { return printed; }, [&] {
            if (inTicket)
                return;
            inTicket = true;
            TPWBaseWeight rec = SampleWeighing();
            printed += Ticket_PrintArrive(QStringLiteral("PrintOut"), QString(), rec) ? 1 : 0;
            inTicket = false;
        });
        StopTicketOffice();
        InstallTicketOffice({});
    } else {
        std::printf("a ticket prints: LibreOffice is not installed\n");
    }
    w.removeEventFilter(&catcher);
    return 0;
}
