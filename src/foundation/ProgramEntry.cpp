#include "ProgramEntry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

namespace {
QString lockPath()
{
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(kInstanceName) + QLatin1String(".lock");
}

// Holds the instance lock for the life of the process; the kernel drops it when the process
// ends, however it ends.
int takeInstanceLock()
{
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
    w->showMinimized();
    w->showMaximized();
    w->raise();
    w->activateWindow();
}
} // namespace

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
    // Floating-point faults give infinities and NaNs here: the processor's exceptions are
    // masked by default on this platform, nothing to change.
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));

    const int lockFd = takeInstanceLock();
    if (lockFd < 0) {
        ActivateRunningInstance();
        return 0;
    }

    QPointer<QWidget> console;
    try {
        console = createConsole();
    } catch (...) {
        ::close(lockFd);
        return 0;
    }
    if (!console) {
        ::close(lockFd);
        return 0;
    }

    QLocalServer server;
    QLocalServer::removeServer(QLatin1String(kInstanceName)); // a stale socket of a dead copy
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &console] {
        while (QLocalSocket *client = server.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, &console] {
                while (client->canReadLine()) {
                    if (client->readLine().trimmed() == "activate") {
                        bringForward(console);
                        client->write("ok\n");
                    }
                }
            });
        }
    });
    server.listen(QLatin1String(kInstanceName));

    console->showMaximized();
    const int rc = app.exec();
    (void)rc;
    delete console.data();
    server.close();
    ::close(lockFd);
    return 0;
}
