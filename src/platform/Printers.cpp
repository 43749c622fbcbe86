#include "Printers.h"

#include <QPrinterInfo>

namespace
{

std::shared_ptr<KtPrinterList> &installedList()
{
    static std::shared_ptr<KtPrinterList> list;
    return list;
}

} // namespace

QStringList CupsPrinterList::names() const
{
    return QPrinterInfo::availablePrinterNames();
}

void SetPrinterList(std::shared_ptr<KtPrinterList> list)
{
    installedList() = std::move(list);
}

QStringList InstalledPrinterNames()
{
    if (const auto &list = installedList())
        return list->names();
    return CupsPrinterList().names();
}
