#pragma once
// A private X display (Xvfb) for tests that need a real X server, and the operator's hands on
// it (xdotool). The server picks a free display number and tells it; it ends with the object.
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs xdotool on the display (bounded wait) and returns what it printed.
QString Xdotool(const QString &display, const QStringList &args);

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // Starts the server with one screen of the given size; false (with the reason in error())
    // when it did not come up within 20 s.
    bool start(const QString &screenSize = QStringLiteral("1280x1024x24"));
    // ":<n>" once started.
    QString display() const { return m_display; }
    QString error() const { return m_error; }
    QString xdotool(const QStringList &args) const { return Xdotool(m_display, args); }
    // Ends the server with SIGTERM, as a display server should be ended, so that it removes its
    // socket and lock file; false (with the reason in error()) when one is left behind.
    bool stop();

private:
    QProcess m_server;
    QString m_display;
    QString m_error;
    quint64 m_socketInode = 0; // the display's socket, told apart from a later server's on the same number
};
