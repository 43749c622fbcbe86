// The office layer on the installed LibreOffice Calc: what the tickets rely on beyond filling
// cells (literal text, geometry, merges, hidden rows, embedded pictures, the office going away).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <iostream>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "OfficeScratch.h"
#include "OfficeTestSupport.h"
#include "TicketOffice.h"

TEST(LibreOfficeCalc, SheetCellsGeometryAndPictures)
{
    ASSERT_TRUE(LibreOfficeInstalled());
    OfficeTestBench bench;
    ASSERT_TRUE(bench.makeTemplates({"entry.fods"}, {bench.path("entry.xlsx")}));
    {
        std::unique_ptr<OfficeApplication> app = StartLibreOffice(bench.options(bench.path("out.pdf")));
        ASSERT_TRUE(app);
        app->setVisible(false);
        app->addWorkbook(bench.path("entry.xlsx"));
        EXPECT_EQ(app->sheetCount(), 3);
        EXPECT_EQ(app->sheetName(1), "封面");
        app->activateSheet("SHEET1"); // names compare without regard to case
        EXPECT_EQ(app->activeSheetName(), "sheet1");
        EXPECT_THROW(app->activateSheet("没有这页"), OfficeError);
        EXPECT_EQ(app->cellText(2, 1), "进场过磅单");

        // Outside text is text: nothing that looks like a formula is evaluated.
        struct Case {
            QString text;
        } cases[] = {{"=1+1"}, {"=HYPERLINK(\"http://x\")"}, {"+1"}, {"@SUM(1)"}, {"粤A12345"}};
        for (const Case &c : cases) {
            app->setCellText(9, 2, c.text);
            EXPECT_EQ(app->cellText(9, 2), c.text) << c.text.toStdString();
        }

        // Column A 30 mm, B..D 60 mm, rows 8 mm: A15:C20 is 150 mm by 48 mm.
        const OfficeRect r = app->rangeRect(15, 1, 20, 3);
        EXPECT_NEAR(r.width, 150 * 72 / 25.4, 1.0);
        EXPECT_NEAR(r.height, 48 * 72 / 25.4, 1.0);
        EXPECT_NEAR(r.left, 0, 0.5);
        EXPECT_NEAR(r.top, 14 * 8 * 72 / 25.4, 1.0);
        EXPECT_EQ(app->mergeAreaColumns(4, 3), 1);

        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        const QString bmp = bench.path("p.bmp");
        ASSERT_TRUE(image.save(bmp, "BMP"));
        const int picture = app->insertPicture(bmp);
        app->placePicture(picture, false, OfficeRect{r.left + 5, r.top + 5, 34, 34});
        QFile::remove(bmp); // embedded: the file may go at once
        EXPECT_THROW(app->insertPicture(bench.path("missing.bmp")), OfficeError);

        app->setRowHeight(3, 0);
        app->setSaved(true);
        app->printOut(QString());
        app->closeWorkbooks();
        app->quit();
    }
    EXPECT_EQ(bench.officesRunning(), 0);
    const QString text = PdfText(bench.path("out.pdf"));
    EXPECT_TRUE(text.contains("进场过磅单"));
    EXPECT_FALSE(text.contains("称重序号")) << "row 3 is hidden";
    EXPECT_EQ(PdfImageCount(bench.path("out.pdf")), 1);
}

