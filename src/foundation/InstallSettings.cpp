#include "InstallSettings.h"

#include "NumberText.h"
#include "ProgramFolder.h"
#include "WinIni.h"

QString InstallSettingsPath() { return ExePath(QStringLiteral("bin/Installation.ini")); }

QString InstallSetting(const QString &key, const QString &fallback)
{
    return KtTrim(IniReadString(InstallSettingsPath(), QStringLiteral("INSTALLATION"), key, fallback));
}

QString DefaultOperatorPassword() { return InstallSetting(QStringLiteral("OPERATORPASSWORD")); }
QString DefaultServicePasswordDigest() { return InstallSetting(QStringLiteral("SERVICEPASSWORDDIGEST")).toLower(); }
QString DefaultCameraPassword() { return InstallSetting(QStringLiteral("CAMERAPASSWORD")); }
