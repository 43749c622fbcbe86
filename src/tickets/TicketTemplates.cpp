#include "TicketTemplates.h"

#include "ProgramFolder.h"
#include "ketraLogUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString DefaultTemplateDir()
{
    return ExePath(QStringLiteral("bin/ExcelTemplates"));
}

int InstallDefaultTemplates(const QString &templateFolder, const QString &defaultsFolder)
{
    const QDir defaults(defaultsFolder);
    if (!defaults.exists() || templateFolder.isEmpty())
        return 0;
    QDir().mkpath(templateFolder);
    int copied = 0;
    for (const QFileInfo &file : defaults.entryInfoList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        const QString target = templateFolder + QLatin1Char('/') + file.fileName();
        // Whatever is there already (even a file the office cannot open) is the site's choice.
        if (QFileInfo::exists(target))
            continue;
        if (QFile::copy(file.absoluteFilePath(), target)) {
            // A copy keeps the read-only mode of an installed program folder; the site may edit it.
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
            ++copied;
        } else {
            ErrorLog(QStringLiteral("default ticket template not copied: ") + target);
        }
    }
    return copied;
}
