// The fault texts of the ini files and their writes name the real cause and a fix that works on
// this station: the command a text gives is run as the site would run it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFolder.h"
#include "WinIni.h"
#include "WriteFailure.h"

namespace {

// What step answers, run in a child process (which may change its user or its mounts without
// touching this one); a null text when the child could not set itself up (skip reason in why).
QString InChild(const std::function<QString(QString &why)> &step, QString &why)
{
    int out[2];
    if (::pipe(out) != 0)
        return QString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        QString skip;
        const QString text = step(skip);
        const QByteArray bytes = (text.isNull() ? QStringLiteral("\x01") + skip : text).toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(out[1], bytes.constData(), bytes.size());
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, n);
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    const QString text = QString::fromUtf8(got);
    if (text.startsWith(QChar(1))) {
        why = text.mid(1);
        return QString();
    }
    return text;
}

// A save of a settings file into folder that fails, told as the settings window tells it.
QString FailedSaveText(const QString &folder)
{
    WinIniFile ini(folder + QStringLiteral("/FormLayout.ini"));
    ini.load();
    ini.setValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("泰山石业"));
    QString error;
    if (ini.save(&error))
        return QStringLiteral("saved");
    return WriteFailureText(ini.path(), error);
}

QByteArray Utf16(const QByteArray &ascii, bool littleEndian)
{
    QByteArray out;
    for (const char ch : ascii)
        out += littleEndian ? QByteArray(1, ch) + '\0' : QByteArray(1, '\0') + ch;
    return out;
}

} // namespace

// A UTF-16 settings file (as a Windows editor saves "Unicode") is told with the iconv command
// that converts it on this station, for each byte order, marked or not; run, it leaves a file the
// reader takes with the same values, and the file's mode as it was.
TEST(FaultTexts, AUtf16FileIsToldWithTheCommandThatConvertsIt)
{
    ScopedProgramFolder folder;
    const QString dir = folder.file(QStringLiteral("it's here"));
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/FormLayout.ini");
    const QByteArray text = "[S]\r\nA=135790\r\n";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"little-endian behind its mark", "\xFF\xFE" + Utf16(text, true)},
        {"big-endian behind its mark", "\xFE\xFF" + Utf16(text, false)},
        {"little-endian without a mark", Utf16(text, true)},
        {"big-endian without a mark", Utf16(text, false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.bytes);
        ::chmod(QFile::encodeName(path).constData(), 0640);
        const QString told = IniFileProblem(path);
        EXPECT_TRUE(told.contains(QStringLiteral("iconv"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("记事本"))) << told.toStdString();
        RunCommandNamedIn(told, folder.path());
        EXPECT_EQ(IniFileProblem(path), QString());
        EXPECT_EQ(IniReadString(path, "S", "A", QString()), QStringLiteral("135790"));
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".utf8")));
    }
}

// A save that fails is told by what the system shows as its cause, with the fix, as the user the
// station runs as meets it: a folder that user may not write in, and a full disk.
TEST(FaultTexts, AFailedWriteIsToldByItsRealCause)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the save as another user and on a disk of its own";
    ScopedProgramFolder folder;
    const QString dir = folder.file(QStringLiteral("bin"));
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    ::chmod(QFile::encodeName(dir).constData(), 0755);

    QString why;
    const QString notOwner = InChild(
        [&dir](QString &skip) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                skip = QStringLiteral("cannot become the user nobody");
                return QString();
            }
            return FailedSaveText(dir);
        },
        why);
    if (notOwner.isNull()) {
        std::cout << "not shown here: " << why.toStdString() << "\n";
    } else {
        EXPECT_TRUE(notOwner.startsWith(QStringLiteral("无法写入 %1/FormLayout.ini：运行本程序的用户 nobody 不能在文件夹 %1 中新建文件")
                                            .arg(dir)))
            << notOwner.toStdString();
        EXPECT_TRUE(notOwner.contains(QStringLiteral("chown nobody '%1'").arg(dir))) << notOwner.toStdString();
        EXPECT_TRUE(notOwner.contains(QStringLiteral("（系统："))) << notOwner.toStdString();
    }

    // A small disk of its own, in a mount namespace of the child's own, filled up.
    const QString full = InChild(
        [&dir](QString &skip) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") != 0) {
                skip = QStringLiteral("cannot mount a disk of its own");
                return QString();
            }
            QFile filler(dir + QStringLiteral("/filler"));
            if (filler.open(QIODevice::WriteOnly))
                while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush())
                    ;
            filler.close();
            return FailedSaveText(dir);
        },
        why);
    if (full.isNull()) {
        std::cout << "not shown here: " << why.toStdString() << "\n";
    } else {
        EXPECT_TRUE(full.startsWith(QStringLiteral("无法写入 %1/FormLayout.ini：磁盘已满：文件夹 %1 所在的分区只剩 ").arg(dir)))
            << full.toStdString();
        EXPECT_TRUE(full.contains(QStringLiteral("df -h '%1'").arg(dir))) << full.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/filler"))) << "the disk was the child's alone";
}
