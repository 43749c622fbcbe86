/*
 * Streams through a flat spreadsheet file once and gathers texts, styles and merge-covered cells
 * by position, expanding the repeat counts with which the format abbreviates equal neighbours. A
 * file that cannot be opened gives an empty sheet.
 */
#include "TemplateSource.h"

#include <QFile>
#include <QXmlStreamReader>

TemplateSheet ReadTemplateSource(const QString &path)
{
    QFile file(path);
    TemplateSheet sheet;
    if (!file.open(QIODevice::ReadOnly))
        return sheet;
    QXmlStreamReader xml(&file);
    int row = 0, column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A missing attribute converts to 0 and counts as 1.
        const auto repeated = [&a](const char *name) {
            const int n = a.value(QLatin1String("table:number-") + name + "-repeated").toInt();
            return n > 0 ? n : 1;
        };
        if (xml.name() == QLatin1String("table-column")) {
            sheet.columns += repeated("columns");
        } else if (xml.name() == QLatin1String("table-row")) {
            // With 4 rows read and a repeat of 3, row becomes 5 and the extent 7; the contents are
            // recorded for row 5 alone.
            row = sheet.rows + 1;
            sheet.rows += repeated("rows");
            column = 0;
        } else if (xml.name() == QLatin1String("table-cell") || xml.name() == QLatin1String("covered-table-cell")) {
            const int first = column + 1;
            column += repeated("columns");
            const bool covered = xml.name() == QLatin1String("covered-table-cell");
            const QString style = a.value(QLatin1String("table:style-name")).toString();
            // A style or covering applies to each repeated column, the text below to the first one
            // only.
            for (int c = first; c <= column; ++c) {
                if (covered)
                    sheet.covered.insert({row, c});
                else if (!style.isEmpty())
                    sheet.styles[{row, c}] = style;
            }
            // Reads on to the cell's end tag, so the loop never meets the elements inside a cell.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!text.isEmpty())
                sheet.cells[{row, first}] = text;
        }
    }
    return sheet;
}

QString ShippedTemplateSource(const QString &name)
{
    return QStringLiteral(STATION_SOURCE_DIR) + "/data/Excel/" + name + ".fods";
}
