/*
 * Runs queued jobs one at a time on a single background thread and lets callers elsewhere wait for
 * the results while window messages are pumped. A member of OfficeOnThread wraps its work in a job
 * and waits through RunOnOfficeThread; the worker loop takes the job, publishes its label and
 * start time, and runs it. Those two values are what the waits read to tell a stuck thread from a
 * busy one, and a print system timeout from an office timeout. The thread starts with the first
 * post and ends at a stop, which detaches its state so that the next post starts afresh.
 */
#include "OfficeThread.h"

#include "LibreOfficeCalc.h"
#include "MessagePump.h"
#include "Printers.h"
#include "ketraLogUnit.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How often the thread looks whether the operator has closed a workbook left open for them.
constexpr auto kKeptCheckEvery = 300ms;
// How long a stop waits for the thread once its offices were ended by force.
constexpr int kAfterForcedEndMs = 3000;

// Rethrows the captured exception to get its type back: a std::exception is logged with its text,
// anything else only as unknown.
void logFailure(const char *where, const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        ErrorLog(QString("office thread, %1: %2").arg(QLatin1String(where), QString::fromUtf8(e.what())));
    } catch (...) {
        ErrorLog(QString("office thread, %1: unknown failure").arg(QLatin1String(where)));
    }
}

// Exceptions stop here, so one failing step ends neither the thread nor a loop over several
// offices. The caller is not told; it must set a default beforehand that holds when the step
// throws.
void quietly(const char *where, const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        logFailure(where, std::current_exception());
    }
}

// Steady clock, so a change of the system time can neither make a job look stuck nor hide one that
// is.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The thread, its queue and the offices it keeps for the operator. A stop hands the running
// thread its own state and leaves a fresh one for the next start, so that a thread still held
// by a hung peer can finish on its own.
class Worker {
public:
    // Shared by the thread and the Worker that started it. The mutex guards jobs and stopping; the
    // atomics are read by other threads without it.
    struct State {
        std::mutex lock;
        std::condition_variable wake;
        // The label is kept as a bare pointer and shown while the job runs, so it must stay valid
        // until then, as a string literal does.
        std::deque<std::pair<std::function<void()>, const char *>> jobs;
        std::atomic<const char *> activity{nullptr};
        // When the running job began (steady clock, ms); 0 while idle.
        std::atomic<qint64> busySince{0};
        bool stopping = false;
        std::promise<void> finished;
        // Only on the thread.
        std::vector<SharedOffice> kept;
        // A copy of kept.size() for other threads, which must not touch the vector itself.
        std::atomic<int> keptCount{0};
    };

    // The state of the thread this runs on; null off the office thread.
    static thread_local State *t_state;

    // Runs at program exit, as the worker is a static object. If nothing was posted since the last
    // stop there is no state and it returns at once.
    ~Worker() { stop(5000); }

