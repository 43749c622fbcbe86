#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// The spreadsheet automation the tickets need: one office instance per ticket, one workbook made
// from a template, the cells of the active sheet, pictures, printing. Rows and columns count
// from 1; geometry is in points. Every member reports a failure by throwing OfficeError.

class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OfficeRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

class OfficeApplication {
public:
    virtual ~OfficeApplication() = default;

    virtual void setVisible(bool visible) = 0;
    virtual bool visible() = 0;
    // Alerts are the office's own questions (e.g. when a sheet is deleted).
    virtual void setDisplayAlerts(bool on) = 0;
    virtual void setCaption(const QString &caption) = 0;

    // A new, unsaved workbook made from the template file.
    virtual void addWorkbook(const QString &templatePath) = 0;
    virtual int sheetCount() = 0;
    virtual QString sheetName(int index) = 0;
    // Activates the sheet of that name (names compare without regard to case).
    virtual void activateSheet(const QString &name) = 0;
    virtual void activateSheet(int index) = 0;
    virtual QString activeSheetName() = 0;
    virtual void deleteActiveSheet() = 0;

    // Cells of the active sheet. Text is written as literal text, never as a formula.
    virtual QString cellText(int row, int column) = 0;
    virtual void setCellText(int row, int column, const QString &text) = 0;
    // Height 0 hides the row.
    virtual void setRowHeight(int row, double points) = 0;
    virtual OfficeRect rangeRect(int topRow, int leftColumn, int bottomRow, int rightColumn) = 0;
    // Number of columns of the merged area that holds the cell (1 when it is not merged).
    virtual int mergeAreaColumns(int row, int column) = 0;

    // Inserts a picture file into the active sheet (the picture is embedded, so the file may be
    // deleted afterwards); returns a handle for placePicture.
    virtual int insertPicture(const QString &filePath) = 0;
    // A rect without width or height keeps the picture at its own size, placed at left/top.
    virtual void placePicture(int picture, bool lockAspectRatio, const OfficeRect &rect) = 0;

    virtual void setSaved(bool saved) = 0;
    // One copy of the active sheet; an empty printer name prints to the default printer.
    virtual void printOut(const QString &printerName) = 0;
    // Shows the print preview and returns when the user has closed it.
    virtual void printPreview() = 0;
    virtual void closeWorkbooks() = 0;
    virtual void quit() = 0;
};

// Makes a new office instance; null when no office is installed or it does not start.
using OfficeFactory = std::function<std::unique_ptr<OfficeApplication>()>;

// The factory the tickets use: the installed office unless tests installed their own.
std::unique_ptr<OfficeApplication> CreateOfficeApplication();
// Installs a factory (an empty one restores the installed office).
void SetOfficeFactory(OfficeFactory factory);
