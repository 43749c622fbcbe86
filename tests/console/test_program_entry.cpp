// Starts the real program, one copy after the other, each from its own temporary program
// folder (a copy of the binary: the program finds its folder from its own path) and with
// XDG_RUNTIME_DIR and TMPDIR pointed at private folders, so that the instance lock and socket
// of these copies never meet a station running on this machine.
#include <gtest/gtest.h>

#include "Gbk.h"
#include "TestFolder.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The signals a process ignores (SigIgn of /proc/<pid>/status), bit n-1 for signal n.
quint64 ignoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

class StationCopies {
public:
    StationCopies()
    {
        QDir(m_tmp.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(m_tmp.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A program folder holding a copy of the station.
    QString makeFolder(const QString &name)
    {
        const QString dir = m_root.filePath(name);
        QDir().mkpath(dir);
        EXPECT_TRUE(QFile::copy(QStringLiteral(STATION_EXE), dir + QStringLiteral("/station")));
        QFile::setPermissions(dir + QStringLiteral("/station"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return dir;
    }

    // The installation settings, as a station folder has them (the office then starts).
    void install(const QString &folder)
    {
        QDir().mkpath(folder + QStringLiteral("/bin"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(STATION_SOURCE_DIR "/data/bin/Installation.ini"),
                                folder + QStringLiteral("/bin/Installation.ini")));
    }

    // Starts the copy in folder; env changes the environment (an empty value removes the
    // variable). Standard error is kept for the test when keepErrors is set.
    std::unique_ptr<QProcess> start(const QString &folder, const std::map<QString, QString> &changes = {},
                                    bool keepErrors = false)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmpDir());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_tmp.path());
        for (const auto &[name, value] : changes) {
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_tmp.path());
        if (!keepErrors)
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(folder + QStringLiteral("/station"), {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    QString socketPath() const { return m_tmp.filePath(QStringLiteral("runtime/zadiri")); }
    QString runtimeDir() const { return m_tmp.filePath(QStringLiteral("runtime")); }
    // The copies' temporary folder: nothing of the station's is in it.
    QString tmpDir() const
    {
        const QString dir = m_tmp.filePath(QStringLiteral("tmp"));
        QDir().mkpath(dir);
        return dir;
    }

    // The copies are killed, so their ticket offices (below their folders) are ended here.
    ~StationCopies() { EndProcessesUsing(m_root.path().toUtf8()); }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_tmp;
};

// Waits up to about 20 s (bounded) for a condition.
bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 400; ++i) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

QString dayLog(const QString &folder, const QString &tag)
{
    const QDate today = QDate::currentDate();
    return folder + QStringLiteral("/Log/Debug/") + today.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/') + tag
        + QLatin1Char('_') + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QString activationLog(const QString &folder) { return dayLog(folder, QStringLiteral("instance")); }

QString logText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? Gbk::decode(f.readAll()) : QString();
}

// True when a running copy accepts connections on the socket (a stale socket file of a dead
// copy refuses them). The probe sends nothing, so it asks for nothing.
bool answering(const QString &socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(200);
    probe.abort();
    return connected;
}

// True when some process holds a lock on the file (read from /proc/locks, so that looking takes
// no lock that a starting copy could meet).
bool lockHeld(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"
        if (fields.size() > 5 && fields.at(5).endsWith(inode))
            return true;
    }
    return false;
}

int activations(const QString &folder)
{
    return logText(activationLog(folder)).count(QLatin1String(" activate\r\n"));
}

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(10000);
}
} // namespace

TEST(ProgramEntry, SecondStartEndsWithZeroWritesNothingAndBringsFirstForward)
{
    StationCopies copies;
    const QString first = copies.makeFolder(QStringLiteral("first"));
    const QString second = copies.makeFolder(QStringLiteral("second"));

    auto running = copies.start(first);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(copies.socketPath()) || running->state() == QProcess::NotRunning; }));
    ASSERT_EQ(running->state(), QProcess::Running) << "the first copy runs its console";

    const QStringList before = filesBelow(second);
    auto again = copies.start(second);
    ASSERT_TRUE(again->waitForFinished(20000));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(filesBelow(second), before) << "the second copy writes nothing";

    EXPECT_TRUE(waitFor([&] { return activations(first) == 1; })) << "the first copy was asked to come forward";
    EXPECT_EQ(running->state(), QProcess::Running);

    // The first copy dies without cleaning up: its lock goes with it, its socket file stays.
    stop(*running);
    ASSERT_TRUE(QFile::exists(copies.socketPath()));
    auto next = copies.start(second);
    ASSERT_TRUE(waitFor([&] { return next->state() != QProcess::Running || answering(copies.socketPath()); }));
    QThread::msleep(200);
    ASSERT_EQ(next->state(), QProcess::Running) << "a new copy takes over after a crash";
    EXPECT_EQ(activations(second), 0);
    auto asker = copies.start(first);
    ASSERT_TRUE(asker->waitForFinished(20000));
    EXPECT_EQ(asker->exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return activations(second) == 1; })) << "the new copy answers on the same socket name";
    stop(*next);
}

