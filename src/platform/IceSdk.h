#pragma once
#include <QtGlobal>
#include <qwindowdefs.h> // WId
#include <cstdint>

// The plate-camera SDK of the ICE cameras, as the station uses it. The vendor's library exists
// only for Windows; this interface holds exactly the calls the camera objects make, so that a
// site with a Linux build of the library can add an implementation without touching callers.
//
// Handles are opaque non-zero values; 0 means "no connection".
using IceHandle = quintptr;

// Plate callback: runs on an SDK thread. Texts are zero-ended in the system code page (GBK);
// the address holds up to 32 bytes, the plate up to 16, the colour up to 32. The result record
// (540 bytes) and its extension (204 bytes) may each be null.
using IcePlateCallback = void (*)(void *user, const char *address, const char *plate, const char *colour,
                                  const unsigned char *picture, int pictureLength, const unsigned char *closeup,
                                  int closeupLength, const unsigned char *resultRecord,
                                  const unsigned char *resultExtension);

inline constexpr int kIceResultRecordSize = 540;
inline constexpr int kIceResultExtensionSize = 204;

class IIceSdk {
public:
    virtual ~IIceSdk() = default;
    virtual void Init() = 0;
    virtual void Fini() = 0;
    // Live preview with plate callbacks (stream and mode as the station passes them); a window
    // of 0 delivers the plates without showing video.
    virtual IceHandle OpenPreview(const char *address, int stream, int mode, WId window, IcePlateCallback callback,
                                  void *user) = 0;
    // Connection without video (commands and plate callbacks are not delivered).
    virtual IceHandle OpenDevice(const char *address) = 0;
    virtual void Close(IceHandle handle) = 0;
    // Takes a picture into buffer; the result is above 0 on success, length receives the size.
    virtual int Capture(IceHandle handle, unsigned char *buffer, int bufferSize, int *length) = 0;
    // Non-zero while the device is reachable.
    virtual int GetStatus(IceHandle handle) = 0;
    virtual int OpenGate(IceHandle handle) = 0;
    // Passes bytes to the device's serial port; 1 on success.
    virtual int TransSerialPort(IceHandle handle, const unsigned char *bytes, int count) = 0;
};

// The implementation the station uses: the one installed with InstallIceSdk, otherwise the
// "no vendor library" implementation, whose connections all fail (cameras show offline).
IIceSdk &IceSdk();
// Installs an implementation (not owned); nullptr returns to the built-in one. Called once at
// start, or by tests before cameras are made.
void InstallIceSdk(IIceSdk *sdk);
