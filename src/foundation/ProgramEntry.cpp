#include "ProgramEntry.h"

#include "QtTranslations.h"
#include "ketraLogUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>

#include <cfenv>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {
// Holds the instance lock for the life of the process; the kernel drops it when the process
// ends, however it ends. -1 when another process holds it (or the file cannot be opened).
int takeInstanceLock()
{
    const QByteArray path = QFile::encodeName(InstanceLockPath());
    // Readable by all: one station per machine, so a copy of another user must see the lock too.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // flock works on a read-only descriptor too
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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

QString InstanceLockPath()
{
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(kInstanceName) + QLatin1String(".lock");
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
    QLocalSocket socket;
    socket.connectToServer(QLatin1String(kInstanceName));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("activate\n");
    socket.flush();
    socket.waitForBytesWritten(timeoutMs);
    socket.waitForReadyRead(timeoutMs); // the running copy answers "ok"
    socket.disconnectFromServer();
    return true;
}

int RunStation(int &argc, char **argv, const std::function<QWidget *()> &createConsole)
{
    MaskFloatingPointExceptions();

    const int lockFd = takeInstanceLock();
    if (lockFd < 0) {
        // Another copy runs: ask it to come forward and end. No window, no log line, no
        // display needed, so only a core application object.
        QCoreApplication app(argc, argv);
        ActivateRunningInstance();
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    CreateLogFolders();
    // Standard buttons and Qt's own dialogs speak Chinese.
    if (!InstallQtTranslations())
        ErrorLog(QStringLiteral("未找到Qt中文翻译qtbase_zh_CN，标准按钮显示英文"));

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
    QLocalServer::removeServer(QLatin1String(kInstanceName)); // a stale socket of a dead copy; we hold the lock
    serveActivation(server, console);
    server.listen(QLatin1String(kInstanceName));

    console->showMaximized();
    try {
        app.exec();
    } catch (...) {
    }
    server.close();
    delete console.data();
    ::close(lockFd);
    return 0;
}
