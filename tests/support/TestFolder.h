#pragma once
#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include "ProcFs.h"
#include "ProgramFolder.h"

#include <sys/resource.h>

// A fresh program folder for one test; the previous one is restored when it ends.
class ScopedProgramFolder {
public:
    ScopedProgramFolder() : m_previous(ExeDir()) { SetProgramFolder(m_dir.path()); }
    ~ScopedProgramFolder() { SetProgramFolder(m_previous); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Reads a whole file (empty when missing).
QByteArray ReadFileBytes(const QString &path);
void WriteFileBytes(const QString &path, const QByteArray &bytes);

// Kills the processes whose command line holds the text (ProcessesWithCommandLine: processes
// that a test started, directly or through a program it ran), waits a bounded time until they
// are gone, and removes what they leave behind: the socket files they listened on and an
// office's scratch folders (lu<pid>....tmp) in the temporary folder.
void EndProcessesUsing(const QByteArray &text);

// Limits the size of the files this process writes, as a full disk would, so that a write
// stops half-way even for root (who writes into read-only folders). The signal the limit
// raises is ignored: the write fails with EFBIG instead.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Sets the file or folder unchangeable (chattr +i) for its life, so that no user, root included,
// may change it; ok() is false where the file system or this process may not (the test then has
// nothing to show).
class ScopedUnchangeable {
public:
    explicit ScopedUnchangeable(const QString &path);
    ~ScopedUnchangeable();
    ScopedUnchangeable(const ScopedUnchangeable &) = delete;
    ScopedUnchangeable &operator=(const ScopedUnchangeable &) = delete;
    bool ok() const { return m_set; }

private:
    QString m_path;
    bool m_set = false;
};

// Runs in bash, in the given folder, the command a fault text names ("运行 <command>（"), as a
// site would type it; false (with the cause added to the test's failures) when there is none or
// it fails.
bool RunCommandNamedIn(const QString &text, const QString &inFolder);
