#pragma once
// The weighing that the ticket tests print.
#include "UnitPublicWeight_BaseWeight.h"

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
