#include "PlayerSdk.h"

#include <atomic>

namespace {
class NoLibraryPlayerSdk final : public IPlayerSdk {
public:
    bool OpenStream(int, const unsigned char *, unsigned int, unsigned int) override { return false; }
    bool Play(int, WId) override { return false; }
    bool InputData(int, const unsigned char *, unsigned int) override { return false; }
    bool Stop(int) override { return false; }
    bool CloseStream(int) override { return false; }
};

NoLibraryPlayerSdk g_noLibrary;
std::atomic<IPlayerSdk *> g_installed{nullptr};
} // namespace

IPlayerSdk &PlayerSdk()
{
    IPlayerSdk *sdk = g_installed.load();
    return sdk ? *sdk : g_noLibrary;
}

void InstallPlayerSdk(IPlayerSdk *sdk) { g_installed.store(sdk); }
