#pragma once
// How wide a text stands on one line in a cell's font, as the printed page draws it: a text shape
// on the sheet's draw page that grows with its text, without insets, in the cell's font and with
// the cell's Asian typography (a shape's own adds space between Chinese and Latin text, which a
// cell does not); in 1/100 mm. UNO side: the office library fits written texts with it, and tests
// measure the cells of a running office with it.
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <rtl/ustring.hxx>

// One shape for many measures of texts in one cell's font (a fit measures a text at several sizes,
// and the pieces of a text it wraps); removed from the page when it goes.
class CellTextMeasure {
public:
    CellTextMeasure(const com::sun::star::uno::Reference<com::sun::star::lang::XMultiServiceFactory> &factory,
                    const com::sun::star::uno::Reference<com::sun::star::drawing::XShapes> &page,
                    const com::sun::star::uno::Reference<com::sun::star::beans::XPropertySet> &cell);
    ~CellTextMeasure();
    CellTextMeasure(const CellTextMeasure &) = delete;
    CellTextMeasure &operator=(const CellTextMeasure &) = delete;

    // The text's width at the font's sizes now (the cell's, unless setSizes changed them).
    sal_Int32 width(const rtl::OUString &text);
    // The height the text takes in lines wrapped at the width (1/100 mm).
    sal_Int32 height(const rtl::OUString &text, sal_Int32 width);
    // The Western, Asian and complex sizes, in points.
    void setSizes(const float sizes[3]);

private:
    void applyFont();
    void setWrapping(bool wraps);

    com::sun::star::uno::Reference<com::sun::star::drawing::XShapes> m_page;
    com::sun::star::uno::Reference<com::sun::star::beans::XPropertySet> m_cell;
    com::sun::star::uno::Reference<com::sun::star::drawing::XShape> m_shape;
    com::sun::star::uno::Sequence<rtl::OUString> m_names;
    com::sun::star::uno::Sequence<com::sun::star::uno::Any> m_values;
    float m_sizes[3] = {0, 0, 0};
    bool m_sized = false;
    bool m_wraps = false;
};

sal_Int32 TextWidthInCellFont(const com::sun::star::uno::Reference<com::sun::star::lang::XMultiServiceFactory> &factory,
                              const com::sun::star::uno::Reference<com::sun::star::drawing::XShapes> &page,
                              const com::sun::star::uno::Reference<com::sun::star::beans::XPropertySet> &cell,
                              const rtl::OUString &text);
