/*
 * Runs an Xvfb process and drives it with xdotool. start() learns the display number from the
 * server's output and remembers the inode of its socket; stop() uses that inode and the server's
 * pid to tell whether this server, and not a later one with the same number, left files behind.
 */
#include "XvfbDisplay.h"

#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>
#include <QProcessEnvironment>

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

bool XvfbDisplay::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return true;
    // Read while the server runs, because QProcess reports 0 once it has ended.
    const qint64 serverPid = m_server.processId();
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    // start() never got a number, so there are no file names to check.
    if (m_display.isEmpty())
        return true;
    // Tests run side by side: another server may take the freed number at once, so only our
    // own socket and lock count as left behind.
    const QString number = m_display.mid(1);
    const QString socket = "/tmp/.X11-unix/X" + number;
    struct stat info {};
    if (m_socketInode != 0 && ::stat(QFile::encodeName(socket).constData(), &info) == 0 && info.st_ino == m_socketInode) {
        m_error = QStringLiteral("the display left ") + socket;
        return false;
    }
    // The lock file holds its owner's pid as padded text, hence the trimming before the
    // comparison.
    QFile lock("/tmp/.X" + number + "-lock");
    if (lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == serverPid) {
        m_error = QStringLiteral("the display left ") + lock.fileName();
        return false;
    }
    return true;
}

bool XvfbDisplay::start(const QString &screenSize)
{
    // -displayfd 1 makes the server pick a free number and write it to its standard output, read
    // below.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), screenSize, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Ends on a full line, after 20 s, or when the server dies; in the last two cases the number
    // normally stays empty and the start fails.
    while (!m_server.canReadLine() && clock.elapsed() < 20000 && m_server.state() == QProcess::Running)
        m_server.waitForReadyRead(200);
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not tell its display");
        return false;
    }
    m_display = QLatin1Char(':') + number;
    struct stat info {};
    // Without a socket file the inode stays 0, and stop() skips that check.
    if (::stat(QFile::encodeName("/tmp/.X11-unix/X" + number).constData(), &info) == 0)
        m_socketInode = info.st_ino;
    return true;
}

// Gives an empty string when xdotool cannot be started or prints nothing, so a caller cannot tell
// the two apart.
QString Xdotool(const QString &display, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput());
}
