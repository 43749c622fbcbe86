#pragma once
#include <QString>
#include <QStringList>

#include <memory>

// The printers installed on this computer, as the printer picker lists them. The station reads
// the print system's queues (CUPS); tests install a fixed list.
class KtPrinterList
{
public:
    virtual ~KtPrinterList() = default;
    // Queue names in the print system's order.
    virtual QStringList names() const = 0;
};

// The print system's queues (QPrinterInfo, which asks CUPS).
class CupsPrinterList : public KtPrinterList
{
public:
    QStringList names() const override;
};

// Installs the list the station reads; null restores the print system's own.
void SetPrinterList(std::shared_ptr<KtPrinterList> list);
// The installed printers' names, from the installed list.
QStringList InstalledPrinterNames();
