/*
 * Stands in for a real office in tests: instances act on one shared FakeOfficeState, which holds
 * both the script a test sets and the results it reads back. Most members first pass through
 * call(), which records the call and then plays the scripted delay, death, hang or failure, and
 * only afterwards change the state, so a call that throws is on record but has had no effect of
 * its own. The installer plugs the fake in through SetOfficeFactory, so the code under test makes
 * its office the usual way.
 */
#include "OfficeFake.h"

#include "OfficeThread.h"
#include "Printers.h"

#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What a single instance went through (dead, quit, looks left at its preview) is kept here;
// everything else lives in the shared state and carries over to the next instance made from it.
class FakeOffice final : public OfficeApplication {
public:
    explicit FakeOffice(std::shared_ptr<FakeOfficeState> state) : m_s(std::move(state))
    {
        ++m_s->instancesMade;
        ++m_s->instancesAlive;
    }
    // Without a completed quit() the instance stays counted in instancesAlive, and the extra entry
    // in calls shows a test that it was abandoned.
    ~FakeOffice() override
    {
        // Like a real office, an instance that was not quit stays running.
        if (m_quit)
            return;
        m_s->calls << "(left running)";
    }

    void setVisible(bool visible) override
    {
        call(QString("setVisible %1").arg(visible));
        m_s->visible = visible;
    }
    bool visible() override { return m_s->visible; }
    void setDisplayAlerts(bool on) override { call(QString("setDisplayAlerts %1").arg(on)); }
    void setCaption(const QString &caption) override
    {
        call("setCaption " + caption);
        m_s->caption = caption;
    }
    // Templates are looked up by file name alone, so the folder doesn't matter. The sheets are a
    // copy: cells written later leave the template's entry as it was for the next workbook.
    void addWorkbook(const QString &templatePath) override
    {
        call("addWorkbook " + QFileInfo(templatePath).fileName());
        const QString name = QFileInfo(templatePath).fileName();
        if (m_s->templates.contains(name))
            m_s->sheets = m_s->templates.value(name);
        else
            m_s->sheets = {FakeOfficeState::Sheet{"sheet1", {}}};
        m_s->activeSheet = m_s->sheets.isEmpty() ? QString() : m_s->sheets.first().name;
    }
    int sheetCount() override
    {
        call("sheetCount");
        return m_s->sheets.size();
    }
    QString sheetName(int index) override
    {
        call(QString("sheetName %1").arg(index));
        return sheetAt(index).name;
    }
    void activateSheet(const QString &name) override
    {
        call("activateSheet " + name);
        for (const auto &sheet : m_s->sheets) {
            if (sheet.name.compare(name, Qt::CaseInsensitive) == 0) {
                // Takes the sheet's own spelling, not the caller's, because active() compares
                // names exactly.
                m_s->activeSheet = sheet.name;
                return;
            }
        }
        throw OfficeError("no sheet named " + name.toStdString());
    }
    void activateSheet(int index) override
    {
        call(QString("activateSheet %1").arg(index));
        m_s->activeSheet = sheetAt(index).name;
    }
    QString activeSheetName() override
    {
        call("activeSheetName");
        return m_s->activeSheet;
    }
    void deleteActiveSheet() override
    {
        call("deleteActiveSheet " + m_s->activeSheet);
        // The stuck sheet stays without an exception, so a caller notices only by looking at the
        // sheets again.
        if (!m_s->stuckSheet.isEmpty() && m_s->activeSheet == m_s->stuckSheet)
            return;
        for (int i = 0; i < m_s->sheets.size(); ++i) {
            if (m_s->sheets[i].name == m_s->activeSheet) {
                m_s->sheets.removeAt(i);
                break;
            }
        }
        // The first remaining sheet becomes active; after the last one is gone the name is empty
        // and cell access throws in active().
        m_s->activeSheet = m_s->sheets.isEmpty() ? QString() : m_s->sheets.first().name;
    }
    QString cellText(int row, int column) override
    {
        call(QString("cellText %1,%2").arg(row).arg(column));
        return active().cells.value({row, column});
    }
    void setCellText(int row, int column, const QString &text) override
    {
        call(QString("setCellText %1,%2 %3").arg(row).arg(column).arg(text));
        active().cells[{row, column}] = text;
    }
    void alignCellRight(int row, int column) override { call(QString("alignCellRight %1,%2").arg(row).arg(column)); }
    bool keepCellTextClearOf(int row, int column, int picture, double gap) override
    {
        call(QString("keepCellTextClearOf %1,%2 %3 %4").arg(row).arg(column).arg(picture).arg(gap));
        return !m_s->textBesidePictureWraps;
    }
    void setRowHeight(int row, double points) override
    {
        call(QString("setRowHeight %1 %2").arg(row).arg(points));
        m_s->rowHeights[row] = points;
    }
    OfficeRect rangeRect(int topRow, int leftColumn, int bottomRow, int rightColumn) override
    {
        call(QString("rangeRect %1,%2:%3,%4").arg(topRow).arg(leftColumn).arg(bottomRow).arg(rightColumn));
        return m_s->range;
    }
    int mergeAreaColumns(int row, int column) override
    {
        call(QString("mergeAreaColumns %1,%2").arg(row).arg(column));
        // The key has no blanks: cell (2, 3) is looked up as "2,3", and a cell not listed counts
        // as unmerged.
        return m_s->mergeColumns.value(QString("%1,%2").arg(row).arg(column), 1);
    }
    int insertPicture(const QString &filePath) override
    {
        call("insertPicture " + QFileInfo(filePath).fileName());
        FakeOfficeState::Picture picture;
        picture.file = filePath;
        // Noted at this moment because the caller may delete the file once the picture is
        // inserted.
        picture.fileExisted = QFileInfo::exists(filePath);
        m_s->pictures << picture;
        // The handle is the index in the shared list: 0 for the first picture, 1 for the second.
        // Pictures are not cleared by a new workbook, so the numbers run on.
        return m_s->pictures.size() - 1;
    }
    void placePicture(int picture, bool lockAspectRatio, const OfficeRect &rect) override
    {
        call(QString("placePicture %1").arg(picture));
        m_s->pictures[picture].lockAspectRatio = lockAspectRatio;
        m_s->pictures[picture].rect = rect;
    }
    void setSaved(bool saved) override
    {
        call(QString("setSaved %1").arg(saved));
        m_s->saved = saved;
    }
    // Bypasses call(), so the lookup is neither recorded nor open to scripted failures. Unless the
    // print system is asked, a blank name comes back blank.
    QString printQueueFor(const QString &printerName) override
    {
        if (!m_s->askPrintSystem)
            return printerName;
        QString queue;
        {
            // The inner scope ends the activity as soon as the lookup has returned, before a
            // missing queue is reported.
            OfficeActivity lookup(kPrinterLookup);
            queue = PrinterQueueFor(printerName);
        }
        if (queue.isEmpty())
            throw OfficeNoPrinter("no printer " + printerName.toStdString());
        return queue;
    }
    void layOutFor(const QString &queue) override { call("layOutFor " + queue); }
    void printOut(const QString &queue) override
    {
        call("printOut " + queue);
        m_s->printedOn << queue;
    }
    void showPrintPreview() override
    {
        call("printPreview");
        ++m_s->previews;
        m_previewLooks = m_s->previewLooks;
    }
    bool previewShowing() override
    {
        if (m_dead)
            return false;
        // Each look uses up one: with previewLooks at 2 the answers are true, true, then false
        // from there on.
        return m_previewLooks-- > 0;
    }
    void closeWorkbooks() override { call("closeWorkbooks"); }
    bool alive() override { return !m_dead; }
    bool closedByOperator() override { return m_dead || m_s->operatorClosed; }
    void endNow() override
    {
        {
            // The flag changes under the mutex that the hanging call waits with; otherwise the
            // change could fall between its test of the flag and its sleep, and the wake-up would
            // be lost.
            std::lock_guard<std::mutex> guard(m_hang);
            m_dead = true;
        }
        m_hangEnds.notify_all();
        m_s->endedNow = m_s->endedNow + 1;
    }
    void quit() override
    {
        // call() would throw on a dead instance, so the entry is written directly and the quit
        // still completes.
        if (m_dead)
            m_s->calls << "quit"; // a dead office has nothing left to quit; it is gone all the same
        else
            call("quit");
        // A repeated quit must not lower the count twice. When call() throws above, neither the
        // count nor m_quit changes, and the instance still counts as running.
        if (!m_quit)
            --m_s->instancesAlive;
        m_quit = true;
        m_s->quitCalled = true;
    }

private:
    // The scripts match by prefix, so "setCellText 1,1" also catches "setCellText 1,12 x".
    // Recording comes first so that a failing call can be seen in the list too.
    void call(const QString &text)
    {
        m_s->calls << text;
        if (m_s->callDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_s->callDelayMs));
        // Tested after the delay, so an endNow() that arrives while the call sleeps makes this
        // very call fail.
        if (m_dead)
            throw OfficeGone("the office is gone: " + text.toStdString());
        if (!m_s->dieOn.isEmpty() && text.startsWith(m_s->dieOn)) {
            m_s->dieOn.clear();
            m_dead = true;
            throw OfficeGone("the office died during: " + text.toStdString());
        }
        if (!m_s->hangOn.isEmpty() && text.startsWith(m_s->hangOn)) {
            // Cleared before the wait, so that a replacement instance sharing the state doesn't
            // hang on the same call.
            m_s->hangOn.clear();
            std::unique_lock<std::mutex> guard(m_hang);
            m_hangEnds.wait(guard, [this] { return m_dead.load(); });
            throw OfficeGone("the office was ended during: " + text.toStdString());
        }
        // Unlike the two scripts above, this one is not cleared: each matching call fails until
        // the test resets it, and the instance stays alive.
        if (!m_s->failOn.isEmpty() && text.startsWith(m_s->failOn))
            throw OfficeError("scripted failure: " + text.toStdString());
    }
    FakeOfficeState::Sheet &sheetAt(int index)
    {
        // Sheet numbers count from 1: with two sheets, 1 and 2 are valid while 0 and 3 throw.
        if (index < 1 || index > m_s->sheets.size())
            throw OfficeError("no sheet number " + std::to_string(index));
        return m_s->sheets[index - 1];
    }
    FakeOfficeState::Sheet &active()
    {
        for (auto &sheet : m_s->sheets)
            if (sheet.name == m_s->activeSheet)
                return sheet;
        throw OfficeError("no active sheet");
    }

    std::shared_ptr<FakeOfficeState> m_s;
    // Atomic because endNow() may set it from another thread while the office thread reads it
    // without the lock.
    std::atomic<bool> m_dead{false};
    bool m_quit = false;
    int m_previewLooks = 0;
    std::mutex m_hang;
    std::condition_variable m_hangEnds;
};

} // namespace