TEST(LibreOfficeCalc, OfficesAreNotLeftBehindAndFailuresAreOfficeErrors)
{
    OfficeTestBench bench;
    std::unique_ptr<OfficeApplication> app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    ASSERT_GT(bench.officesRunning(), 0);
    // An instance never shown is not left behind when it is dropped.
    app.reset();
    EXPECT_EQ(bench.officesRunning(), 0);

    // A template that is not there is an OfficeError, not a crash.
    app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    EXPECT_THROW(app->addWorkbook(bench.path("nothing.xlsx")), OfficeError);
    // Headless, nothing can be handed to the user: showing and previewing fail.
    EXPECT_THROW(app->setVisible(true), OfficeError);
    EXPECT_FALSE(app->visible());
    EXPECT_THROW(app->showPrintPreview(), OfficeError);
    EXPECT_THROW(app->cellText(1, 1), OfficeError);
    // A printer that is not there fails the print instead of printing nowhere.
    EXPECT_THROW(app->printQueueFor("没有这台打印机-4711"), OfficeNoPrinter);
    app->quit();
    EXPECT_EQ(bench.officesRunning(), 0);

    QFile csv(bench.path("x.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n");
    csv.close();
    OfficeWatch watch(QUrl::fromLocalFile(bench.path("profile")).toEncoded());
    auto nothingLeft = [&](const QList<qint64> &processes) {
        QElapsedTimer clock;
        clock.start();
        auto anyLeft = [&] {
            for (qint64 pid : processes)
                if (OfficeWatch::exists(pid))
                    return true;
            return false;
        };
        while (anyLeft() && clock.elapsed() < 5000)
            QThread::msleep(20);
        return !anyLeft() && bench.officesRunning() == 0;
    };

    // An office that dies on the way (its soffice.bin killed): it counts as ended, its calls fail
    // as OfficeGone, quit returns, and nothing of it is left, not even a process nobody reaped.
    app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    QList<qint64> processes = bench.officePids();
    QList<qint64> offices = watch.offices();
    ASSERT_EQ(offices.size(), 1);
    ::kill(static_cast<pid_t>(offices[0]), SIGKILL);
    QElapsedTimer clock;
    clock.start();
    while (app->alive() && clock.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(app->alive());
    EXPECT_THROW(app->addWorkbook(bench.path("x.csv")), OfficeGone);
    app->quit();
    EXPECT_TRUE(nothingLeft(processes));

    // An office that hangs (stopped): it is there, only it does not answer. A call fails after the
    // office's own last-resort limit, and the office is ended.
    LibreOfficeOptions quick = bench.options();
    quick.callTimeoutMs = 1500;
    app = StartLibreOffice(quick);
    ASSERT_TRUE(app);
    processes = bench.officePids();
    offices = watch.offices();
    ASSERT_EQ(offices.size(), 1);
    watch.stop(offices[0]);
    EXPECT_TRUE(app->alive());
    EXPECT_THROW(app->addWorkbook(bench.path("x.csv")), OfficeGone);
    EXPECT_FALSE(app->alive());
    app->quit();
    EXPECT_TRUE(nothingLeft(processes));

    // Ended from another thread while a call waits (a caller's time limit passed): the call
    // returns at once.
    app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    processes = bench.officePids();
    offices = watch.offices();
    ASSERT_EQ(offices.size(), 1);
    watch.stop(offices[0]);
    std::thread caller([&app] {
        QThread::msleep(500);
        app->endNow();
    });
    clock.restart();
    EXPECT_THROW(app->addWorkbook(bench.path("x.csv")), OfficeGone);
    EXPECT_LT(clock.elapsed(), 5000);
    caller.join();
    app->quit();
    EXPECT_TRUE(nothingLeft(processes));
    EXPECT_EQ(watch.leftovers(), QStringList());
}

namespace {

// A stand-in for an office process: a shell that waits on a pipe, with the given arguments and
// environment. It starts no child (which would carry them too until it runs its own program); it
// ends when it is killed or the stand-in is dropped, and is reaped on a thread of its own.
class StandInOffice {
public:
    // lockFile: a file whose lock it holds for its life (as an office holds its scratch folder's).
    StandInOffice(const QList<QByteArray> &args, const QList<QByteArray> &env, const QString &lockFile = QString())
    {
        const int lock = lockFile.isEmpty() ? -1 : ::open(QFile::encodeName(lockFile).constData(), O_RDWR);
        if (lock >= 0)
            EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        // Everything the child needs is made before the fork: it only redirects and runs.
        std::vector<const char *> argv{"/bin/sh", "-c", "read line"};
        for (const QByteArray &arg : args)
            argv.push_back(arg.constData());
        argv.push_back(nullptr);
        std::vector<const char *> envp;
        for (const QByteArray &entry : env)
            envp.push_back(entry.constData());
        envp.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execve(argv[0], const_cast<char *const *>(argv.data()), const_cast<char *const *>(envp.data()));
            ::_exit(127);
        }
        ::close(fds[0]);
        if (lock >= 0)
            ::close(lock); // the child holds it
        m_input = fds[1];
        if (m_pid > 0)
            m_reaper = std::thread([this] {
                ::waitpid(m_pid, &m_status, 0);
                m_reaped = true;
            });
    }
    ~StandInOffice()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0 && !ended(5000))
            ::kill(m_pid, SIGKILL);
        if (m_reaper.joinable())
            m_reaper.join();
    }
    StandInOffice(const StandInOffice &) = delete;
    StandInOffice &operator=(const StandInOffice &) = delete;

    pid_t pid() const { return m_pid; }
    // Whether it has ended (and was reaped) within ms.
    bool ended(int ms) const
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_reaped && waited.elapsed() < ms)
            QThread::msleep(20);
        return m_reaped;
    }
    bool killed() const { return m_reaped && WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_status = 0;
    std::atomic<bool> m_reaped{false};
    std::thread m_reaper;
};

