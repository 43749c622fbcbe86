/*
 * Keeps registry keys and values in an ini file. Every registry call takes the mutex and loads the
 * file afresh, and a change is saved before the call returns, so nothing is cached between calls
 * and the file alone holds the state.
 */
#include "RegistryFile.h"

#include "WinIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\");

// Gives a key one section name however it is written: "SOFTWARE\A\" and "SOFTWARE\A" both become
// "HKEY_LOCAL_MACHINE\SOFTWARE\A".
QString sectionOf(const QString &keyPath)
{
    QString p = keyPath;
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return kRoot + p;
}

bool keyExists(const WinIniFile &ini, const QString &section)
{
    // The closing backslash in the prefix below matters: "A\BC" must not make "A\B" exist.
    if (ini.hasSection(section))
        return true;
    // A parent key exists when one of its sub-keys does.
    const QString prefix = section + QLatin1Char('\\');
    for (const QString &s : ini.sections())
        if (s.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// Loads the file for a change; it is saved readable by the owner only.
bool loadOrFail(WinIniFile &ini, QString *error)
{
    ini.setOwnerOnly(true);
    if (ini.load())
        return true;
    if (error)
        *error = QStringLiteral("cannot read %1: %2").arg(ini.path(), ini.loadError());
    return false;
}
} // namespace

FileRegistry::FileRegistry(QString path) : m_path(std::move(path)) {}

bool FileRegistry::openKey(const QString &keyPath, bool create, QString *error)
{
    QMutexLocker lock(&m_mutex);
    WinIniFile ini(m_path);
    if (!loadOrFail(ini, error))
        return false;
    const QString section = sectionOf(keyPath);
    // An existing key returns here, so opening it never rewrites the file.
    if (keyExists(ini, section))
        return true;
    if (!create) {
        if (error)
            *error = QStringLiteral("key not found");
        return false;
    }
    // An ini file cannot keep an empty section apart from a missing one reliably, so the
    // new key holds a marker entry of its own ("@" is the key's unnamed default value).
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Leaves the folder to its owner as well, before the file is saved into it.
    QFile::setPermissions(QFileInfo(m_path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ini.setValue(section, QStringLiteral("@"), QString());
    return ini.save(error);
}

bool FileRegistry::writeString(const QString &keyPath, const QString &name, const QString &value, QString *error)
{
    QMutexLocker lock(&m_mutex);
    WinIniFile ini(m_path);
    if (!loadOrFail(ini, error))
        return false;
    const QString section = sectionOf(keyPath);
    const QString valueName = name.isEmpty() ? QStringLiteral("@") : name;
    // A name that cleanName would change is refused, since it could not be found again under the
    // name the caller gave.
    if (WinIniFile::cleanName(valueName) != valueName || !ini.setValue(section, valueName, value)) {
        if (error)
            *error = QStringLiteral("invalid value name");
        return false;
    }
    return ini.save(error);
}

bool FileRegistry::readString(const QString &keyPath, const QString &name, QString &value, QString *error)
{
    QMutexLocker lock(&m_mutex);
    WinIniFile ini(m_path);
    if (!loadOrFail(ini, error))
        return false;
    // True means only that the file could be loaded; a missing key or name is not reported as an
    // error.
    value = ini.value(sectionOf(keyPath), name.isEmpty() ? QStringLiteral("@") : name);
    return true;
}

QString DefaultRegistryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/KetraERP/Registry.ini");
}

void InstallFileRegistry(const QString &path)
{
    SetRegistry(std::make_shared<FileRegistry>(path.isEmpty() ? DefaultRegistryFile() : path));
}
