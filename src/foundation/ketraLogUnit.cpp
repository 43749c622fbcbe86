#include "ketraLogUnit.h"

#include "Gbk.h"
#include "NumberText.h"
#include "ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_switch{true};
// One lock for all appends: a line is formed and written in one write() while it is held,
// so lines of one file never interleave and none is dropped for a busy file.
QMutex g_appendMutex;

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

QString monthFolder()
{
    return DebugLogFolder() + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

bool fixedLog(const QString &prefix, const QString &text)
{
    const QString file = monthFolder() + QLatin1Char('/') + prefix
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    if (!AppendLogLine(file, text))
        return false;
    LogDebug(text);
    return true;
}
} // namespace

void SetLogSwitch(bool on) { g_switch = on; }
bool LogSwitch() { return g_switch; }
QString DefaultLogTag() { return QStringLiteral("debugLog"); }
QString LogFolder() { return ExePath(QStringLiteral("Log")); }
QString DebugLogFolder() { return ExePath(QStringLiteral("Log/Debug")); }

void CreateLogFolders() { QDir().mkpath(DebugLogFolder()); }

QString LogFileNameForTag(const QString &tag)
{
    // A tag that holds nothing a file name can keep is a blank tag.
    QString t = CleanPathComponent(KtTrim(tag));
    if (t.isEmpty())
        t = DefaultLogTag();
    return monthFolder() + QLatin1Char('/') + t + QLatin1Char('_')
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

bool AppendLogLine(const QString &fileName, const QString &text)
{
    try {
        QMutexLocker lock(&g_appendMutex);
        const QString dir = QFileInfo(fileName).absolutePath();
        if (!QDir().mkpath(dir))
            return false;
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QByteArray line = Gbk::encode(stamp + QLatin1Char(' ') + text) + "\r\n";
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = writeAll(fd, line);
        ::close(fd);
        return ok;
    } catch (...) {
        return false;
    }
}

bool LogFile(const QString &text, const QString &tag, bool enabled)
{
    if (!enabled)
        return false;
    return AppendLogLine(LogFileNameForTag(tag), text);
}

bool LogTag(const QString &text, const QString &tag) { return LogFile(text, tag, g_switch); }
bool LogDebug(const QString &text) { return LogTag(text, DefaultLogTag()); }
bool ErrorLog(const QString &text) { return fixedLog(QStringLiteral("ErrorLog_"), text); }
bool SuccessLog(const QString &text) { return fixedLog(QStringLiteral("SuccessLog_"), text); }
bool FailLog(const QString &text) { return fixedLog(QStringLiteral("FailLog_"), text); }
