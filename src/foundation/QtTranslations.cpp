/*
 * Loads Qt's Chinese texts into a translator that the application owns; a failed load or
 * installation deletes it and answers nullptr.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator *InstallQtTranslations()
{
    // The translator needs an application as its parent and to be installed into.
    if (!QCoreApplication::instance())
        return nullptr;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
