#pragma once
// The junction record a traffic camera's intelligent-picture event carries for one plate (a
// yellow plate, full picture at fullOffset, four bytes each of full picture and close-up).
// Header only: the tests that use it link the devices library.
#include <QByteArray>
#include <QString>
#include <cstring>

#include "Gbk.h"
#include "dhTypes.h"

inline QByteArray FakeJunctionRecord(const QString &plate, int fullOffset = 0)
{
    QByteArray r(23360, '\0');
    const QByteArray gbk = Gbk::encode(plate);
    std::memcpy(r.data() + 188, "Plate", 5);
    std::memcpy(r.data() + 416, gbk.constData(), static_cast<size_t>(gbk.size()));
    DhWriteInt32(r, 412, static_cast<int32_t>(0xFFFF0000u)); // yellow
    DhWriteInt32(r, 22568, 1);
    DhWriteInt32(r, 22572, fullOffset);
    DhWriteInt32(r, 22576, 4);
    r[184 + 427] = 1;
    DhWriteInt32(r, 184 + 428, 4);
    DhWriteInt32(r, 184 + 432, 4);
    return r;
}
