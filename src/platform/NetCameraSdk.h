#pragma once
#include <QtGlobal>
#include <qwindowdefs.h> // WId
#include <cstdint>

// The network-camera SDK (monitor and traffic cameras), as the station uses it. The vendor's
// library exists only for Windows; this interface holds exactly the calls and callbacks the
// camera objects use. Handles are opaque; 0 means none. Callbacks run on SDK threads.
using NetHandle = qint64;

using NetDisconnectCallback = void (*)(NetHandle login, const char *address, int port, void *user);
using NetReconnectCallback = void (*)(NetHandle login, const char *address, int port, void *user);
using NetSubDisconnectCallback = void (*)(int interfaceType, bool online, NetHandle operation, NetHandle login,
                                          void *user);
using NetSnapshotCallback = void (*)(NetHandle login, const unsigned char *bytes, unsigned int count,
                                     unsigned int encoding, unsigned int serial, void *user);
using NetRealDataCallback = void (*)(NetHandle realPlay, unsigned int dataType, const unsigned char *bytes,
                                     unsigned int count, long param, void *user);
// Intelligent-picture event: the event record (its layout depends on the event type, recordLength
// bytes) and the picture buffer the record's offsets point into.
using NetTrafficEventCallback = int (*)(NetHandle subscription, unsigned int eventType, const unsigned char *record,
                                        int recordLength, const unsigned char *buffer, unsigned int bufferLength,
                                        void *user);

// Block sizes of the requests the station fills (layouts in dhTypes.h).
inline constexpr int kNetLoginRequestSize = 212;
inline constexpr int kNetLoginAnswerSize = 240;
inline constexpr int kNetParamSize = 44;

class INetCameraSdk {
public:
    virtual ~INetCameraSdk() = default;
    virtual bool Init(NetDisconnectCallback callback, void *user) = 0;
    virtual void Cleanup() = 0;
    virtual void SetAutoReconnect(NetReconnectCallback callback, void *user) = 0;
    virtual void SetSubconnCallBack(NetSubDisconnectCallback callback, void *user) = 0;
    virtual void SetNetworkParam(const unsigned char *block, int size) = 0;
    virtual void SetSnapRevCallBack(NetSnapshotCallback callback, void *user) = 0;
    // request: 212-byte login request; answer: 240-byte login answer (filled by the SDK).
    virtual NetHandle LoginWithHighLevelSecurity(const unsigned char *request, unsigned char *answer) = 0;
    virtual bool Logout(NetHandle login) = 0;
    virtual NetHandle RealPlayEx(NetHandle login, int channel, WId window, int playType) = 0;
    virtual bool StopRealPlayEx(NetHandle realPlay) = 0;
    virtual bool SetRealDataCallBackEx(NetHandle realPlay, NetRealDataCallback callback, void *user,
                                       unsigned int flag) = 0;
    // Saves the current frame of a live video to a file; format code 0 bmp, 1/2/3 jpeg variants.
    virtual bool CapturePictureEx(NetHandle realPlay, const char *path, int format) = 0;
    virtual NetHandle RealLoadPictureEx(NetHandle login, int channel, unsigned int eventType, bool needPicture,
                                        NetTrafficEventCallback callback, void *user, void *reserved) = 0;
    virtual bool StopLoadPic(NetHandle subscription) = 0;
    virtual bool ControlDeviceEx(NetHandle login, int code, void *input, void *output, int waitMs) = 0;
};

// The implementation the station uses: the installed one, otherwise the "no vendor library"
// implementation whose logins all fail (cameras show offline, the station keeps running).
INetCameraSdk &NetCameraSdk();
void InstallNetCameraSdk(INetCameraSdk *sdk);
