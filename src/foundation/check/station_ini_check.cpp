// Tells whether the station's ini reader takes a file, by that very reader: the build asks it
// before it puts the shipped bin/Installation.ini in place of one the station cannot read, so
// that the build and the station never judge a file apart.
//   station_ini_check <file> [<name it is kept under when put aside>]
// Exit 0: the station reads it; 1: the station refuses it for its form (a folder, a FIFO or
// another thing that is no file in its place, UTF-16 text, NUL bytes): it is to be put aside;
// 2: the user who runs this cannot read it (its permissions, a link to nothing): it is to be
// left as it is; 3: there is none; 64: no file named. For 1 and 2 standard output says why and
// what to do, naming the kept copy for 1 when its name is given.
// Nothing is opened before its kind is known: a FIFO would block a reader until a writer came.
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "WinIni.h"
#include "WriteFailure.h"

namespace {

// What stands in the file's place when it is no regular file; empty when it is one.
QString notAFile(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("一个文件夹");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("一个命名管道（FIFO）");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("一个套接字（socket）");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("一个设备文件");
    return S_ISREG(st.st_mode) ? QString() : QStringLiteral("一个不是普通文件的东西");
}

// A command of a note on a line of its own, as it is to be typed: the build's messages wrap
// their text, but not an indented line.
QString commandLine(const QString &command)
{
    return QStringLiteral("\n    ") + command + QLatin1Char('\n');
}

// Why the reader refuses the bytes, and how the site's values come back from the copy kept
// aside into the file the station reads (which then holds the shipped values): converted or
// cleaned on the way, the kept copy left as it is, the new file its owner's alone as the build
// writes it. Empty when the bytes are neither UTF-16 nor hold NUL bytes. Judged in the order
// the reader judges them: NUL bytes only at the end are a write cut short, whatever their share.
struct TakeBack {
    QString cause, what, command;
};
TakeBack takeBack(const QByteArray &bytes, const QString &kept, const QString &file)
{
    const QString into = QStringLiteral(" | install -m 600 /dev/stdin %1").arg(ShellQuoted(file));
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const bool behindUtf8Mark = bytes.startsWith(utf8Mark);
    const QByteArray text = behindUtf8Mark ? bytes.mid(utf8Mark.size()) : bytes;
    const bool marked16 = text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF");
    const qsizetype nuls = text.count('\0');
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == '\0')
        --end;
    const bool atTheEnd = nuls > 0 && text.indexOf('\0') == end;
    if (marked16 || (!atTheEnd && text.size() >= 2 && nuls * 4 >= text.size())) {
        // iconv reads the UTF-16 mark itself; without one it must be told the byte order,
        // which ASCII text shows by where its NUL bytes stand.
        const QString from = marked16 ? QStringLiteral("UTF-16")
                             : text.at(0) != '\0' && text.at(1) == '\0' ? QStringLiteral("UTF-16LE")
                                                                        : QStringLiteral("UTF-16BE");
        const QString source = behindUtf8Mark
                                   ? QStringLiteral("tail -c +4 %1 | iconv -f %2 -t UTF-8").arg(ShellQuoted(kept), from)
                                   : QStringLiteral("iconv -f %2 -t UTF-8 %1").arg(ShellQuoted(kept), from);
        return {QStringLiteral("它是 UTF-16 文本，程序只读 GBK 或 UTF-8"), QStringLiteral("要把它们转为 UTF-8 放回"),
                source + into};
    }
    if (nuls > 0)
        return {atTheEnd ? QStringLiteral("文件末尾有 %1 个空字节（多半是断电时写了一半）").arg(nuls)
                         : QStringLiteral("其中有 %1 个空字节").arg(nuls),
                QStringLiteral("要删去空字节后放回"), QStringLiteral("sed 's/\\x00//g' %1").arg(ShellQuoted(kept)) + into};
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: station_ini_check <file> [<name it is kept under when put aside>]\n", stderr);
        return 64;
    }
    const QString path = QFile::decodeName(argv[1]);
    const QString kept = argc == 3 ? QFile::decodeName(argv[2]) : QString();
    const auto say = [](const QString &text) { std::puts(text.toUtf8().constData()); };
    const QString link = QFileInfo(path).isSymLink() ? QFileInfo(path).symLinkTarget() : QString();
    const QString linked = link.isEmpty() ? QString() : QStringLiteral("（它是指向 %1 的链接）").arg(link);
    const QString keptAside =
        kept.isEmpty() ? QString()
                       : QStringLiteral("它已改名为 %1 留在原处，随附的一份放在了 %2。").arg(kept, path);

    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return 3;
        // Its folder may not be looked into: whatever stands there stays as it is.
        say(QStringLiteral("%1 无法查看（%2），原样保留。请让运行构建和程序的用户能进入它所在的文件夹")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return 2;
    }
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // A link whose target cannot be reached: what it points at may come back (a mount).
        say(QStringLiteral("%1%2 读不到：%3。原样保留。请恢复链接所指的文件并让运行本程序的用户能读取它，"
                           "或删去该链接后重新构建（会放回随附的一份）")
                .arg(path, linked, QString::fromLocal8Bit(std::strerror(errno))));
        return 2;
    }
    if (const QString what = notAFile(st); !what.isEmpty()) {
        say(QStringLiteral("%1%2 不是文件：那里是%3，程序读不了它。").arg(path, linked, what) + keptAside
            + QStringLiteral("若其中有站点的设置，请从中取回"));
        return 1;
    }
    // Whether this user may open it at all, before the reader tells it as an unreadable form.
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        const QString target = link.isEmpty() ? path : link;
        say(QStringLiteral("%1%2 不能被运行构建的用户 %3 读取（%4），原样保留，一个字节也没有改。"
                           "运行程序的用户读不到它时，程序就没有默认操作密码和后台地址：程序由哪个用户运行，"
                           "就让哪个用户能读它（只让属主读写），若是 %3，请以 root 运行：")
                .arg(path, linked, ProcessUserName(), why)
            + commandLine(QStringLiteral("chown %1 %2 && chmod 600 %2").arg(ProcessUserName(), ShellQuoted(target)))
            + QStringLiteral("然后重新构建"));
        return 2;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("%1%2 无法打开（%3），原样保留").arg(path, linked, file.errorString()));
        return 2;
    }
    const QByteArray bytes = file.readAll();
    WinIniFile ini(path);
    if (ini.load())
        return 0;
    const TakeBack back = kept.isEmpty() ? TakeBack{} : takeBack(bytes, kept, path);
    if (back.command.isEmpty())
        say(QStringLiteral("%1%2 程序读不了：%3。").arg(path, linked, ini.loadError()) + keptAside);
    else
        say(QStringLiteral("%1%2 程序读不了：%3。").arg(path, linked, back.cause) + keptAside
            + QStringLiteral("站点的设置（密码、地址）在 %1 中；%2，请在终端运行：").arg(kept, back.what)
            + commandLine(back.command) + QStringLiteral("（%1 原样保留，放回的只让属主读写）").arg(kept));
    return 1;
}
