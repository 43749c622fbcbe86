/*
 * Holds the folder that the station's paths hang on, and checks that it can be written. One cached
 * value behind a mutex serves every caller: the first ExeDir() works it out from the running
 * program, and SetProgramFolder replaces or clears it. ExePath and the write test go through
 * ExeDir(), so they follow such a change at their next call.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
QMutex g_mutex;
QString g_folder;

QString runningProgramFolder()
{
    // Qt knows the program's folder only once an application object exists; before that the link
    // in /proc answers.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.symLinkTarget()).absolutePath();
}
} // namespace

QString ExeDir()
{
    // The mutex is not recursive: nothing called while it is held may call ExeDir() again.
    QMutexLocker lock(&g_mutex);
    if (g_folder.isEmpty())
        g_folder = runningProgramFolder();
    return g_folder;
}

void SetProgramFolder(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    if (path.isEmpty()) {
        g_folder.clear();
        return;
    }
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    // The size test keeps the root folder "/" from becoming empty, which would mean "not set".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    g_folder = p;
}

QString ExePath(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return ExeDir() + QLatin1Char('/') + rel;
}

QString CleanPathComponent(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        switch (c.unicode()) {
        case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            continue;
        default:
            out.append(c);
        }
    }
    // One pass can leave a new pair: "...." becomes ".." and only then ".".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    out = out.trimmed();
    if (out == QLatin1String("."))
        out.clear();
    return out;
}

QString ProgramFolderWriteProblem()
{
    // mkstemp writes the real name over the X's in this buffer, and unlink needs it later.
    QByteArray name = QFile::encodeName(ExeDir() + QStringLiteral("/.write-test-XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // One block: a full disk takes an empty file and refuses only its data (the file system
    // reserves the space when the data is written, so no sync is needed to learn it).
    const QByteArray block(4096, '\n');
    int err = 0;
    const char *p = block.constData();
    size_t left = static_cast<size_t>(block.size());
    while (left > 0 && err == 0) {
        const ssize_t n = ::write(fd, p, left);
        // An interrupted write (EINTR) is no error: neither branch runs and the loop tries again.
        if (n < 0 && errno != EINTR)
            err = errno;
        else if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    ::close(fd);
    ::unlink(name.constData());
    return err == 0 ? QString() : QString::fromLocal8Bit(std::strerror(err));
}