// The id of a program that ran and has ended.
qint64 EndedProgramId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// A scratch folder as a station makes it: its lock file in it, free (its station has ended).
QString MakeScratchFolder(const QString &parent, const QString &name)
{
    const QString folder = parent + "/" + name;
    EXPECT_TRUE(QDir().mkpath(folder + "/tmp/lu1234.tmp"));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    WriteFileBytes(folder + "/" + kOfficeScratchLock, "");
    return folder;
}

// A lock held by this program on a file, as a running station holds its scratch folder's.
class HeldLock {
public:
    explicit HeldLock(const QString &file) : m_fd(::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC))
    {
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(m_fd); }

private:
    int m_fd;
};

} // namespace

// A station that was killed with its warm office running leaves that office on the profile and
// the scratch folders of its offices in the temporary folder. The next start that owns the
// profile ends the office first, then removes the folders that no station or office holds any
// more: an office asked to, and the station's own ticket office. Folders still in use stay: one
// of an office that outlived its station (left open for the operator), one of a station that
// runs, one without a lock file (being made, or an earlier version's), another user's; a link
// named like a scratch folder is not followed.
TEST(LibreOfficeCalc, AStaleOfficeOnTheProfileIsEndedAtTheNextStartAndLeftScratchFoldersGo)
{
    ScopedTempFolder temp;
    OfficeTestBench bench;
    ScopedProgramFolder program;
    struct Case {
        const char *name;
        QString profile;
        std::function<std::unique_ptr<OfficeApplication>()> start;
    } cases[] = {
        {"an office asked to end stale offices", bench.path("profile"),
         [&bench] {
             LibreOfficeOptions owner = bench.options();
             owner.endStaleOffices = true;
             return StartLibreOffice(owner);
         }},
        {"the station's own ticket office", program.file("OfficeProfile"), [] { return StationTicketOfficeFactory()(); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString killedStation = QString::number(EndedProgramId());
        const QString row = QString::number(++n);
        auto scratchFolder = [&](const QString &name) { return MakeScratchFolder(temp.path(), "station-office-" + name + row); };
        auto lockOf = [](const QString &folder) { return folder + "/" + kOfficeScratchLock; };
        auto usedAsTemporaryFolder = [](const QString &folder) { return "TMPDIR=" + QFile::encodeName(folder) + "/tmp"; };
        const QByteArray profile = QUrl::fromLocalFile(c.profile).toEncoded();
        auto officesOnProfile = [&] { return ProcessesWithCommandLine(profile).size(); };

        const QString staleFolder = scratchFolder(killedStation + "-Stale");
        StandInOffice stale({"stale-office", "-env:UserInstallation=" + profile}, {usedAsTemporaryFolder(staleFolder)},
                            lockOf(staleFolder));
        const QString deadFolder = scratchFolder(killedStation + "-Ended");
        const QString outlivedFolder = scratchFolder(killedStation + "-Outli");
        StandInOffice outlived({"office-left-open"}, {usedAsTemporaryFolder(outlivedFolder)}, lockOf(outlivedFolder));
        const QString runningStation = scratchFolder(killedStation + "-Runni");
        HeldLock running(lockOf(runningStation));
        const QString unlocked = scratchFolder("Ab12C");
        QFile::remove(lockOf(unlocked));
        QStringList staying{outlivedFolder, runningStation, unlocked};
        if (::geteuid() == 0) {
            const QString others = scratchFolder(killedStation + "-Other");
            EXPECT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
            staying << others;
        }
        QTemporaryDir linkTarget;
        WriteFileBytes(linkTarget.path() + "/keep.txt", "keep");
        WriteFileBytes(linkTarget.path() + "/" + kOfficeScratchLock, "");
        ASSERT_TRUE(QFile::link(linkTarget.path(), temp.path() + "/station-office-" + killedStation + "-Link" + row));

        QElapsedTimer waited;
        waited.start();
        while (officesOnProfile() == 0 && waited.elapsed() < 5000)
            QThread::msleep(20);
        EXPECT_EQ(officesOnProfile(), 1);
        std::unique_ptr<OfficeApplication> app = c.start();
        EXPECT_TRUE(app);
        EXPECT_TRUE(stale.ended(5000));
        EXPECT_TRUE(stale.killed());

        EXPECT_FALSE(QFileInfo::exists(staleFolder)) << "the killed station's office's folder";
        EXPECT_FALSE(QFileInfo::exists(deadFolder)) << "the killed station's folder";
        for (const QString &folder : staying)
            EXPECT_TRUE(QFileInfo::exists(folder + "/tmp/lu1234.tmp")) << folder.toStdString();
        EXPECT_EQ(ReadFileBytes(linkTarget.path() + "/keep.txt"), "keep");
        if (app)
            app->quit();
        EXPECT_EQ(officesOnProfile(), 0);
    }
}

namespace {

// Runs a program in a pid namespace of its own; false when this machine does not allow that.
bool PidNamespacesAllowed()
{
    QProcess probe;
    probe.start("unshare", {"--pid", "--fork", "true"});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Does the step as the user "nobody"; false when this program may not change its user.
bool AsAnotherUser(const std::function<void()> &step)
{
    if (::geteuid() != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// The sweep of scratch folders takes only what is provably this station's own and dead. Each of
// these is kept: a folder of a station that runs in another pid namespace (its pid means nothing
// here), a folder swapped for a link to another folder by a second user between the check and
// the removal (a temporary folder without the sticky bit), folders whose names differ in letter
// case. A folder of an ended station beside them goes.
TEST(LibreOfficeCalc, TheScratchSweepKeepsWhatIsNotProvablyItsOwnAndDead)
{
    ScopedTempFolder temp;
    // Anyone may write here, and the sticky bit is off: another user can rename our entries.
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0777), 0);
    const QString ended = QString::number(EndedProgramId());
    QTemporaryDir foreign; // another user's folder, which anyone may write to
    ::chmod(QFile::encodeName(foreign.path()).constData(), 0777);
    WriteFileBytes(foreign.path() + "/keep.txt", "keep");
    WriteFileBytes(foreign.path() + "/" + kOfficeScratchLock, "");

    struct Case {
        const char *name;
        // Makes the folder (or folders); answers what must still be there after the sweep, or a
        // reason to skip.
        std::function<QStringList(QString &skip)> make;
        std::function<void(const QString &)> betweenCheckAndRemoval;
    };
    std::unique_ptr<QProcess> otherNamespace;
    const Case cases[] = {
        {"a live station in another pid namespace",
         [&](QString &skip) -> QStringList {
             if (!PidNamespacesAllowed()) {
                 skip = "this machine does not allow a pid namespace (unshare --pid)";
                 return {};
             }
             const QString folder = MakeScratchFolder(temp.path(), "station-office-" + ended + "-OtherNs");
             // The station there holds its folder's lock; its pid there has ended here.
             otherNamespace = std::make_unique<QProcess>();
             otherNamespace->start("unshare", {"--pid", "--fork", "--kill-child", "flock", "--nonblock",
                                               folder + "/" + kOfficeScratchLock, "sleep", "600"});
             EXPECT_TRUE(otherNamespace->waitForStarted(10000));
             QElapsedTimer waited;
             waited.start();
             while (ProcessesWithCommandLine(QFile::encodeName(folder + "/" + kOfficeScratchLock)).size() < 2
                    && waited.elapsed() < 10000)
                 QThread::msleep(20);
             QThread::msleep(200); // flock took the lock before it started sleep
             return {folder + "/tmp/lu1234.tmp"};
         },
         {}},
        {"a swap to a link between check and removal, by a second user",
         [&](QString &skip) -> QStringList {
             if (::geteuid() != 0) {
                 skip = "acting as a second user needs root";
                 return {};
             }
             MakeScratchFolder(temp.path(), "station-office-" + ended + "-Swapped");
             return {foreign.path() + "/keep.txt", foreign.path() + "/" + kOfficeScratchLock};
         },
         [&](const QString &name) {
             if (!name.endsWith("-Swapped"))
                 return;
             const QByteArray path = QFile::encodeName(temp.path() + "/" + name);
             const QByteArray target = QFile::encodeName(foreign.path());
             EXPECT_TRUE(AsAnotherUser([&] {
                 if (::rename(path.constData(), (path + "-moved").constData()) != 0
                     || ::symlink(target.constData(), path.constData()) != 0)
                     ::_exit(3);
             }));
         }},
        {"names in other letter cases",
         [&](QString &) -> QStringList {
             return {MakeScratchFolder(temp.path(), "STATION-OFFICE-" + ended + "-Upper"),
                     MakeScratchFolder(temp.path(), "Station-Office-backup")};
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString skip;
        const QStringList kept = c.make(skip);
        if (!skip.isEmpty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << skip.toStdString() << std::endl;
            continue;
        }
        const QString dead = MakeScratchFolder(temp.path(), "station-office-" + ended + "-Ended");
        EXPECT_EQ(RemoveDeadOfficeScratchFolders(temp.path(), c.betweenCheckAndRemoval), 1);
        EXPECT_FALSE(QFileInfo::exists(dead)) << "an ended station's folder goes";
        for (const QString &path : kept)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(ReadFileBytes(foreign.path() + "/keep.txt"), "keep");
    }
    if (otherNamespace) {
        otherNamespace->kill();
        otherNamespace->waitForFinished(10000);
    }
}
