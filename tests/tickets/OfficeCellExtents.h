#pragma once
// How written texts stand in their cells, as the office that prints the ticket lays them out: the
// test asks the running office (over its own pipe) for the width of each text in its cell's font
// and for the room its cell (or the merged area it opens) leaves between its margins.
#include <QByteArray>
#include <QList>
#include <QString>

struct CellExtent {
    int row = 0, column = 0;
    QString text; // its paragraphs separated by '\n'
    // Millimetres. The text on one line at its cell's font; for a wrapping cell, the height the
    // office lays its lines out in at the cell's width (its row's optimal height, less margins).
    double textWidth = 0, textHeight = 0;
    // Millimetres: the text with its paragraphs on one line, at the cell's font.
    double oneLineWidth = 0;
    // The cell's (merged area's) width and height less its margins.
    double roomWidth = 0, roomHeight = 0;
    // Points: the size of the cell's font (the smaller of its Western and Asian sizes).
    double fontSize = 0;
    bool shrinks = false; // the cell shrinks its text to fit
    bool wraps = false;   // the cell wraps its text
    bool hidden = false;  // the cell's row (or column) has no height (width), or another's merged area covers it
};

// A shrinking cell keeps at least this part of its text's size.
constexpr double kLeastShrink = 0.75;

// The smallest size, in points, a written text may be drawn at on paper.
constexpr double kLeastPoints = 7;

// The size, in points, the office draws the text at: its font's, less what shrinking it to its
// cell takes.
double DrawnSize(const CellExtent &extent);

// Whether the text shows whole in its cell: on one line within the room, on wrapped lines within
// the room's height, or shrunk to no less than kLeastShrink of its size.
bool TextShowsWhole(const CellExtent &extent);

// Measures the cells (row, column, from 1) of sheet1 of the spreadsheet the office open on the
// profile (found by officeMarker on its command line) holds. Throws std::runtime_error when no
// such office or document is there.
QList<CellExtent> MeasureOpenSheetCells(const QByteArray &officeMarker, const QList<QPair<int, int>> &cells);

// Removes every print range of the workbook the office on the profile holds open and exports it
// to pdf, as the office prints a workbook on its own. Throws std::runtime_error when no such office
// or document is there.
void ExportOpenWorkbookAsTheOfficePrintsIt(const QByteArray &officeMarker, const QString &pdf);