// Independent of the active sheet, so a test can read the ticket after other sheets were
// activated. A cell never written reads as an empty string.
QString FakeOfficeState::cell(int row, int column) const
{
    for (const auto &sheet : sheets)
        if (sheet.name.compare("sheet1", Qt::CaseInsensitive) == 0)
            return sheet.cells.value({row, column});
    return sheets.isEmpty() ? QString() : sheets.first().cells.value({row, column});
}

bool FakeOfficeState::hasCall(const QString &prefix) const
{
    for (const auto &c : calls)
        if (c.startsWith(prefix))
            return true;
    return false;
}

std::unique_ptr<OfficeApplication> MakeFakeOffice(std::shared_ptr<FakeOfficeState> state)
{
    // Tested before anything is constructed, so a refused start does not count in instancesMade.
    if (state->unavailable)
        return nullptr;
    return std::make_unique<FakeOffice>(std::move(state));
}

FakeOfficeInstaller::FakeOfficeInstaller() : m_state(std::make_shared<FakeOfficeState>())
{
    // The factory holds its own reference to the state rather than to the installer, and each
    // office made takes one as well, so the state outlives the installer while an office still
    // uses it.
    auto state = m_state;
    SetOfficeFactory([state] { return MakeFakeOffice(state); });
}

FakeOfficeInstaller::~FakeOfficeInstaller()
{
    SetOfficeFactory({});
}