// Without a desktop session the program says so in one line and ends non-zero before it makes
// anything; an explicit platform (the tests' offscreen) counts as one.
TEST(ProgramEntry, NoDesktopSessionEndsWithOneLine)
{
    struct Case {
        const char *name;
        QString display;
        QString line;
        QString wayland; // WAYLAND_DISPLAY
    } cases[] = {
        {"no display at all", QString(),
         QStringLiteral("station: a desktop session is needed to start (neither DISPLAY nor WAYLAND_DISPLAY is set)\n")},
        {"a display without an X server", QStringLiteral(":187"),
         QStringLiteral("station: the display :187 cannot be reached (no X server answers there, or it refuses this "
                        "user); start the station in the desktop session\n")},
        {"a name that is no display", QStringLiteral("no-display-here"),
         QStringLiteral("station: the display no-display-here cannot be reached (the name is not a display name); "
                        "start the station in the desktop session\n")},
        // The station's windows go to X: a Wayland session without X is told, and a Wayland
        // session does not spare the X check.
        {"Wayland only", QString(),
         QStringLiteral("station: the desktop session offers Wayland only (WAYLAND_DISPLAY=wayland-187, DISPLAY not "
                        "set); the station shows its windows on X: start it where DISPLAY is set (XWayland or an X "
                        "session)\n"),
         QStringLiteral("wayland-187")},
        {"Wayland and a display without an X server", QStringLiteral(":187"),
         QStringLiteral("station: the display :187 cannot be reached (no X server answers there, or it refuses this "
                        "user); start the station in the desktop session\n"),
         QStringLiteral("wayland-187")},
    };
    StationCopies copies;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = copies.makeFolder(QStringLiteral("nodisplay%1").arg(n++));
        const QStringList before = filesBelow(folder);
        auto p = copies.start(folder,
                              {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                               {QStringLiteral("DISPLAY"), c.display},
                               {QStringLiteral("WAYLAND_DISPLAY"), c.wayland}},
                              true);
        ASSERT_TRUE(p->waitForFinished(20000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(p->exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(p->readAllStandardError()), c.line);
        EXPECT_EQ(filesBelow(folder), before);
    }
}

// The lock lives in a folder of the station's user alone. When it cannot be taken for another
// reason than a running copy, the station says why (log, standard error, a message box) and
// does not start; it does not end silently.
TEST(ProgramEntry, LockThatCannotBeTakenIsToldAndNothingStarts)
{
    struct Case {
        const char *name;
        std::function<std::map<QString, QString>(StationCopies &)> prepare; // the environment changes
        QString lockPath;
    };
    StationCopies copies;
    const QString shared = copies.tmpDir() + QStringLiteral("/zadiri-%1").arg(::geteuid());
    const QString link = copies.runtimeDir() + QStringLiteral("/zadiri.lock");
    const Case cases[] = {
        {"another user made the private folder first (no runtime folder)",
         [&](StationCopies &) {
             QDir().mkpath(shared);
             EXPECT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
             return std::map<QString, QString>{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}};
         },
         shared},
        {"the lock is a link",
         [&](StationCopies &) {
             QFile::link(QStringLiteral("/dev/null"), link);
             return std::map<QString, QString>{};
         },
         link},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = copies.makeFolder(QStringLiteral("lock%1").arg(n++));
        auto p = copies.start(folder, c.prepare(copies), true);
        const QString told = QStringLiteral("无法取得单实例锁 ") + c.lockPath;
        ASSERT_TRUE(waitFor([&] { return logText(activationLog(folder)).contains(told) || p->state() != QProcess::Running; }));
        EXPECT_TRUE(logText(activationLog(folder)).contains(told)) << logText(activationLog(folder)).toStdString();
        EXPECT_FALSE(QFile::exists(dayLog(folder, QStringLiteral("ketraCementCamera_memo")))) << "no console";
        EXPECT_EQ(p->state(), QProcess::Running) << "the message waits for the operator";
        p->terminate(); // the default action: nothing of the station runs yet
        ASSERT_TRUE(p->waitForFinished(10000));
        EXPECT_TRUE(QString::fromLocal8Bit(p->readAllStandardError()).contains(told));
    }
    QFile::remove(link);
}

