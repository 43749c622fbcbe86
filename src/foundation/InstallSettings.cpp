#include "InstallSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "NumberText.h"
#include "ProgramFolder.h"
#include "UFrmPasswordUpdate.h"
#include "WinIni.h"
#include "ketraToolUnit.h"

QString InstallSettingsPath() { return ExePath(QStringLiteral("bin/Installation.ini")); }

QString InstallSetting(const QString &key, const QString &fallback)
{
    return KtTrim(IniReadString(InstallSettingsPath(), QStringLiteral("INSTALLATION"), key, fallback));
}

QString DefaultOperatorPassword() { return InstallSetting(QStringLiteral("OPERATORPASSWORD")); }
QString DefaultOperatorPasswordDigest()
{
    const QString digits = DefaultOperatorPassword();
    return TFrmPasswordUpdate::CanBeTyped(digits) ? Md5HexLower(Md5HexLower(digits)) : QString();
}
QString DefaultServicePasswordDigest() { return InstallSetting(QStringLiteral("SERVICEPASSWORDDIGEST")).toLower(); }
QString DefaultCameraPassword() { return InstallSetting(QStringLiteral("CAMERAPASSWORD")); }

QString InstallOperatorPasswordProblem()
{
    const QString path = InstallSettingsPath();
    const QFileInfo info(path);
    // Every build puts the shipped values beside the file; a site can copy them from there.
    const bool shippedBeside = QFileInfo(info.dir(), QStringLiteral("Installation.default.ini")).isFile();
    // Copied so that it stays its owner's alone, as the build writes it: it holds passwords.
    const QString copyIt =
        shippedBeside ? QStringLiteral("，或在该文件夹运行 install -m 600 Installation.default.ini Installation.ini"
                                       "（复制随附的一份，只让属主读写）")
                      : QString();
    if (!info.exists())
        return QStringLiteral("安装设置文件 %1 不存在").arg(path)
               + QStringLiteral("。恢复办法：在程序源码目录运行 scripts/build.sh 放回随附的一份") + copyIt;
    // The build replaces what the reader cannot take, and keeps it aside.
    const QString replaceIt =
        QStringLiteral("。恢复办法：在程序源码目录运行 scripts/build.sh，它把这个 Installation.ini 改名为 "
                       "Installation.ini.unreadable-日期-时间 留在同一文件夹，并放回随附的一份");
    if (info.isDir())
        return QStringLiteral("安装设置文件 %1 是一个文件夹，不是文件").arg(path) + replaceIt;
    // Read as every password check reads it: a file in a form the reader cannot take is told
    // by that form, not as a file without the key.
    if (const QString problem = IniFileProblem(path); !problem.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("安装设置文件 %1 无法打开：%2。请让运行本程序的用户能读取该文件（如 chmod 600，属主为该用户）")
                .arg(path, problem);
        return QStringLiteral("安装设置文件 %1 无法读取：%2").arg(path, problem) + replaceIt + copyIt;
    }
    const QString writeIt =
        QStringLiteral("。请在其中 [INSTALLATION] 一节写入 OPERATORPASSWORD=数字密码")
        + (shippedBeside ? QStringLiteral("（随附的值见同一文件夹中的 Installation.default.ini）") : QString());
    const QString password = DefaultOperatorPassword();
    if (password.isEmpty())
        return QStringLiteral("安装设置文件 %1 中没有默认操作密码 OPERATORPASSWORD").arg(path) + writeIt;
    if (!TFrmPasswordUpdate::CanBeTyped(password))
        return QStringLiteral("安装设置文件 %1 中的默认操作密码 OPERATORPASSWORD 不是纯数字，输入操作密码的键盘只有数字").arg(path) + writeIt;
    return QString();
}
