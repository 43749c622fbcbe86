#pragma once
// Barrier and board routines that work directly on an ICE camera connection of their own
// (not a TKTCamera). The six HxzxCameras are never created, so every use meets an absent camera
// and does nothing; the routines stay usable should a site ever assign them.
#include <QByteArray>
#include <QString>
#include <array>

#include "IceSdk.h"

struct THxzxCamera {
    int msgHint = 0;           // camera id (TCameraId)
    IceHandle iceHandle = 0;   // 0: no connection
};

extern std::array<THxzxCamera *, 6> HxzxCameras;

// True only for a present camera with that id; an absent camera never matches any id.
bool HxzxCameraHasId(const THxzxCamera *camera, int id);

// Each answers false and calls nothing for an absent camera or one without a connection.
bool HxzxCamera_OpenGate(THxzxCamera *camera);
bool HxzxCamera_SendSerial(THxzxCamera *camera, const QByteArray &bytes);
bool HxzxCamera_ShowText(THxzxCamera *camera, const QString &text);
bool HxzxCamera_SendLedFrame(THxzxCamera *camera, const QString &text, int command, int line);
