#pragma once
// Byte layouts of the network-camera SDK blocks the station fills or reads, and the decoding of
// its intelligent-picture event records. All values are little-endian; texts are GBK, zero-ended.
// The decoding is a pure function over byte spans so that every offset can be checked against
// fixtures, and so that nothing a device sends can make us read or copy outside its buffers.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

// Largest picture a plate result holds (full picture and close-up each).
inline constexpr int kPlatePictureBufferSize = 1024 * 1024;

// Little-endian readers that answer 0 / empty outside the span.
int32_t DhReadInt32(QByteArrayView bytes, qsizetype offset);
uint8_t DhReadByte(QByteArrayView bytes, qsizetype offset);
// Zero-ended GBK text of a field of the given width; never reads past the field or the span.
QString DhReadText(QByteArrayView bytes, qsizetype offset, qsizetype width);
// A copy of length bytes from offset; the part outside the span is zero-filled.
QByteArray DhCopyBlock(QByteArrayView bytes, qsizetype offset, qsizetype length);
void DhWriteInt32(QByteArray &block, qsizetype offset, int32_t value);
// Writes a text zero-filled into a field of width bytes; at most width - 1 bytes of text, cut
// at a GBK character boundary, so that the field stays zero-ended.
void DhWriteText(QByteArray &block, qsizetype offset, qsizetype width, const QString &text);

// Login request (212 bytes): size, address (64), port 37777, user "admin" (64), password (64).
QByteArray DhLoginRequest(const QString &address, const QString &password);
// Login answer (240 bytes) with its size filled in, and what the station reads from it.
QByteArray DhLoginAnswerBlock();
struct TDhLoginAnswer {
    int channelCount = 0;   // 32-bit at 68
    int loginTimeLimit = 0; // byte 72
    int attemptsLeft = 0;   // byte 73
    int errorCode = 0;      // 32-bit at 104
};
TDhLoginAnswer DhReadLoginAnswer(QByteArrayView answer);

// Network parameter block: SDK defaults (0) but for the station's buffers and waits.
QByteArray DhNetworkParam();

// Open-barrier block (control code 263, 76 bytes): size, channel, plate (64), 1.
inline constexpr int kDhControlOpenGate = 263;
QByteArray DhOpenGateBlock(int channel, const QString &plate);

// LED/voice control block (control code 65568, 16656 bytes) and its 4-byte answer block.
inline constexpr int kDhControlLedVoice = 65568;
inline constexpr int kDhLedBlockSize = 16656;
inline constexpr int kDhLedDisplayMaxBytes = 255;
inline constexpr int kDhLedAnnounceMaxBytes = 252;
QByteArray DhLedVoiceBlock();
QByteArray DhLedAnswerBlock();
// Display text on a line (text cut to 255 bytes); leaves the announcement text with its flag off.
void DhSetLedDisplay(QByteArray &block, int line, const QString &text);
// Announcement (text cut to 252 bytes); leaves the line and display text with its flag off.
void DhSetLedAnnounce(QByteArray &block, const QString &text);

// The SDK time record (year ... millisecond as 32-bit values at 0, 4, ... 24); 2022-01-01
// 00:00:00 when the values form no valid date and time.
QDateTime NetTimeToDateTime(QByteArrayView record);

// Event types the station reads.
inline constexpr unsigned kDhEventTrafficJunction = 23;
inline constexpr unsigned kDhEventTrafficGate = 24;
inline constexpr unsigned kDhEventManualSnap = 280;

// What one intelligent-picture event means for its camera. The caller applies it to the camera
// (under the camera's lock) and writes the log lines in order.
struct TDhTrafficEvent {
    bool known = false;          // a junction, gate or manual-snap event
    bool countsAsPlate = false;  // the console gets WM_CAMERA_PLATE
    bool setsCarFields = false;  // carNumber / carColor take plate / colour
    bool setsResultTexts = false; // the plate result's plate and colour texts too
    QString eventName;
    QString plate;
    QString colour;
    // Copies kept in the camera (empty when the event type does not copy that block).
    QByteArray objectBlock, vehicleBlock, trafficCarBlock, fullPictureBlock;
    bool hasFullPictureFlag = false;
    int32_t fullPictureFlag = 0;
    // Full picture for the plate result (junction only; a manual snap brings none). Rejected
    // and None both leave the result without a picture, never with an earlier event's one;
    // Untouched keeps what the result holds.
    enum class Picture { Untouched, Copied, Rejected, None };
    Picture fullPicture = Picture::Untouched;
    QByteArray fullPictureBytes;
    // Plate close-up (events that count as a plate).
    Picture closeup = Picture::Untouched;
    QByteArray closeupBytes;
    QStringList logLines;  // lines under the camera's tag, in order, before the close-up is saved
    QString closeupError;  // set when the close-up's offset or length lies outside the buffer
};

// Decodes one event. carNumber / carColor are the camera's current values (the gate event only
// logs them).
TDhTrafficEvent DecodeTrafficEvent(unsigned eventType, QByteArrayView record, QByteArrayView buffer,
                                   const QString &carNumber, const QString &carColor);
