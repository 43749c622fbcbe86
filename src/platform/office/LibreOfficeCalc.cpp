#include "LibreOfficeCalc.h"

#include "OfficeScratch.h"
#include "OfficeTextWidth.h"
#include "OfficeThread.h"

#include "MessagePump.h"
#include "Printers.h"
#include "ProcFs.h"
#include "ScopeGuard.h"
#include "ketraLogUnit.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustrbuf.hxx>
#include <rtl/ustring.hxx>

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkit.hpp>
#include <com/sun/star/awt/XTopWindow2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellVertJustify2.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseBroadcaster.hpp>
#include <com/sun/star/util/XCloseListener.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XURLTransformer.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <thread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::Sequence;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

const char *const kOfficeProgramDir = "/usr/lib/libreoffice/program";

// How long the office may take to bring its print preview on the screen.
constexpr qint64 kPreviewComesOnMs = 15000;

OUString toOu(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), text.size());
}

QString fromOu(const OUString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getStr()), text.getLength());
}

OUString fileUrl(const QString &path)
{
    return toOu(QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()));
}

beans::PropertyValue prop(const char *name, const uno::Any &value)
{
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

Sequence<beans::PropertyValue> props(std::initializer_list<beans::PropertyValue> list)
{
    return Sequence<beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

// 1/100 mm <-> points (1 pt = 2540/72 hundredths of a millimetre).
double toPoints(sal_Int32 hmm) { return hmm * 72.0 / 2540.0; }
sal_Int32 toHmm(double points) { return static_cast<sal_Int32>(points * 2540.0 / 72.0 + (points >= 0 ? 0.5 : -0.5)); }

// Ends the offices still running on a profile folder (left behind by a station that did not shut
// down), found by the profile's address on their command line.
void endOfficesOnProfile(const QString &profileDir)
{
    const QByteArray profile = "UserInstallation=" + QUrl::fromLocalFile(profileDir).toEncoded() + '\0';
    const QList<qint64> stale = ProcessesWithCommandLine(profile);
    for (qint64 pid : stale) {
        ErrorLog(QString("ending a stale office (pid %1) on %2").arg(pid).arg(profileDir));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    QElapsedTimer clock;
    clock.start();
    for (qint64 pid : stale)
        while (ProcessRunning(pid) && clock.elapsed() < 5000)
            QThread::msleep(20);
}

// The processes and the scratch folder of one office. The office thread drives it; a stop may end
// it from another thread at the same time (EndOfficesNow). The launcher is signalled and reaped
// under one lock, so a pid is never signalled once reaped (it may belong to another process by
// then), and nothing is started once the office was ended.
class OfficeProcess {
public:
    // Starts the launcher with spawn (which answers the pid, or 0 with why set); refused once the
    // office was ended.
    bool start(const std::function<pid_t(QString &why)> &spawn, QString &why)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ended) {
            why = "the office was ended before it started";
            return false;
        }
        m_pid = spawn(why);
        return m_pid > 0;
    }

    qint64 pid()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_reaped ? 0 : m_pid;
    }

    // Whether the launcher still runs; once it has ended it is reaped here.
    bool launcherRunning()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pid <= 0 || m_reaped)
            return false;
        int status = 0;
        const pid_t r = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
        if (r == 0)
            return true;
        if (r == static_cast<pid_t>(m_pid) || errno == ECHILD) {
            m_reaped = true;
            return false;
        }
        return ProcessRunning(m_pid);
    }

    // The launcher and everything it started or is starting end at once: the launcher leads a
    // process group of its own (it was started in a session of its own) and what it starts stays
    // in that group, its helper before the office and the office it restarts on a new profile
    // among them. One signal to the group reaches them all, also a child being forked at that
    // moment; a launcher left alive would start its office after the end. The office, orphaned,
    // is reaped by the system; the launcher is ours to reap (launcherRunning). No later start.
    void end()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended = true;
        if (m_pid <= 0 || m_reaped)
            return;
        // A child that made a group of its own is not reached by the group's signal; it is found
        // while the launcher still holds it. The group is safe to signal: the launcher is not
        // reaped yet, so its id names no other process.
        for (qint64 child : ChildProcesses(m_pid))
            ::kill(static_cast<pid_t>(child), SIGKILL);
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
    }

    // Waits up to ms for the launcher to end; with pump, the window's messages run meanwhile.
    bool waitLauncher(int ms, bool pump)
    {
        QElapsedTimer clock;
        clock.start();
        while (launcherRunning() && clock.elapsed() < ms) {
            if (pump)
                PumpMessages();
            QThread::msleep(pump ? kPumpSliceMs : 20);
        }
        return !launcherRunning();
    }

    // Ends the office: a bounded wait for it to go by itself (graceMs), then by force; the
    // launcher is reaped and the scratch folder removed.
    void finish(int graceMs, bool pump = false)
    {
        if (pid() > 0 && !waitLauncher(graceMs, pump)) {
            end();
            waitLauncher(3000, pump);
        }
        removeScratch();
    }

    void setScratch(std::unique_ptr<OfficeScratchFolder> scratch)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scratch = std::move(scratch);
    }
    void setPipePaths(const QStringList &paths)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pipePaths = paths;
    }

    // What the office leaves when it is killed: its pipes, its temporary files, its own profile.
    void removeScratch()
    {
        std::unique_ptr<OfficeScratchFolder> scratch;
        QStringList pipes;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            scratch = std::move(m_scratch);
            pipes = std::move(m_pipePaths);
            m_pipePaths.clear();
        }
        for (const QString &path : pipes)
            QFile::remove(path);
        if (scratch)
            scratch->remove();
    }

private:
    std::mutex m_lock;
    qint64 m_pid = 0;
    bool m_reaped = false;
    bool m_ended = false;
    std::unique_ptr<OfficeScratchFolder> m_scratch;
    QStringList m_pipePaths;
};

// Every office of this program that may still run, for EndOfficesNow. Never destroyed: a stop
// at the program's exit may still look.
struct OfficeProcesses {
    std::mutex lock;
    std::vector<std::weak_ptr<OfficeProcess>> list;
    // How many ends there were: a start that began before one makes no office.
    quint64 ends = 0;
};
OfficeProcesses &officeProcesses()
{
    static OfficeProcesses *processes = new OfficeProcesses;
    return *processes;
}

quint64 officeEndsSoFar()
{
    OfficeProcesses &all = officeProcesses();
    std::lock_guard<std::mutex> guard(all.lock);
    return all.ends;
}

// The processes of an office whose start began when endsSeen ends had been: one that comes after
// an end since is ended before it has any.
std::shared_ptr<OfficeProcess> newOfficeProcess(quint64 endsSeen)
{
    auto process = std::make_shared<OfficeProcess>();
    OfficeProcesses &all = officeProcesses();
    std::lock_guard<std::mutex> guard(all.lock);
    if (all.ends != endsSeen)
        process->end();
    std::erase_if(all.list, [](const std::weak_ptr<OfficeProcess> &p) { return p.expired(); });
    all.list.push_back(process);
    return process;
}

// The locale the office runs with: one whose characters are UTF-8 whatever the station's, so
// that it opens files by their names (templates are named in Chinese); a station started by a
// service or an autostart entry often runs with LANG=C, none at all, or one not installed.
bool utf8Locale(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    locale_t loc = ::newlocale(LC_CTYPE_MASK, name.constData(), locale_t(0));
    if (loc == locale_t(0))
        return false;
    const bool utf8 = qstrcmp(::nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
    ::freelocale(loc);
    return utf8;
}

bool installedLocale(const QByteArray &name)
{
    locale_t loc = ::newlocale(LC_ALL_MASK, name.constData(), locale_t(0));
    if (loc == locale_t(0))
        return false;
    ::freelocale(loc);
    return true;
}

// A UTF-8 locale this machine has; empty when it has none.
QByteArray anyUtf8Locale()
{
    for (const char *name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "zh_CN.UTF-8"})
        if (utf8Locale(name))
            return name;
    return QByteArray();
}

// The office's environment from the station's: locale variables that name no installed locale
// are dropped (one such makes the whole locale C), and where the character set they leave is not
// UTF-8, LC_CTYPE becomes a UTF-8 locale (LC_ALL, which would override it, is handed on as
// LANG). False when the machine has no UTF-8 locale.
bool officeLocale(QList<QByteArray> &env)
{
    auto value = [&env](const QByteArray &name) {
        for (const QByteArray &entry : env)
            if (entry.startsWith(name + '='))
                return entry.mid(name.size() + 1);
        return QByteArray();
    };
    auto drop = [&env](const QByteArray &name) {
        env.removeIf([&name](const QByteArray &entry) { return entry.startsWith(name + '='); });
    };
    auto isLocaleVariable = [](const QByteArray &entry) { return entry.startsWith("LC_") || entry.startsWith("LANG="); };
    for (qsizetype i = env.size() - 1; i >= 0; --i) {
        const QByteArray &entry = env[i];
        const QByteArray v = entry.mid(entry.indexOf('=') + 1);
        if (isLocaleVariable(entry) && !v.isEmpty() && !installedLocale(v))
            env.removeAt(i);
    }
    QByteArray ctype = value("LC_ALL");
    if (ctype.isEmpty())
        ctype = value("LC_CTYPE");
    if (ctype.isEmpty())
        ctype = value("LANG");
    if (utf8Locale(ctype))
        return true;
    const QByteArray utf8 = anyUtf8Locale();
    if (utf8.isEmpty())
        return false;
    const QByteArray all = value("LC_ALL");
    if (!all.isEmpty()) {
        env.removeIf([](const QByteArray &entry) { return entry.startsWith("LC_") || entry.startsWith("LANG="); });
        env << "LANG=" + all;
    }
    drop("LC_ALL");
    drop("LC_CTYPE");
    env << "LC_CTYPE=" + utf8;
    return true;
}

