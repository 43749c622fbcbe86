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
