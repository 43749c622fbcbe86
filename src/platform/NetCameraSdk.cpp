/*
 * Chooses the network-camera implementation behind NetCameraSdk(). Without an installed one, calls
 * go to the built-in class, where logins and subscriptions give the handle 0, the setters do
 * nothing and no callback ever runs.
 */
#include "NetCameraSdk.h"

#include "SdkSlot.h"

namespace {
class NoLibraryNetCameraSdk final : public INetCameraSdk {
public:
    // Succeeds although there is no library, so the lack of one first shows at login, as a handle
    // of 0.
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
// The slot keeps a reference to g_noLibrary, which therefore has to be declared before it and live
// as long.
SdkSlot<INetCameraSdk> g_slot(g_noLibrary);
} // namespace

INetCameraSdk &NetCameraSdk() { return g_slot.get(); }

void InstallNetCameraSdk(INetCameraSdk *sdk) { g_slot.install(sdk); }
