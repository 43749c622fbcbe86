#pragma once
#include <QString>

// The default ticket templates that travel with the program (<exe dir>/bin/ExcelTemplates).
QString DefaultTemplateDir();
// Copies every default template into the template folder where no file of that name is there
// yet, so that a site's own templates always win. Answers the number of files copied.
int InstallDefaultTemplates(const QString &templateFolder, const QString &defaultsFolder = DefaultTemplateDir());
