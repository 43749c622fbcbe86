#include "NetCameraSdk.h"

#include <atomic>

namespace {
class NoLibraryNetCameraSdk final : public INetCameraSdk {
public:
    bool Init(NetDisconnectCallback, void *) override { return true; }
    void Cleanup() override {}
    void SetAutoReconnect(NetReconnectCallback, void *) override {}
    void SetSubconnCallBack(NetSubDisconnectCallback, void *) override {}
    void SetNetworkParam(const unsigned char *, int) override {}
    void SetSnapRevCallBack(NetSnapshotCallback, void *) override {}
    NetHandle LoginWithHighLevelSecurity(const unsigned char *, unsigned char *) override { return 0; }
    bool Logout(NetHandle) override { return false; }
    NetHandle RealPlayEx(NetHandle, int, WId, int) override { return 0; }
    bool StopRealPlayEx(NetHandle) override { return false; }
    bool SetRealDataCallBackEx(NetHandle, NetRealDataCallback, void *, unsigned int) override { return false; }
    bool CapturePictureEx(NetHandle, const char *, int) override { return false; }
    NetHandle RealLoadPictureEx(NetHandle, int, unsigned int, bool, NetTrafficEventCallback, void *, void *) override
    {
        return 0;
    }
    bool StopLoadPic(NetHandle) override { return false; }
    bool ControlDeviceEx(NetHandle, int, void *, void *, int) override { return false; }
};

NoLibraryNetCameraSdk g_noLibrary;
std::atomic<INetCameraSdk *> g_installed{nullptr};
} // namespace

INetCameraSdk &NetCameraSdk()
{
    INetCameraSdk *sdk = g_installed.load();
    return sdk ? *sdk : g_noLibrary;
}

void InstallNetCameraSdk(INetCameraSdk *sdk) { g_installed.store(sdk); }