// A second start waits for the running copy's answer. A copy that answers late (held up in its
// start: stopped right after taking the lock, let go two seconds later) is waited for: it comes
// forward and the second ends quietly with 0. A copy that never answers (stopped for good, or a
// lock held by a process that is no station) leaves the station dead to the operator: after the
// wait the second copy says so, with the lock's path (log, standard error, a message), and
// ends with 1 once its message has closed by itself (after STATION_NOTICE_SECONDS, set short
// here), so that a start from an autostart entry or a watchdog does not hang with it.
TEST(ProgramEntry, SecondStartTellsARunningCopyThatDoesNotAnswer)
{
    struct Holder {
        std::function<void()> resume; // lets a held-up copy go on; empty: it never answers
        std::function<void()> release;
    };
    // A first copy, stopped once it holds the lock (its console may still be on its way).
    auto stoppedCopy = [](StationCopies &copies, const QString &first) {
        std::shared_ptr<QProcess> p = copies.start(first);
        EXPECT_TRUE(waitFor([&] { return lockHeld(copies.runtimeDir() + QStringLiteral("/zadiri.lock")); }));
        ::kill(static_cast<pid_t>(p->processId()), SIGSTOP);
        return p;
    };
    struct Case {
        const char *name;
        std::function<Holder(StationCopies &, const QString &first)> hold;
    };
    const Case cases[] = {
        {"a first copy that answers late",
         [&](StationCopies &copies, const QString &first) {
             std::shared_ptr<QProcess> p = stoppedCopy(copies, first);
             return Holder{[p] { ::kill(static_cast<pid_t>(p->processId()), SIGCONT); }, [p] { stop(*p); }};
         }},
        {"a first copy that is stopped",
         [&](StationCopies &copies, const QString &first) {
             std::shared_ptr<QProcess> p = stoppedCopy(copies, first);
             return Holder{nullptr, [p] {
                               ::kill(static_cast<pid_t>(p->processId()), SIGCONT);
                               stop(*p);
                           }};
         }},
        {"a lock held by a process that is no station",
         [](StationCopies &copies, const QString &) {
             const int fd = ::open(QFile::encodeName(copies.runtimeDir() + QStringLiteral("/zadiri.lock")).constData(),
                                   O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
             return Holder{nullptr, [fd] { ::close(fd); }};
         }},
    };
    StationCopies copies;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = copies.makeFolder(QStringLiteral("held%1").arg(n));
        const QString second = copies.makeFolder(QStringLiteral("asking%1").arg(n++));
        const Holder holder = c.hold(copies, first);
        const QStringList before = filesBelow(second);
        auto again = copies.start(second, {{QStringLiteral("STATION_NOTICE_SECONDS"), QStringLiteral("1")}}, true);
        const QString told = QStringLiteral("过磅程序已在运行，但10秒内没有响应（单实例锁 %1/zadiri.lock").arg(copies.runtimeDir());
        if (holder.resume) {
            QThread::msleep(2000);
            EXPECT_EQ(again->state(), QProcess::Running) << "the second copy waits for an answer";
            holder.resume();
            ASSERT_TRUE(again->waitForFinished(30000));
            EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(again->exitCode(), 0);
            EXPECT_EQ(filesBelow(second), before) << "the second copy writes nothing";
            EXPECT_TRUE(waitFor([&] { return activations(first) == 1; })) << "the first copy came forward";
            EXPECT_EQ(QString::fromLocal8Bit(again->readAllStandardError()), QString());
        } else {
            ASSERT_TRUE(waitFor([&] { return logText(activationLog(second)).contains(told) || again->state() != QProcess::Running; }));
            EXPECT_TRUE(logText(activationLog(second)).contains(told)) << logText(activationLog(second)).toStdString();
            EXPECT_FALSE(QFile::exists(dayLog(second, QStringLiteral("ketraCementCamera_memo")))) << "no console";
            ASSERT_TRUE(again->waitForFinished(30000)) << "the message closes by itself";
            EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(again->exitCode(), 1);
            EXPECT_TRUE(QString::fromLocal8Bit(again->readAllStandardError()).contains(told));
        }
        holder.release();
    }
}

