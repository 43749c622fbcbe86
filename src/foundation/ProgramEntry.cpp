#include "ProgramEntry.h"

#include "MessagePump.h"
#include "QtTranslations.h"
#include "UFrmDialogKit.h"
#include "ketraLogUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {
QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A folder of this user (not a link) that no one else may enter.
bool privateFolder(const QString &path, QString *why)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (why)
            *why = systemError(errno);
        return false;
    }
    QString problem;
    if (!S_ISDIR(st.st_mode))
        problem = QStringLiteral("不是文件夹");
    else if (st.st_uid != ::geteuid())
        problem = QStringLiteral("属于其他用户");
    else if (st.st_mode & 077)
        problem = QStringLiteral("其他用户可以访问");
    if (why)
        *why = problem;
    return problem.isEmpty();
}

enum class LockResult { Taken, HeldByRunningCopy, Failed };

// Takes the instance lock for the life of the process; the kernel drops it when the process
// ends, however it ends.
LockResult takeInstanceLock(const QString &path, int &fd, QString &why)
{
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        why = systemError(errno);
        return LockResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return LockResult::Taken;
    const int err = errno;
    ::close(fd);
    fd = -1;
    if (err == EWOULDBLOCK)
        return LockResult::HeldByRunningCopy;
    why = systemError(err);
    return LockResult::Failed;
}

// Stop signals (SIGTERM, SIGHUP, SIGINT) reach the message loop through a socket pair: the
// handler only writes the signal's number, the loop reads it and ends itself.
int g_signalFds[2] = {-1, -1};

extern "C" void onStopSignal(int sig)
{
    const int saved = errno;
    const unsigned char c = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &c, 1);
    errno = saved;
}

class StopSignals {
public:
    StopSignals()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0)
            return;
        m_notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readSignals(); });
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(sig, &sa, nullptr);
    }
    ~StopSignals()
    {
        // Back to the defaults: a signal during the rest of the exit ends the process.
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            ::signal(sig, SIG_DFL);
        delete m_notifier;
        for (int &fd : g_signalFds) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    bool requested() const { return m_requested; }

private:
    void readSignals()
    {
        unsigned char c = 0;
        while (::read(g_signalFds[1], &c, 1) == 1) {
            try {
                const char *name = c == SIGTERM ? "SIGTERM" : c == SIGHUP ? "SIGHUP" : c == SIGINT ? "SIGINT" : "?";
                LogFile(QStringLiteral("收到停止信号 %1，程序按退出流程关闭").arg(QLatin1String(name)),
                        QStringLiteral("instance"), true);
            } catch (...) {
            }
            m_requested = true;
        }
        // The waits under way (an office that hangs) give up now instead of at their limits.
        if (m_requested)
            RequestStationStop();
        // Ends every running loop, modal windows' included (they answer as cancelled); the
        // console is then destroyed as after its exit button.
        if (m_requested)
            QCoreApplication::exit(0);
    }

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};

// "zadiri-<uid>" in the temporary folder.
QString ownFolder()
{
    return QDir::tempPath() + QStringLiteral("/%1-%2").arg(QLatin1String(kInstanceName)).arg(::geteuid());
}

// <folder>/zadiri<suffix>; empty without a folder.
QString instanceFile(const QString &folder, const char *suffix = "")
{
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kInstanceName) + QLatin1String(suffix);
}

void bringForward(QWidget *w)
{
    if (!w)
        return;
    // Minimise first, then maximise: the window comes forward even when it was minimised
    // or hidden behind others.
    w->showMinimized();
    w->showMaximized();
    w->raise();
    w->activateWindow();
}

// Answers "activate" on the local socket for as long as it lives.
void serveActivation(QLocalServer &server, const QPointer<QWidget> &console)
{
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &console] {
        while (QLocalSocket *client = server.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, &console] {
                try {
                    while (client->canReadLine()) {
                        if (client->readLine().trimmed() != "activate")
                            continue;
                        bringForward(console);
                        LogFile(QStringLiteral("activate"), QStringLiteral("instance"), true);
                        client->write("ok\n");
                    }
                } catch (...) {
                    // nothing may leave an event handler
                }
            });
        }
    });
}
} // namespace

QString InstanceFolder(QString *why)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && privateFolder(runtime, nullptr))
        return QDir::cleanPath(runtime);
    const QString own = ownFolder();
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = systemError(errno);
        return QString();
    }
    return privateFolder(own, why) ? own : QString();
}

QString InstanceLockPath()
{
    return instanceFile(InstanceFolder(), ".lock");
}

bool DesktopSessionAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString WaylandOnlyText()
{
    // Without a Wayland platform Qt tries X next, and with no DISPLAY it aborts.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return QString();
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (wayland.isEmpty())
        return QString();
    return QStringLiteral("station: the desktop session offers Wayland only (WAYLAND_DISPLAY=%1, DISPLAY not set); "
                          "the station shows its windows on X: start it where DISPLAY is set (XWayland or an X session)")
        .arg(wayland);
}

QString UnreachableDisplayText()
{
    // Only where Qt will use X: no other platform chosen. A Wayland session does not change
    // that: Qt finds no Wayland platform here and goes on to X.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return QString();
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QString();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return QString();
    const char *why = error == XCB_CONN_CLOSED_PARSE_ERR ? "the name is not a display name"
                      : error == XCB_CONN_ERROR ? "no X server answers there, or it refuses this user"
                                                : "the X server ended the connection";
    return QStringLiteral("station: the display %1 cannot be reached (%2); start the station in the desktop session")
        .arg(QString::fromLocal8Bit(display), QLatin1String(why));
}

