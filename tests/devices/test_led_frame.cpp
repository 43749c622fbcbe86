// LED/voice board frames of the ICE cameras, the network cameras' LED/voice block, and the
// board routines of the stand-alone ICE camera objects.
#include <gtest/gtest.h>

#include "FakeCameraSdks.h"
#include "Gbk.h"
#include "TestFolder.h"
#include "dhTypes.h"
#include "hxzxCamera.h"
#include "ktCamera.h"

namespace {
// Checks the bytes of the LED and voice messages and the way they reach a camera. The frame tests
// compare LedVoiceFrame with fixed bytes and recompute its checksum independently, while the block
// test reads the network cameras' block back at fixed offsets. The CameraBoards tests then send
// through fake SDKs and look at what those recorded. Texts travel in GBK, so the limits and length
// fields count bytes, and a Chinese character takes two of them.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Independent bitwise CRC-16/MODBUS: over a frame with its checksum it comes out 0.
quint16 crcBitwise(const QByteArray &bytes)
{
    // Starts at 0xFFFF and shifts right with the reflected polynomial 0xA001. The frame carries
    // its checksum low byte first, so running on over those two bytes brings the register to 0.
    quint16 crc = 0xFFFF;
    for (char ch : bytes) {
        // Without the cast, bytes from 0x80 up could be sign-extended and would disturb the upper
        // half of the register.
        crc ^= static_cast<unsigned char>(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

// Two GBK bytes each, so chinese(127) stands for 254 bytes.
QString chinese(int count) { return QString(count, QChar(0x95FD)); } // "闽" repeated
} // namespace

// A frame is four fixed bytes, the command, a length byte, the body and two checksum bytes. For
// "ABC" the length is 4: the line byte and three letters. A display body has 19 bytes before its
// text, so an empty text gives 0x13, and the 8 bytes of "闽A12345" give 0x1b.
TEST(LedVoiceFrame, GoldenFrames)
{
    const struct {
        const char *name;
        QString text;
        int command;
        int line;
        const char *frame;
    } cases[] = {
        {"announcement, line 7 sent as 1", QStringLiteral("ABC"), 0x30, 7,
         "00 64 ff ff 30 04 01 41 42 43 7e 47"},
        {"display line 2, empty text clears it", QString(), 0x62, 2,
         "00 64 ff ff 62 13 02 15 01 00 3c 15 01 03 00 ff 00 00 00 00 00 00 00 00 00 0e 07"},
        {"display text counted in GBK bytes", QStringLiteral("闽A12345"), 0x62, 1,
         "00 64 ff ff 62 1b 01 15 01 00 3c 15 01 03 00 ff 00 00 00 00 00 00 00 08 00 c3 f6 41 31 32 33 34 35 e0 de"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LedVoiceFrame(c.text, c.command, c.line).toHex(' '), hex(c.frame).toHex(' '));
    }
}

TEST(LedVoiceFrame, LineBytesAndChecksums)
{
    const struct {
        int command;
        int line;
        char lineByte;
    } cases[] = {{0x30, 0, 0}, {0x30, 2, 2}, {0x30, -1, 1}, {0x30, 3, 1}, {0x62, 0, 0}, {0x62, 5, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command * 100 + c.line);
        const QByteArray frame = LedVoiceFrame(QStringLiteral("请上磅 闽A12345"), c.command, c.line);
        // Guards the indexing below. Six head bytes and two checksum bytes make 8, so a longer
        // frame has a body.
        ASSERT_GT(frame.size(), 8);
        EXPECT_EQ(frame[6], c.lineByte);
        EXPECT_EQ(static_cast<unsigned char>(frame[5]), frame.size() - 8); // L counts the body only
        EXPECT_EQ(crcBitwise(frame), 0);
    }
    // A command other than 0x30 and 0x62 gives an empty array, not a frame with a default layout.
    EXPECT_TRUE(LedVoiceFrame(QStringLiteral("x"), 0x31, 1).isEmpty());
}

TEST(LedVoiceFrame, LongTextsAreCutAtACharacterBoundarySoLengthBytesNeverWrap)
{
    // 0x30: 254 text bytes at most (L = 255).
    const QByteArray announce = LedVoiceFrame(chinese(200), 0x30, 1);
    // 200 characters would need 400 bytes. With 254 of them kept, the line byte brings the length
    // to 255, the most this byte can hold.
    EXPECT_EQ(static_cast<unsigned char>(announce[5]), 255);
    EXPECT_EQ(Gbk::decode(announce.mid(7, 254)), chinese(127));
    EXPECT_EQ(crcBitwise(announce), 0);

    // 0x62: 236 text bytes at most; an odd start byte forces the cut one byte earlier.
    const QString text = QStringLiteral("A") + chinese(200);
    const QByteArray display = LedVoiceFrame(text, 0x62, 1);
    // The text length sits 17 bytes into the body, and the text itself starts at 19, both counted
    // after the six head bytes.
    const int textLength = static_cast<unsigned char>(display[6 + 17]);
    // "A" and 117 characters make 1 + 2 * 117 = 235 bytes. The 236th byte would be the first half
    // of a character, so it is dropped.
    EXPECT_EQ(textLength, 235);
    EXPECT_EQ(static_cast<unsigned char>(display[5]), 235 + 19);
    EXPECT_EQ(Gbk::decode(display.mid(6 + 19, textLength)), QStringLiteral("A") + chinese(117));
    EXPECT_EQ(display.size(), 6 + 19 + 235 + 2);
    EXPECT_EQ(crcBitwise(display), 0);
}

TEST(LedVoiceBlock, DisplayAndAnnouncementShareOneBlock)
{
    QByteArray block = DhLedVoiceBlock();
    DhSetLedAnnounce(block, QStringLiteral("请下磅"));
    // The later setter wins: it switches its own flag on and the other one off, but leaves the
    // other text in the block.
    DhSetLedDisplay(block, 2, QStringLiteral("闽A12345"));
    EXPECT_EQ(block.size(), 16656);
    // The block begins with its own size. The display flag follows at 4, its line at 8 and its
    // text at 12; the announcement has its flag at 8460 and its text at 8464.
    EXPECT_EQ(DhReadInt32(block, 0), 16656);
    EXPECT_EQ(DhReadInt32(block, 4), 1);
    EXPECT_EQ(DhReadInt32(block, 8), 2);
    EXPECT_EQ(DhReadText(block, 12, 256), QStringLiteral("闽A12345"));
    const int fixed[] = {0, 1, 1, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(DhReadInt32(block, 268 + 4 * i), fixed[i]);
    EXPECT_EQ(DhReadInt32(block, 8460), 0);
    EXPECT_EQ(DhReadText(block, 8464, 256), QStringLiteral("请下磅")); // kept, flag off

    DhSetLedAnnounce(block, QString(300, QLatin1Char('x')));
    EXPECT_EQ(DhReadInt32(block, 4), 0);
    EXPECT_EQ(DhReadInt32(block, 8460), 1);
    // The announcement text is limited to 252 bytes, less than the 255 of the display text,
    // although both are read here as fields of 256.
    EXPECT_EQ(DhReadText(block, 8464, 256).size(), 252);
    EXPECT_EQ(DhReadInt32(block, 8), 2);                                 // line kept
    EXPECT_EQ(DhReadText(block, 12, 256), QStringLiteral("闽A12345")); // display text kept

    DhSetLedAnnounce(block, QStringLiteral("x") + chinese(200));
    // 126 characters after the "x" would need 253 bytes, one over the limit, so 125 remain.
    EXPECT_EQ(DhReadText(block, 8464, 256), QStringLiteral("x") + chinese(125)); // 251 bytes, no half character
    DhSetLedDisplay(block, 0, chinese(200));
    EXPECT_EQ(DhReadText(block, 12, 256), chinese(127)); // 254 of 255 bytes
}

// Gives each test its own program folder and fake SDKs. Members are destroyed after the test body
// has ended, so the fakes outlive the cameras declared inside a test.
class CameraBoards : public ::testing::Test {
protected:
    ScopedProgramFolder folder;
    ScopedCameraSdks sdks;
};

TEST_F(CameraBoards, IceCameraSendsFramesThroughItsSerialPort)
{
    TKTCamera camera;
    camera.msgHint = 21;
    EXPECT_FALSE(camera.SendSerial("x")); // never logged in
    EXPECT_FALSE(camera.SendLedCommand(QStringLiteral("x"), 0x62, 1));
    ASSERT_TRUE(camera.Login(nullptr, ctIce, nullptr, QString(), QString(), QStringLiteral("10.0.0.21")));

    EXPECT_TRUE(camera.SendLedCommand(QStringLiteral("闽A12345"), 0x62, 1));
    EXPECT_TRUE(camera.Announce(QStringLiteral("ABC")));
    EXPECT_FALSE(camera.SendLedCommand(QStringLiteral("x"), 0x40, 1)); // unknown command: nothing sent
    // The SDK reports success by a nonzero result, so 0 has to come back from Announce as false.
    sdks.ice.serialResult = 0;
    EXPECT_FALSE(camera.Announce(QStringLiteral("ABC")));

    // Two successful sends and the one answered with 0 reached the SDK. The attempts before the
    // login and the unknown command did not.
    ASSERT_EQ(sdks.ice.serial.size(), 3u);
    EXPECT_EQ(sdks.ice.serial[0].second, LedVoiceFrame(QStringLiteral("闽A12345"), 0x62, 1));
    EXPECT_EQ(sdks.ice.serial[1].second.toHex(' '), QByteArray("00 64 ff ff 30 04 01 41 42 43 7e 47"));
    EXPECT_EQ(sdks.ice.serial[0].first, camera.iceHandle());
}

TEST_F(CameraBoards, NetworkCameraSendsTheBlockWithControlCode65568)
{
    TKTCamera camera;
    camera.msgHint = 22;
    ASSERT_TRUE(camera.Login(nullptr, ctDahuaItc, nullptr, QStringLiteral("pw"), QString(), QStringLiteral("10.0.0.22")));
    EXPECT_TRUE(camera.SendLedCommand(QStringLiteral("闽A12345"), 0x62, 7));
    EXPECT_TRUE(camera.Announce(QString(300, QLatin1Char('y'))));
    sdks.net.controlResult = false;
    EXPECT_FALSE(camera.Announce(QStringLiteral("z")));

    // The call that the SDK refused is recorded too, hence three.
    ASSERT_EQ(sdks.net.controls.size(), 3u);
    const QByteArray display = sdks.net.controls[0].input;
    EXPECT_EQ(sdks.net.controls[0].code, 65568);
    EXPECT_EQ(sdks.net.controls[0].waitMs, 1000);
    EXPECT_EQ(DhReadInt32(display, 8), 7); // the line goes unchanged
    EXPECT_EQ(DhReadText(display, 12, 256), QStringLiteral("闽A12345"));
    const QByteArray announce = sdks.net.controls[1].input;
    // The announcement follows a display command on the same camera, yet its block has the display
    // flag off, so the board is asked for one thing at a time.
    EXPECT_EQ(DhReadInt32(announce, 4), 0);
    EXPECT_EQ(DhReadInt32(announce, 8460), 1);
    EXPECT_EQ(DhReadText(announce, 8464, 256), QString(252, QLatin1Char('y')));
}

TEST_F(CameraBoards, AbsentHxzxCamerasDoNothing)
{
    for (THxzxCamera *camera : HxzxCameras) {
        EXPECT_FALSE(HxzxCamera_OpenGate(camera));
        EXPECT_FALSE(HxzxCamera_SendSerial(camera, "x"));
        EXPECT_FALSE(HxzxCamera_ShowText(camera, QStringLiteral("x")));
        EXPECT_FALSE(HxzxCamera_SendLedFrame(camera, QStringLiteral("x"), 0x62, 1));
        // Id 0 must not match either, or an absent camera could be taken for one without an id.
        EXPECT_FALSE(HxzxCameraHasId(camera, 0));
        EXPECT_FALSE(HxzxCameraHasId(camera, 21));
    }
    EXPECT_TRUE(sdks.ice.serial.empty());
    EXPECT_TRUE(sdks.ice.gates.empty());

    // The second value is the camera handle, and 0 means not connected: the gate call is refused
    // although the object exists.
    THxzxCamera unconnected{21, 0};
    EXPECT_FALSE(HxzxCamera_OpenGate(&unconnected));
    THxzxCamera connected{21, 0x55};
    EXPECT_TRUE(HxzxCamera_ShowText(&connected, QStringLiteral("ABC")));
    EXPECT_FALSE(HxzxCamera_SendLedFrame(&connected, QStringLiteral("ABC"), 0x41, 1));
    EXPECT_TRUE(HxzxCamera_OpenGate(&connected));
    ASSERT_EQ(sdks.ice.serial.size(), 1u);
    EXPECT_EQ(sdks.ice.serial[0].second, LedVoiceFrame(QStringLiteral("ABC"), 0x30, 1));
    EXPECT_EQ(sdks.ice.gates, std::vector<IceHandle>{0x55});
}
