/*
 * Finds the print queue for a printer name in one replaceable list shared by the whole program.
 * The lock guards only the pointer to that list, while the questions to the print system run
 * outside it.
 */
#include "Printers.h"

#include <QPrinterInfo>

#include <mutex>

namespace
{

std::mutex g_lock;
std::shared_ptr<KtPrinterList> g_list;

std::shared_ptr<KtPrinterList> installedList()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_list)
        g_list = std::make_shared<CupsPrinterList>();
    // Returns a copy of the pointer, so a slow query holds no lock and its list survives a
    // SetPrinterList meanwhile.
    return g_list;
}

} // namespace

QStringList CupsPrinterList::names() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString CupsPrinterList::defaultName() const
{
    return QPrinterInfo::defaultPrinterName();
}

void SetPrinterList(std::shared_ptr<KtPrinterList> list)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_list = std::move(list);
}

QStringList InstalledPrinterNames()
{
    return installedList()->names();
}

QString InstalledQueueName(const QString &typed, const QStringList &installed)
{
    // The exact name goes first: with queues "hp" and "HP", typing "HP" gives the second, not the
    // first.
    if (installed.contains(typed))
        return typed;
    const QString wanted = typed.trimmed();
    if (wanted.isEmpty())
        return QString();
    for (const QString &queue : installed)
        if (queue.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return queue;
    return QString();
}

QString PrinterQueueFor(const QString &printerName)
{
    const std::shared_ptr<KtPrinterList> list = installedList();
    if (printerName.trimmed().isEmpty())
        return list->defaultName();
    // Found as the settings window and the printer picker find it: a stored name in another
    // case than its queue still prints there.
    return InstalledQueueName(printerName, list->names());
}
