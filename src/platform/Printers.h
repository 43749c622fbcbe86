#pragma once
#include <QString>
#include <QStringList>

#include <memory>

// The printers installed on this computer, as the printer picker lists them and the tickets find
// their queue. The station reads the print system's queues (CUPS); tests install a fixed list.
// Asking the print system may block for as long as the print server takes to answer (minutes,
// when it hangs): the station asks it only on the office thread (OfficeThread.h).
class KtPrinterList
{
public:
    virtual ~KtPrinterList() = default;
    // Queue names in the print system's order.
    virtual QStringList names() const = 0;
    // The default queue; empty when there is none.
    virtual QString defaultName() const = 0;
};

// The print system's queues (QPrinterInfo, which asks CUPS).
class CupsPrinterList : public KtPrinterList
{
public:
    QStringList names() const override;
    QString defaultName() const override;
};

// Installs the list the station reads; null restores the print system's own.
void SetPrinterList(std::shared_ptr<KtPrinterList> list);
// The installed printers' names, from the installed list.
QStringList InstalledPrinterNames();
// The installed queue that a typed printer name means: the queue of that exact name, else the
// first whose name equals it with blanks around either removed and without regard to case;
// empty when none does.
QString InstalledQueueName(const QString &typed, const QStringList &installed);
// The queue a print for printerName goes to: the default queue for a blank name, else the
// installed queue the name means (InstalledQueueName); empty when there is none.
QString PrinterQueueFor(const QString &printerName);
