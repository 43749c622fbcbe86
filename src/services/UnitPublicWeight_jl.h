#pragma once
#include "UnitPublicWeight_BaseWeight.h"

// Tracking weighing of lane A: which weighing is due for a plate or a driver's ID card, and
// the saves of the first and second weighing through the tracking API. type is the number the
// lanes derive from the scale device record's weigh mode.
bool BaseWeightQdx_IsInfo(TPWBaseWeight &rec, int type);
bool BaseWeightQdx_IsArrive(TPWBaseWeight &rec, int type);
bool BaseWeightQdx_IsLeave(TPWBaseWeight &rec, int type);
bool BaseWeightQdx_OnceWeigh(TPWBaseWeight &rec);
bool BaseWeightQdx_TwiceWeigh(TPWBaseWeight &rec);
bool BaseWeightQdx_GetCarNoByIdNumber(TPWBaseWeight &rec);
