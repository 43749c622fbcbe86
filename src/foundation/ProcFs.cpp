/*
 * Answers questions about other processes by reading Linux's /proc: whether one runs, which
 * children it has, which hold given bytes in their command line or environment, and which socket
 * files they listen on. ProcStat supplies the status fields for ProcessRunning and for the slower
 * way of ChildProcesses, and allProcesses supplies the numbers to scan. Each call reads /proc
 * afresh, so a process may end between two reads; a file that cannot be opened is passed over or
 * gives an empty result.
 */
#include "ProcFs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <unistd.h>

namespace {

// The numbers of /proc's process folders.
QList<qint64> allProcesses()
{
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid > 0)
            pids << pid;
    }
    return pids;
}

} // namespace

QList<QByteArray> ProcStat(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold blanks or ")", so the cut is made
    // at the last one. "42 (a b) S 1 ..." gives "S" (the state) as field 0 and "1" (the parent) as
    // field 1.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : text.mid(close + 2).split(' ');
}

bool ProcessRunning(qint64 pid)
{
    const QList<QByteArray> fields = ProcStat(pid);
    // Z is a zombie, ended but not yet collected by its parent, and X or x is dead; these count as
    // not running, as does a process whose stat cannot be read.
    return !fields.isEmpty() && !fields[0].isEmpty() && fields[0] != "Z" && fields[0] != "X" && fields[0] != "x";
}

QList<qint64> ChildProcesses(qint64 parent)
{
    QList<qint64> children;
    if (parent <= 0)
        return children;
    // Each thread lists the children it made.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(parent);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool listed = false;
    for (const QString &thread : threads) {
        QFile list(tasks + QLatin1Char('/') + thread + QStringLiteral("/children"));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        listed = true;
        // The numbers are separated by blanks, and an empty piece after the last one converts to 0
        // and is dropped.
        for (const QByteArray &pid : list.readAll().split(' '))
            if (pid.trimmed().toLongLong() > 0)
                children << pid.trimmed().toLongLong();
    }
    // One readable list is enough to trust an empty answer. No threads at all means the process is
    // gone, so the full scan is skipped.
    if (listed || threads.isEmpty())
        return children;
    // Kernels without those lists: every process's parent.
    for (qint64 pid : allProcesses()) {
        const QList<QByteArray> fields = ProcStat(pid);
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children << pid;
    }
    return children;
}

namespace {

// The processes (this one left out) whose /proc/<pid>/<file> holds the bytes.
QList<qint64> processesWhose(const char *file, const QByteArray &text)
{
    QList<qint64> pids;
    const qint64 self = QCoreApplication::applicationPid();
    for (qint64 pid : allProcesses()) {
        QFile read(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
        // This process is left out because its own command line or environment may hold the text.
        // The match is on raw bytes anywhere in the file, so "A=1" also finds "A=12"; entries
        // there are separated by NUL bytes, not blanks.
        if (pid != self && read.open(QIODevice::ReadOnly) && read.readAll().contains(text))
            pids << pid;
    }
    return pids;
}

} // namespace

QList<qint64> ProcessesWithCommandLine(const QByteArray &text)
{
    return processesWhose("cmdline", text);
}

QList<qint64> ProcessesWithEnvironment(const QByteArray &text)
{
    return processesWhose("environ", text);
}

QStringList ListeningSocketFiles(const QList<qint64> &pids)
{
    QSet<QByteArray> inodes;
    for (qint64 pid : pids) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        // Sockets are neither regular files nor folders, so the System filter is what lists them.
        for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char link[64] = {};
            const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), link, sizeof link - 1);
            // readlink adds no terminator and returns -1 on failure, so n decides.
            // "socket:[12345]" has 14 characters: 8 before the number and 1 after it leave 14 - 9
            // = 5 digits.
            if (n > 9 && QByteArray(link, int(n)).startsWith("socket:["))
                inodes << QByteArray(link + 8, int(n) - 9);
        }
    }
    QStringList paths;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (inodes.isEmpty() || !table.open(QIODevice::ReadOnly))
        return paths;
    // "Num RefCount Protocol Flags Type St Inode Path"; listening sockets have flag 00010000.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // The inode ties a table line to the descriptors collected above; the set keeps it once
        // even when several processes share the socket. Unnamed sockets have no eighth field, and
        // abstract ones begin with "@", so neither is returned.
        if (f.size() >= 8 && f[3] == "00010000" && inodes.contains(f[6]) && f[7].startsWith('/'))
            paths << QFile::decodeName(f[7]);
    }
    return paths;
}
