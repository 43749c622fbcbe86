#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// The spreadsheet automation the tickets need: an office instance, one workbook made from a
// template, the cells of the active sheet, pictures, printing. Rows and columns count from 1;
// geometry is in points. Every member reports a failure by throwing OfficeError.
//
// An instance belongs to the office thread (OfficeThread.h): it is made, called and destroyed
// there, except for the members marked "any thread".

class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The office went away before or during the call: its process ended or its connection closed.
class OfficeGone : public OfficeError {
public:
    using OfficeError::OfficeError;
};

// The office did not answer within its caller's time limit; it has been ended.
class OfficeTimeout : public OfficeError {
public:
    using OfficeError::OfficeError;
};

// The print system did not answer within the caller's time limit (the office was not at fault
// and stays).
class PrinterTimeout : public OfficeTimeout {
public:
    using OfficeTimeout::OfficeTimeout;
};

// The office cannot serve on this machine as it is set up; what() is the operator's text (UTF-8),
// which says what to mend.
class OfficeUnusable : public OfficeError {
public:
    using OfficeError::OfficeError;
};

// The print system has no such queue (or no default one).
class OfficeNoPrinter : public OfficeError {
public:
    using OfficeError::OfficeError;
};

// The print system has the queue, but the office does not know it (it was set up after the
// office started), so it cannot lay a ticket out for it nor print there.
class OfficeUnknownQueue : public OfficeNoPrinter {
public:
    using OfficeNoPrinter::OfficeNoPrinter;
};

// The smallest size, in points, the office draws a written text at.
constexpr double kOfficeLeastTextPoints = 7;

struct OfficeRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

class OfficeApplication {
public:
    virtual ~OfficeApplication() = default;

    // Shows the workbook's window at a size the operator can work with, in front; or hides it.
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

    // Cells of the active sheet. Text is written as literal text, never as a formula, and stands
    // whole in its own cell (or the merged area it opens): a text wider than the cell is drawn
    // smaller, at the size the cell leaves room for, down to kOfficeLeastTextPoints, and wraps
    // within the cell at that size where even that is too wide, in lines of near-equal length,
    // its row growing with it and the row's texts standing at its top. A cell that wraps already
    // keeps its size. A written text never widens what the sheet prints.
    virtual QString cellText(int row, int column) = 0;
    virtual void setCellText(int row, int column, const QString &text) = 0;
    // Puts the cell's text at the right edge of its (merged) cell.
    virtual void alignCellRight(int row, int column) = 0;
    // The cell's text keeps gap points clear of the picture at its left: it is fitted, as
    // setCellText fits it, into what its cell leaves to the right of the picture. False when it
    // needs more than one line at the least size there.
    virtual bool keepCellTextClearOf(int row, int column, int picture, double gap) = 0;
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
    // The queue a print for printerName goes to (a blank name: the default queue); throws
    // OfficeNoPrinter when there is none. Asks the print system, which may take its time.
    virtual QString printQueueFor(const QString &printerName) = 0;
    // Lays the workbook out as it will print on that queue (printQueueFor): the office takes the
    // queue's text metrics and fits the rows it fits (those as tall as their text) to them again,
    // and so does every cell written afterwards. Throws OfficeUnknownQueue when the office cannot
    // take the queue, so that no ticket prints there laid out for another.
    virtual void layOutFor(const QString &queue) = 0;
    // One copy of the active sheet to that queue.
    virtual void printOut(const QString &queue) = 0;
    // Shows the print preview of the visible workbook and returns at once; previewShowing()
    // tells when the operator has closed it.
    virtual void showPrintPreview() = 0;
    virtual bool previewShowing() = 0;
    virtual void closeWorkbooks() = 0;
    virtual void quit() = 0;
    // False once the instance can serve no more calls: its process died or was ended.
    virtual bool alive() { return true; }
    // True once the workbook handed to the operator (setVisible) has been closed there, or the
    // office has ended.
    virtual bool closedByOperator() { return !alive(); }
    // Any thread: ends the office's process at once (its caller's time limit has passed); its
    // pending and later calls fail with OfficeGone.
    virtual void endNow() {}
};

// Makes a new office instance; null when no office is installed or it does not start.
using OfficeFactory = std::function<std::unique_ptr<OfficeApplication>()>;

// The factory the tickets use: the installed office unless tests installed their own.
std::unique_ptr<OfficeApplication> CreateOfficeApplication();
// Installs a factory (an empty one restores the installed office).
void SetOfficeFactory(OfficeFactory factory);
