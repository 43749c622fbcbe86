#include "TicketOffice.h"

#include "LibreOfficeCalc.h"
#include "MessagePump.h"
#include "ProgramFolder.h"
#include "ketraLogUnit.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

class WarmOffice {
public:
    ~WarmOffice() { stop(); }

    void install(OfficeFactory factory)
    {
        stop();
        m_factory = std::move(factory);
    }

    void startInBackground()
    {
        if (!m_factory || m_app || m_starter.joinable())
            return;
        m_started = false;
        OfficeFactory factory = m_factory;
        m_starter = std::thread([this, factory] {
            std::unique_ptr<OfficeApplication> app;
            try {
                app = factory();
            } catch (const std::exception &e) {
                ErrorLog(QString("ticket office start: ") + e.what());
            } catch (...) {
                ErrorLog("ticket office start: unknown failure");
            }
            std::lock_guard<std::mutex> guard(m_lock);
            m_pending = std::move(app);
            m_started = true;
        });
    }

    OfficeApplication *acquire()
    {
        if (!m_factory || m_inUse)
            return nullptr;
        m_inUse = true;
        finishStart();
        if (m_app && !m_app->alive()) {
            ErrorLog("ticket office: found ended, starting a new one");
            discard();
        }
        if (!m_app) {
            startInBackground();
            finishStart();
        }
        if (!m_app)
            m_inUse = false;
        return m_app.get();
    }

    void release()
    {
        m_inUse = false;
        if (m_stopAsked)
            stop();
    }

    OfficeApplication *restart()
    {
        discard();
        startInBackground();
        finishStart();
        return m_app.get();
    }

    void replaceLater()
    {
        discard();
        startInBackground();
    }

    void stop()
    {
        if (m_inUse) {
            // A ticket still works on it (a shut-down from a window message it let run): it goes
            // when that ticket lets go.
            m_stopAsked = true;
            return;
        }
        m_stopAsked = false;
        finishStart();
        discard();
    }

private:
    // Waits for a start under way; the station's window messages keep running meanwhile.
    void finishStart()
    {
        if (!m_starter.joinable())
            return;
        while (!m_started) {
            PumpMessages();
            QThread::msleep(10);
        }
        m_starter.join();
        std::lock_guard<std::mutex> guard(m_lock);
        m_app = std::move(m_pending);
    }

    void discard()
    {
        if (!m_app)
            return;
        try {
            m_app->quit();
        } catch (...) {
        }
        m_app.reset();
    }

    OfficeFactory m_factory;
    std::unique_ptr<OfficeApplication> m_app;
    std::thread m_starter;
    std::mutex m_lock;
    std::unique_ptr<OfficeApplication> m_pending;
    std::atomic<bool> m_started{false};
    bool m_inUse = false;
    bool m_stopAsked = false;
};

WarmOffice &warm()
{
    static WarmOffice office;
    return office;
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
    warm().stop();
}

TicketOfficeLease::TicketOfficeLease() : m_app(warm().acquire()) {}

TicketOfficeLease::~TicketOfficeLease()
{
    if (m_app)
        warm().release();
}

bool TicketOfficeLease::restart()
{
    if (!m_app)
        return false;
    m_app = warm().restart();
    if (!m_app)
        warm().release();
    return m_app != nullptr;
}

void TicketOfficeLease::replaceLater()
{
    if (!m_app)
        return;
    warm().replaceLater();
    m_app = nullptr;
    warm().release();
}