// An office that shows workbooks to the operator ends when the last of them is closed: without
// the start module in its configuration, closing the last document window does not leave the
// office's Start Center on the screen but ends the office.
void leaveNoStartCenter(const QString &profileDir)
{
    const QString file = profileDir + "/user/registrymodifications.xcu";
    if (QFileInfo::exists(file))
        return;
    QDir().mkpath(profileDir + "/user");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
              "<item oor:path=\"/org.openoffice.Setup/Office/Factories\">"
              "<node oor:name=\"com.sun.star.frame.StartModule\" oor:op=\"remove\"/></item>\n"
              "</oor:items>\n");
}

// Whether the office lays out the text of cells with the metrics of the printer (as on paper) or
// with the screen's. A template is opened with the screen's, so that its column widths come out as
// the template states them (an .xlsx gives them in character widths, which the office measures on
// its layout device); its text is then laid out with the printer's, so that a row that takes the
// height of its wrapped text gets the height its lines take on the page. With the screen's the
// lines of a long text took more height on the page than their row had.
void usePrinterMetrics(const Reference<uno::XComponentContext> &office, bool on)
{
    Reference<lang::XMultiServiceFactory> provider(configuration::theDefaultProvider::get(office), UNO_QUERY_THROW);
    beans::PropertyValue path;
    path.Name = "nodepath";
    path.Value <<= OUString("/org.openoffice.Office.Calc/Input");
    Sequence<uno::Any> args(1);
    args.getArray()[0] <<= path;
    Reference<beans::XPropertySet> input(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess", args), UNO_QUERY_THROW);
    input->setPropertyValue("UsePrinterMetrics", uno::Any(on));
    Reference<util::XChangesBatch>(input, UNO_QUERY_THROW)->commitChanges();
}

// The component context of this process, made once; it only serves to reach the office's pipe.
Reference<uno::XComponentContext> localContext()
{
    static std::mutex lock;
    static Reference<uno::XComponentContext> context;
    std::lock_guard<std::mutex> guard(lock);
    // URE_BOOTSTRAP was set before the first office was spawned (StartLibreOffice).
    if (!context.is())
        context = cppu::defaultBootstrap_InitialComponentContext();
    return context;
}

// Ends a hung office: while armed, a call that outlives its deadline gets the office killed,
// which makes the blocked call return with an error.
class CallWatchdog {
public:
    explicit CallWatchdog(std::function<void()> onExpiry) : m_onExpiry(std::move(onExpiry)), m_thread([this] { run(); }) {}
    ~CallWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void arm(int ms)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        m_armed = true;
        m_wake.notify_all();
    }
    void disarm()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_armed = false;
        m_wake.notify_all();
    }
    bool fired() const { return m_fired; }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            if (!m_armed) {
                m_wake.wait(lock);
            } else if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed && !m_stop
                       && std::chrono::steady_clock::now() >= m_deadline) {
                m_armed = false;
                m_fired = true;
                lock.unlock();
                m_onExpiry();
                lock.lock();
            }
        }
    }

    std::function<void()> m_onExpiry;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

// Follows the ".uno:PrintPreview" state of a frame, so that the preview can be waited for. The
// notice that the preview came on may come late or not at all, so a wait cannot rest on seeing
// it; it also asks the office for the state now (a listener added answers at once).
class PreviewListener : public cppu::WeakImplHelper1<frame::XStatusListener> {
public:
    explicit PreviewListener(bool dropOnNotices = false) : m_dropOnNotices(dropOnNotices) {}
    void SAL_CALL statusChanged(const frame::FeatureStateEvent &event) override
    {
        bool state = false;
        if (event.State >>= state) {
            if (state && m_dropOnNotices)
                return;
            if (state)
                m_seenOn = true;
            m_on = state;
            m_heard = true;
        }
    }
    void SAL_CALL disposing(const lang::EventObject &) override { m_gone = true; }
    bool finished() const { return m_gone || (m_seenOn && !m_on); }
    bool heard() const { return m_heard; }
    bool on() const { return m_on; }
    bool seenOn() const { return m_seenOn; }

private:
    const bool m_dropOnNotices;
    std::atomic<bool> m_on{false};
    std::atomic<bool> m_seenOn{false};
    std::atomic<bool> m_heard{false};
    std::atomic<bool> m_gone{false};
};

// Tells when a workbook handed to the operator closes.
class CloseWatch : public cppu::WeakImplHelper1<util::XCloseListener> {
public:
    void SAL_CALL queryClosing(const lang::EventObject &, sal_Bool) override {}
    void SAL_CALL notifyClosing(const lang::EventObject &) override { m_closed = true; }
    void SAL_CALL disposing(const lang::EventObject &) override { m_closed = true; }
    bool closed() const { return m_closed; }

private:
    std::atomic<bool> m_closed{false};
};

class LibreOfficeApplication final : public OfficeApplication {
public:
    // endsSeen: how many ends of the offices there were when the start began (officeEndsSoFar).
    LibreOfficeApplication(const LibreOfficeOptions &options, quint64 endsSeen)
        : m_options(options), m_process(newOfficeProcess(endsSeen)), m_watchdog([this] { endNow(); })
    {
    }

    ~LibreOfficeApplication() override
    {
        // Nothing is left behind: an office whose owner lets go of it is ended (one that shows a
        // workbook to the operator is let go only once they closed it, or at station stop).
        try {
            quit();
        } catch (...) {
        }
    }

