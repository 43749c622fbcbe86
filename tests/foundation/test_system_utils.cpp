/*
 * Checks the helpers for GUID texts, MD5 digests, clock time, LAN addresses and processes. The
 * first four are compared with patterns, known digests, the test's own clock reading and a table.
 * The process tests start real programs: makeFakeService copies /bin/sleep under a unique name, a
 * QProcess runs the copy, and the helpers then have to find or end it by that name.
 */
#include <gtest/gtest.h>

#include "ketraToolUnit.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

// The three forms differ in their wrapping: 38 characters with braces and hyphens, 36 with hyphens
// only, 32 bare. All use upper-case digits, and two calls in a row must differ.
TEST(SystemUtils, GuidTexts)
{
    const QString g = NewGuidString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")).match(g).hasMatch())
        << g.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(NewGuid36()).hasMatch());
    const QString g32 = NewGuid32();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(g32).hasMatch()) << g32.toStdString();
    EXPECT_NE(g32, NewGuid32());
}

TEST(SystemUtils, Md5Digests)
{
    EXPECT_EQ(Md5HexLower(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(Md5HexLower(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Md5Hex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // The operator password is compared as the digest of the digest of the typed digits.
    EXPECT_EQ(Md5HexLower(Md5HexLower(QStringLiteral("123456"))), QStringLiteral("14e1b600b1fd579f47433b88e8d85291"));
}

TEST(SystemUtils, UnixTimeMsIsLocalClockTakenAsUtcPlus8)
{
    const QDateTime now = QDateTime::currentDateTime();
    // On a host at UTC+8 the offset of 28800 s cancels the 28800000 ms and the plain epoch time is
    // left. On a host at UTC the expected value lies 8 hours behind it.
    const qint64 expected = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000 - 28800000LL;
    bool ok = false;
    const qint64 got = UnixTimeMs().toLongLong(&ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(std::llabs(got - expected), 60000) << "same clock reading, give or take the test's own time";
}

TEST(SystemUtils, IsLanAddressTable)
{
    struct Case { const char *address; bool lan; };
    const Case cases[] = {
        {"  HTTP://192.168.1.20:8080/api/x  ", true}, {"https://10.0.0.1", true}, {"127.0.0.1:44444", true},
        {"172.200.1.1", true},                         {"http://172.16.0.9", true},  {"192.168.", false},
        {"192.169.1.1", false},                        {"8.8.8.8", false},           {"http://weigh.example.com", false},
        {"localhost", false},                          {"", false},                  {"   ", false},
        {"https://", false},                           {"http://https://", false},   {"HtTpS://10.1.1.1", true},
        {"11.0.0.1", false},                           {"100.64.0.1", false},
        // The host alone, read as four decimal numbers: a user part does not count, a letter for
        // a digit, a hex part or a name is no LAN address, a leading zero is decimal.
        {"http://op:pw@127.0.0.1:26040/", true},       {"op:10.0.0.1@8.8.8.8", false},
        {"192.168.1.1O", false},                       {"127.0.0.0x10", false},     {"10.scale.lan", false},
        {"http://127.0.0.010:26040/", true},           {"0x7f.0.0.1", false},       {"192.168.1.1000", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsLanAddress(QString::fromLatin1(c.address)), c.lan) << c.address;
}

namespace {
// A copy of /bin/sleep named like the weight service, so that the process table sees that
// name. Each test has a name of its own: tests run side by side.
QString makeFakeService(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a QString.
    EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
} // namespace

TEST(SystemUtils, ProcessRunningAndKillByFileName)
{
    QTemporaryDir dir;
    // The name has 22 characters, more than the 15 that Linux keeps as a process's short name, so
    // a match on that field alone would not find it.
    const QString name = QStringLiteral("ketraComm_%1.exe").arg(NewGuid32().left(8));
    const QString exe = makeFakeService(dir, name);
    EXPECT_FALSE(IsProcessRunning(name));
    EXPECT_FALSE(KillProcess(name));

    QProcess service;
    service.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(service.waitForStarted(5000));
    EXPECT_TRUE(IsProcessRunning(name.toUpper()));
    EXPECT_TRUE(IsProcessRunning(exe)) << "the full image path matches too";
    // Cuts off ".exe": part of a file name must not match, although letter case is ignored.
    EXPECT_FALSE(IsProcessRunning(name.left(name.size() - 4)));
    EXPECT_FALSE(IsProcessRunning(QString()));

    EXPECT_TRUE(KillProcess(name.toLower()));
    // Waiting also reaps the child, so that no zombie entry is left in the process table for the
    // check that follows.
    ASSERT_TRUE(service.waitForFinished(5000));
    EXPECT_FALSE(IsProcessRunning(name));
}

TEST(SystemUtils, KillProcessLeavesOtherUsersAlone)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start a process as another user";
    QTemporaryDir dir;
    // QTemporaryDir makes a folder for its owner only. The other user needs read and execute
    // rights here to reach and start the copy.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString name = QStringLiteral("ketraComm_%1.exe").arg(NewGuid32().left(8));
    const QString exe = makeFakeService(dir, name);
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QProcess other;
    other.setChildProcessModifier([] {
        // Runs in the child before the program is loaded. The group has to change first, since
        // after setuid the process no longer has the right to change it. _exit skips the exit
        // handlers inherited from the test.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(111);
    });
    other.start(exe, {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(5000));
    EXPECT_TRUE(IsProcessRunning(name));
    // Root would be allowed to signal this process, so the refusal has to come from KillProcess
    // comparing owners and not from the system.
    EXPECT_FALSE(KillProcess(name));
    EXPECT_FALSE(other.waitForFinished(300)) << "the other user's process still runs";
    other.kill();
    other.waitForFinished(5000);
}
