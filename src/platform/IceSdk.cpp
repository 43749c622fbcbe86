#include "IceSdk.h"

#include <atomic>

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
        if (length)
            *length = 0;
        return 0;
    }
    int GetStatus(IceHandle) override { return 0; }
    int OpenGate(IceHandle) override { return 0; }
    int TransSerialPort(IceHandle, const unsigned char *, int) override { return 0; }
};

NoLibraryIceSdk g_noLibrary;
std::atomic<IIceSdk *> g_installed{nullptr};
} // namespace

IIceSdk &IceSdk()
{
    IIceSdk *sdk = g_installed.load();
    return sdk ? *sdk : g_noLibrary;
}

void InstallIceSdk(IIceSdk *sdk) { g_installed.store(sdk); }
