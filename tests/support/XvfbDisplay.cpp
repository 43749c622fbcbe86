#include "XvfbDisplay.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

bool XvfbDisplay::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return true;
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    if (m_display.isEmpty())
        return true;
    const QString number = m_display.mid(1);
    for (const QString &left : {"/tmp/.X11-unix/X" + number, "/tmp/.X" + number + "-lock"}) {
        if (QFileInfo::exists(left)) {
            m_error = QStringLiteral("the display left ") + left;
            return false;
        }
    }
    return true;
}

bool XvfbDisplay::start(const QString &screenSize)
{
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), screenSize, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!m_server.canReadLine() && clock.elapsed() < 20000 && m_server.state() == QProcess::Running)
        m_server.waitForReadyRead(200);
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not tell its display");
        return false;
    }
    m_display = QLatin1Char(':') + number;
    return true;
}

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
