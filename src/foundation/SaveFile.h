#pragma once
#include <QSaveFile>

// Commits a QSaveFile only when all its text reached the disk. A small text waits in the file's
// buffer until it is flushed, and commit() renames the file into place even when that flush
// failed (full disk, file size limit): the old file would be replaced by a cut one. Flush first
// and give up on failure; the old file then stays as it was. The file's error is then what the
// system said ("No space left on device", "File too large"), for the caller to tell: the
// temporary file goes when the QSaveFile does, uncommitted (cancelling it would put "Writing
// canceled by application" in that error's place).
inline bool CommitWhole(QSaveFile &file)
{
    if (!file.flush())
        return false;
    return file.commit();
}