    void post(std::function<void()> job, const char *label)
    {
        std::shared_ptr<State> s;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // No state means no thread: the first post, or the first one after a stop, makes both.
            if (!m_state) {
                m_state = std::make_shared<State>();
                // The detached thread holds its own reference to the state, so the state stays
                // valid after stop() or the Worker has let go of it.
                std::thread([s = m_state] { run(*s); }).detach();
            }
            s = m_state;
        }
        {
            // m_lock is already released here. The two locks are not held together, so they cannot
            // deadlock against each other.
            std::lock_guard<std::mutex> guard(s->lock);
            s->jobs.emplace_back(std::move(job), label);
        }
        s->wake.notify_one();
    }

    const char *activity()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_state ? m_state->activity.load() : nullptr;
    }

    qint64 busyForMs()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Read once into a local: the job may end in between, and a second read giving 0 would
        // turn the difference into a huge time.
        const qint64 since = m_state ? m_state->busySince.load() : 0;
        return since > 0 ? nowMs() - since : 0;
    }

    int kept()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_state ? m_state->keptCount.load() : 0;
    }

    void stop(int waitMs)
    {
        std::shared_ptr<State> s;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Taking the state out under the lock means one stop gets it and a second finds null.
            // That matters because get_future() may be called only once for a promise.
            s = std::move(m_state);
        }
        if (!s)
            return;
        std::future<void> finished = s->finished.get_future();
        const qint64 stopAt = nowMs();
        {
            std::lock_guard<std::mutex> guard(s->lock);
            s->stopping = true;
        }
        s->wake.notify_one();
        auto ended = [&finished](std::chrono::milliseconds ms) { return finished.wait_for(ms) == std::future_status::ready; };
        // A job that began before the stop and has been on the thread for kOfficeStuckMs holds it:
        // an office or a print server that hangs. It is not waited for.
        auto held = [&s, stopAt] {
            // With kOfficeStuckMs at 1000, a job begun at 9500 and a stop at 10000 count as held
            // from 10500 on. A job begun after the stop does not count, however long it runs, and
            // may use all of waitMs.
            const qint64 since = s->busySince;
            return since > 0 && since < stopAt && nowMs() - since >= kOfficeStuckMs;
        };
        WaitPumping([&](std::chrono::milliseconds ms) { return ended(ms) || held(); }, QDeadlineTimer(waitMs));
        // The wait above also ends when a job holds the thread or the time is up, so whether the
        // thread really finished is asked again.
        if (ended(0ms))
            return;
        // Nothing of the offices outlives the stop: they are ended by their process ids, which
        // also releases the thread from a call into them.
        ErrorLog("office thread: held at stop; the offices are ended by force");
        EndOfficesNow();
        if (!WaitPumping(ended, QDeadlineTimer(kAfterForcedEndMs)))
            ErrorLog("office thread: still held by the print server at stop; it ends once released");
    }

private:
    static void run(State &s)
    {
        // Marks this thread as the office thread. OnOfficeThread() relies on it, and so does the
        // deleter of a shared office.
        t_state = &s;
        auto lastCheck = std::chrono::steady_clock::now();
        for (;;) {
            std::function<void()> job;
            const char *label = nullptr;
            {
                std::unique_lock<std::mutex> guard(s.lock);
                // The predicates are tested under the lock, so a post or a stop just before the
                // wait is not missed. With offices kept, the wait ends after 300 ms at the latest
                // so that they can be looked at.
                if (s.jobs.empty() && !s.stopping) {
                    if (s.kept.empty())
                        s.wake.wait(guard, [&s] { return !s.jobs.empty() || s.stopping; });
                    else
                        s.wake.wait_for(guard, kKeptCheckEvery, [&s] { return !s.jobs.empty() || s.stopping; });
                }
                // Jobs come before the stop flag: the loop is left only once the queue is empty,
                // so what was posted before a stop still runs.
                if (!s.jobs.empty()) {
                    job = std::move(s.jobs.front().first);
                    label = s.jobs.front().second;
                    s.jobs.pop_front();
                } else if (s.stopping) {
                    break;
                }
            }
            if (job) {
                s.activity = label;
                s.busySince = nowMs();
                // Work posted through RunOnOfficeThread keeps its exception in the packaged task
                // for the waiting caller; what is logged here comes from jobs nobody waits for.
                quietly(label, job);
                job = nullptr; // what the job held goes here, on this thread (an office's end too)
                s.busySince = 0;
                s.activity = nullptr;
            }
            // Also reached after a job, so a steady flow of jobs does not put off the check;
            // lastCheck keeps it to one per 300 ms.
            if (!s.kept.empty() && std::chrono::steady_clock::now() - lastCheck >= kKeptCheckEvery) {
                lastCheck = std::chrono::steady_clock::now();
                endClosedOffices(s, false);
            }
        }
        // Must come before t_state is cleared: an office whose last holder is the kept list is
        // deleted here directly, while off the office thread its deleter would post a job and
        // start a new thread.
        endClosedOffices(s, true);
        t_state = nullptr;
        s.finished.set_value();
    }

    // Ends the kept offices whose workbook was closed, or all of them at a stop. When the question
    // itself throws, closed stays false and the office is kept until the next check.
    static void endClosedOffices(State &s, bool all)
    {
        for (auto it = s.kept.begin(); it != s.kept.end();) {
            bool closed = all;
            if (!closed)
                quietly("operator's office", [&] { closed = (*it)->closedByOperator(); });
            if (!closed) {
                ++it;
                continue;
            }
            // A failed quit is logged and the office still leaves the list, so it is not tried
            // again.
            quietly("ending the operator's office", [&] { (*it)->quit(); });
            it = s.kept.erase(it);
        }
        s.keptCount = static_cast<int>(s.kept.size());
    }

    std::mutex m_lock;
    std::shared_ptr<State> m_state;
};

