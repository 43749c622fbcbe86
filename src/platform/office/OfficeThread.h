#pragma once
#include "OfficeAutomation.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

// The one thread that owns the office connections. Every office call and every printer lookup
// runs on it, one job at a time, in the order posted: the office's bridge is used from the thread
// that made it, and an office or print server that hangs holds this thread, never the window.
// Callers on the GUI thread wait as every wait of the station does: synchronous for them, window
// messages pumped meanwhile, up to a deadline. The thread starts with the first job posted after
// a start or a stop.

// Posts a job to run after the jobs posted before it; nobody waits for it. An exception it
// throws is logged. The label names what it does while it runs (OfficeThreadActivity).
void PostOfficeJob(std::function<void()> job, const char *label = "office job");
bool OnOfficeThread();

// What the office thread is doing now (a job's label, or the activity inside it); null when idle.
const char *OfficeThreadActivity();
// Names a part of a job (e.g. the printer lookup inside a print) for as long as it lives.
class OfficeActivity {
public:
    explicit OfficeActivity(const char *label);
    ~OfficeActivity();
    OfficeActivity(const OfficeActivity &) = delete;
    OfficeActivity &operator=(const OfficeActivity &) = delete;

private:
    const char *m_outer;
};
// The activity of asking the print system for its queues.
inline const char *const kPrinterLookup = "printer lookup";

// Waits, pumping window messages, until ready(slice) answers true (it may wait up to slice for
// its answer) or the deadline has passed (false).
bool WaitPumping(const std::function<bool(std::chrono::milliseconds)> &ready, const QDeadlineTimer &deadline);

// A wait for work on the office thread, pumping window messages: true once ready; false once the
// deadline has passed and the office thread has been on its current job for kOfficeStuckMs, and
// at once when the station's stop was asked (StationStopRequested). The
// window's own waits (a request, a device) may run on top of this one and use up its time while
// the office answers at once; then the office is not cut off: its answer is awaited as long as it
// keeps moving.
bool WaitForOfficeThread(const std::function<bool(std::chrono::milliseconds)> &ready, const QDeadlineTimer &deadline);
constexpr int kOfficeStuckMs = 1000;

// Thrown when a wait for the office thread outlives its deadline: PrinterTimeout when the thread
// is asking the print system at that moment, else OfficeTimeout.
[[noreturn]] void ThrowOfficeThreadTimeout(const char *what);

// Runs work on the office thread and waits for it pumping; answers its result or throws what it
// threw. Past the deadline it throws as ThrowOfficeThreadTimeout says; the work still runs later,
// so it must capture by value. On the office thread itself the work runs at once.
template <class T>
T RunOnOfficeThread(std::function<T()> work, const QDeadlineTimer &deadline, const char *what = "office call")
{
    if (OnOfficeThread())
        return work();
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    std::future<T> result = task->get_future();
    PostOfficeJob([task] { (*task)(); }, what);
    if (!WaitForOfficeThread(
            [&result](std::chrono::milliseconds ms) { return result.wait_for(ms) == std::future_status::ready; }, deadline))
        ThrowOfficeThreadTimeout(what);
    return result.get();
}

// An office owned by the office thread and shared with callers elsewhere: it is destroyed there
// when its last holder lets go.
using SharedOffice = std::shared_ptr<OfficeApplication>;
SharedOffice ShareOffice(std::unique_ptr<OfficeApplication> office);

// The print system's queue names, asked on the office thread (a print server that hangs holds
// that thread, not the window); throws PrinterTimeout past the deadline.
QStringList LookUpPrinterNames(const QDeadlineTimer &deadline);

// Makes an office with the factory on the office thread; null when it does not start (or the
// factory failed, which is logged).
SharedOffice StartOfficeOnThread(const std::function<std::unique_ptr<OfficeApplication>()> &factory,
                                 const QDeadlineTimer &deadline);

// Leaves an office whose workbook was shown to the operator to the office thread, which ends it
// (and removes its scratch profile) once the operator has closed the workbook, and at
// StopOfficeThread.
void KeepOfficeForOperator(SharedOffice office);
// Offices still kept for the operator.
int OfficesKeptForOperator();

// Ends the offices kept for the operator, runs the jobs already posted and ends the thread;
// waits up to waitMs (window messages pumped), less when a job that began before the stop holds
// the thread (an office or a print server that hangs). A thread still held then gets its offices
// ended by their process ids (EndOfficesNow): nothing of them outlives the stop. A thread held by
// the print server is left behind (it ends once released).
void StopOfficeThread(int waitMs = 20000);

// An office on the office thread as its caller sees it: every member runs there and the caller
// waits pumping up to the deadline. Past it the office is ended by its process id (endNow) and
// the member throws OfficeTimeout; every later member throws OfficeGone at once. When the thread
// was asking the print system at that moment, the office is not at fault: it stays, and the
// member throws PrinterTimeout.
class OfficeOnThread final : public OfficeApplication {
public:
    OfficeOnThread(SharedOffice office, const QDeadlineTimer &deadline);

    void setDeadline(const QDeadlineTimer &deadline) { m_deadline = deadline; }
    const QDeadlineTimer &deadline() const { return m_deadline; }
    bool timedOut() const { return m_timedOut; }
    const SharedOffice &office() const { return m_office; }

    void setVisible(bool visible) override;
    bool visible() override;
    void setDisplayAlerts(bool on) override;
    void setCaption(const QString &caption) override;
    void addWorkbook(const QString &templatePath) override;
    int sheetCount() override;
    QString sheetName(int index) override;
    void activateSheet(const QString &name) override;
    void activateSheet(int index) override;
    QString activeSheetName() override;
    void deleteActiveSheet() override;
    QString cellText(int row, int column) override;
    void setCellText(int row, int column, const QString &text) override;
    void alignCellRight(int row, int column) override;
    bool keepCellTextClearOf(int row, int column, int picture, double gap) override;
    void setRowHeight(int row, double points) override;
    OfficeRect rangeRect(int topRow, int leftColumn, int bottomRow, int rightColumn) override;
    int mergeAreaColumns(int row, int column) override;
    int insertPicture(const QString &filePath) override;
    void placePicture(int picture, bool lockAspectRatio, const OfficeRect &rect) override;
    void setSaved(bool saved) override;
    QString printQueueFor(const QString &printerName) override;
    void layOutFor(const QString &queue) override;
    void printOut(const QString &queue) override;
    void showPrintPreview() override;
    bool previewShowing() override;
    void closeWorkbooks() override;
    void quit() override;
    bool alive() override;
    bool closedByOperator() override;
    void endNow() override;

private:
    template <class T>
    T call(const char *what, std::function<T(OfficeApplication &)> work);

    SharedOffice m_office;
    QDeadlineTimer m_deadline;
    bool m_timedOut = false;
};
