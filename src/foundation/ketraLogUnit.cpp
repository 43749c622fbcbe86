#include "ketraLogUnit.h"

#include "Gbk.h"
#include "NumberText.h"
#include "ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_switch{true};
// One lock for all appends: a line is formed and written in one write() while it is held,
// so lines of one file never interleave and none is dropped for a busy file.
QMutex g_appendMutex;

// Log files stay open between lines (guarded by g_appendMutex): opening, creating folders and
// closing for every line cost more than the line itself. Each line still goes to the kernel in
// one write() before the call returns. Before writing, the name is checked against the open
// file, so a log that another program deleted, renamed or replaced is created anew, as if it
// had been opened for this line alone.
struct OpenLog {
    QByteArray name;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    // Where our last whole line ended; -1 when not known. A file of another length was
    // written by someone else (or cut) and may not end with a line break.
    off_t end = -1;
};
constexpr int kOpenLogLimit = 16;
std::vector<OpenLog> g_openLogs; // most recently used last

void closeLog(OpenLog &log)
{
    if (log.fd >= 0)
        ::close(log.fd);
    log.fd = -1;
}

// The open log to append to fileName, opened (with its folders) when needed; null on failure.
OpenLog *openLogFor(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {};
    const bool exists = ::stat(name.constData(), &st) == 0;
    for (auto it = g_openLogs.begin(); it != g_openLogs.end(); ++it) {
        if (it->name != name)
            continue;
        if (exists && st.st_dev == it->dev && st.st_ino == it->ino) {
            std::rotate(it, it + 1, g_openLogs.end());
            return &g_openLogs.back();
        }
        closeLog(*it);
        g_openLogs.erase(it);
        break;
    }
    if (!exists && !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return nullptr;
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    OpenLog log;
    log.name = name;
    log.fd = fd;
    if (::fstat(fd, &st) == 0) {
        log.dev = st.st_dev;
        log.ino = st.st_ino;
    }
    if (static_cast<int>(g_openLogs.size()) >= kOpenLogLimit) {
        closeLog(g_openLogs.front());
        g_openLogs.erase(g_openLogs.begin());
    }
    g_openLogs.push_back(log);
    return &g_openLogs.back();
}

bool writeAll(int fd, const char *p, qsizetype left)
{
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

// Appends one line whole or not at all. A write that stops short (full disk, file size limit)
// is cut back to where the line began, so that the next line is not glued to a torn one; a
// file that does not end with a line break (cut off by a crash, or a cut that failed) gets one
// before the line.
bool appendLine(OpenLog &log, const QByteArray &line)
{
    const off_t start = ::lseek(log.fd, 0, SEEK_END);
    bool breakFirst = false;
    if (start > 0 && start != log.end) {
        char last = '\n';
        breakFirst = ::pread(log.fd, &last, 1, start - 1) == 1 && last != '\n';
    }
    const QByteArray bytes = breakFirst ? QByteArray("\r\n") + line : line;
    if (writeAll(log.fd, bytes.constData(), bytes.size())) {
        log.end = start >= 0 ? start + bytes.size() : -1;
        return true;
    }
    log.end = -1;
    if (start >= 0 && ::ftruncate(log.fd, start) == 0 && !breakFirst)
        log.end = start;
    return false;
}

// The clock is read once per line: reading the local time looks the zone file up again each
// time, which cost more than the rest of a line. Folder, file name and stamp agree with it.
// Appends v with width digits (leading zeros); formatting by hand is many times cheaper than a
// format string here.
void appendDigits(QString &out, int v, int width)
{
    char digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.append(QLatin1String(digits, width));
}

QString monthFolder(const QDate &day)
{
    QString out = DebugLogFolder() + QLatin1Char('/');
    appendDigits(out, day.year(), 4);
    out += QLatin1Char('-');
    appendDigits(out, day.month(), 2);
    return out;
}

QString dayFileName(const QString &prefix, const QDateTime &now)
{
    const QDate day = now.date();
    QString out = monthFolder(day) + QLatin1Char('/') + prefix;
    appendDigits(out, day.year(), 4);
    appendDigits(out, day.month(), 2);
    appendDigits(out, day.day(), 2);
    return out + QStringLiteral(".txt");
}

bool appendStamped(const QString &fileName, const QString &text, const QDateTime &now)
{
    try {
        const QDate d = now.date();
        const QTime t = now.time();
        QString line;
        line.reserve(20 + text.size());
        appendDigits(line, d.year(), 4);
        line += QLatin1Char('-');
        appendDigits(line, d.month(), 2);
        line += QLatin1Char('-');
        appendDigits(line, d.day(), 2);
        line += QLatin1Char(' ');
        appendDigits(line, t.hour(), 2);
        line += QLatin1Char(':');
        appendDigits(line, t.minute(), 2);
        line += QLatin1Char(':');
        appendDigits(line, t.second(), 2);
        line += QLatin1Char(' ') + text;
        const QByteArray bytes = Gbk::encode(line) + "\r\n";
        QMutexLocker lock(&g_appendMutex);
        OpenLog *log = openLogFor(fileName);
        return log && appendLine(*log, bytes);
    } catch (...) {
        return false;
    }
}

QString tagFileName(const QString &tag, const QDateTime &now)
{
    // A tag that holds nothing a file name can keep is a blank tag.
    QString t = CleanPathComponent(KtTrim(tag));
    if (t.isEmpty())
        t = DefaultLogTag();
    return dayFileName(t + QLatin1Char('_'), now);
}

bool fixedLog(const QString &prefix, const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!appendStamped(dayFileName(prefix, now), text, now))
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
    return tagFileName(tag, QDateTime::currentDateTime());
}

bool AppendLogLine(const QString &fileName, const QString &text)
{
    return appendStamped(fileName, text, QDateTime::currentDateTime());
}

bool LogFile(const QString &text, const QString &tag, bool enabled)
{
    if (!enabled)
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    return appendStamped(tagFileName(tag, now), text, now);
}

bool LogTag(const QString &text, const QString &tag) { return LogFile(text, tag, g_switch); }
bool LogDebug(const QString &text) { return LogTag(text, DefaultLogTag()); }
bool ErrorLog(const QString &text) { return fixedLog(QStringLiteral("ErrorLog_"), text); }
bool SuccessLog(const QString &text) { return fixedLog(QStringLiteral("SuccessLog_"), text); }
bool FailLog(const QString &text) { return fixedLog(QStringLiteral("FailLog_"), text); }
