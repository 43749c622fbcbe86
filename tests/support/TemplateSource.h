#pragma once
// The cells of a shipped ticket template's readable source (data/Excel/<name>.fods), as the
// office opens them: what a test's fake office starts from, and what labels a printed ticket has.
#include <QMap>
#include <QPair>
#include <QString>

struct TemplateSheet {
    QMap<QPair<int, int>, QString> cells; // (row, column), both from 1
    int rows = 0, columns = 0;
};

TemplateSheet ReadTemplateSource(const QString &path);

// data/Excel/<name>.fods of the sources.
QString ShippedTemplateSource(const QString &name);
