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

QList<qint64> ProcessesUsing(const QByteArray &text)
{
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 pid = entry.toLongLong();
        QFile cmd(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (pid > 0 && pid != QCoreApplication::applicationPid() && cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(text))
            pids << pid;
    }
    return pids;
}

QStringList ListeningSocketFiles(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fdDir).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd);
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QLatin1String("socket:[")))
            inodes.insert(name.mid(8, name.size() - 9).toLatin1());
    }
    QStringList files;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (inodes.isEmpty() || !table.open(QIODevice::ReadOnly))
        return files;
    // Num RefCount Protocol Flags Type St Inode Path; flag 00010000: listening.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 8 && f[3] == "00010000" && inodes.contains(f[6]) && f[7].startsWith('/'))
            files << QString::fromLocal8Bit(f[7]);
    }
    return files;
}

void EndProcessesUsing(const QByteArray &text)
{
    // What a killed office leaves: its pipes' socket files and its scratch folders
    // (lu<pid>....tmp in the temporary folder it shares with the test).
    QStringList sockets;
    QStringList scratch;
    const QList<qint64> pids = ProcessesUsing(text);
    for (qint64 pid : pids) {
        sockets << ListeningSocketFiles(pid); // a killed process leaves them behind
        const QStringList lu = QDir(QDir::tempPath()).entryList({QStringLiteral("lu%1*.tmp").arg(pid)}, QDir::Dirs);
        for (const QString &name : lu)
            scratch << QDir::tempPath() + QLatin1Char('/') + name;
    }
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (int i = 0; i < 200 && !ProcessesUsing(text).isEmpty(); ++i)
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