void MaskFloatingPointExceptions()
{
    fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    // SSE: the six mask bits (invalid, denormal, zero divide, overflow, underflow, precision).
    _mm_setcsr(_mm_getcsr() | 0x1F80u);
    // x87: the same six bits of the control word.
    unsigned short cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw |= 0x3Fu;
    __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
}

bool ActivateRunningInstance(int timeoutMs)
{
    const QString path = instanceFile(InstanceFolder());
    if (path.isEmpty())
        return false;
    QElapsedTimer clock;
    clock.start();
    const auto left = [&clock, timeoutMs] { return static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(left()))
        return false;
    socket.write("activate\n");
    socket.flush();
    // The running copy answers "ok" once its console came forward. A copy that hangs (stopped,
    // or stuck) still gets the connection from the system, but never answers.
    while (!socket.canReadLine() && left() > 0 && socket.waitForReadyRead(left())) {
    }
    const bool answered = socket.canReadLine() && socket.readLine().trimmed() == "ok";
    socket.abort();
    return answered;
}

int StartNoticeSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("STATION_NOTICE_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : kStartNoticeSeconds;
}

namespace {
// This start cannot go on: say so (log, standard error, a message that closes by itself after a
// while, or at the operator's 确定 or a stop signal) and end with 1; nothing else of the station
// is made.
int tellAndEnd(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    LogFile(text, QStringLiteral("instance"), true);
    StopSignals stopSignals;
    const int seconds = StartNoticeSeconds();
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle),
                    text + QStringLiteral("\n\n（本提示%1秒后自动关闭）").arg(seconds), QMessageBox::Ok);
    FitMessageBoxCaption(box);
    QTimer::singleShot(std::chrono::seconds(seconds), &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
    return 1;
}

// Another copy holds the lock: ask it to come forward. It may still be starting (not listening
// yet), so ask again until it answers or the wait is over. The lock may come free meanwhile
// (that copy ended): then it is taken here, and lock tells so. True when the copy answered.
bool askRunningCopy(const QString &lockPath, LockResult &lock, int &lockFd, QString &why)
{
    QElapsedTimer waited;
    waited.start();
    while (lock == LockResult::HeldByRunningCopy) {
        const qint64 left = kRunningCopyAnswerMs - waited.elapsed();
        if (left <= 0)
            return false;
        if (ActivateRunningInstance(static_cast<int>(left)))
            return true;
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(kRunningCopyAnswerMs - waited.elapsed(), 0, 200)));
        lock = takeInstanceLock(lockPath, lockFd, why);
    }
    return false;
}
} // namespace

int RunStation(int &argc, char **argv, const std::function<QWidget *()> &createConsole)
{
    MaskFloatingPointExceptions();

    // Without a display Qt would abort with its own advice; say what is missing instead.
    if (!DesktopSessionAvailable()) {
        std::fprintf(stderr, "%s\n", kNoDesktopText);
        return 1;
    }
    // Likewise for a session with Wayland alone, and for a display that is named but cannot be
    // reached (Qt would dump core).
    for (const QString &line : {WaylandOnlyText(), UnreachableDisplayText()}) {
        if (!line.isEmpty()) {
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            return 1;
        }
    }

    QString why;
    const QString folder = InstanceFolder(&why);
    const QString lockPath = folder.isEmpty() ? ownFolder() : instanceFile(folder, ".lock");
    int lockFd = -1;
    LockResult lock = folder.isEmpty() ? LockResult::Failed : takeInstanceLock(lockPath, lockFd, why);
    if (lock == LockResult::HeldByRunningCopy) {
        // Another copy runs: ask it to come forward and end. No window, no log line, so only
        // a core application object.
        QCoreApplication app(argc, argv);
        if (askRunningCopy(lockPath, lock, lockFd, why))
            return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    CreateLogFolders();
    // Standard buttons and Qt's own dialogs speak Chinese.
    if (!InstallQtTranslations())
        ErrorLog(QStringLiteral("未找到Qt中文翻译qtbase_zh_CN，标准按钮显示英文"));
    if (lock == LockResult::Failed)
        return tellAndEnd(QStringLiteral("无法取得单实例锁 %1（%2），过磅程序未启动").arg(lockPath, why));
    if (lock == LockResult::HeldByRunningCopy)
        return tellAndEnd(QStringLiteral("过磅程序已在运行，但%1秒内没有响应（单实例锁 %2 被占用）。请结束没有响应的过磅程序后再启动")
                              .arg(kRunningCopyAnswerMs / 1000)
                              .arg(lockPath));

    StopSignals stopSignals;
    QPointer<QWidget> console;
    try {
        console = createConsole();
    } catch (...) {
        console = nullptr;
    }
    if (!console) {
        // The console reported what it could; end without a window or a message loop.
        QCoreApplication::quit();
        ::close(lockFd);
        return 0;
    }
    console->hide();

    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString serverPath = instanceFile(folder);
    QLocalServer::removeServer(serverPath); // a stale socket of a dead copy; we hold the lock
    serveActivation(server, console);
    server.listen(serverPath);

    // A stop signal that came during the start-up ends the station before its loop runs.
    if (!stopSignals.requested()) {
        console->showMaximized();
        try {
            app.exec();
        } catch (...) {
        }
    }
    server.close();
    delete console.data();
    ::close(lockFd);
    return 0;
}
