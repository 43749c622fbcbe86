// The camera SDK stand-ins of a machine without the vendor libraries: every connection fails
// cleanly, and an installed implementation takes over until it is removed.
#include <gtest/gtest.h>

#include "FakeCameraSdks.h"
#include "IceSdk.h"
#include "NetCameraSdk.h"
#include "PlayerSdk.h"

// Walks each SDK through a normal call order, from Init to the closing call, with null callbacks
// and zero handles. A failed open or login is reported as 0.
TEST(CameraSdksWithoutLibrary, EveryConnectionFailsCleanly)
{
    IIceSdk &ice = IceSdk();
    ice.Init();
    EXPECT_EQ(ice.OpenPreview("10.0.0.21", 1, 1, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(ice.OpenDevice("10.0.0.21"), 0u);
    unsigned char buffer[8];
    // Starts at 5 so that the 0 checked below proves Capture wrote the length itself.
    int length = 5;
    EXPECT_EQ(ice.Capture(0, buffer, 8, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ice.GetStatus(0), 0);
    EXPECT_NE(ice.TransSerialPort(0, buffer, 1), 1);
    ice.Fini();

    INetCameraSdk &net = NetCameraSdk();
    // Init succeeds even here; the failure shows only at the login.
    EXPECT_TRUE(net.Init(nullptr, nullptr));
    unsigned char request[kNetLoginRequestSize] = {};
    unsigned char answer[kNetLoginAnswerSize] = {};
    EXPECT_EQ(net.LoginWithHighLevelSecurity(request, answer), 0);
    EXPECT_EQ(net.RealPlayEx(0, 0, 0, 0), 0);
    EXPECT_EQ(net.RealLoadPictureEx(0, 0, 1, true, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(net.ControlDeviceEx(0, 263, nullptr, nullptr, 1000));
    net.Cleanup();

    EXPECT_FALSE(PlayerSdk().OpenStream(44, nullptr, 0, 0x80000));
}

// Compares addresses to prove that the accessors return the installed objects themselves. After
// the inner block the same OpenDevice call must fail again, which shows that the fakes were
// removed.
TEST(CameraSdksWithoutLibrary, InstalledImplementationsTakeOver)
{
    {
        ScopedCameraSdks fakes;
        EXPECT_EQ(&IceSdk(), &fakes.ice);
        EXPECT_EQ(&NetCameraSdk(), &fakes.net);
        EXPECT_EQ(&PlayerSdk(), &fakes.player);
        EXPECT_NE(IceSdk().OpenDevice("10.0.0.21"), 0u);
    }
    EXPECT_EQ(IceSdk().OpenDevice("10.0.0.21"), 0u);
}
