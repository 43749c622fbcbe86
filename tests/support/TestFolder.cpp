#include "TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <csignal>
#include <unistd.h>

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void EndProcessesUsing(const QByteArray &text)
{
    // What a killed office leaves: its pipes' socket files and its scratch folders
    // (lu<pid>....tmp in the temporary folder it shares with the test).
    QStringList sockets;
    QStringList scratch;
    const QList<qint64> pids = ProcessesWithCommandLine(text);
    for (qint64 pid : pids) {
        sockets << ListeningSocketFiles({pid}); // a killed process leaves them behind
        const QStringList lu = QDir(QDir::tempPath()).entryList({QStringLiteral("lu%1*.tmp").arg(pid)}, QDir::Dirs);
        for (const QString &name : lu)
            scratch << QDir::tempPath() + QLatin1Char('/') + name;
    }
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (int i = 0; i < 200 && !ProcessesWithCommandLine(text).isEmpty(); ++i)
        QThread::msleep(50);
    for (const QString &file : sockets)
        ::unlink(QFile::encodeName(file).constData());
    for (const QString &dir : scratch)
        QDir(dir).removeRecursively();
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
