#pragma once
// Scriptable stand-ins for the two camera SDKs and the stream player. They record every call,
// answer as a test scripts them, and call back from threads of their own, like the vendor
// libraries do. ScopedCameraSdks installs all three for one test.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <vector>

#include "IceSdk.h"
#include "NetCameraSdk.h"
#include "PlayerSdk.h"

// Runs body on a fresh thread and waits for it (a callback "from the SDK's thread").
void RunOnSdkThread(const std::function<void()> &body);

// One plate recognition as an ICE camera reports it. Texts are given as GBK bytes.
struct FakeIcePlate {
    QByteArray address;
    QByteArray plate;
    QByteArray colour;
    QByteArray picture;
    QByteArray closeup;
    QByteArray record;    // 540 bytes or empty (no record)
    QByteArray extension; // 204 bytes or empty
};

class FakeIceSdk final : public IIceSdk {
public:
    struct Open {
        QString address;
        bool preview = false;
        int stream = 0;
        int mode = 0;
        WId window = 0;
        IcePlateCallback callback = nullptr;
        void *user = nullptr;
        IceHandle handle = 0;
        bool closed = false;
    };

    // Script.
    bool failOpen = false;
    int statusResult = 1;
    int serialResult = 1;
    int captureResult = 1;
    QByteArray captureBytes = QByteArray("JPEGDATA");

    // Records (read after the calls are done, or under lock()).
    int inits = 0, finis = 0;
    std::vector<Open> opens;
    std::vector<IceHandle> gates;
    std::vector<std::pair<IceHandle, QByteArray>> serial;
    std::mutex &lock() { return m_mutex; }
    const Open *openFor(IceHandle handle) const;

    // Calls the plate callback of an open preview on the caller's thread / on an SDK thread.
    // Answers false when the handle has no open preview.
    bool callPlate(IceHandle handle, const FakeIcePlate &plate);
    bool firePlate(IceHandle handle, const FakeIcePlate &plate);

    void Init() override;
    void Fini() override;
    IceHandle OpenPreview(const char *address, int stream, int mode, WId window, IcePlateCallback callback,
                          void *user) override;
    IceHandle OpenDevice(const char *address) override;
    void Close(IceHandle handle) override;
    int Capture(IceHandle handle, unsigned char *buffer, int bufferSize, int *length) override;
    int GetStatus(IceHandle handle) override;
    int OpenGate(IceHandle handle) override;
    int TransSerialPort(IceHandle handle, const unsigned char *bytes, int count) override;

private:
    mutable std::mutex m_mutex;
    IceHandle m_next = 0x1000;
};

class FakeNetCameraSdk final : public INetCameraSdk {
public:
    struct Login {
        QByteArray request;
        NetHandle handle = 0;
        bool loggedOut = false;
    };
    struct Play {
        NetHandle login = 0;
        int channel = 0;
        WId window = 0;
        NetHandle handle = 0;
        bool stopped = false;
        NetRealDataCallback dataCallback = nullptr;
        unsigned flag = 0;
    };
    struct Subscription {
        NetHandle login = 0;
        int channel = 0;
        unsigned eventType = 0;
        bool needPicture = false;
        NetTrafficEventCallback callback = nullptr;
        void *user = nullptr;
        NetHandle handle = 0;
        bool stopped = false;
    };
    struct Control {
        NetHandle login = 0;
        int code = 0;
        QByteArray input;
        int waitMs = 0;
    };
    struct Capture {
        NetHandle play = 0;
        QString path;
        int format = 0;
    };

    // Script.
    bool loginFails = false;
    int loginError = 0;
    int attemptsLeft = 0;
    int channelCount = 1;
    int loginTimeLimit = 5;
    bool logoutResult = true;
    bool realPlayFails = false;
    bool captureResult = true;
    bool subscribeFails = false;
    bool controlResult = true;

    // Records.
    bool initialised = false;
    bool cleanedUp = false;
    QByteArray networkParam;
    std::vector<Login> logins;
    std::vector<Play> plays;
    std::vector<Subscription> subscriptions;
    std::vector<Control> controls;
    std::vector<Capture> captures;
    std::mutex &lock() { return m_mutex; }

    // Fire the registered callbacks on an SDK thread.
    void fireDisconnect(NetHandle login);
    void fireReconnect(NetHandle login);
    void fireSubDisconnect(NetHandle login);
    void fireSnapshot(NetHandle login, const QByteArray &bytes);
    void fireRealData(NetHandle play, const QByteArray &bytes);
    // Delivers an event through the subscription's callback; false when none is active.
    bool fireTrafficEvent(NetHandle subscription, unsigned eventType, const QByteArray &record,
                          const QByteArray &buffer);
    bool callTrafficEvent(NetHandle subscription, unsigned eventType, const QByteArray &record,
                          const QByteArray &buffer);

    bool Init(NetDisconnectCallback callback, void *user) override;
    void Cleanup() override;
    void SetAutoReconnect(NetReconnectCallback callback, void *user) override;
    void SetSubconnCallBack(NetSubDisconnectCallback callback, void *user) override;
    void SetNetworkParam(const unsigned char *block, int size) override;
    void SetSnapRevCallBack(NetSnapshotCallback callback, void *user) override;
    NetHandle LoginWithHighLevelSecurity(const unsigned char *request, unsigned char *answer) override;
    bool Logout(NetHandle login) override;
    NetHandle RealPlayEx(NetHandle login, int channel, WId window, int playType) override;
    bool StopRealPlayEx(NetHandle realPlay) override;
    bool SetRealDataCallBackEx(NetHandle realPlay, NetRealDataCallback callback, void *user, unsigned int flag) override;
    bool CapturePictureEx(NetHandle realPlay, const char *path, int format) override;
    NetHandle RealLoadPictureEx(NetHandle login, int channel, unsigned int eventType, bool needPicture,
                                NetTrafficEventCallback callback, void *user, void *reserved) override;
    bool StopLoadPic(NetHandle subscription) override;
    bool ControlDeviceEx(NetHandle login, int code, void *input, void *output, int waitMs) override;

private:
    std::mutex m_mutex;
    NetHandle m_next = 100;
    NetDisconnectCallback m_disconnect = nullptr;
    void *m_disconnectUser = nullptr;
    NetReconnectCallback m_reconnect = nullptr;
    void *m_reconnectUser = nullptr;
    NetSubDisconnectCallback m_subDisconnect = nullptr;
    void *m_subDisconnectUser = nullptr;
    NetSnapshotCallback m_snapshot = nullptr;
    void *m_snapshotUser = nullptr;
};

class FakePlayerSdk final : public IPlayerSdk {
public:
    bool result = true;
    std::vector<QString> calls; // "OpenStream 22 524288", "Play 22", "Stop 22", "CloseStream 22"
    std::vector<std::pair<int, QByteArray>> inputs;

    bool OpenStream(int port, const unsigned char *header, unsigned int headerLength, unsigned int bufferSize) override;
    bool Play(int port, WId window) override;
    bool InputData(int port, const unsigned char *bytes, unsigned int count) override;
    bool Stop(int port) override;
    bool CloseStream(int port) override;

private:
    std::mutex m_mutex;
};

// Installs the three fakes for the life of the scope.
class ScopedCameraSdks {
public:
    ScopedCameraSdks();
    ~ScopedCameraSdks();
    FakeIceSdk ice;
    FakeNetCameraSdk net;
    FakePlayerSdk player;
};

// Today's log text of a tag (decoded), "" when there is none.
QString ReadLogText(const QString &tag);
