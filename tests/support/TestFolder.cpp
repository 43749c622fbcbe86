#include "TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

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

void EndProcessesUsing(const QByteArray &text)
{
    for (qint64 pid : ProcessesUsing(text))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (int i = 0; i < 200 && !ProcessesUsing(text).isEmpty(); ++i)
        QThread::msleep(50);
}
