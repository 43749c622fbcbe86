#pragma once
#include <QString>

// The installation's built-in defaults, kept in <exe dir>/bin/Installation.ini (section
// INSTALLATION) rather than in the program: the default operator password, the default service
// password digest of the two site services and the default camera password.
QString InstallSetting(const QString &key, const QString &fallback = QString());
QString DefaultOperatorPassword();      // six digits
QString DefaultServicePasswordDigest(); // 32 lower-case hex characters
QString DefaultCameraPassword();        // ten letters and digits
QString InstallSettingsPath();