// SIGTERM, SIGHUP and SIGINT end the station as its exit button does, without the password:
// exit code 0, the office ended, nothing left in the temporary folder (the office's scratch
// folders), the activation socket removed.
TEST(ProgramEntry, StopSignalsEndTheStationInOrder)
{
    struct Case {
        const char *name;
        int signal;
        bool waitForOffice;
    } cases[] = {{"SIGTERM", SIGTERM, true}, {"SIGHUP", SIGHUP, false}, {"SIGINT", SIGINT, true}};
    StationCopies copies;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.waitForOffice ? " once the office is up" : " while the office starts"));
        const QString folder = copies.makeFolder(QStringLiteral("stop%1").arg(n++));
        copies.install(folder);
        auto p = copies.start(folder);
        const QByteArray profile = (folder + QStringLiteral("/OfficeProfile")).toUtf8();
        const QString memo = dayLog(folder, QStringLiteral("ketraCementCamera_memo"));
        ASSERT_TRUE(waitFor([&] { return logText(memo).contains(QStringLiteral("重新加载配置")) || p->state() != QProcess::Running; }));
        if (c.waitForOffice) {
            QElapsedTimer waited;
            waited.start();
            while (ProcessesWithCommandLine(profile).isEmpty() && waited.elapsed() < 60000 && p->state() == QProcess::Running)
                QThread::msleep(200);
            ASSERT_FALSE(ProcessesWithCommandLine(profile).isEmpty()) << "the office came up";
            // An office that closes its socket while a call is on its way must not end the
            // station: the broken pipe is ignored and the write fails instead.
            EXPECT_TRUE(ignoredSignals(p->processId()) & (1ull << (SIGPIPE - 1)));
        }
        ASSERT_EQ(p->state(), QProcess::Running);
        ::kill(static_cast<pid_t>(p->processId()), c.signal);
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_TRUE(logText(activationLog(folder)).contains(QStringLiteral("收到停止信号 ") + QLatin1String(c.name)));
        EXPECT_TRUE(ProcessesWithCommandLine(profile).isEmpty()) << "the office was ended";
        EndProcessesUsing(profile);
        EXPECT_EQ(filesBelow(copies.tmpDir()).join(QLatin1Char(' ')).toStdString(), "") << "temporary folder left as found";
        EXPECT_FALSE(QFileInfo::exists(copies.socketPath())) << "the activation socket was removed";
    }
}

// A stop while the office hangs (its soffice.bin stopped as it comes up, so the office's start or
// its next call never returns) ends the station within the office's own time limit, 30 s: the
// office is ended by its process ids, nothing of it runs on, and its scratch folder is gone.
TEST(ProgramEntry, AStopWhileTheOfficeHangsEndsTheStationWithinTheOfficeTimeLimit)
{
    constexpr int kOfficeTimeLimitMs = 30000;
    struct Case {
        const char *name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    StationCopies copies;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = copies.makeFolder(QStringLiteral("hung%1").arg(n++));
        copies.install(folder);
        auto p = copies.start(folder);
        const QByteArray profile = (folder + QStringLiteral("/OfficeProfile")).toUtf8();
        QList<qint64> office;
        QElapsedTimer waited;
        waited.start();
        while (office.isEmpty() && waited.elapsed() < 60000 && p->state() == QProcess::Running) {
            for (qint64 pid : ProcessesWithCommandLine(profile))
                if (ProcessesWithCommandLine("soffice.bin").contains(pid))
                    office << pid;
            if (office.isEmpty())
                QThread::msleep(10);
        }
        ASSERT_FALSE(office.isEmpty()) << "the office came up";
        for (qint64 pid : office)
            ::kill(static_cast<pid_t>(pid), SIGSTOP);
        QThread::msleep(1000);
        ASSERT_EQ(p->state(), QProcess::Running);
        QElapsedTimer sinceStop;
        sinceStop.start();
        ::kill(static_cast<pid_t>(p->processId()), c.signal);
        const bool ended = p->waitForFinished(3 * kOfficeTimeLimitMs);
        const qint64 took = sinceStop.elapsed();
        for (qint64 pid : office)
            ::kill(static_cast<pid_t>(pid), SIGCONT);
        ASSERT_TRUE(ended);
        EXPECT_LT(took, kOfficeTimeLimitMs) << "the station ended within the office's time limit";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_TRUE(ProcessesWithCommandLine(profile).isEmpty()) << "no office process outlives the station";
        EndProcessesUsing(profile);
        EXPECT_EQ(filesBelow(copies.tmpDir()).join(QLatin1Char(' ')).toStdString(), "") << "no scratch folder left";
    }
}

