// A test program that stops before its teardown (a sanitizer's stop, a crash) leaves nothing it
// started running: the offices are started detached, so only the test support can end them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <fcntl.h>

#include <csignal>
#include <cstdlib>

namespace {

// Alive and not a zombie that nobody has reaped yet.
bool Running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

} // namespace

TEST(OrphanReaper, ADetachedProgramOfATestThatAbortsIsEnded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying test runs this test again in a program of its own: the file is named once, here.
    if (qEnvironmentVariableIsEmpty("ORPHAN_REAPER_PID_FILE"))
        qputenv("ORPHAN_REAPER_PID_FILE",
                (QDir::tempPath() + QStringLiteral("/orphan-reaper-%1").arg(QCoreApplication::applicationPid())).toLocal8Bit());
    const QString pidFile = qEnvironmentVariable("ORPHAN_REAPER_PID_FILE");
    QFile::remove(pidFile);
    EXPECT_DEATH(
        {
            // Started as the office is: detached, off the test's output streams, and holding no
            // other line of the test open (the death test's own report line among them).
            for (int fd = 3; fd < 1024; ++fd)
                if (const int flags = ::fcntl(fd, F_GETFD); flags >= 0)
                    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
            QProcess program;
            program.setProgram(QStringLiteral("sleep"));
            program.setArguments({QStringLiteral("600")});
            program.setStandardInputFile(QProcess::nullDevice());
            program.setStandardOutputFile(QProcess::nullDevice());
            program.setStandardErrorFile(QProcess::nullDevice());
            qint64 pid = 0;
            program.startDetached(&pid);
            QFile out(pidFile);
            if (out.open(QIODevice::WriteOnly))
                out.write(QByteArray::number(pid));
            out.close();
            std::abort();
        },
        "");
    QFile in(pidFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const qint64 pid = in.readAll().toLongLong();
    in.close();
    QFile::remove(pidFile);
    ASSERT_GT(pid, 0);
    QElapsedTimer clock;
    clock.start();
    while (Running(pid) && clock.elapsed() < 10000)
        QThread::msleep(20);
    const bool left = Running(pid);
    if (left)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_FALSE(left) << "the aborted test's program is still running";
}
