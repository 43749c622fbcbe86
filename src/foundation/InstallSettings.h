#pragma once
#include <QString>

// The installation's built-in defaults, kept in <exe dir>/bin/Installation.ini (section
// INSTALLATION) rather than in the program: the default operator password, the default service
// password digest of the two site services and the default camera password.
QString InstallSetting(const QString &key, const QString &fallback = QString());
QString DefaultOperatorPassword();      // six digits
// The default operator password the way the password window compares it: MD5 of the MD5 of the
// digits. Empty when the installation has none the window can take (none, or not digits):
// nothing typed matches then (the digest of an empty text would let an empty entry pass), and
// InstallOperatorPasswordProblem says why.
QString DefaultOperatorPasswordDigest();
QString DefaultServicePasswordDigest(); // 32 lower-case hex characters
QString DefaultCameraPassword();        // ten letters and digits
QString InstallSettingsPath();

// Why the installation settings give no operator password that the password window can take,
// naming the file and how a site gets it back: the file is missing, a folder stands in its
// place, it cannot be read, or its OPERATORPASSWORD is missing or not digits. Empty when the
// file gives a usable one.
QString InstallOperatorPasswordProblem();
