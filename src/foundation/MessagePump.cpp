/*
 * Runs pending events during blocking waits through one replaceable hook, and keeps the
 * process-wide stop request in an atomic flag.
 */
#include "MessagePump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <atomic>

namespace {
QMutex g_mutex;
std::function<void()> g_hook;
std::atomic<bool> g_stopRequested{false};
} // namespace

void PumpMessages()
{
    std::function<void()> hook;
    {
        QMutexLocker lock(&g_mutex);
        // Copied under the lock but called outside it: the mutex is not recursive, so a hook that
        // pumps again would deadlock.
        hook = g_hook;
    }
    if (hook) {
        hook();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

void SetMessagePumpHook(std::function<void()> hook)
{
    QMutexLocker lock(&g_mutex);
    g_hook = std::move(hook);
}

void PumpWait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        PumpMessages();
        // Time spent pumping counts: if it takes none, 25 ms sleeps 10, 10 and 5, and 0 ms still
        // pumps once.
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, kPumpSliceMs)));
    }
}

void RequestStationStop()
{
    g_stopRequested = true;
}

bool StationStopRequested()
{
    return g_stopRequested;
}

void ClearStationStopRequest()
{
    g_stopRequested = false;
}