    bool start(QString &why)
    {
        // The launcher is our child and stays the parent of the office for its whole life
        // (it restarts the office once when a new profile asks for that).
        const QByteArray program = QByteArray(kOfficeProgramDir) + "/oosplash";
        if (!QFileInfo::exists(QString::fromLatin1(program))) {
            why = "office not installed";
            return false;
        }
        // What offices of a station that did not shut down left: the office still running on
        // the profile (one office per profile: a second one would hand its work to the first and
        // go), then the scratch folders of offices that no longer run.
        if (m_options.endStaleOffices) {
            if (!m_options.profileDir.isEmpty())
                endOfficesOnProfile(m_options.profileDir);
            RemoveDeadOfficeScratchFolders();
        }
        // The office's scratch folder: its temporary files, and its profile unless it has one.
        std::unique_ptr<OfficeScratchFolder> scratch = OfficeScratchFolder::create(why);
        if (!scratch)
            return false;
        const QString scratchDir = scratch->path();
        const int scratchLock = scratch->lockDescriptor();
        QDir().mkpath(scratchDir + "/tmp");
        if (m_options.profileDir.isEmpty()) {
            m_profileDir = scratchDir + "/profile";
        } else {
            m_profileDir = m_options.profileDir;
        }
        QDir().mkpath(m_profileDir);
        if (!m_options.headless)
            leaveNoStartCenter(m_profileDir);
        static std::atomic<int> counter{0};
        m_pipe = QString("station_office_%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++counter)
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        QList<QByteArray> args{program, "--invisible", "--nologo", "--nodefault", "--norestore", "--nolockcheck",
                               "--nofirststartwizard",
                               "-env:UserInstallation=" + QUrl::fromLocalFile(m_profileDir).toEncoded(),
                               ("--accept=pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext").toUtf8()};
        if (m_options.headless)
            args.insert(1, "--headless");
        // From here a stop may end the office and remove the folder from another thread.
        m_process->setScratch(std::move(scratch));
        if (!spawn(args, scratchDir, scratchLock, why)) {
            m_process->removeScratch();
            return false;
        }
        // One attempt to reach the pipe may itself hang on an office that hangs.
        m_watchdog.arm(m_options.startTimeoutMs + 5000);
        ScopeExit disarm([this] { m_watchdog.disarm(); });
        try {
            Reference<uno::XComponentContext> local = localContext();
            Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
            const OUString url = toOu("uno:pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext");
            QElapsedTimer clock;
            clock.start();
            while (!m_context.is()) {
                try {
                    m_context.set(resolver->resolve(url), UNO_QUERY_THROW);
                } catch (const uno::Exception &) {
                    if (!m_process->launcherRunning() || m_ended || clock.elapsed() > m_options.startTimeoutMs)
                        throw;
                    QThread::msleep(50);
                }
            }
            m_desktop = frame::Desktop::create(m_context);
            m_process->setPipePaths(ListeningSocketFiles(ChildProcesses(m_process->pid())));
        } catch (const uno::Exception &e) {
            why = "no connection to the office: " + fromOu(e.Message);
        } catch (const std::exception &e) {
            why = QString("no connection to the office: ") + e.what();
        } catch (...) {
            why = "no connection to the office";
        }
        if (!m_desktop.is()) {
            m_quitDone = true;
            endProcess();
            return false;
        }
        return true;
    }

    void setVisible(bool visible) override
    {
        // A headless office has no window to hand to the user; a workbook "left open" there would
        // be an office nobody can see or close.
        if (visible && m_options.headless)
            throw OfficeError("the office runs without a display");
        call("Visible", [&] {
            Reference<frame::XFrame> f = frame();
            if (!f.is())
                return;
            Reference<awt::XWindow> window = f->getContainerWindow();
            if (visible) {
                // The workbook was loaded hidden, and its window has no size of its own: it
                // gets the screen's work area, maximised, in front.
                const awt::Rectangle area = awt::Toolkit::create(m_context)->getWorkArea();
                if (area.Width > 0 && area.Height > 0)
                    window->setPosSize(area.X, area.Y, area.Width, area.Height, awt::PosSize::POSSIZE);
                window->setVisible(true);
                Reference<awt::XTopWindow2> top(window, UNO_QUERY);
                if (top.is()) {
                    top->setIsMaximized(true);
                    top->toFront();
                }
                watchClose();
            } else {
                window->setVisible(false);
            }
        });
        m_visible = visible;
    }

    bool visible() override { return m_visible; }

    // The office puts no questions to an automation client (deleting a sheet asks nothing).
    void setDisplayAlerts(bool) override {}

    void setCaption(const QString &caption) override
    {
        call("Caption", [&] {
            Reference<frame::XTitle> title(frame(), UNO_QUERY);
            if (title.is())
                title->setTitle(toOu(caption));
        });
    }

    void addWorkbook(const QString &templatePath) override
    {
        if (!QFileInfo::exists(templatePath))
            throw OfficeError("no such template: " + templatePath.toStdString());
        call("Add", [&] {
            Reference<frame::XComponentLoader> loader(m_desktop, UNO_QUERY_THROW);
            Sequence<beans::PropertyValue> args = props({prop("Hidden", uno::Any(true)), prop("AsTemplate", uno::Any(true))});
            setPrinterMetrics(false);
            Reference<lang::XComponent> component =
                loader->loadComponentFromURL(officeUrl(templatePath), "_blank", 0, args);
            m_doc.set(component, UNO_QUERY);
            setPrinterMetrics(true);
            if (!m_doc.is())
                throw OfficeError("the template is no spreadsheet: " + templatePath.toStdString());
            repairImportedSheetNames();
            m_viewSheet.clear(); // the view shows the sheet the template was saved with
            m_sheet.set(sheetsIndex()->getByIndex(0), UNO_QUERY_THROW);
            m_fitted.clear();
        });
    }

    // The rows of the active sheet's used area that take the height of their text are fitted
    // again, with the layout device the document has now. Rows of a set height (and hidden ones)
    // keep theirs.
    void fitRowsAgain()
    {
        Reference<sheet::XSheetCellCursor> cursor = activeSheet()->createCursor();
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const sal_Int32 lastRow = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress().EndRow;
        Reference<table::XTableRows> rows = Reference<table::XColumnRowRange>(activeSheet(), UNO_QUERY_THROW)->getRows();
        static const OUString kNames[] = {"IsVisible", "OptimalHeight"};
        static const Sequence<OUString> kLook(kNames, 2);
        for (sal_Int32 row = 0; row <= lastRow; ++row) {
            Reference<beans::XPropertySet> props(rows->getByIndex(row), UNO_QUERY_THROW);
            const Sequence<uno::Any> look = Reference<beans::XMultiPropertySet>(props, UNO_QUERY_THROW)->getPropertyValues(kLook);
            bool visible = true, optimal = false;
            look[0] >>= visible;
            look[1] >>= optimal;
            if (optimal && visible)
                props->setPropertyValue("OptimalHeight", uno::Any(true));
        }
    }

    // The layout device of the office (usePrinterMetrics), changed only when it is not yet the one
    // asked for. Tickets still print when the office refuses; a note's row may then be a line off.
    void setPrinterMetrics(bool on)
    {
        if (m_printerMetrics == (on ? 1 : 0))
            return;
        try {
            usePrinterMetrics(m_context, on);
            m_printerMetrics = on ? 1 : 0;
        } catch (const uno::RuntimeException &) {
            throw;
        } catch (const uno::Exception &e) {
            ErrorLog("LibreOffice: layout metrics not set: " + fromOu(e.Message));
        }
    }

    int sheetCount() override
    {
        return call("Count", [&] { return static_cast<int>(sheetsIndex()->getCount()); });
    }

    QString sheetName(int index) override
    {
        return call("Name", [&] {
            Reference<container::XNamed> named(sheetAt(index), UNO_QUERY_THROW);
            return fromOu(named->getName());
        });
    }

    void activateSheet(const QString &name) override
    {
        call("Activate", [&] {
            Reference<container::XIndexAccess> sheets = sheetsIndex();
            QStringList names;
            for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
                Reference<container::XNamed> named(sheets->getByIndex(i), UNO_QUERY_THROW);
                names << fromOu(named->getName());
                if (names.last().compare(name, Qt::CaseInsensitive) == 0) {
                    makeActive(Reference<sheet::XSpreadsheet>(named, UNO_QUERY_THROW));
                    return;
                }
            }
            throw OfficeError("no sheet named " + name.toStdString() + " among " + names.join(", ").toStdString());
        });
    }

    void activateSheet(int index) override
    {
        call("Activate", [&] { makeActive(sheetAt(index)); });
    }

    QString activeSheetName() override
    {
        return call("ActiveSheet", [&] {
            Reference<container::XNamed> named(activeSheet(), UNO_QUERY_THROW);
            return fromOu(named->getName());
        });
    }

    void deleteActiveSheet() override
    {
        call("Delete", [&] {
            Reference<container::XNamed> named(activeSheet(), UNO_QUERY_THROW);
            document()->getSheets()->removeByName(named->getName());
            m_viewSheet.clear();
            m_fitted.clear();
            m_sheet.set(sheetsIndex()->getByIndex(0), UNO_QUERY_THROW);
        });
    }

    QString cellText(int row, int column) override
    {
        return call("Cells", [&] {
            // A text wrapped by its fit reads as it was written, without the breaks of its lines.
            const auto fitted = m_fitted.find({row, column});
            if (fitted != m_fitted.end() && !fitted->second.text.isEmpty())
                return fromOu(fitted->second.text);
            Reference<text::XText> text(cell(row, column), UNO_QUERY_THROW);
            return fromOu(text->getString());
        });
    }

    void setCellText(int row, int column, const QString &value) override
    {
        call("Cells", [&] {
            Reference<text::XText> text(cell(row, column), UNO_QUERY_THROW);
            // Where the cell wraps, its lines break as Chinese print breaks them: no line starts
            // with a closing mark ("，" "。" "）" ...), which takes the character before it along.
            // An .xlsx does not keep the rule.
            Reference<beans::XPropertySet>(text, UNO_QUERY_THROW)->setPropertyValue("ParaIsForbiddenRules", uno::Any(true));
            restoreTemplateLook(row, column, Reference<beans::XPropertySet>(text, UNO_QUERY_THROW));
            // Literal text: a value starting with '=' stays text and never becomes a formula.
            text->setString(toOu(value));
            fitTextInCell(row, column, toOu(value));
        });
    }

    bool keepCellTextClearOf(int row, int column, int picture, double gap) override
    {
        if (picture < 0 || picture >= static_cast<int>(m_pictures.size()))
            throw OfficeError("no such picture");
        return call("Cells", [&] {
            const Reference<drawing::XShape> &shape = m_pictures[picture];
            const sal_Int32 pictureRight = shape->getPosition().X + shape->getSize().Width;
            awt::Point areaAt;
            mergedArea(row, column)->getPropertyValue("Position") >>= areaAt;
            const sal_Int32 clear = pictureRight + toHmm(gap) - areaAt.X;
            Reference<beans::XPropertySet> props(cell(row, column), UNO_QUERY_THROW);
            const OUString text = toOu(cellText(row, column));
            restoreTemplateLook(row, column, props);
            if (clear > 0)
                props->setPropertyValue("ParaLeftMargin", uno::Any(clear));
            // The gap kept from the picture is the line's spare there.
            return fitTextInCell(row, column, text, 1.0);
        });
    }

    // The merged area that holds the cell (the cell itself when it is not merged).
    Reference<beans::XPropertySet> mergedArea(int row, int column)
    {
        Reference<sheet::XSheetCellRange> one(
            activeSheet()->getCellRangeByPosition(column - 1, row - 1, column - 1, row - 1), UNO_QUERY_THROW);
        Reference<sheet::XSheetCellCursor> area = activeSheet()->createCursorByRange(one);
        area->collapseToMergedArea();
        return Reference<beans::XPropertySet>(area, UNO_QUERY_THROW);
    }

