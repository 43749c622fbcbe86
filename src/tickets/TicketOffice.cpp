#include "TicketOffice.h"

#include "LibreOfficeCalc.h"
#include "MessagePump.h"
#include "ProgramFolder.h"
#include "ketraLogUnit.h"

#include <future>

namespace {

constexpr int kDefaultTicketTimeLimitMs = 30000;
// How long a stop waits for an office start still under way.
constexpr int kStopWaitMs = 20000;
int g_timeLimitMs = 0;

// The warm office as the GUI thread holds it; the office itself lives on the office thread.
class WarmOffice {
public:
    void install(OfficeFactory factory)
    {
        stop();
        m_factory = std::move(factory);
    }

    void startInBackground()
    {
        // A station on its way out starts no office that could outlive it.
        if (!m_factory || m_office || m_starting.valid() || StationStopRequested())
            return;
        auto task = std::make_shared<std::packaged_task<SharedOffice()>>([factory = m_factory] {
            std::unique_ptr<OfficeApplication> app;
            try {
                app = factory();
            } catch (const std::exception &e) {
                ErrorLog(QString("ticket office start: ") + e.what());
            } catch (...) {
                ErrorLog("ticket office start: unknown failure");
            }
            return ShareOffice(std::move(app));
        });
        m_starting = task->get_future().share();
        PostOfficeJob([task] { (*task)(); }, "ticket office start");
    }

    // The office for one ticket, which lets go with release(); null when there is none to have.
    SharedOffice acquire(const QDeadlineTimer &deadline)
    {
        if (!m_factory || m_inUse)
            return nullptr;
        m_inUse = true;
        try {
            if (!m_office)
                startInBackground();
            finishStart(deadline);
            if (m_office && !RunOnOfficeThread<bool>([office = m_office] { return office->alive(); }, deadline,
                                                     "office check")) {
                ErrorLog("ticket office: found ended, starting a new one");
                restart(deadline);
            }
        } catch (...) {
            release();
            throw;
        }
        if (!m_office)
            release();
        return m_office;
    }

    void release()
    {
        m_inUse = false;
        if (m_stopAsked)
            StopTicketOffice();
    }

    SharedOffice restart(const QDeadlineTimer &deadline)
    {
        discard();
        startInBackground();
        finishStart(deadline);
        return m_office;
    }

    void replaceLater()
    {
        discard();
        startInBackground();
    }

    // False while a ticket works on the office (a shut-down from a window message that its wait
    // let run): it goes when that ticket lets go.
    bool stop()
    {
        if (m_inUse) {
            m_stopAsked = true;
            return false;
        }
        m_stopAsked = false;
        try {
            finishStart(QDeadlineTimer(kStopWaitMs));
        } catch (const OfficeTimeout &) {
            // The start goes on; the office it makes is ended as soon as it is there.
            PostOfficeJob([starting = m_starting] {
                if (SharedOffice office = starting.get())
                    office->quit();
            });
            m_starting = {};
        }
        discard();
        return true;
    }

private:
    // Waits for a start under way, window messages pumped; OfficeTimeout past the deadline.
    void finishStart(const QDeadlineTimer &deadline)
    {
        if (!m_starting.valid())
            return;
        std::shared_future<SharedOffice> starting = m_starting;
        if (!WaitForOfficeThread(
                [starting](std::chrono::milliseconds ms) { return starting.wait_for(ms) == std::future_status::ready; },
                deadline))
            throw OfficeTimeout("ticket office start: no answer within the time limit");
        if (m_starting.valid()) { // not taken by a stop that a window message ran meanwhile
            m_office = m_starting.get();
            m_starting = {};
        }
    }

    // Ends the office on the office thread, after what was posted for it before.
    void discard()
    {
        if (!m_office)
            return;
        PostOfficeJob([office = std::move(m_office)] { office->quit(); }, "ticket office quit");
        m_office = nullptr;
    }

    OfficeFactory m_factory;
    SharedOffice m_office;
    std::shared_future<SharedOffice> m_starting;
    bool m_inUse = false;
    bool m_stopAsked = false;
};

// Never destroyed: the console stops it at shut-down, and at exit the office thread it would
// post to may already be gone.
WarmOffice &warm()
{
    static WarmOffice *office = new WarmOffice;
    return *office;
}

} // namespace

void InstallTicketOffice(OfficeFactory factory)
{
    warm().install(std::move(factory));
}

OfficeFactory StationTicketOfficeFactory()
{
    LibreOfficeOptions options = DefaultLibreOfficeOptions();
    options.headless = true; // it only prints: no window ever
    options.profileDir = ExePath(QStringLiteral("OfficeProfile"));
    options.endStaleOffices = true;
    return [options] { return StartLibreOffice(options); };
}

void StartTicketOffice()
{
    warm().startInBackground();
}

void StopTicketOffice()
{
    if (warm().stop())
        StopOfficeThread();
}

int TicketTimeLimitMs()
{
    return g_timeLimitMs > 0 ? g_timeLimitMs : kDefaultTicketTimeLimitMs;
}

void SetTicketTimeLimitMs(int ms)
{
    g_timeLimitMs = ms;
}

TicketOfficeLease::TicketOfficeLease(const QDeadlineTimer &deadline) : m_deadline(deadline)
{
    if (SharedOffice office = warm().acquire(deadline))
        m_app = std::make_unique<OfficeOnThread>(office, deadline);
}

TicketOfficeLease::~TicketOfficeLease()
{
    if (m_app)
        warm().release();
}

bool TicketOfficeLease::restart()
{
    if (!m_app)
        return false;
    SharedOffice office;
    try {
        office = warm().restart(m_deadline);
    } catch (const OfficeTimeout &) {
    }
    if (!office) {
        m_app.reset();
        warm().release();
        return false;
    }
    m_app = std::make_unique<OfficeOnThread>(office, m_deadline);
    return true;
}

void TicketOfficeLease::replaceLater()
{
    if (!m_app)
        return;
    m_app.reset();
    warm().replaceLater();
    warm().release();
}
