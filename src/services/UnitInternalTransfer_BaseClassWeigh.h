#pragma once
#include <QString>

#include "RecordFields.h"

// Shift tares of the internal-transfer service: a site truck weighed empty once per shift; later
// weighings of the same shift use that tare.

struct TITBaseClassWeigh {
    int code = -1;          // -1 while a request runs or after it failed, 0 after an answer "0"
    QString msg;
    QString printTime;      // set by the caller for the ticket
    QString reprintMark;    // "补打" on a reprint
    QString id;
    QString startTime, endTime;           // the shift
    QString className;
    QString startDateClass, endDateClass; // the shift window's class labels
    QString carNumber;
    QString tareWeigh;      // tonnes "0.####"; "0" when the truck has no shift tare
    QString createTime;
    QString useCount;       // decimal text
    // Filled by the shift-tare screen (the station's scale), printed by its ticket.
    QString loadometerNo, loadometerName;

    static const FieldTable<TITBaseClassWeigh> &Fields();
};

// True when the service answered "0", whether or not the truck has a tare: callers test
// tareWeigh > 0.
bool ITBaseClassWeigh_SelectCar(TITBaseClassWeigh &rec);
bool ITBaseClassWeigh_GetClassTime(TITBaseClassWeigh &rec);
bool ITBaseClassWeigh_Add(TITBaseClassWeigh &rec);
bool ITBaseClassWeigh_UpdateUseCount(TITBaseClassWeigh &rec);
