/*
 * Gives tests their file helpers, a clean-up for processes left running, and guards that provoke
 * write failures. Each guard changes the state in its constructor and puts it back in its
 * destructor, so a test that returns early leaves nothing changed for the next one.
 */
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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
    // Sockets and scratch folders are looked up while the processes still live, since they are
    // found through their pids. They are removed only after the wait, at most 200 x 50 ms = 10 s,
    // so that no living process still uses them.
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
    // Ignored before the limit drops, as the signal's default action would end the test program.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    // Only the soft limit is lowered: without privileges a lowered hard limit could not be raised
    // again by the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

namespace {
// Sets or clears the unchangeable attribute; false when the file system or the process may not.
bool setUnchangeable(const QString &path, bool on)
{
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Read first and changed by one bit, so that the file's other attributes survive.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
} // namespace

ScopedUnchangeable::ScopedUnchangeable(const QString &path) : m_path(path), m_set(setUnchangeable(path, true)) {}

ScopedUnchangeable::~ScopedUnchangeable()
{
    // Cleared only if it was set here; otherwise the folder holding the file could not be removed
    // afterwards.
    if (m_set)
        setUnchangeable(m_path, false);
}

bool RunCommandNamedIn(const QString &text, const QString &inFolder)
{
    // The lazy match stops at the first full-width bracket: "运行 ls -l（" yields "ls -l".
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("运行 (.+?)（")).match(text);
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    // ASSERT_TRUE needs a function returning void, so the failure is recorded above and the return
    // made by hand.
    if (!m.hasMatch())
        return false;
    QProcess shell;
    shell.setWorkingDirectory(inFolder);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), m.captured(1)});
    const bool finished = shell.waitForFinished(10000);
    EXPECT_TRUE(finished);
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // Both are needed: a command that timed out has no exit code to judge by.
    return finished && shell.exitCode() == 0;
}
