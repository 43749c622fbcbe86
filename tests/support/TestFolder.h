#pragma once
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
