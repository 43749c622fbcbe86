#include <gtest/gtest.h>

#include "Gbk.h"
#include "RegistryFake.h"
#include "RegistryFile.h"
#include "TestFolder.h"
#include "WinIni.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
QStringList machineLog()
{
    QString text = Gbk::decode(ReadFileBytes(LogFileNameForTag(QStringLiteral("machine"))));
    // Skipping empty parts drops the entry after the last CRLF and makes an empty log an empty
    // list.
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString &l : lines)
        l = l.mid(20); // drop the time stamp
    return lines;
}

// Uninstalls the registry at the end of the test, also after a failed ASSERT, so that the next
// test starts with none.
struct RegistryGuard {
    ~RegistryGuard() { SetRegistry(nullptr); }
};
} // namespace

TEST(Registry, FileStandInRoundTripAndLogs)
{
    ScopedProgramFolder folder;
    RegistryGuard guard;
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("KetraERP/Registry.ini"));
    InstallFileRegistry(file);

    // A value that is not empty beforehand shows that a failed read clears the variable instead of
    // leaving it alone.
    QString value = QStringLiteral("stale");
    RegReadString(QStringLiteral("ketraCementCamera"), QStringLiteral("deviceId"), value);
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(machineLog().isEmpty()) << "a missing key writes no log line";
    EXPECT_FALSE(QFile::exists(file)) << "reading creates nothing";

    ASSERT_TRUE(RegWriteString(QStringLiteral("ketraCementCamera"), QStringLiteral("deviceId"), QStringLiteral("0A1B-2C")));
    // The mask covers the group and other bits of QFile's permission flags; the owner's bits are
    // not looked at.
    EXPECT_EQ(QFile::permissions(file) & 0x0077, 0) << "owner-only file";
    // If the line breaks were stored raw, this text would open a section of its own and forge a
    // second deviceId. The section and key lists below rule that out.
    ASSERT_TRUE(RegWriteString(QStringLiteral("ketraCementCamera"), QStringLiteral("note"), QStringLiteral("x\r\n[EVIL]\r\ndeviceId=forged")));

    // A fresh stand-in on the same file sees what the first wrote.
    InstallFileRegistry(file);
    RegReadString(QStringLiteral("ketraCementCamera"), QStringLiteral("DEVICEID"), value);
    EXPECT_EQ(value, QStringLiteral("0A1B-2C"));
    RegReadString(QStringLiteral("ketraCementCamera"), QStringLiteral("absent"), value);
    EXPECT_EQ(value, QString()) << "a missing value of an existing key reads empty";
    // Both reads log success, though "absent" has no value: what counts is that the key opened.
    // The very first read left no line because its key was missing.
    EXPECT_EQ(machineLog(), (QStringList{QStringLiteral("写入注册表成功！"), QStringLiteral("写入注册表成功！"),
                                         QStringLiteral("读取注册表成功！SOFTWARE\\KetraERP\\ketraCementCamera"),
                                         QStringLiteral("读取注册表成功！SOFTWARE\\KetraERP\\ketraCementCamera")}));
    WinIniFile ini(file);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\KetraERP\\ketraCementCamera")})
        << "a value with line breaks stays one value";
    EXPECT_EQ(ini.keys(ini.sections().value(0)), (QStringList{QStringLiteral("@"), QStringLiteral("deviceId"), QStringLiteral("note")}));
}

TEST(Registry, FailuresAreLoggedAndLeaveValueEmpty)
{
    ScopedProgramFolder folder;
    RegistryGuard guard;
    QString value = QStringLiteral("stale");
    EXPECT_FALSE(RegWriteString(QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("1"))) << "no registry installed";
    RegReadString(QStringLiteral("k"), QStringLiteral("v"), value);
    EXPECT_EQ(value, QString());

    // The test keeps its own pointer so that it can switch errors on and off while the fake stays
    // installed.
    auto fake = std::make_shared<FakeRegistry>();
    SetRegistry(fake);
    fake->failOpen = true;
    EXPECT_FALSE(RegWriteString(QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("1")));
    EXPECT_TRUE(machineLog().isEmpty()) << "a key that does not open logs nothing";
    fake->failOpen = false;
    fake->writeError = QStringLiteral("disk full");
    EXPECT_FALSE(RegWriteString(QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("1")));
    fake->writeError.clear();
    ASSERT_TRUE(RegWriteString(QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("1")));
    fake->readError = QStringLiteral("value of another type");
    value = QStringLiteral("stale");
    RegReadString(QStringLiteral("k"), QStringLiteral("v"), value);
    EXPECT_EQ(value, QString());
    // Six calls leave three lines. The two without a registry and the one whose key did not open
    // add nothing.
    EXPECT_EQ(machineLog(), (QStringList{QStringLiteral("写入注册表失败！disk full"), QStringLiteral("写入注册表成功！"),
                                         QStringLiteral("读取注册表失败！value of another type")}));
    EXPECT_TRUE(fake->calls().contains(QStringLiteral("open SOFTWARE\\KetraERP\\k 1")));
}

TEST(Registry, DefaultFileLivesInTheUserConfigFolder)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    EXPECT_EQ(DefaultRegistryFile(), config.path() + QStringLiteral("/KetraERP/Registry.ini"));
    // qgetenv gives an empty result both for an unset and for an empty variable. The XDG rules
    // treat the two alike, so removing it restores either.
    if (previous.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
}
