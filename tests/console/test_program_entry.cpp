// Starts the real program, one copy after the other, each from its own temporary program
// folder (a copy of the binary: the program finds its folder from its own path) and with
// TMPDIR pointed at a private folder, so that the instance lock and socket of these copies
// never meet a station running on this machine.
#include <gtest/gtest.h>

#include "Gbk.h"
#include "TestFolder.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

namespace {
class StationCopies {
public:
    StationCopies()
    {
        QDir(m_tmp.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(m_tmp.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A program folder holding a copy of the station.
    QString makeFolder(const QString &name)
    {
        const QString dir = m_root.filePath(name);
        QDir().mkpath(dir);
        EXPECT_TRUE(QFile::copy(QStringLiteral(STATION_EXE), dir + QStringLiteral("/station")));
        QFile::setPermissions(dir + QStringLiteral("/station"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return dir;
    }

    std::unique_ptr<QProcess> start(const QString &folder)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_tmp.path());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_tmp.path());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(folder + QStringLiteral("/station"), {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    QString socketPath() const { return m_tmp.filePath(QStringLiteral("zadiri")); }

    // The copies are killed, so their ticket offices (below their folders) are ended here.
    ~StationCopies() { EndProcessesUsing(m_root.path().toUtf8()); }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_tmp;
};

// Waits up to about 20 s (bounded) for a condition.
bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 400; ++i) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

QString activationLog(const QString &folder)
{
    const QDate today = QDate::currentDate();
    return folder + QStringLiteral("/Log/Debug/") + today.toString(QStringLiteral("yyyy-MM")) + QStringLiteral("/instance_")
        + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

// True when a running copy accepts connections on the socket (a stale socket file of a dead
// copy refuses them). The probe sends nothing, so it asks for nothing.
bool answering(const QString &socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(200);
    probe.abort();
    return connected;
}

int activations(const QString &folder)
{
    return Gbk::decode([&] {
               QFile f(activationLog(folder));
               return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
           }())
        .count(QLatin1String(" activate\r\n"));
}

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(10000);
}
} // namespace

TEST(ProgramEntry, SecondStartEndsWithZeroWritesNothingAndBringsFirstForward)
{
    StationCopies copies;
    const QString first = copies.makeFolder(QStringLiteral("first"));
    const QString second = copies.makeFolder(QStringLiteral("second"));

    auto running = copies.start(first);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(copies.socketPath()) || running->state() == QProcess::NotRunning; }));
    ASSERT_EQ(running->state(), QProcess::Running) << "the first copy runs its console";

    const QStringList before = filesBelow(second);
    auto again = copies.start(second);
    ASSERT_TRUE(again->waitForFinished(20000));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(filesBelow(second), before) << "the second copy writes nothing";

    EXPECT_TRUE(waitFor([&] { return activations(first) == 1; })) << "the first copy was asked to come forward";
    EXPECT_EQ(running->state(), QProcess::Running);

    // The first copy dies without cleaning up: its lock goes with it, its socket file stays.
    stop(*running);
    ASSERT_TRUE(QFile::exists(copies.socketPath()));
    auto next = copies.start(second);
    ASSERT_TRUE(waitFor([&] { return next->state() != QProcess::Running || answering(copies.socketPath()); }));
    QThread::msleep(200);
    ASSERT_EQ(next->state(), QProcess::Running) << "a new copy takes over after a crash";
    EXPECT_EQ(activations(second), 0);
    auto asker = copies.start(first);
    ASSERT_TRUE(asker->waitForFinished(20000));
    EXPECT_EQ(asker->exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return activations(second) == 1; })) << "the new copy answers on the same socket name";
    stop(*next);
}
