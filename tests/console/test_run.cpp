// The real program, started in a temporary program folder with no back office and no devices:
// it comes up, writes its start lines and keeps running.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "Gbk.h"
#include "TestFolder.h"

namespace {

QString memoLog(const QString &folder)
{
    const QDate today = QDate::currentDate();
    return folder + QStringLiteral("/Log/Debug/") + today.toString(QStringLiteral("yyyy-MM")) +
           QStringLiteral("/ketraCementCamera_memo_") + today.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".txt");
}

} // namespace

TEST(ConsoleRun, StationStartsAndStaysUpWithoutPeers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString exe = folder.filePath(QStringLiteral("station"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STATION_EXE), exe));
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(folder.filePath(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STATION_SOURCE_DIR "/data/bin/Installation.ini"),
                            folder.filePath(QStringLiteral("bin/Installation.ini"))));
    QDir().mkpath(folder.filePath(QStringLiteral("tmp")));
    QDir().mkpath(folder.filePath(QStringLiteral("config")));
    QDir().mkpath(folder.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its own instance lock, socket and registry file: nothing shared with a real station.
    env.insert(QStringLiteral("TMPDIR"), folder.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(folder.path());
    station.start(exe, QStringList());
    ASSERT_TRUE(station.waitForStarted(5000));

    // Wait (bounded) for the reload that follows the first showing.
    QString memo;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        memo = Gbk::decode(ReadFileBytes(memoLog(folder.path())));
        if (memo.contains(QStringLiteral("未配置注册或加载失败(服务断开)")))
            break;
        QThread::msleep(100);
    }
    EXPECT_TRUE(memo.contains(QStringLiteral("ketraCementCamera 开始启动22.01.15.134"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral("重新加载配置")));
    EXPECT_TRUE(memo.contains(QStringLiteral("未配置注册或加载失败(服务断开)")));

    // Still running a while later; the settings file was written with a device id.
    EXPECT_FALSE(station.waitForFinished(1500));
    EXPECT_EQ(station.state(), QProcess::Running);
    const QByteArray ini = ReadFileBytes(folder.filePath(QStringLiteral("bin/FormLayout.ini")));
    EXPECT_TRUE(ini.contains("[FRMMAIN_PUBLICWEIGHT]"));
    EXPECT_TRUE(ini.contains("MACHINECODE="));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("config/KetraERP/Registry.ini"))));

    // The ticket office came up in the background, on its profile below the program folder.
    const QByteArray profile = folder.filePath(QStringLiteral("OfficeProfile")).toUtf8();
    waited.restart();
    while (ProcessesWithCommandLine(profile).isEmpty() && waited.elapsed() < 60000)
        QThread::msleep(200);
    EXPECT_FALSE(ProcessesWithCommandLine(profile).isEmpty());

    station.kill();
    station.waitForFinished(5000);
    // A killed station cannot end its office (the next start would): the test does.
    EndProcessesUsing(profile);
}
