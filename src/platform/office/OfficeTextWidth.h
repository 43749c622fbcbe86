#pragma once
// How wide a text stands on one line in a cell's font, as the office draws it: a text shape on
// the sheet's draw page that grows with its text, without insets, in the cell's font; in 1/100 mm.
// UNO side: the office library fits written texts with it, and tests measure the cells of a
// running office with it.
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <rtl/ustring.hxx>

sal_Int32 TextWidthInCellFont(const com::sun::star::uno::Reference<com::sun::star::lang::XMultiServiceFactory> &factory,
                              const com::sun::star::uno::Reference<com::sun::star::drawing::XShapes> &page,
                              const com::sun::star::uno::Reference<com::sun::star::beans::XPropertySet> &cell,
                              const rtl::OUString &text);
