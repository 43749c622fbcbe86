/*
 * Drives the barrier and the serial port of an ICE camera through the handle kept in a plain
 * struct. Text takes one path: HxzxCamera_ShowText picks the announce command,
 * HxzxCamera_SendLedFrame builds the frame and HxzxCamera_SendSerial transmits it. A thrown
 * exception ends as false instead of reaching the caller.
 */
#include "hxzxCamera.h"

#include "ktCamera.h"

std::array<THxzxCamera *, 6> HxzxCameras{};

namespace {
bool connected(const THxzxCamera *camera) { return camera && camera->iceHandle != 0; }
} // namespace

bool HxzxCameraHasId(const THxzxCamera *camera, int id) { return camera && camera->msgHint == id; }

bool HxzxCamera_OpenGate(THxzxCamera *camera)
{
    try {
        if (!connected(camera))
            return false;
        // Nothing is read back from this call, so true means the command was issued, not that the
        // barrier moved.
        IceSdk().OpenGate(camera->iceHandle);
        return true;
    } catch (...) {
        return false;
    }
}

bool HxzxCamera_SendSerial(THxzxCamera *camera, const QByteArray &bytes)
{
    try {
        if (!connected(camera))
            return false;
        return IceSdk().TransSerialPort(camera->iceHandle, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                        static_cast<int>(bytes.size()))
               == 1;
    } catch (...) {
        return false;
    }
}

bool HxzxCamera_ShowText(THxzxCamera *camera, const QString &text)
{
    return HxzxCamera_SendLedFrame(camera, text, kLedAnnounceCommand, 1);
}

bool HxzxCamera_SendLedFrame(THxzxCamera *camera, const QString &text, int command, int line)
{
    try {
        if (!connected(camera))
            return false;
        const QByteArray frame = LedVoiceFrame(text, command, line);
        // LedVoiceFrame answers an empty frame for a command it does not know; that must not go
        // out.
        if (frame.isEmpty())
            return false;
        return HxzxCamera_SendSerial(camera, frame);
    } catch (...) {
        return false;
    }
}
