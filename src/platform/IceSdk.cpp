/*
 * Chooses the plate-camera implementation that callers reach through IceSdk(). The slot hands out
 * whatever was installed last, or the built-in class here, whose zero handles and zero results
 * callers read as a camera that is offline.
 */
#include "IceSdk.h"

#include "SdkSlot.h"

namespace {
// No vendor library on this machine: nothing connects, every command fails cleanly.
class NoLibraryIceSdk final : public IIceSdk {
public:
    void Init() override {}
    void Fini() override {}
    IceHandle OpenPreview(const char *, int, int, WId, IcePlateCallback, void *) override { return 0; }
    IceHandle OpenDevice(const char *) override { return 0; }
    void Close(IceHandle) override {}
    int Capture(IceHandle, unsigned char *, int, int *length) override
    {
        // The size is cleared too, so a caller never takes an old length for a picture.
        if (length)
            *length = 0;
        return 0;
    }
    int GetStatus(IceHandle) override { return 0; }
    int OpenGate(IceHandle) override { return 0; }
    int TransSerialPort(IceHandle, const unsigned char *, int) override { return 0; }
};

NoLibraryIceSdk g_noLibrary;
SdkSlot<IIceSdk> g_slot(g_noLibrary);
} // namespace

IIceSdk &IceSdk() { return g_slot.get(); }

void InstallIceSdk(IIceSdk *sdk) { g_slot.install(sdk); }
