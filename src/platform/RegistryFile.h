#pragma once
#include "ketraToolUnit.h"

#include <QMutex>
#include <QString>

// The registry stand-in: one ini file whose sections are key paths
// ("HKEY_LOCAL_MACHINE\SOFTWARE\KetraERP\ketraCementCamera") and whose entries are the string
// values. It lives outside the program folder, like the machine registry it replaces, so that
// the device id survives a reinstall of the program; written whole, readable by the owner only.
class FileRegistry : public KtRegistry {
public:
    explicit FileRegistry(QString path);
    bool openKey(const QString &keyPath, bool create, QString *error) override;
    bool writeString(const QString &keyPath, const QString &name, const QString &value, QString *error) override;
    bool readString(const QString &keyPath, const QString &name, QString &value, QString *error) override;
    const QString &path() const { return m_path; }

private:
    QString m_path;
    QMutex m_mutex;
};

// <user config folder>/KetraERP/Registry.ini (XDG_CONFIG_HOME, else ~/.config).
QString DefaultRegistryFile();
// Installs the file registry as the station's registry (empty path: the default file).
void InstallFileRegistry(const QString &path = QString());