thread_local Worker::State *Worker::t_state = nullptr;

Worker &worker()
{
    static Worker w;
    return w;
}

} // namespace

void PostOfficeJob(std::function<void()> job, const char *label)
{
    worker().post(std::move(job), label);
}

const char *OfficeThreadActivity()
{
    return worker().activity();
}

// Remembers the label it replaces, so activities can be nested and each puts back the one around
// it. Off the office thread it changes nothing.
OfficeActivity::OfficeActivity(const char *label) : m_outer(Worker::t_state ? Worker::t_state->activity.load() : nullptr)
{
    if (Worker::t_state)
        Worker::t_state->activity = label;
}

OfficeActivity::~OfficeActivity()
{
    if (Worker::t_state)
        Worker::t_state->activity = m_outer;
}

// Judges by what the thread is doing at this moment, which may be an earlier job than the caller's
// own. An idle thread gives OfficeTimeout.
void ThrowOfficeThreadTimeout(const char *what)
{
    const char *busy = OfficeThreadActivity();
    if (busy && std::strcmp(busy, kPrinterLookup) == 0)
        throw PrinterTimeout(std::string(what) + ": the print system did not answer within the time limit");
    throw OfficeTimeout(std::string(what) + ": the office did not answer within the time limit");
}

QStringList LookUpPrinterNames(const QDeadlineTimer &deadline)
{
    try {
        return RunOnOfficeThread<QStringList>([] { return InstalledPrinterNames(); }, deadline, kPrinterLookup);
    } catch (const PrinterTimeout &) {
        // Passed on unchanged. An OfficeTimeout, which arises when the thread was not on a printer
        // lookup as the wait ended, is turned into PrinterTimeout below, so callers handle one
        // kind.
        throw;
    } catch (const OfficeTimeout &e) {
        throw PrinterTimeout(e.what());
    }
}

bool OnOfficeThread()
{
    return Worker::t_state != nullptr;
}

// Pumps and asks at least once, even when the deadline has already passed. A deadline that never
// expires reports a negative remaining time and gets full slices; otherwise the last slice is cut
// to the time left.
bool WaitPumping(const std::function<bool(std::chrono::milliseconds)> &ready, const QDeadlineTimer &deadline)
{
    for (;;) {
        PumpMessages();
        if (ready(0ms))
            return true;
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        const qint64 slice = left < 0 ? kPumpSliceMs : std::min<qint64>(left, kPumpSliceMs);
        if (ready(std::chrono::milliseconds(slice)))
            return true;
    }
}

bool WaitForOfficeThread(const std::function<bool(std::chrono::milliseconds)> &ready, const QDeadlineTimer &deadline)
{
    for (;;) {
        if (WaitPumping([&ready](std::chrono::milliseconds ms) { return ready(ms) || StationStopRequested(); }, deadline))
            return !StationStopRequested() || ready(0ms);
        // Past the deadline: the office has failed to answer only when it is stuck on a job.
        if (worker().busyForMs() >= kOfficeStuckMs)
            return false;
        // The thread is idle or has been on its job for less than kOfficeStuckMs. If the deadline
        // passes 400 ms into a job, the wait goes on for up to about 600 ms more, and the count
        // starts again with the next job.
        PumpMessages();
        if (ready(std::chrono::milliseconds(kPumpSliceMs)))
            return true;
    }
}

// The deleter also runs for a null office, hence its check. Elsewhere than on the office thread
// the deletion is posted, so letting go does not block and comes after the jobs already queued.
SharedOffice ShareOffice(std::unique_ptr<OfficeApplication> office)
{
    return SharedOffice(office.release(), [](OfficeApplication *app) {
        if (!app)
            return;
        if (OnOfficeThread())
            delete app;
        else
            PostOfficeJob([app] { delete app; });
    });
}

