#pragma once
// The scratch folders of the offices: "station-office-<pid>-XXXXXX" in the temporary folder, one
// per office, for its temporary files (and its profile, unless it has one).
//
// Whose a folder is, and whether it is still in use, is told by the lock file "owner.lock" in it:
// the program that made the folder holds a lock on it for the folder's life, and so do the office
// processes it starts (they inherit the locked file). A lock is seen from every pid namespace and
// cannot be taken over by another user; the folder's name and /proc prove nothing.
#include <QString>

#include <functional>
#include <memory>

inline const char *const kOfficeScratchPrefix = "station-office-";
inline const char *const kOfficeScratchLock = "owner.lock";

class OfficeScratchFolder {
public:
    // Makes a folder (mode 0700) in the temporary folder, with its lock taken; null, with the
    // reason in why, when that fails.
    static std::unique_ptr<OfficeScratchFolder> create(QString &why);
    // Removes the folder, unless remove() did.
    ~OfficeScratchFolder();
    OfficeScratchFolder(const OfficeScratchFolder &) = delete;
    OfficeScratchFolder &operator=(const OfficeScratchFolder &) = delete;

    QString path() const { return m_parent + QLatin1Char('/') + m_name; }
    // The locked file, for a started process to inherit (it then holds the lock too).
    int lockDescriptor() const { return m_lock; }
    // Removes what is in the folder and the folder itself, never following a link, then lets go
    // of the lock. Any thread, once; later calls do nothing.
    void remove();

private:
    OfficeScratchFolder(QString parent, QString name, int folder, int lock);

    QString m_parent;
    QString m_name;
    int m_folder;
    int m_lock;
};

// Removes the scratch folders in folder (the temporary folder by default) that are this user's
// and that no program holds any more (their station and its offices have ended): the name must
// begin with kOfficeScratchPrefix exactly, the folder must be this user's own, it must hold the
// lock file and its lock must be free, and no process here may have it as its temporary folder.
// Everything else is kept. Removal goes through descriptors of the folder that was checked, so
// a name swapped for a link meanwhile leads nowhere. betweenCheckAndRemoval, when set, runs
// after a folder was found dead and before it is removed (tests use it to swap the name).
// Answers the number of folders removed by their names.
int RemoveDeadOfficeScratchFolders(const QString &folder = QString(),
                                   const std::function<void(const QString &name)> &betweenCheckAndRemoval = {});
