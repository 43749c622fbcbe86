#pragma once
#include <QtGlobal>
#include <qwindowdefs.h> // WId

// The stream player that decodes a network camera's raw stream into a window (cameras of the
// "decode ourselves" type). Ports are small integers chosen by the caller (the camera id).
class IPlayerSdk {
public:
    virtual ~IPlayerSdk() = default;
    virtual bool OpenStream(int port, const unsigned char *header, unsigned int headerLength,
                            unsigned int bufferSize) = 0;
    virtual bool Play(int port, WId window) = 0;
    virtual bool InputData(int port, const unsigned char *bytes, unsigned int count) = 0;
    virtual bool Stop(int port) = 0;
    virtual bool CloseStream(int port) = 0;
};

// The installed implementation, otherwise one without a player library (every call fails).
IPlayerSdk &PlayerSdk();
void InstallPlayerSdk(IPlayerSdk *sdk);