SharedOffice StartOfficeOnThread(const std::function<std::unique_ptr<OfficeApplication>()> &factory,
                                 const QDeadlineTimer &deadline)
{
    return RunOnOfficeThread<SharedOffice>(
        [factory] {
            std::unique_ptr<OfficeApplication> app;
            // A factory that throws leaves app null, so the caller gets a null office; only a
            // timeout reaches it as an exception. If the caller has given up by then, the new
            // office is dropped with the job, on this thread.
            quietly("office start", [&] { app = factory ? factory() : nullptr; });
            return ShareOffice(std::move(app));
        },
        deadline, "office start");
}

void KeepOfficeForOperator(SharedOffice office)
{
    if (!office)
        return;
    PostOfficeJob([office]() mutable {
        Worker::State &s = *Worker::t_state;
        // Jobs run only inside the worker loop, so t_state is set here and the vector needs no
        // lock.
        s.kept.push_back(std::move(office));
        s.keptCount = static_cast<int>(s.kept.size());
    });
}

int OfficesKeptForOperator()
{
    return worker().kept();
}

void StopOfficeThread(int waitMs)
{
    worker().stop(waitMs);
}

// ---- OfficeOnThread -------------------------------------------------------------------------

OfficeOnThread::OfficeOnThread(SharedOffice office, const QDeadlineTimer &deadline)
    : m_office(std::move(office)), m_deadline(deadline)
{
}

template <class T>
T OfficeOnThread::call(const char *what, std::function<T(OfficeApplication &)> work)
{
    if (m_timedOut)
        throw OfficeGone(std::string(what) + ": the office was ended after its time limit");
    // The job gets its own reference to the office and a copy of the work, as it may still run
    // after this call has thrown and this object is gone.
    SharedOffice office = m_office;
    try {
        return RunOnOfficeThread<T>([office, work] { return work(*office); }, m_deadline, what);
    } catch (const PrinterTimeout &) {
        // The office is not at fault; what was posted for it still runs, in order.
        m_timedOut = true;
        throw;
    } catch (const OfficeTimeout &) {
        m_timedOut = true;
        // Called directly on the waiting thread: posted as a job, it would queue behind the very
        // call that hangs.
        m_office->endNow();
        throw;
    }
}

void OfficeOnThread::setVisible(bool visible)
{
    call<void>("Visible", [visible](OfficeApplication &o) { o.setVisible(visible); });
}

bool OfficeOnThread::visible()
{
    return call<bool>("Visible", [](OfficeApplication &o) { return o.visible(); });
}

void OfficeOnThread::setDisplayAlerts(bool on)
{
    call<void>("DisplayAlerts", [on](OfficeApplication &o) { o.setDisplayAlerts(on); });
}

void OfficeOnThread::setCaption(const QString &caption)
{
    call<void>("Caption", [caption](OfficeApplication &o) { o.setCaption(caption); });
}

void OfficeOnThread::addWorkbook(const QString &templatePath)
{
    // The capture copies the path although the parameter is a reference; the job can run after the
    // caller's string is gone. The other members capture their arguments by value for the same
    // reason.
    call<void>("WorkBooks.Add", [templatePath](OfficeApplication &o) { o.addWorkbook(templatePath); });
}

int OfficeOnThread::sheetCount()
{
    return call<int>("WorkSheets.Count", [](OfficeApplication &o) { return o.sheetCount(); });
}

QString OfficeOnThread::sheetName(int index)
{
    return call<QString>("WorkSheets.Name", [index](OfficeApplication &o) { return o.sheetName(index); });
}

void OfficeOnThread::activateSheet(const QString &name)
{
    call<void>("Activate", [name](OfficeApplication &o) { o.activateSheet(name); });
}

void OfficeOnThread::activateSheet(int index)
{
    call<void>("Activate", [index](OfficeApplication &o) { o.activateSheet(index); });
}

QString OfficeOnThread::activeSheetName()
{
    return call<QString>("ActiveSheet", [](OfficeApplication &o) { return o.activeSheetName(); });
}

