#pragma once
// The weighing that the ticket tests print.
#include <QDir>

#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"
#include "UnitPublicWeight_BaseWeight.h"

// The three template folders and the logo path pointed at one folder for a test; the previous
// ones come back when it ends.
class ScopedTicketFolders {
public:
    explicit ScopedTicketFolders(const QString &folder)
        : m_saved{PWExcelDir, ITExcelDir, HL2ExcelDir, PWLogoPath}
    {
        PWExcelDir = ITExcelDir = HL2ExcelDir = folder;
        PWLogoPath = folder + "/ostrelLogo.png";
        QDir().mkpath(folder);
    }
    ~ScopedTicketFolders()
    {
        PWExcelDir = m_saved[0];
        ITExcelDir = m_saved[1];
        HL2ExcelDir = m_saved[2];
        PWLogoPath = m_saved[3];
    }

private:
    QStringList m_saved;
};

inline TPWBaseWeight SampleWeighing()
{
    TPWBaseWeight rec;
    rec.carNo = "粤A12345";
    rec.arriveNo = "RK20261216001";
    rec.arriveWeighTime = "2026-12-16 08:01:02";
    rec.arriveWeighAmount = "35.120";
    rec.leaveWeighTime = "2026-12-16 08:31:02.456";
    rec.leaveWeighAmount = "12.5";
    rec.realQuantity = "22.62";
    rec.loadometerNo1 = "1号磅";
    rec.loadometerNo2 = "2号磅";
    rec.note = "含水";
    return rec;
}
