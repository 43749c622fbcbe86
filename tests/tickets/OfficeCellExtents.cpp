/*
 * Measures cells of a workbook that is open in a running office, and exports that workbook as PDF,
 * over the office's UNO pipe. Both public calls find the pipe from the command line of the process
 * carrying the marker, connect through officeOn(), and work on the first spreadsheet the office
 * holds. A lost connection is retried once on a new one, and what still fails reaches the caller
 * as std::runtime_error. DrawnSize() and TextShowsWhole() need no office: they judge the extents
 * already measured.
 */
#include "OfficeCellExtents.h"

#include "OfficeTextWidth.h"
#include "ProcFs.h"

#include <QFile>
#include <QUrl>

#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <mutex>
#include <stdexcept>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// Both string types hold UTF-16, so the units are copied as they are, by length and not up to a
// terminator.
OUString toOu(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), text.size());
}

QString fromOu(const OUString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getStr()), text.getLength());
}

// Built once per process and then shared; the lock keeps two first callers from bootstrapping it
// twice. A URE_BOOTSTRAP already in the environment wins, as setenv is told not to overwrite.
Reference<uno::XComponentContext> localContext()
{
    static std::mutex lock;
    static Reference<uno::XComponentContext> context;
    std::lock_guard<std::mutex> guard(lock);
    if (!context.is()) {
        ::setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 0);
        context = cppu::defaultBootstrap_InitialComponentContext();
    }
    return context;
}

