#pragma once
#include "Printers.h"

// A fixed printer list for tests.
class FixedPrinterList : public KtPrinterList
{
public:
    explicit FixedPrinterList(QStringList printers = {}) : printers(std::move(printers)) {}
    QStringList names() const override { return printers; }
    QStringList printers;
};
