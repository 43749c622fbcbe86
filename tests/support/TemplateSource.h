#pragma once
// The cells of a shipped ticket template's readable source (data/Excel/<name>.fods), as the
// office opens them: what a test's fake office starts from, and what labels a printed ticket has.
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

// Texts, cell styles and the cells a merge covers, by (row, column) from 1; the sheet's extent.
struct TemplateSheet {
    QMap<QPair<int, int>, QString> cells;
    QMap<QPair<int, int>, QString> styles;
    QSet<QPair<int, int>> covered;
    int rows = 0, columns = 0;
};

TemplateSheet ReadTemplateSource(const QString &path);

// data/Excel/<name>.fods of the sources.
QString ShippedTemplateSource(const QString &name);
