/*
 * Explains a failed write by probing the system afterwards: file attributes, folder access, free
 * space and inodes, then the process's file size limit. The first probe that matches ends the
 * search and supplies both cause and remedy. The message builder adds the system's own words,
 * which stand alone when no probe matches.
 */
#include "WriteFailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The file attributes that forbid changing it (lsattr's "i" and "a"), 0 when none or unknown.
int unchangeable(const QString &path)
{
    // O_NONBLOCK keeps a FIFO at this path from blocking the open until a writer comes. A path
    // that cannot be opened counts as having neither attribute.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int flags = 0; // the kernel hands an int, whatever the request's type says
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    ::close(fd);
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

} // namespace

QString ShellQuoted(const QString &path)
{
    QString q = path;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString ProcessUserName()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

QString WriteFailureCause(const QString &path)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    for (const QString &p : {path, dir}) {
        if (unchangeable(p))
            return QStringLiteral("%1 被设为不可更改（lsattr 可见 i 或 a 属性），任何用户连 root 也改不了它："
                                  "请以 root 运行 chattr -i -a %2")
                .arg(p, ShellQuoted(p));
    }
    // Other errors, such as a missing folder, fall through to the probes below.
    if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0) {
        if (errno == EROFS)
            return QStringLiteral("文件夹 %1 所在的文件系统是只读挂载的：请以 root 把它重新挂载为可写"
                                  "（mount -o remount,rw 挂载点，挂载点见 findmnt -T %2）")
                .arg(dir, ShellQuoted(dir));
        if (errno == EACCES)
            return QStringLiteral("运行本程序的用户 %1 不能在文件夹 %2 中新建文件（保存时先在同一文件夹写新文件再替换旧的）："
                                  "请以 root 运行 chown %1 %3，或 chmod u+w %3")
                .arg(ProcessUserName(), dir, ShellQuoted(dir));
    }
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(dir).constData(), &fs) == 0) {
        // Root may also use the blocks kept for it; every other user only the available ones.
        const unsigned long long blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
        const unsigned long long free = blocks * fs.f_frsize;
        // Nearly full counts as full: 15 free blocks of 4096 bytes make 61440, below the 65536
        // limit, while 16 do not.
        if (free < 64 * 1024)
            return QStringLiteral("磁盘已满：文件夹 %1 所在的分区只剩 %2 字节：请删去不需要的文件（df -h %3 查看剩余空间）")
                .arg(dir, QString::number(free), ShellQuoted(dir));
        // Some file systems report no inode total; with f_files at 0, a zero f_favail does not
        // mean they ran out.
        if (fs.f_files > 0 && fs.f_favail == 0)
            return QStringLiteral("文件夹 %1 所在的分区已不能再建文件（文件数 inode 已用完）：请删去不需要的文件（df -i %2 查看）")
                .arg(dir, ShellQuoted(dir));
    }
    rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return QStringLiteral("本程序能写的文件大小被限制在 %1 字节（ulimit -f）：请在启动本程序的地方去掉这个限制").arg(QString::number(limit.rlim_cur));
    return QString();
}

QString WriteFailureText(const QString &path, const QString &systemSaid)
{
    const QString cause = WriteFailureCause(path);
    const QString said = systemSaid.trimmed();
    if (cause.isEmpty())
        return QStringLiteral("无法写入 %1：%2").arg(path, said.isEmpty() ? QStringLiteral("系统没有说明原因") : said);
    // Path and cause go in through one arg call, so a "%2" within the path is not taken for a
    // placeholder.
    return QStringLiteral("无法写入 %1：%2").arg(path, cause)
           + (said.isEmpty() ? QString() : QStringLiteral("（系统：%1）").arg(said));
}
