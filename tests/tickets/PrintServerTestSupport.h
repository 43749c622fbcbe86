#pragma once
// A print server of the test's own: the system's cupsd with its own folder, configuration and
// socket, its queues on file devices in that folder, made from the drivers that come with the
// print system. The process's print system (CUPS_SERVER) points at it while it runs, so that the
// station and the offices it starts afterwards print there. It ends with its owner, and leaves
// neither a process nor a file behind.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include "TestFolder.h"

class PrivatePrintServer {
public:
    // The drivers of the print system's own samples.
    static constexpr const char *kGenericPostScript = "drv:///sample.drv/generic.ppd";
    static constexpr const char *kEpson24Pin = "drv:///sample.drv/epson24.ppd"; // dot-matrix, 120x60 dpi

    PrivatePrintServer() = default;
    ~PrivatePrintServer() { stop(); }
    PrivatePrintServer(const PrivatePrintServer &) = delete;
    PrivatePrintServer &operator=(const PrivatePrintServer &) = delete;

    // Starts the server; false, with why() telling the reason, where it cannot run here.
    bool start()
    {
        if (!QFileInfo(kDaemon).isExecutable())
            return fail("the print server (cupsd) is not installed");
        if (!QFileInfo::exists("/usr/share/cups/drv/sample.drv"))
            return fail("the print system's sample drivers (sample.drv) are not installed");
        if (!m_dir.isValid())
            return fail("no temporary folder");
        // The filters run as the print system's own user: they pass through the folder and
        // write their scratch files into it; what they print lands in out/.
        for (const char *sub : {"spool", "tmp", "cache", "state", "out"})
            QDir(m_dir.path()).mkpath(sub);
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        for (const char *sub : {"tmp", "out"})
            ::chmod(QFile::encodeName(path(sub)).constData(), 01777);
        WriteFileBytes(path("cupsd.conf"),
                       "Listen " + socket().toUtf8() + "\n"
                       "LogLevel warn\n"
                       "Browsing No\n"
                       "DefaultAuthType None\n"
                       // The documents the office handed over stay for the test to read.
                       "PreserveJobFiles Yes\n"
                       "PreserveJobHistory Yes\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                       "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                       "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        QByteArray files;
        for (const auto &[key, sub] : {std::pair{"ServerRoot", ""}, {"RequestRoot", "/spool"}, {"TempDir", "/tmp"},
                                        {"CacheDir", "/cache"}, {"StateDir", "/state"}, {"ErrorLog", "/error_log"},
                                        {"AccessLog", "/access_log"}, {"PageLog", "/page_log"}, {"Printcap", "/printcap"}})
            files += QByteArray(key) + ' ' + QFile::encodeName(m_dir.path()) + sub + '\n';
        files += "FileDevice Yes\n";
        WriteFileBytes(path("cups-files.conf"), files);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(kDaemon, {"-f", "-c", path("cupsd.conf"), "-s", path("cups-files.conf")});
        if (!m_daemon.waitForStarted(10000))
            return fail("cupsd does not start: " + m_daemon.errorString());
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket())) {
            if (m_daemon.state() != QProcess::Running || waited.elapsed() > 15000)
                return fail("cupsd did not come up: " + QString::fromUtf8(m_daemon.readAll()) + log());
            QThread::msleep(50);
        }
        m_savedServer = qgetenv("CUPS_SERVER");
        m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
        qputenv("CUPS_SERVER", QFile::encodeName(socket()));
        m_pointed = true;
        // A default chosen in this process's environment would win over the server's.
        for (const char *name : {"PRINTER", "LPDEST"})
            if (qEnvironmentVariableIsSet(name)) {
                m_savedEnv << qMakePair(QByteArray(name), qgetenv(name));
                qunsetenv(name);
            }
        return true;
    }

    // A queue on a file in the server's folder (outputOf), with one of the drivers above.
    bool addQueue(const QString &name, const QString &driver)
    {
        return admin({"-p", name, "-E", "-v", "file://" + outputOf(name), "-m", driver});
    }
    bool setDefault(const QString &name) { return admin({"-d", name}); }

    // What the queue's printer last received (the driver's output).
    QString outputOf(const QString &queue) const { return m_dir.path() + "/out/" + queue + ".prn"; }

    // Waits until the server has no job left to do; false when one is still there after limitMs.
    bool waitIdle(int limitMs = 120000)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            if (lp("lpstat", {"-W", "not-completed", "-o"}).trimmed().isEmpty())
                return true;
            QThread::msleep(200);
        } while (waited.elapsed() < limitMs);
        return false;
    }

    // The document of the newest job as the office handed it over (the print server keeps it).
    QString lastDocument() const
    {
        const QStringList files = QDir(path("spool")).entryList({"d*-001"}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : path("spool/" + files.last());
    }
    // Each finished job with its queue and state, one a line.
    QString jobs() { return lp("lpstat", {"-W", "completed", "-l", "-o"}); }

    QString why() const { return m_why; }
    QString path(const QString &name) const { return m_dir.path() + "/" + name; }
    QString socket() const { return m_dir.path() + "/cups.sock"; }
    QString log() const { return QString::fromUtf8(ReadFileBytes(path("error_log"))); }

    // Ends the server and its filters, and gives the process its print system back. Returns the
    // processes on the server's folder that outlived the server (ended then too).
    QList<qint64> stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(15000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
        const QList<qint64> left = ProcessesWithCommandLine(QFile::encodeName(m_dir.path()));
        EndProcessesUsing(QFile::encodeName(m_dir.path()));
        if (m_pointed) {
            if (m_hadServer)
                qputenv("CUPS_SERVER", m_savedServer);
            else
                qunsetenv("CUPS_SERVER");
            for (const auto &[name, value] : m_savedEnv)
                qputenv(name.constData(), value);
            m_savedEnv.clear();
            m_pointed = false;
        }
        return left;
    }
    bool running() const { return m_daemon.state() == QProcess::Running; }

private:
    static constexpr const char *kDaemon = "/usr/sbin/cupsd";

    bool fail(const QString &why)
    {
        m_why = why.trimmed();
        stop();
        return false;
    }
    bool admin(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("lpadmin", QStringList{"-h", socket()} + args);
        const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!done)
            m_why = "lpadmin " + args.join(' ') + ": " + QString::fromUtf8(p.readAll()).trimmed();
        return done;
    }
    QString lp(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, QStringList{"-h", socket()} + args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_why;
    QByteArray m_savedServer;
    bool m_hadServer = false;
    bool m_pointed = false;
    QList<QPair<QByteArray, QByteArray>> m_savedEnv;
};
