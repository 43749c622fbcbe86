#pragma once
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "ProgramFolder.h"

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

// Processes whose command line holds the text (e.g. a program folder or a profile address).
QList<qint64> ProcessesUsing(const QByteArray &text);
// Kills them (processes that a test started, directly or through a program it ran) and waits
// a bounded time until they are gone.
void EndProcessesUsing(const QByteArray &text);
