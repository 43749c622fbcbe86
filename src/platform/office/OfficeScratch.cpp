#include "OfficeScratch.h"

#include "ProcFs.h"
#include "ketraLogUnit.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

int openFolderAt(int parent, const char *name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes everything inside the folder open as dir. Entries are reached through dir and never
// through a link: a link is removed itself, a folder is opened without following one.
void removeContents(int dir)
{
    const int listFd = ::dup(dir);
    if (listFd < 0)
        return;
    DIR *list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    ::rewinddir(list); // the descriptor's position is shared with dir
    QList<QByteArray> names;
    while (dirent *entry = ::readdir(list)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(list);
    for (const QByteArray &name : names) {
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            Fd sub(openFolderAt(dir, name.constData()));
            if (sub.fd >= 0)
                removeContents(sub.fd);
            ::unlinkat(dir, name.constData(), AT_REMOVEDIR);
        } else {
            ::unlinkat(dir, name.constData(), 0);
        }
    }
}

// Removes the folder open as dir, named name in parent: its contents through dir, then the name
// itself, only while it still names that folder (an empty folder is all a removal by name can
// reach, and never through a link). True once the name is gone.
bool removeFolder(int parent, const QByteArray &name, int dir)
{
    removeContents(dir);
    struct stat mine {};
    struct stat named {};
    return ::fstat(dir, &mine) == 0 && ::fstatat(parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && S_ISDIR(named.st_mode) && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino
           && ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

QString temporaryFolder(const QString &folder)
{
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

} // namespace

OfficeScratchFolder::OfficeScratchFolder(QString parent, QString name, int folder, int lock)
    : m_parent(std::move(parent)), m_name(std::move(name)), m_folder(folder), m_lock(lock)
{
}

std::unique_ptr<OfficeScratchFolder> OfficeScratchFolder::create(QString &why)
{
    const QString parent = QDir::tempPath();
    QByteArray path = QFile::encodeName(parent) + '/' + kOfficeScratchPrefix
                      + QByteArray::number(QCoreApplication::applicationPid()) + "-XXXXXX";
    if (!::mkdtemp(path.data())) {
        why = "no scratch folder in " + parent + ": " + systemError(errno);
        return nullptr;
    }
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    Fd parentFd(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd folder(parentFd.fd >= 0 ? openFolderAt(parentFd.fd, name.constData()) : -1);
    if (folder.fd < 0) {
        why = "scratch folder " + QFile::decodeName(path) + ": " + systemError(errno);
        return nullptr;
    }
    // The lock is taken on a file of another name and then renamed into place, so that a sweep
    // never finds the lock file free while the folder is being made.
    const QByteArray pending = QByteArray(kOfficeScratchLock) + ".new";
    Fd lock(::openat(folder.fd, pending.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0
        || ::renameat(folder.fd, pending.constData(), folder.fd, kOfficeScratchLock) != 0) {
        why = "scratch folder " + QFile::decodeName(path) + ", its lock: " + systemError(errno);
        removeFolder(parentFd.fd, name, folder.fd);
        return nullptr;
    }
    return std::unique_ptr<OfficeScratchFolder>(
        new OfficeScratchFolder(parent, QFile::decodeName(name), folder.release(), lock.release()));
}

OfficeScratchFolder::~OfficeScratchFolder()
{
    remove();
}

void OfficeScratchFolder::remove()
{
    if (m_folder < 0)
        return;
    Fd parent(::open(QFile::encodeName(m_parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd >= 0)
        removeFolder(parent.fd, QFile::encodeName(m_name), m_folder);
    else
        removeContents(m_folder);
    ::close(m_folder);
    m_folder = -1;
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

int RemoveDeadOfficeScratchFolders(const QString &folder, const std::function<void(const QString &)> &betweenCheckAndRemoval)
{
    const QString parentPath = temporaryFolder(folder);
    Fd parent(::open(QFile::encodeName(parentPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0)
        return 0;
    QList<QByteArray> names;
    {
        const int listFd = ::dup(parent.fd);
        DIR *list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!list) {
            if (listFd >= 0)
                ::close(listFd);
            return 0;
        }
        ::rewinddir(list);
        while (dirent *entry = ::readdir(list))
            if (std::strncmp(entry->d_name, kOfficeScratchPrefix, std::strlen(kOfficeScratchPrefix)) == 0)
                names << QByteArray(entry->d_name);
        ::closedir(list);
    }
    int removed = 0;
    for (const QByteArray &name : names) {
        // The folder itself, never a link; this user's own.
        Fd dir(openFolderAt(parent.fd, name.constData()));
        struct stat st {};
        if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Made by a station: its lock file is there. Nobody holds it: the station and the offices
        // it started have ended (the lock is held here from now on until the folder is gone).
        Fd lock(::openat(dir.fd, kOfficeScratchLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat lockSt {};
        if (lock.fd < 0 || ::fstat(lock.fd, &lockSt) != 0 || !S_ISREG(lockSt.st_mode) || lockSt.st_uid != ::geteuid()
            || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // An office that outlived its station and closed what it inherited still has the folder as
        // its temporary folder.
        const QString path = parentPath + QLatin1Char('/') + QFile::decodeName(name);
        if (!ProcessesWithEnvironment(QFile::encodeName(path) + '/').isEmpty())
            continue;
        if (betweenCheckAndRemoval)
            betweenCheckAndRemoval(QFile::decodeName(name));
        ErrorLog("removing the scratch folder of an ended office: " + path);
        if (removeFolder(parent.fd, name, dir.fd))
            ++removed;
    }
    return removed;
}