    // A written text stands whole in its own cell (see setCellText); true when on one line. A text
    // too wide for its cell is drawn smaller, at the size its room allows; one that would need less
    // than the least size wraps at that size instead, in lines of near-equal length, its row growing
    // to hold them (never less high than the template made it) with the row's labels beside its
    // first line.
    //
    // The size is set, not left to the office's own shrinking alone: that one counts a shrunk text
    // at its full width when it works out the range a sheet prints, so a long value would widen
    // the page and the office would print the whole ticket smaller; and beside a margin (the
    // logo's) it drew the text smaller than its room needed. A text at the size that fits counts
    // within its cell, and a wrapping one counts no width there. Nothing else fixes the printed
    // range: each sheet prints what the office prints of it on its own (every cell, merged area,
    // picture and overflowing text of the template, or the print range the template names).
    bool fitTextInCell(int row, int column, const OUString &text, double spare = kFitSpare)
    {
        if (text.isEmpty())
            return true;
        Reference<table::XCell> target = cell(row, column);
        Reference<beans::XPropertySet> props(target, UNO_QUERY_THROW);
        // What the fit needs of the cell, in one call (a ticket writes many cells).
        static const OUString kNames[] = {"CharHeight", "CharHeightAsian", "CharHeightComplex", "IsTextWrapped",
                                          "ParaIndent", "ParaLeftMargin",  "ParaRightMargin",   "Size"};
        static const Sequence<OUString> kLook(kNames, 8);
        const Sequence<uno::Any> look = Reference<beans::XMultiPropertySet>(props, UNO_QUERY_THROW)->getPropertyValues(kLook);
        float sizes[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            look[i] >>= sizes[i];
        bool wraps = false;
        sal_Int16 indent = 0;
        sal_Int32 left = 0, right = 0;
        awt::Size area;
        look[3] >>= wraps;
        look[4] >>= indent;
        look[5] >>= left;
        look[6] >>= right;
        look[7] >>= area;
        // A cell the template wraps (a note) keeps its size and lets the office fill its lines.
        if (wraps) {
            keepLinesOffTheEdge(row, column, props, text, sizes, left, right, indent);
            return true;
        }
        const float western = sizes[0], asian = sizes[1];
        // What a text may take of its room (see kFitSpare). No character is wider than its size
        // but for the layout grid of the printer, which makes a full-width one a little wider
        // (kGridSpare): a text that short needs no measure, nor the cells it may be merged with.
        const double widest = text.getLength() * toHmm(std::max(western, asian)) * kGridSpare;
        if (widest <= (area.Width - left - right - indent) * spare)
            return true;
        mergedArea(row, column)->getPropertyValue("Size") >>= area;
        const double room = area.Width - left - right - indent;
        const double holds = room * spare;
        if (widest <= holds)
            return true;
        Reference<lang::XMultiServiceFactory> factory(document(), UNO_QUERY_THROW);
        Reference<drawing::XShapes> page(Reference<drawing::XDrawPageSupplier>(activeSheet(), UNO_QUERY_THROW)->getDrawPage(),
                                         UNO_QUERY_THROW);
        CellTextMeasure measure(factory, page, props);
        const sal_Int32 width = measure.width(text);
        if (width <= holds)
            return true;
        bool shrinks = false;
        props->getPropertyValue("ShrinkToFit") >>= shrinks;
        m_fitted[{row, column}] = FittedCell{{sizes[0], sizes[1], sizes[2]}, left, right, shrinks, OUString()};
        // A smaller size is not quite proportionally narrower (glyphs are placed on the layout
        // device's grid): measured again at the new size, and made smaller again where needed (a
        // shade further each time, so that a width that hovers at the room's edge settles). The
        // office's shrinking stays on behind it. The least size is tried as such before the text
        // wraps: a value that fits one line at it stays on one line.
        const double leastScale = kOfficeLeastTextPoints / std::min(western, asian);
        double scale = 1;
        sal_Int32 at = width;
        for (int round = 0; round < 6 && room > 0 && at > holds; ++round) {
            double next = scale * holds / at * (round == 0 ? 1.0 : 0.995);
            if (next < leastScale) {
                if (scale <= leastScale || leastScale >= 1)
                    break;
                next = leastScale;
            }
            scale = next;
            const float scaled[3] = {float(sizes[0] * scale), float(sizes[1] * scale), float(sizes[2] * scale)};
            measure.setSizes(scaled);
            at = measure.width(text);
        }
        if (room > 0 && at <= holds && scale >= leastScale * 0.9999) {
            for (int i = 0; i < 3; ++i)
                props->setPropertyValue(OUString::createFromAscii(kSizeNames[i]), uno::Any(float(sizes[i] * scale)));
            props->setPropertyValue("ShrinkToFit", uno::Any(true));
            return true;
        }
        // At the least size even: in lines of its own making, each within what the room holds on
        // paper, so that the page draws exactly those lines and the row is as high as they are.
        props->setPropertyValue("ShrinkToFit", uno::Any(false));
        const float least[3] = {float(kOfficeLeastTextPoints), float(kOfficeLeastTextPoints), float(kOfficeLeastTextPoints)};
        measure.setSizes(least);
        for (int i = 0; i < 3; ++i)
            props->setPropertyValue(OUString::createFromAscii(kSizeNames[i]), uno::Any(least[i]));
        props->setPropertyValue("IsTextWrapped", uno::Any(true));
        Reference<table::XColumnRowRange> rows(activeSheet(), UNO_QUERY_THROW);
        Reference<beans::XPropertySet> rowProps(rows->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
        sal_Int32 before = 0;
        rowProps->getPropertyValue("Height") >>= before;
        m_fitted[{row, column}].text = text;
        writeInLines(Reference<text::XText>(props, UNO_QUERY_THROW), rowProps, measure, text, holds);
        sal_Int32 needed = 0;
        rowProps->getPropertyValue("Height") >>= needed;
        if (needed < before)
            rowProps->setPropertyValue("Height", uno::Any(before));
        labelsBesideFirstLine(row);
        return false;
    }

    // The office breaks the lines of a cell it wraps twice, for the row's height and for the page,
    // at widths a fraction of a millimetre apart: a line that ends that near the cell's edge counts
    // as two for the row and one on the page, and the row ends in an empty line. A text with such a
    // line gets its room narrowed (a right margin) until none of its lines ends near the edge, so
    // that both break it alike and the row is as high as the lines on the page.
    void keepLinesOffTheEdge(int row, int column, const Reference<beans::XPropertySet> &props, const OUString &text,
                             const float sizes[3], sal_Int32 left, sal_Int32 right, sal_Int16 indent)
    {
        awt::Size area;
        mergedArea(row, column)->getPropertyValue("Size") >>= area;
        sal_Int32 room = area.Width - left - right - indent;
        // A text too short to come near the edge needs no measure.
        if (text.getLength() * toHmm(std::max(sizes[0], sizes[1])) * kGridSpare < room - kLineEdge)
            return;
        Reference<lang::XMultiServiceFactory> factory(document(), UNO_QUERY_THROW);
        Reference<drawing::XShapes> page(Reference<drawing::XDrawPageSupplier>(activeSheet(), UNO_QUERY_THROW)->getDrawPage(),
                                         UNO_QUERY_THROW);
        CellTextMeasure measure(factory, page, props);
        if (measure.width(text) < room - kLineEdge)
            return;
        sal_Int32 margin = right;
        for (int round = 0; round < 4 && room > 4 * kLineEdge; ++round) {
            if (measure.height(text, room - kLineEdge) == measure.height(text, room + kPageLineExcess))
                break;
            if (margin == right) {
                bool shrinks = false;
                props->getPropertyValue("ShrinkToFit") >>= shrinks;
                m_fitted[{row, column}] = FittedCell{{sizes[0], sizes[1], sizes[2]}, left, right, shrinks, OUString(), true};
            }
            margin += kLineEdge + kPageLineExcess;
            room -= kLineEdge + kPageLineExcess;
            props->setPropertyValue("ParaRightMargin", uno::Any(margin));
        }
        if (margin == right)
            return;
        // The row takes the height of the lines as they now break.
        Reference<beans::XPropertySet> rowProps(
            Reference<table::XColumnRowRange>(activeSheet(), UNO_QUERY_THROW)->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
        bool optimal = false;
        rowProps->getPropertyValue("OptimalHeight") >>= optimal;
        if (optimal)
            rowProps->setPropertyValue("OptimalHeight", uno::Any(true));
    }

    // Where a wrapped text may go on to a new line: not before a closing mark nor after an opening
    // one (as Chinese print breaks lines), and not within a label the text starts with ("车号:").
    // Anywhere: between any two characters but before a blank (nor within one character of two
    // code units), for a text that cannot keep the rule.
    static std::vector<bool> breakPoints(const OUString &text, bool anywhere)
    {
        // The marks of Chinese print (full- and half-width, quotes included) and their Latin kin.
        static const OUString kClosing =
            toOu(QStringLiteral("，。、；：！？）」』》】〉〕］｝〗〙〛”’﹚﹜﹞﹐﹑﹒﹔﹕﹖﹗．％…‥・·,.;:!?)]}%"));
        static const OUString kOpening = toOu(QStringLiteral("（「『《【〈〔［｛〖〘〚“‘﹙﹛﹝([{"));
        const sal_Int32 n = text.getLength();
        sal_Int32 label = 0;
        for (sal_Int32 i = 0; i < std::min<sal_Int32>(n - 1, 8); ++i)
            if (text[i] == ':' || text[i] == 0xFF1A) {
                label = i + 1;
                break;
            }
        std::vector<bool> may(n + 1, false);
        for (sal_Int32 i = std::max<sal_Int32>(1, label); i < n; ++i)
            may[i] = text[i] != ' ' && !(text[i] >= 0xDC00 && text[i] <= 0xDFFF) &&
                     (anywhere || (kClosing.indexOf(text[i]) < 0 && kOpening.indexOf(text[i - 1]) < 0));
        return may;
    }

    // The widths of the text's beginnings, by length (measured once for all the tries of a fit).
    static std::vector<sal_Int32> beginningWidths(CellTextMeasure &measure, const OUString &text)
    {
        std::vector<sal_Int32> upTo(text.getLength() + 1, 0);
        for (sal_Int32 i = 1; i <= text.getLength(); ++i)
            upTo[i] = measure.width(text.copy(0, i));
        return upTo;
    }

    // Breaks the text into lines of near-equal width, each no wider than holds, by the widths of
    // its beginnings (every piece is measured again before it is kept); no lines when a piece that
    // may not break is wider than that.
    static std::vector<OUString> linesOf(CellTextMeasure &measure, const OUString &text, const std::vector<sal_Int32> &upTo,
                                         double holds, int atLeast, bool anywhere)
    {
        const sal_Int32 n = text.getLength();
        const std::vector<bool> may = breakPoints(text, anywhere);
        // Greedy lines no wider than bound; the breaks, or none when some piece is wider.
        const auto greedy = [&](double bound) {
            std::vector<sal_Int32> breaks;
            sal_Int32 start = 0;
            while (n - start > 0 && upTo[n] - upTo[start] > bound) {
                sal_Int32 at = -1;
                for (sal_Int32 i = start + 1; i < n && upTo[i] - upTo[start] <= bound; ++i)
                    if (may[i])
                        at = i;
                if (at < 0)
                    return std::vector<sal_Int32>{-1};
                breaks.push_back(at);
                start = at;
            }
            return breaks;
        };
        for (int count = std::max(2, atLeast); count <= n; ++count) {
            // Breaks where the text's width is an equal share, each at the nearest place it may
            // break; else the narrowest bound that keeps to count lines.
            std::vector<sal_Int32> best;
            for (int k = 1; k < count; ++k) {
                const double share = upTo[n] * double(k) / count;
                sal_Int32 at = -1;
                for (sal_Int32 i = best.empty() ? 1 : best.back() + 1; i < n; ++i)
                    if (may[i] && (at < 0 || std::abs(upTo[i] - share) < std::abs(upTo[at] - share)))
                        at = i;
                if (at < 0)
                    break;
                best.push_back(at);
            }
            bool shared = static_cast<int>(best.size()) == count - 1;
            for (size_t k = 0; shared && k <= best.size(); ++k)
                shared = (k == best.size() ? upTo[n] : upTo[best[k]]) - (k == 0 ? 0 : upTo[best[k - 1]]) <= holds;
            if (!shared) {
                double lo = upTo[n] / double(count) - 1, hi = holds;
                best = greedy(hi);
                if (!best.empty() && best.front() < 0)
                    return {};
                if (static_cast<int>(best.size()) + 1 > count)
                    continue;
                while (hi - lo > 5) {
                    const double mid = (lo + hi) / 2;
                    const std::vector<sal_Int32> b = greedy(mid);
                    if ((b.empty() || b.front() >= 0) && static_cast<int>(b.size()) + 1 <= count) {
                        hi = mid;
                        best = b;
                    } else {
                        lo = mid;
                    }
                }
            }
            std::vector<OUString> lines;
            sal_Int32 start = 0;
            bool fits = true;
            best.push_back(n);
            for (sal_Int32 end : best) {
                OUString line = text.copy(start, end - start).trim();
                fits = fits && measure.width(line) <= holds;
                lines.push_back(line);
                start = end;
            }
            if (fits)
                return lines;
        }
        return {};
    }

    // The lines as paragraphs of the cell's text (a line break in a written string stays none).
    static void setLines(const Reference<text::XText> &cellText, const std::vector<OUString> &lines)
    {
        cellText->setString(OUString());
        Reference<text::XTextRange> end(cellText->createTextCursor(), UNO_QUERY_THROW);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cellText->insertControlCharacter(end, text::ControlCharacter::PARAGRAPH_BREAK, false);
            cellText->insertString(end, lines[i], false);
        }
    }

    // Writes the text in lines of near-equal width (linesOf), each its own paragraph, the row as
    // high as they need. Checked on the office's own layout: the row must be as high with the cell
    // wrapping as with its lines standing unbroken, which is the height of the lines as they are,
    // in their own fonts (a line that starts with a Latin letter and holds Chinese is taller than
    // one of either alone). Should the office break a line all the same (its layout measures
    // glyphs a little wider than the page), the text takes a line more; after the last try the
    // lines stand as they are, unwrapped, never in the office's own breaks.
    static void writeInLines(const Reference<text::XText> &cellText, const Reference<beans::XPropertySet> &rowProps,
                             CellTextMeasure &measure, const OUString &text, double holds)
    {
        // The row's height for its texts, the cell wrapping or not. (A row that takes its text's
        // height already is fitted again only when told anew.)
        const auto rowHeight = [&](bool wraps) {
            Reference<beans::XPropertySet>(cellText, UNO_QUERY_THROW)->setPropertyValue("IsTextWrapped", uno::Any(wraps));
            rowProps->setPropertyValue("OptimalHeight", uno::Any(false));
            rowProps->setPropertyValue("OptimalHeight", uno::Any(true));
            sal_Int32 height = 0;
            rowProps->getPropertyValue("Height") >>= height;
            return height;
        };
        const std::vector<sal_Int32> upTo = beginningWidths(measure, text);
        std::vector<OUString> lines;
        for (int atLeast = 2; atLeast < 2 + 3; ++atLeast) {
            std::vector<OUString> tried = linesOf(measure, text, upTo, holds, atLeast, false);
            if (tried.empty())
                break;
            lines = std::move(tried);
            setLines(cellText, lines);
            const sal_Int32 own = rowHeight(false);
            if (rowHeight(true) <= own)
                return;
            atLeast = static_cast<int>(lines.size());
        }
        // A piece that may not break wider than the room (a run of marks): broken where it must.
        if (lines.empty())
            lines = linesOf(measure, text, upTo, holds, 2, true);
        if (lines.empty()) {
            // A single character wider than its room: the office's own wrapping is all there is.
            cellText->setString(text);
            rowHeight(true);
            return;
        }
        setLines(cellText, lines);
        rowHeight(false);
    }

    // The texts of a row grown for a wrapped text stand at its top, so that a label reads beside
    // the first line of its value.
    void labelsBesideFirstLine(int row)
    {
        Reference<sheet::XSheetCellCursor> cursor = activeSheet()->createCursor();
        Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
        const sal_Int32 lastColumn = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress().EndColumn;
        Reference<beans::XPropertySet> cells(activeSheet()->getCellRangeByPosition(0, row - 1, lastColumn, row - 1),
                                             UNO_QUERY_THROW);
        cells->setPropertyValue("VertJustify", uno::Any(sal_Int32(table::CellVertJustify2::TOP)));
    }

    // A cell fitted before gets the template's sizes, margins and shrinking back before its new
    // text is fitted (a title that gets its reprint mark): fitted from the template's look, not
    // from the last fit. (A row grown for the old text keeps its height.)
    void restoreTemplateLook(int row, int column, const Reference<beans::XPropertySet> &props)
    {
        const auto it = m_fitted.find({row, column});
        if (it == m_fitted.end())
            return;
        if (!it->second.text.isEmpty())
            Reference<text::XText>(props, UNO_QUERY_THROW)->setString(it->second.text);
        for (int i = 0; i < 3; ++i)
            props->setPropertyValue(OUString::createFromAscii(kSizeNames[i]), uno::Any(it->second.sizes[i]));
        props->setPropertyValue("ParaLeftMargin", uno::Any(it->second.left));
        props->setPropertyValue("ParaRightMargin", uno::Any(it->second.right));
        props->setPropertyValue("IsTextWrapped", uno::Any(it->second.wraps));
        props->setPropertyValue("ShrinkToFit", uno::Any(it->second.shrinks));
        m_fitted.erase(it);
    }

    void alignCellRight(int row, int column) override
    {
        call("Cells", [&] {
            Reference<beans::XPropertySet> props(cell(row, column), UNO_QUERY_THROW);
            props->setPropertyValue("HoriJustify", uno::Any(table::CellHoriJustify_RIGHT));
        });
    }

    void setRowHeight(int row, double points) override
    {
        call("RowHeight", [&] {
            Reference<table::XColumnRowRange> rowRange(activeSheet(), UNO_QUERY_THROW);
            Reference<beans::XPropertySet> rowProps(rowRange->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
            if (points <= 0) {
                rowProps->setPropertyValue("IsVisible", uno::Any(false));
            } else {
                rowProps->setPropertyValue("IsVisible", uno::Any(true));
                rowProps->setPropertyValue("Height", uno::Any(toHmm(points)));
            }
        });
    }

    OfficeRect rangeRect(int topRow, int leftColumn, int bottomRow, int rightColumn) override
    {
        return call("Range", [&] {
            Reference<table::XCellRange> range =
                activeSheet()->getCellRangeByPosition(leftColumn - 1, topRow - 1, rightColumn - 1, bottomRow - 1);
            Reference<beans::XPropertySet> rangeProps(range, UNO_QUERY_THROW);
            awt::Point pos;
            awt::Size size;
            rangeProps->getPropertyValue("Position") >>= pos;
            rangeProps->getPropertyValue("Size") >>= size;
            return OfficeRect{toPoints(pos.X), toPoints(pos.Y), toPoints(size.Width), toPoints(size.Height)};
        });
    }

    int mergeAreaColumns(int row, int column) override
    {
        return call("MergeArea", [&] {
            Reference<sheet::XCellRangeAddressable> addr(mergedArea(row, column), UNO_QUERY_THROW);
            table::CellRangeAddress a = addr->getRangeAddress();
            return static_cast<int>(a.EndColumn - a.StartColumn + 1);
        });
    }

    int insertPicture(const QString &filePath) override
    {
        return call("Pictures.Insert", [&] {
            if (!m_graphics.is())
                m_graphics = graphic::GraphicProvider::create(m_context);
            Reference<graphic::XGraphicProvider> provider = m_graphics;
            Sequence<beans::PropertyValue> args = props({prop("URL", uno::Any(officeUrl(filePath)))});
            Reference<graphic::XGraphic> graphic = provider->queryGraphic(args);
            if (!graphic.is())
                throw OfficeError("not a picture: " + filePath.toStdString());
            Reference<lang::XMultiServiceFactory> factory(document(), UNO_QUERY_THROW);
            Reference<drawing::XShape> shape(
                factory->createInstance("com.sun.star.drawing.GraphicObjectShape"), UNO_QUERY_THROW);
            Reference<drawing::XDrawPageSupplier> pageSupplier(activeSheet(), UNO_QUERY_THROW);
            Reference<drawing::XShapes> page(pageSupplier->getDrawPage(), UNO_QUERY_THROW);
            page->add(shape);
            // The graphic is embedded, not linked: the file may go away right after.
            Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->setPropertyValue("Graphic", uno::Any(graphic));
            m_pictures.push_back(shape);
            return static_cast<int>(m_pictures.size()) - 1;
        });
    }

    // An inserted graphic has no size of its own in Calc: the one the picture file states (its
    // pixels at 96 dpi when it states none).
    static awt::Size naturalSize(const Reference<drawing::XShape> &shape)
    {
        Reference<graphic::XGraphic> graphic;
        Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->getPropertyValue("Graphic") >>= graphic;
        Reference<beans::XPropertySet> graphicProps(graphic, UNO_QUERY_THROW);
        awt::Size size;
        graphicProps->getPropertyValue("Size100thMM") >>= size;
        if (size.Width <= 0 || size.Height <= 0) {
            awt::Size pixels;
            graphicProps->getPropertyValue("SizePixel") >>= pixels;
            size = awt::Size(pixels.Width * 2540 / 96, pixels.Height * 2540 / 96);
        }
        return size;
    }

    void placePicture(int picture, bool lockAspectRatio, const OfficeRect &rect) override
    {
        if (picture < 0 || picture >= static_cast<int>(m_pictures.size()))
            throw OfficeError("no such picture");
        // The size is set exactly as given, so a locked aspect ratio has nothing to keep.
        (void)lockAspectRatio;
        call("ShapeRange", [&] {
            const Reference<drawing::XShape> &shape = m_pictures[picture];
            shape->setPosition(awt::Point(toHmm(rect.left), toHmm(rect.top)));
            if (rect.width > 0 && rect.height > 0)
                shape->setSize(awt::Size(toHmm(rect.width), toHmm(rect.height)));
            else
                shape->setSize(naturalSize(shape));
            keepOnPage(shape);
        });
    }

    // A print range the template names grows to hold a picture placed past it: a QR code over
    // rows the template leaves empty prints whole. (Without one, the office prints every picture.)
    void keepOnPage(const Reference<drawing::XShape> &shape)
    {
        Reference<sheet::XPrintAreas> areas(activeSheet(), UNO_QUERY);
        if (!areas.is() || areas->getPrintAreas().getLength() != 1)
            return;
        table::CellRangeAddress range = areas->getPrintAreas()[0];
        const awt::Point at = shape->getPosition();
        const awt::Size size = shape->getSize();
        const auto cellAt = [&](sal_Int32 column, sal_Int32 row) {
            awt::Point p;
            Reference<beans::XPropertySet>(activeSheet()->getCellByPosition(column, row), UNO_QUERY_THROW)
                ->getPropertyValue("Position") >>= p;
            return p;
        };
        constexpr sal_Int32 kFarthest = 1000; // rows or columns a ticket could reach
        const table::CellRangeAddress before = range;
        while (range.EndRow < kFarthest && cellAt(0, range.EndRow + 1).Y < at.Y + size.Height)
            ++range.EndRow;
        while (range.EndColumn < kFarthest && cellAt(range.EndColumn + 1, 0).X < at.X + size.Width)
            ++range.EndColumn;
        if (range.EndRow != before.EndRow || range.EndColumn != before.EndColumn)
            areas->setPrintAreas(Sequence<table::CellRangeAddress>(&range, 1));
    }

    void setSaved(bool saved) override
    {
        call("Saved", [&] {
            Reference<util::XModifiable> modifiable(document(), UNO_QUERY_THROW);
            modifiable->setModified(!saved);
        });
    }

    QString printQueueFor(const QString &printerName) override
    {
        if (!m_options.printToPdfFile.isEmpty())
            return m_options.printToPdfFile;
        // The office "prints" to a printer it does not know without a word; a ticket that goes
        // nowhere must fail instead, so the queue is looked up first.
        QString queue;
        {
            OfficeActivity lookup(kPrinterLookup);
            queue = PrinterQueueFor(printerName);
        }
        if (queue.isEmpty())
            throw OfficeNoPrinter(printerName.trimmed().isEmpty() ? std::string("no default printer")
                                                                  : "no printer named " + printerName.toStdString());
        return queue;
    }

    void layOutFor(const QString &queue) override
    {
        // A file "print" is laid out with the office's own default printer, as it was opened.
        if (!m_options.printToPdfFile.isEmpty())
            return;
        call("ActivePrinter", [&] {
            // A new document takes the office's default printer, and lays its text out with that
            // printer's metrics (usePrinterMetrics); another queue's driver may hold a character
            // more or fewer on a line, so the rows the office fits are fitted for this one.
            Reference<view::XPrintable> printable(document(), UNO_QUERY_THROW);
            // On the queue it takes (the office's default, as a rule) the document is laid out
            // already: a ticket there pays nothing for its layout.
            if (printerOf(printable) == queue)
                return;
            printable->setPrinter(props({prop("Name", uno::Any(toOu(queue)))}));
            const QString taken = printerOf(printable);
            // The office knows the queues it found at its start: one added since is not one of
            // them, and the ticket would be laid out for another printer (and not printed).
            if (taken != queue)
                throw OfficeUnknownQueue("the office cannot lay out for the queue " + queue.toStdString() +
                                      " (it knows no such printer; it keeps " + taken.toStdString() + ")");
            fitRowsAgain();
        });
    }

    // The printer the document is laid out for and prints on.
    static QString printerOf(const Reference<view::XPrintable> &printable)
    {
        OUString name;
        for (const beans::PropertyValue &p : printable->getPrinter())
            if (p.Name == "Name")
                p.Value >>= name;
        return fromOu(name);
    }

    void printOut(const QString &queueName) override
    {
        const QString queue = queueName.isEmpty() ? printQueueFor(QString()) : queueName;
        call("PrintOut", [&] {
            if (!m_options.printToPdfFile.isEmpty()) {
                Reference<frame::XStorable> storable(document(), UNO_QUERY_THROW);
                Sequence<beans::PropertyValue> args = props({prop("FilterName", uno::Any(OUString("calc_pdf_Export")))});
                storable->storeToURL(officeUrl(m_options.printToPdfFile), args);
                return;
            }
            Reference<view::XPrintable> printable(document(), UNO_QUERY_THROW);
            if (printerOf(printable) != queue)
                printable->setPrinter(props({prop("Name", uno::Any(toOu(queue)))}));
            Sequence<beans::PropertyValue> args = props({prop("CopyCount", uno::Any(sal_Int16(1))),
                                                prop("Wait", uno::Any(true))});
            printable->print(args);
        });
    }

    void showPrintPreview() override
    {
        if (m_options.headless)
            throw OfficeError("the print preview needs a display");
        m_preview = new PreviewListener(m_options.dropPreviewOnNotices);
        m_previewSeenOn = false;
        m_previewAsked.start();
        m_previewListener = m_preview.get();
        m_previewUrl = util::URL();
        m_previewUrl.Complete = ".uno:PrintPreview";
        call("PrintPreview", [&] {
            Reference<frame::XDispatchProvider> provider(frame(), UNO_QUERY_THROW);
            util::URLTransformer::create(m_context)->parseStrict(m_previewUrl);
            m_previewDispatch = provider->queryDispatch(m_previewUrl, OUString(), 0);
            if (m_previewDispatch.is())
                m_previewDispatch->addStatusListener(m_previewListener, m_previewUrl);
            frame::DispatchHelper::create(m_context)->executeDispatch(provider, m_previewUrl.Complete, OUString(), 0,
                                                                      Sequence<beans::PropertyValue>());
        });
    }

    bool previewShowing() override
    {
        if (!m_preview.is())
            return false;
        if (officeRunning() && !previewGone())
            return true;
        if (m_previewDispatch.is()) {
            try {
                call("PrintPreview", [&] { m_previewDispatch->removeStatusListener(m_previewListener, m_previewUrl); });
            } catch (const OfficeError &) {
            }
        }
        m_previewDispatch.clear();
        m_previewListener.clear();
        m_preview.clear();
        return false;
    }

    void closeWorkbooks() override
    {
        call("WorkBooks.Close", [&] {
            if (m_doc.is()) {
                Reference<util::XCloseable> closeable(m_doc, UNO_QUERY);
                m_pictures.clear();
                m_fitted.clear();
                m_sheet.clear();
                m_viewSheet.clear();
                auto doc = m_doc;
                m_doc.clear();
                if (closeable.is())
                    closeable->close(true);
            }
        });
    }

    bool alive() override
    {
        return !m_quitDone && !m_ended && !m_watchdog.fired() && m_desktop.is() && officeRunning();
    }

    bool closedByOperator() override
    {
        return !alive() || (m_closeWatch.is() && m_closeWatch->closed());
    }

    // Any thread: the office is killed (OfficeProcess::end), and endProcess reaps the launcher.
    void endNow() override
    {
        m_ended = true;
        m_process->end();
    }

    void quit() override
    {
        if (m_quitDone)
            return;
        m_quitDone = true;
        if (!m_ended && officeRunning()) {
            try {
                closeWorkbooks();
            } catch (...) {
            }
            try {
                m_watchdog.arm(10000);
                ScopeExit disarm([this] { m_watchdog.disarm(); });
                if (m_desktop.is())
                    m_desktop->terminate();
            } catch (const uno::Exception &) {
                // The bridge goes down with the office; that is the expected way out.
            }
        }
        m_pictures.clear();
        m_sheet.clear();
        m_viewSheet.clear();
        m_graphics.clear();
        m_doc.clear();
        m_previewDispatch.clear();
        m_previewListener.clear();
        m_preview.clear();
        m_closeWatch.clear();
        m_closeListener.clear();
        m_desktop.clear();
        m_context.clear();
        endProcess();
    }

private:
    // Runs one office call under the watchdog; the office's own exceptions become OfficeError,
    // or OfficeGone when the office has gone away.
    template <class F>
    auto call(const char *what, F &&body) -> decltype(body())
    {
        if (m_ended)
            throw OfficeGone(std::string(what) + ": the office was ended");
        m_watchdog.arm(m_options.callTimeoutMs);
        ScopeExit disarm([this] { m_watchdog.disarm(); });
        try {
            return body();
        } catch (const lang::DisposedException &e) {
            m_ended = true;
            throw OfficeGone(std::string(what) + ": " + fromOu(e.Message).toStdString());
        } catch (const uno::Exception &e) {
            const std::string text = std::string(what) + ": " + fromOu(e.Message).toStdString();
            if (m_ended || m_watchdog.fired() || !officeRunning()) {
                m_ended = true;
                throw OfficeGone(text);
            }
            throw OfficeError(text);
        }
    }

    // Starts the launcher as our own child, in a session of its own (a stop key at the station's
    // terminal is not for the office), with nothing of ours open but null streams, signals at
    // their defaults and the office's own temporary folder.
    bool spawn(const QList<QByteArray> &args, const QString &scratchDir, int scratchLock, QString &why)
    {
        std::vector<char *> argv;
        for (const QByteArray &arg : args)
            argv.push_back(const_cast<char *>(arg.constData()));
        argv.push_back(nullptr);
        QList<QByteArray> env;
        for (char **e = environ; e && *e; ++e) {
            const QByteArray entry(*e);
            if (!entry.startsWith("TMPDIR=") && !entry.startsWith("TMP=") && !entry.startsWith("TEMP="))
                env << entry;
        }
        env << "TMPDIR=" + QFile::encodeName(scratchDir + "/tmp");
        m_utf8Names = officeLocale(env);
        if (!m_utf8Names)
            ErrorLog(QString("office: no UTF-8 locale on this machine; files with Chinese names cannot be opened"));
        std::vector<char *> envp;
        for (const QByteArray &entry : env)
            envp.push_back(const_cast<char *>(entry.constData()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        // The scratch folder's lock, held by the office as long as it runs (as descriptor 3).
        posix_spawn_file_actions_adddup2(&files, scratchLock, 3);
        posix_spawn_file_actions_addclosefrom_np(&files, 4);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const bool started = m_process->start(
            [&](QString &failure) -> pid_t {
                pid_t pid = 0;
                const int rc = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data());
                if (rc != 0) {
                    failure = QString("soffice did not start: ") + QString::fromLocal8Bit(strerror(rc));
                    return 0;
                }
                return pid;
            },
            why);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&files);
        return started;
    }

    // The office itself runs: its launcher, and the office process under it.
    bool officeRunning()
    {
        if (!m_process->launcherRunning())
            return false;
        for (qint64 child : ChildProcesses(m_process->pid()))
            if (ProcessRunning(child))
                return true;
        return false;
    }

    // The preview is over once the operator has closed it or the workbook it shows, whatever
    // notices came before: the office's own notice of its end, else the workbook's close, else
    // the office saying its window shows no preview now. The office says "no preview" also
    // before its preview has come on, so that answer counts only once the preview was seen on,
    // or once the office has had kPreviewComesOnMs to show it.
    bool previewGone()
    {
        if (m_preview->finished() || (m_closeWatch.is() && m_closeWatch->closed()))
            return true;
        PreviewState now = PreviewState::Untold;
        try {
            now = call("PrintPreview", [&] { return previewNow(); });
        } catch (const OfficeError &) {
            return true; // the workbook or its window is gone
        }
        if (now == PreviewState::On)
            m_previewSeenOn = true;
        if (now != PreviewState::Off)
            return false;
        return m_previewSeenOn || m_preview->seenOn() || m_previewAsked.elapsed() >= kPreviewComesOnMs;
    }

    enum class PreviewState { On, Off, Untold };
    // What the office says its workbook's window shows now.
    PreviewState previewNow()
    {
        Reference<frame::XFrame> f = frame();
        if (!f.is())
            return PreviewState::Off;
        Reference<frame::XDispatchProvider> provider(f, UNO_QUERY_THROW);
        Reference<frame::XDispatch> dispatch = provider->queryDispatch(m_previewUrl, OUString(), 0);
        if (!dispatch.is())
            return PreviewState::Untold;
        rtl::Reference<PreviewListener> probe = new PreviewListener;
        Reference<frame::XStatusListener> listener = probe.get();
        dispatch->addStatusListener(listener, m_previewUrl);
        dispatch->removeStatusListener(listener, m_previewUrl);
        if (!probe->heard())
            return PreviewState::Untold;
        return probe->on() ? PreviewState::On : PreviewState::Off;
    }

    void watchClose()
    {
        if (m_closeWatch.is() || !m_doc.is())
            return;
        Reference<util::XCloseBroadcaster> broadcaster(m_doc, UNO_QUERY);
        if (!broadcaster.is())
            return;
        m_closeWatch = new CloseWatch;
        m_closeListener = m_closeWatch.get();
        broadcaster->addCloseListener(m_closeListener);
    }

    Reference<sheet::XSpreadsheetDocument> document()
    {
        if (!m_doc.is())
            throw OfficeError("no workbook open");
        return m_doc;
    }

    Reference<container::XIndexAccess> sheetsIndex()
    {
        return Reference<container::XIndexAccess>(document()->getSheets(), UNO_QUERY_THROW);
    }

    Reference<sheet::XSpreadsheet> sheetAt(int index)
    {
        Reference<container::XIndexAccess> sheets = sheetsIndex();
        if (index < 1 || index > sheets->getCount())
            throw OfficeError("no sheet number " + std::to_string(index));
        return Reference<sheet::XSpreadsheet>(sheets->getByIndex(index - 1), UNO_QUERY_THROW);
    }

    // A workbook made from a template whose sheet is named like the office's default first sheet
    // but in another case ("sheet1") gets that sheet renamed to "sheet1 -1" on import. The
    // template's own name is put back, so that the ticket finds its sheet.
    void repairImportedSheetNames()
    {
        Reference<container::XIndexAccess> sheets = sheetsIndex();
        Reference<container::XNameAccess> byName(sheets, UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            Reference<container::XNamed> named(sheets->getByIndex(i), UNO_QUERY_THROW);
            const QString name = fromOu(named->getName());
            if (!name.endsWith(" -1"))
                continue;
            const QString original = name.chopped(3);
            if (original.compare("Sheet1", Qt::CaseInsensitive) == 0 && !byName->hasByName(toOu(original)))
                named->setName(toOu(original));
        }
    }

    Reference<sheet::XSpreadsheet> activeSheet()
    {
        if (!m_sheet.is())
            throw OfficeError("no active sheet");
        return m_sheet;
    }

    void makeActive(const Reference<sheet::XSpreadsheet> &target)
    {
        if (m_sheet != target)
            m_fitted.clear();
        m_sheet = target;
        // The view redraws on every change; a sheet it already shows stays.
        if (m_viewSheet == target)
            return;
        Reference<frame::XModel> model(document(), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
        if (view.is())
            view->setActiveSheet(target);
        m_viewSheet = target;
    }

    Reference<table::XCell> cell(int row, int column)
    {
        if (row < 1 || column < 1)
            throw OfficeError("no such cell");
        return activeSheet()->getCellByPosition(column - 1, row - 1);
    }

    // The workbook's window; none before a workbook is open.
    Reference<frame::XFrame> frame()
    {
        if (!m_doc.is())
            return Reference<frame::XFrame>();
        Reference<frame::XModel> model(m_doc, UNO_QUERY_THROW);
        Reference<frame::XController> controller = model->getCurrentController();
        return controller.is() ? controller->getFrame() : Reference<frame::XFrame>();
    }

    // Waits a bounded time for the office to end (it takes a second or two to write its profile
    // and go), then ends it by force; the launcher is reaped and the scratch folder removed.
    void endProcess() { m_process->finish(10000); }

    // A file's address for the office; the office can open a name that is not ASCII only with a
    // UTF-8 locale.
    OUString officeUrl(const QString &path) const
    {
        bool ascii = true;
        for (QChar c : path)
            ascii = ascii && c.unicode() < 0x80;
        if (!ascii && !m_utf8Names)
            throw OfficeUnusable(kOfficeNoUtf8LocaleText);
        return fileUrl(path);
    }

    LibreOfficeOptions m_options;
    std::shared_ptr<OfficeProcess> m_process;
    QString m_profileDir;
    QString m_pipe;
    bool m_utf8Names = true;
    std::atomic<bool> m_ended{false};
    bool m_visible = false;
    bool m_quitDone = false;
    CallWatchdog m_watchdog;
    Reference<uno::XComponentContext> m_context;
    Reference<frame::XDesktop2> m_desktop;
    Reference<sheet::XSpreadsheetDocument> m_doc;
    Reference<sheet::XSpreadsheet> m_sheet;
    Reference<sheet::XSpreadsheet> m_viewSheet; // the sheet the view shows, when known
    std::vector<Reference<drawing::XShape>> m_pictures;
    // The cells of the workbook whose text was fitted (fitTextInCell), with the template's sizes,
    // margins and shrinking.
    struct FittedCell {
        float sizes[3];
        sal_Int32 left, right;
        bool shrinks;
        OUString text; // as written, where the fit broke it into lines
        bool wraps = false; // the template wraps the cell (its right margin kept its lines off the edge)
    };
    std::map<std::pair<int, int>, FittedCell> m_fitted;
    static constexpr const char *kSizeNames[3] = {"CharHeight", "CharHeightAsian", "CharHeightComplex"};
    // What a written text may take of its room, by the page's measure: the rest is spare for the
    // office's own layout, which places glyphs on its layout device's grid and so measures a
    // text about 1 % wider than the page draws it at 10 pt (a text it finds wider than its cell
    // widens the printed range by a column, and the page shrinks or moves).
    static constexpr double kFitSpare = 0.985;
    // How much wider than its size a full-width character may stand on that grid.
    static constexpr double kGridSpare = 1.02;
    // How near (1/100 mm) a wrapped line may end to its cell's edge before the office's two
    // measures of it may differ on where it breaks.
    static constexpr sal_Int32 kLineEdge = 30;
    // How far (1/100 mm) past its cell's edge the page may still draw a line whole that the row's
    // measure breaks (a text of Chinese with Latin letters or marks: 0.7-1.5 mm on a 143 mm note).
    static constexpr sal_Int32 kPageLineExcess = 200;
    Reference<graphic::XGraphicProvider> m_graphics;
    // Whether the office lays out text with the printer's metrics: -1 not known yet.
    int m_printerMetrics = -1;
    rtl::Reference<CloseWatch> m_closeWatch;
    Reference<util::XCloseListener> m_closeListener;
    rtl::Reference<PreviewListener> m_preview;
    bool m_previewSeenOn = false;
    QElapsedTimer m_previewAsked;
    Reference<frame::XStatusListener> m_previewListener;
    Reference<frame::XDispatch> m_previewDispatch;
    util::URL m_previewUrl;
};

std::mutex g_factoryLock;
OfficeFactory g_factory;

} // namespace

LibreOfficeOptions DefaultLibreOfficeOptions()
{
    LibreOfficeOptions options;
    // Without a window plug-in (the "nogui" office) the office can only run headless.
    const bool windowPlugin = !QDir(QString::fromLatin1(kOfficeProgramDir)).entryList({"libvclplug_*.so"}).isEmpty();
    const QString platform = QGuiApplication::platformName();
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    options.headless = !windowPlugin || noDisplay || platform == "offscreen" || platform == "minimal";
    return options;
}

bool LibreOfficeInstalled()
{
    return QFileInfo::exists(QString::fromLatin1(kOfficeProgramDir) + "/soffice.bin")
           && QFileInfo::exists(QString::fromLatin1(kOfficeProgramDir) + "/oosplash");
}

std::unique_ptr<OfficeApplication> StartLibreOffice(const LibreOfficeOptions &options)
{
    // An end of the offices that comes while this start is under way ends this office too.
    const quint64 endsSeen = officeEndsSoFar();
    // A station on its way out starts nothing that could outlive it.
    if (StationStopRequested()) {
        ErrorLog("LibreOffice start refused: the station is stopping");
        return nullptr;
    }
    // Set once for the process, before any office is spawned. The office bridge writes to its
    // socket without MSG_NOSIGNAL: an office that closes its end (it quits, dies or is ended)
    // while a release or a call is on its way would end our process with SIGPIPE. Ignored, the
    // write fails and the bridge reports the office gone. A handler the program set itself is left
    // alone. The bridge's bootstrap file goes into the environment here and nowhere later: another
    // thread may be spawning an office from the environment at any time after this.
    static std::once_flag processSetUp;
    std::call_once(processSetUp, [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
            && !(current.sa_flags & SA_SIGINFO))
            ::signal(SIGPIPE, SIG_IGN);
        const QByteArray rc = QByteArray("vnd.sun.star.pathname:") + kOfficeProgramDir + "/fundamentalrc";
        ::setenv("URE_BOOTSTRAP", rc.constData(), 0);
    });
    auto app = std::make_unique<LibreOfficeApplication>(options, endsSeen);
    QString why;
    if (!app->start(why)) {
        ErrorLog("LibreOffice start failed: " + why);
        qWarning("LibreOffice start failed: %s", qPrintable(why));
        return nullptr;
    }
    return app;
}

std::unique_ptr<OfficeApplication> CreateOfficeApplication()
{
    OfficeFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory();
    return StartLibreOffice(DefaultLibreOfficeOptions());
}

void SetOfficeFactory(OfficeFactory factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

void EndOfficesNow()
{
    std::vector<std::shared_ptr<OfficeProcess>> offices;
    {
        OfficeProcesses &all = officeProcesses();
        std::lock_guard<std::mutex> guard(all.lock);
        ++all.ends;
        for (const std::weak_ptr<OfficeProcess> &p : all.list)
            if (std::shared_ptr<OfficeProcess> office = p.lock())
                offices.push_back(std::move(office));
    }
    for (const std::shared_ptr<OfficeProcess> &office : offices) {
        if (office->pid() > 0)
            ErrorLog(QString("ending the office (pid %1) at the station's stop").arg(office->pid()));
        office->end();
    }
    // Each is killed by now; reaping it and removing its folder take a moment, in which the
    // window goes on.
    for (const std::shared_ptr<OfficeProcess> &office : offices)
        office->finish(0, true);
}

CellTextMeasure::CellTextMeasure(const Reference<lang::XMultiServiceFactory> &factory, const Reference<drawing::XShapes> &page,
                                 const Reference<beans::XPropertySet> &cell)
    : m_page(page), m_cell(cell)
{
    m_shape.set(factory->createInstance("com.sun.star.drawing.TextShape"), UNO_QUERY_THROW);
    page->add(m_shape);
    Reference<beans::XPropertySet> props(m_shape, UNO_QUERY_THROW);
    props->setPropertyValue("TextAutoGrowWidth", uno::Any(true));
    props->setPropertyValue("TextAutoGrowHeight", uno::Any(true));
    props->setPropertyValue("TextWordWrap", uno::Any(false));
    for (const char *inset : {"TextLeftDistance", "TextRightDistance", "TextUpperDistance", "TextLowerDistance"})
        props->setPropertyValue(OUString::createFromAscii(inset), uno::Any(sal_Int32(0)));
}

CellTextMeasure::~CellTextMeasure()
{
    try {
        m_page->remove(m_shape);
    } catch (const uno::Exception &) {
        // The office went away; its caller hears of it on its next call.
    }
}

void CellTextMeasure::setSizes(const float sizes[3])
{
    std::copy(sizes, sizes + 3, m_sizes);
    m_sized = true;
}

// The cell's font and Asian typography, read once; they go on after the text (the shape applies
// them to the text it holds), in one call.
void CellTextMeasure::applyFont()
{
    if (!m_names.hasElements()) {
        // Sorted, as a multiple set wants them.
        std::vector<OUString> names;
        for (const char *name : {"CharFontFamily", "CharFontFamilyAsian", "CharFontName", "CharFontNameAsian",
                                 "CharFontNameComplex", "CharFontPitch", "CharFontPitchAsian", "CharHeight",
                                 "CharHeightAsian", "CharHeightComplex", "CharLocale", "CharLocaleAsian", "CharPosture",
                                 "CharPostureAsian", "CharWeight", "CharWeightAsian", "CharWeightComplex",
                                 "ParaIsCharacterDistance", "ParaIsForbiddenRules", "ParaIsHangingPunctuation"})
            names.push_back(OUString::createFromAscii(name));
        m_names = Sequence<OUString>(names.data(), static_cast<sal_Int32>(names.size()));
        m_values = Reference<beans::XMultiPropertySet>(m_cell, UNO_QUERY_THROW)->getPropertyValues(m_names);
    }
    Sequence<uno::Any> values = m_values;
    if (m_sized) {
        for (sal_Int32 i = 0; i < m_names.getLength(); ++i) {
            if (m_names[i] == "CharHeight")
                values.getArray()[i] <<= m_sizes[0];
            else if (m_names[i] == "CharHeightAsian")
                values.getArray()[i] <<= m_sizes[1];
            else if (m_names[i] == "CharHeightComplex")
                values.getArray()[i] <<= m_sizes[2];
        }
    }
    Reference<beans::XMultiPropertySet>(m_shape, UNO_QUERY_THROW)->setPropertyValues(m_names, values);
}

void CellTextMeasure::setWrapping(bool wraps)
{
    if (m_wraps == wraps)
        return;
    Reference<beans::XPropertySet> props(m_shape, UNO_QUERY_THROW);
    props->setPropertyValue("TextAutoGrowWidth", uno::Any(!wraps));
    props->setPropertyValue("TextWordWrap", uno::Any(wraps));
    m_wraps = wraps;
}

sal_Int32 CellTextMeasure::height(const OUString &text, sal_Int32 width)
{
    setWrapping(true);
    m_shape->setSize(awt::Size(width, 1));
    Reference<text::XTextRange>(m_shape, UNO_QUERY_THROW)->setString(text);
    applyFont();
    return m_shape->getSize().Height;
}

sal_Int32 CellTextMeasure::width(const OUString &text)
{
    setWrapping(false);
    Reference<text::XTextRange>(m_shape, UNO_QUERY_THROW)->setString(text);
    applyFont();
    return m_shape->getSize().Width;
}

sal_Int32 TextWidthInCellFont(const Reference<lang::XMultiServiceFactory> &factory, const Reference<drawing::XShapes> &page,
                              const Reference<beans::XPropertySet> &cell, const OUString &text)
{
    return CellTextMeasure(factory, page, cell).width(text);
}