// The pipe the office on the profile listens on, from its command line.
QString officePipe(const QByteArray &marker)
{
    // Arguments in /proc are separated by NUL bytes. From "--accept=pipe,name=abc;urp" this takes
    // "abc", the part up to the first semicolon.
    static const QByteArray accept = "--accept=pipe,name=";
    for (qint64 pid : ProcessesWithCommandLine(marker)) {
        QFile file(QString("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &arg : file.readAll().split('\0'))
            if (arg.startsWith(accept))
                return QString::fromUtf8(arg.mid(accept.size()).split(';').first());
    }
    return QString();
}

Reference<sheet::XSpreadsheetDocument> openSpreadsheet(const Reference<uno::XComponentContext> &office)
{
    Reference<frame::XDesktop2> desktop = frame::Desktop::create(office);
    Reference<container::XEnumeration> all = desktop->getComponents()->createEnumeration();
    while (all->hasMoreElements()) {
        // UNO_QUERY gives an empty reference for a component that is no spreadsheet, so other open
        // windows are passed over instead of raising an exception.
        Reference<sheet::XSpreadsheetDocument> doc(all->nextElement(), UNO_QUERY);
        if (doc.is())
            return doc;
    }
    throw std::runtime_error("the office holds no spreadsheet");
}

// Extraction leaves value at its zero default when the property's type does not convert to T, with
// no error. T must therefore suit the property's declared type.
template <class T>
T property(const Reference<beans::XPropertySet> &props, const char *name)
{
    T value{};
    props->getPropertyValue(OUString::createFromAscii(name)) >>= value;
    return value;
}

// Hundredths of a millimetre to millimetres.
double mm(sal_Int32 hmm)
{
    return hmm / 100.0;
}

// The height the office gives the row for the lines its texts wrap onto: its optimal height, asked
// of the row and put back after.
sal_Int32 neededRowHeight(const Reference<beans::XPropertySet> &row)
{
    const sal_Int32 height = property<sal_Int32>(row, "Height");
    const bool optimal = property<bool>(row, "OptimalHeight");
    // Turning the optimal height on makes the office lay the row out anew, so the Height read next
    // is the needed one. A row that was optimal before needs no restoring; a fixed one gets its
    // old height back.
    row->setPropertyValue("OptimalHeight", uno::Any(true));
    const sal_Int32 needed = property<sal_Int32>(row, "Height");
    if (!optimal)
        row->setPropertyValue("Height", uno::Any(height));
    return needed;
}

} // namespace

double DrawnSize(const CellExtent &e)
{
    // Shrinks in proportion: a 10 pt text 50 mm wide in 40 mm of room is drawn at 8 pt.
    // kLeastShrink is not applied here, so the result may lie below what TextShowsWhole() accepts.
    // The last condition prevents a division by zero when margins wider than the cell make the
    // room negative.
    if (e.shrinks && e.textWidth > e.roomWidth && e.textWidth > 0)
        return e.fontSize * e.roomWidth / e.textWidth;
    return e.fontSize;
}

bool TextShowsWhole(const CellExtent &e)
{
    if (e.hidden)
        return true;
    // Wrapping is asked before shrinking: a wrapped cell is judged by height alone, even if it is
    // also set to shrink. Otherwise the width must fit, reduced by kLeastShrink at most where the
    // cell shrinks.
    if (e.wraps)
        return e.textHeight <= e.roomHeight;
    return e.textWidth * (e.shrinks ? kLeastShrink : 1.0) <= e.roomWidth;
}

namespace {

// One connection per office, kept while the test runs: a bridge dropped after each measure may
// still be going away when the next one is made on the same pipe.
Reference<uno::XComponentContext> officeOn(const QString &pipe, bool fresh)
{
    static QString connectedPipe;
    static Reference<uno::XComponentContext> office;
    if (fresh || pipe != connectedPipe || !office.is()) {
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(localContext());
        // resolve() throws when no connection comes about. The pipe's name is noted only
        // afterwards, so a failed attempt never marks a new pipe as connected.
        office.set(resolver->resolve(toOu("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")), UNO_QUERY_THROW);
        connectedPipe = pipe;
    }
    return office;
}

QList<CellExtent> measure(const Reference<uno::XComponentContext> &office, const QList<QPair<int, int>> &cells)
{
    QList<CellExtent> extents;
    Reference<sheet::XSpreadsheetDocument> doc = openSpreadsheet(office);
    // The sheet must be called "sheet1"; for any other name getByName throws, and the caller gets
    // a std::runtime_error.
    Reference<sheet::XSpreadsheet> sheet(doc->getSheets()->getByName("sheet1"), UNO_QUERY_THROW);
    Reference<lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
    Reference<drawing::XShapes> page(Reference<drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage(),
                                     UNO_QUERY_THROW);
    for (const auto &[row, column] : cells) {
        CellExtent e;
        e.row = row;
        e.column = column;
        // Callers count rows and columns from 1, UNO from 0 and column first: row 3, column 2 is
        // position (1, 2).
        Reference<table::XCellRange> one = sheet->getCellRangeByPosition(column - 1, row - 1, column - 1, row - 1);
        Reference<beans::XPropertySet> cell(one, UNO_QUERY_THROW);
        e.text = fromOu(Reference<text::XTextRange>(sheet->getCellByPosition(column - 1, row - 1), UNO_QUERY_THROW)->getString());
        Reference<table::XColumnRowRange> lines(one, UNO_QUERY_THROW);
        Reference<beans::XPropertySet> rowProps(lines->getRows()->getByIndex(0), UNO_QUERY_THROW);
        Reference<beans::XPropertySet> columnProps(lines->getColumns()->getByIndex(0), UNO_QUERY_THROW);
        e.hidden = !property<bool>(rowProps, "IsVisible") || !property<bool>(columnProps, "IsVisible");

        // The cursor grows from the single cell to the merge around it. With B2:D2 merged, B2 is
        // the start and gets the size of all three cells, while C2 finds a start other than itself
        // and counts as hidden.
        Reference<sheet::XSheetCellCursor> area = sheet->createCursorByRange(Reference<sheet::XSheetCellRange>(one, UNO_QUERY_THROW));
        area->collapseToMergedArea();
        // A cell under another's merged area draws nothing.
        const table::CellRangeAddress merged = Reference<sheet::XCellRangeAddressable>(area, UNO_QUERY_THROW)->getRangeAddress();
        if (merged.StartColumn != column - 1 || merged.StartRow != row - 1)
            e.hidden = true;
        const awt::Size size = property<awt::Size>(Reference<beans::XPropertySet>(area, UNO_QUERY_THROW), "Size");
        // Margins and indent come off the room, in hundredths of a millimetre: 3000 wide with
        // margins of 35 and 35 and an indent of 200 leaves 2730, which is 27.3 mm.
        const sal_Int32 across = property<sal_Int32>(cell, "ParaLeftMargin") + property<sal_Int32>(cell, "ParaRightMargin") +
                                 property<sal_Int16>(cell, "ParaIndent");
        const sal_Int32 down = property<sal_Int32>(cell, "ParaTopMargin") + property<sal_Int32>(cell, "ParaBottomMargin");
        e.roomWidth = mm(size.Width - across);
        e.roomHeight = mm(size.Height - down);
        e.shrinks = property<bool>(cell, "ShrinkToFit");
        e.wraps = property<bool>(cell, "IsTextWrapped");
        // Western and Asian characters have separate sizes in a cell; the smaller one stands for
        // the whole text.
        e.fontSize = qMin(property<float>(cell, "CharHeight"), property<float>(cell, "CharHeightAsian"));
        if (!e.text.isEmpty()) {
            e.textWidth = mm(TextWidthInCellFont(factory, page, cell, toOu(e.text)));
            // The width the text would take without its line breaks; a text that has none needs no
            // second measurement.
            e.oneLineWidth = e.text.contains('\n')
                                 ? mm(TextWidthInCellFont(factory, page, cell, toOu(QString(e.text).remove('\n'))))
                                 : e.textWidth;
            // Row heights include the cell's top and bottom margins, so these come off, as they
            // did for roomHeight; TextShowsWhole() compares the two.
            if (e.wraps)
                e.textHeight = mm(neededRowHeight(rowProps) - down);
        }
        extents << e;
    }
    return extents;
}

} // namespace

QList<CellExtent> MeasureOpenSheetCells(const QByteArray &officeMarker, const QList<QPair<int, int>> &cells)
{
    const QString pipe = officePipe(officeMarker);
    if (pipe.isEmpty())
        throw std::runtime_error("no office runs on the profile");
    try {
        // The inner try catches only RuntimeException, which a dead bridge raises, and repeats the
        // whole measurement; its list starts empty again, so no cell appears twice. The outer one
        // turns other UNO errors, and a failed second attempt, into std::runtime_error. The error
        // for a missing spreadsheet is no UNO exception and passes through both unchanged.
        try {
            return measure(officeOn(pipe, false), cells);
        } catch (const uno::RuntimeException &) {
            // The kept connection went away: once more on a new one.
            return measure(officeOn(pipe, true), cells);
        }
    } catch (const uno::Exception &e) {
        throw std::runtime_error("the office did not answer: " + fromOu(e.Message).toStdString());
    }
}

namespace {

// The office's own print: no print range on any sheet, exported as the office prints.
void exportAsTheOfficePrints(const Reference<uno::XComponentContext> &office, const QString &pdf)
{
    Reference<sheet::XSpreadsheetDocument> doc = openSpreadsheet(office);
    Reference<container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
    // Clears the ranges in the open workbook itself and does not put them back, so later prints of
    // it are without them too.
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i)
        Reference<sheet::XPrintAreas>(sheets->getByIndex(i), UNO_QUERY_THROW)
            ->setPrintAreas(uno::Sequence<table::CellRangeAddress>());
    uno::Sequence<beans::PropertyValue> args(1);
    args.getArray()[0].Name = "FilterName";
    args.getArray()[0].Value <<= OUString("calc_pdf_Export");
    // The encoded URL is pure ASCII, with other characters as percent escapes, so fromLatin1 loses
    // nothing even for a Chinese path.
    Reference<frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(toOu(QString::fromLatin1(QUrl::fromLocalFile(pdf).toEncoded())), args);
}

} // namespace

void ExportOpenWorkbookAsTheOfficePrintsIt(const QByteArray &officeMarker, const QString &pdf)
{
    const QString pipe = officePipe(officeMarker);
    if (pipe.isEmpty())
        throw std::runtime_error("no office runs on the profile");
    try {
        try {
            exportAsTheOfficePrints(officeOn(pipe, false), pdf);
        } catch (const uno::RuntimeException &) {
            // Repeating the whole export does no harm: cleared ranges stay cleared, and the PDF is
            // written afresh.
            exportAsTheOfficePrints(officeOn(pipe, true), pdf);
        }
    } catch (const uno::Exception &e) {
        throw std::runtime_error("the office did not answer: " + fromOu(e.Message).toStdString());
    }
}
