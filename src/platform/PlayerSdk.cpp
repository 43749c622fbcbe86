/*
 * Chooses the stream player behind PlayerSdk(): the installed one, else the built-in class that
 * refuses every call. The slot does not own an installed player, which must outlive its use.
 */
#include "PlayerSdk.h"

#include "SdkSlot.h"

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
SdkSlot<IPlayerSdk> g_slot(g_noLibrary);
} // namespace

IPlayerSdk &PlayerSdk() { return g_slot.get(); }

void InstallPlayerSdk(IPlayerSdk *sdk) { g_slot.install(sdk); }