void OfficeOnThread::deleteActiveSheet()
{
    call<void>("Delete", [](OfficeApplication &o) { o.deleteActiveSheet(); });
}

QString OfficeOnThread::cellText(int row, int column)
{
    return call<QString>("Cells", [row, column](OfficeApplication &o) { return o.cellText(row, column); });
}

void OfficeOnThread::setCellText(int row, int column, const QString &text)
{
    call<void>("Cells", [row, column, text](OfficeApplication &o) { o.setCellText(row, column, text); });
}

void OfficeOnThread::alignCellRight(int row, int column)
{
    call<void>("Cells", [row, column](OfficeApplication &o) { o.alignCellRight(row, column); });
}

bool OfficeOnThread::keepCellTextClearOf(int row, int column, int picture, double gap)
{
    return call<bool>("Cells", [=](OfficeApplication &o) { return o.keepCellTextClearOf(row, column, picture, gap); });
}

void OfficeOnThread::setRowHeight(int row, double points)
{
    call<void>("RowHeight", [row, points](OfficeApplication &o) { o.setRowHeight(row, points); });
}

OfficeRect OfficeOnThread::rangeRect(int topRow, int leftColumn, int bottomRow, int rightColumn)
{
    return call<OfficeRect>("Range", [=](OfficeApplication &o) { return o.rangeRect(topRow, leftColumn, bottomRow, rightColumn); });
}

int OfficeOnThread::mergeAreaColumns(int row, int column)
{
    return call<int>("MergeArea", [row, column](OfficeApplication &o) { return o.mergeAreaColumns(row, column); });
}

int OfficeOnThread::insertPicture(const QString &filePath)
{
    return call<int>("Pictures.Insert", [filePath](OfficeApplication &o) { return o.insertPicture(filePath); });
}

void OfficeOnThread::placePicture(int picture, bool lockAspectRatio, const OfficeRect &rect)
{
    call<void>("ShapeRange", [=](OfficeApplication &o) { o.placePicture(picture, lockAspectRatio, rect); });
}

void OfficeOnThread::setSaved(bool saved)
{
    call<void>("Saved", [saved](OfficeApplication &o) { o.setSaved(saved); });
}

QString OfficeOnThread::printQueueFor(const QString &printerName)
{
    return call<QString>("ActivePrinter", [printerName](OfficeApplication &o) { return o.printQueueFor(printerName); });
}

void OfficeOnThread::layOutFor(const QString &queue)
{
    call<void>("ActivePrinter", [queue](OfficeApplication &o) { o.layOutFor(queue); });
}

void OfficeOnThread::printOut(const QString &queue)
{
    call<void>("PrintOut", [queue](OfficeApplication &o) { o.printOut(queue); });
}

void OfficeOnThread::showPrintPreview()
{
    call<void>("PrintPreview", [](OfficeApplication &o) { o.showPrintPreview(); });
}

bool OfficeOnThread::previewShowing()
{
    return call<bool>("PrintPreview", [](OfficeApplication &o) { return o.previewShowing(); });
}

void OfficeOnThread::closeWorkbooks()
{
    call<void>("WorkBooks.Close", [](OfficeApplication &o) { o.closeWorkbooks(); });
}

void OfficeOnThread::quit()
{
    // Queued like other calls, so it follows the work posted before it, and it can time out;
    // endNow() does not wait for the thread.
    call<void>("Quit", [](OfficeApplication &o) { o.quit(); });
}

bool OfficeOnThread::alive()
{
    // Answers false after a timeout instead of throwing OfficeGone as the other queued members do.
    // The call that first runs into the timeout still throws.
    if (m_timedOut)
        return false;
    return call<bool>("alive", [](OfficeApplication &o) { return o.alive(); });
}

bool OfficeOnThread::closedByOperator()
{
    return call<bool>("closed", [](OfficeApplication &o) { return o.closedByOperator(); });
}

void OfficeOnThread::endNow()
{
    // Set first, so later members are refused rather than posted to an office that is being ended.
    m_timedOut = true;
    m_office->endNow();
}
