#pragma once
// The station's cameras: plate cameras at both ends of each lane, monitor cameras over the
// scales and the camera of the live-video viewer. All sixteen are made once with the console
// (CreateCameras) and live in the fixed set Cameras until it is destroyed (FreeCameras).
//
// Threads: every operation runs on the GUI thread. The SDKs deliver plates on their own
// threads; a plate callback writes the camera's plate result under the camera's lock and then
// posts WM_CAMERA_PLATE to the camera's message receiver. The receiver copies the result with
// TKTCamera::CopyPlateResult, under the same lock, so a plate, its colour and its pictures
// always belong to one recognition.
#include <QByteArray>
#include <QByteArrayView>
#include <QEvent>
#include <QList>
#include <QPair>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <memory>

#include "IceSdk.h"
#include "NetCameraSdk.h"

class WinIniFile;

// Camera type codes (msgType, and the type passed to Login).
enum TCameraType : int {
    ctIce = 1,        // ICE plate camera: preview with plate callback, capture, barrier, serial board
    ctDahuaIpc = 21,  // network camera with live video only (every monitor camera)
    ctDahuaPlay = 22, // network camera whose stream we decode through the player library
    ctDahuaItc = 23,  // traffic camera: live video plus intelligent-picture (plate) events
};

// Camera ids (msgHint).
enum TCameraId : int {
    cidALeft = 21,
    cidBLeft = 22,
    cidSpare23 = 23,
    cidSpare24 = 24,
    cidSpare25 = 25,
    cidARight = 31,
    cidBRight = 32,
    cidSpare33 = 33,
    cidSpare34 = 34,
    cidSpare35 = 35,
    cidAMid = 41,
    cidAMid2 = 42,
    cidBMid = 43,
    cidVideo = 44,
    cidBMid2 = 45,
    cidAMid3 = 46,
};

// "A camera has a new plate": posted (never sent) to the camera's message receiver.
inline constexpr QEvent::Type WM_CAMERA_PLATE = static_cast<QEvent::Type>(QEvent::User + 107);

class TCameraPlateEvent : public QEvent {
public:
    explicit TCameraPlateEvent(int cameraId) : QEvent(WM_CAMERA_PLATE), m_cameraId(cameraId) {}
    int cameraId() const { return m_cameraId; }

private:
    int m_cameraId;
};

// One camera's plate result as the console copies it when WM_CAMERA_PLATE arrives.
struct TCameraPlateResult {
    QString address;       // device address text of the last ICE recognition (32 bytes at most)
    QString plate;         // plate text of the recognition (16 bytes at most)
    QString colour;        // colour text of the recognition (32 bytes at most)
    QByteArray picture;    // full picture (1 MiB at most; empty when none)
    QByteArray closeup;    // plate close-up (1 MiB at most; empty when none)
    QByteArray iceRecord;  // the ICE SDK's result record (540 bytes) when one came
    QByteArray iceRecordExtension; // and its extension (204 bytes) when one came
    QString carNumber;     // plate of the last plate event
    QString carColor;      // colour word of the last plate event
    QString carImage;      // "image\..." path of the last saved plate close-up ("" when none)
};

// What ReadPlateIni found pending in the plate exchange file.
struct TCameraSecondReading {
    int cameraId = 0;
    QString plate;  // 16 bytes at most
    QString colour; // 32 bytes at most
};

// The LED/voice board frame of the ICE cameras: 00 64 FF FF, command, length, body, CRC-16/
// MODBUS low byte first. Command 0x30 announces (line byte 0, 1 or 2; any other line is sent
// as 1), 0x62 shows a display line. Texts are GBK and cut at a character boundary so that the
// one-byte length fields never wrap (254 bytes for 0x30, 236 for 0x62). Any other command
// gives an empty frame.
QByteArray LedVoiceFrame(const QString &text, int command, int line);
inline constexpr int kLedAnnounceCommand = 0x30;
inline constexpr int kLedDisplayCommand = 0x62;

class TKTCamera : public QObject {
    Q_OBJECT
public:
    explicit TKTCamera(QObject *owner = nullptr);
    ~TKTCamera() override; // logs out; no callback reaches the object afterwards

    // --- properties ------------------------------------------------------------------------
    // Receiver of WM_CAMERA_PLATE: the receiver given at the last login; none (messages are
    // dropped) before a login and after a logout.
    QObject *msgHandle() const;
    QString msgRandom;      // creation tag (UnixTimeMs)
    int msgHint = 0;        // camera id (TCameraId), set once after creation
    int msgType = 0;        // camera type of the last successful login; 0 before any
    QString ip;             // address of the current login ("" after a logout)
    WId videoHwnd = 0;      // window showing the live video (0 after a logout)
    QString carNumber() const;
    QString carColor() const;
    QString carImage() const;
    bool status() const { return m_status.load(); }
    void setStatus(bool on) { m_status.store(on); }
    QString snapCarNumber() const;
    QString snapFileName() const;
    void setSnapFileName(const QString &path);

    // --- operations (GUI thread) -----------------------------------------------------------
    // Logs in (ends an existing connection first). msgWindow receives WM_CAMERA_PLATE;
    // videoWindow (may be null) gets the live video; a plate camera delivers plates with or
    // without one. An empty password of a network camera is replaced by the installation's
    // default camera password. userName is not used.
    bool Login(QObject *msgWindow, int type, QWidget *videoWindow, const QString &password,
               const QString &userName, const QString &address);
    // Ends the connection (live video and plate events with it); false for a camera that never
    // logged in or a network logout the SDK refused. A reconnect is Logout then Login.
    bool Logout();
    // Live video of a network camera into a window (Login starts it when given a window).
    bool StartPlay(int channel, WId window);
    bool StopPlay();
    // Takes a picture: network cameras save the live video's current frame (needs live video),
    // ICE cameras capture one. snapFileName keeps the last successful path.
    bool Snapshot(const QString &plate);
    bool SnapshotAs(const QString &plate, int format);
    // Writes length bytes of a picture to image/<yyyy-MM>/<dd>/<stamp>-<id><plate>-<guid>
    // [_plate].jpg; path is "image\..." on success, "" otherwise. The plate is cleaned of
    // anything that could change the path. Safe on any thread.
    void SavePicture(const QString &plate, QByteArrayView bytes, QString &path, bool plateTag, int length) const;
    // Plate events of a traffic camera (event type 0 means 1, all events).
    bool SubscribeEvents(int channel, int eventType);
    bool StopEvents();
    // A control command of a network camera (263 barrier, 65568 LED/voice block), 1000 ms limit.
    bool ControlDevice(int code);
    // Online flag: ICE cameras ask the SDK, network cameras answer what the connection
    // callbacks last reported.
    bool GetStatus();
    // Raises the barrier wired to the camera (a network camera sends carNumber with it).
    bool OpenGate();
    // ICE: the bytes to the board's serial port; network cameras: the LED/voice block.
    bool SendSerial(const QByteArray &bytes);
    // Speaks a text on the board behind the camera (network cameras: 252 bytes at most).
    bool Announce(const QString &text);
    // Shows a text on a display line (command 0x62; 0x30 announces on ICE boards).
    bool SendLedCommand(const QString &text, int command, int line);

    // Plate exchange file bin/ktConfig.ini (slot 1 or below: lane A, 2: lane B).
    bool WritePlateIni(int slot);
    bool MarkPlateIniDone(int slot);
    bool ReadPlateIni(int slot);
    const TCameraSecondReading &secondReading() const { return m_second; }

    // The current plate result with the plate fields, copied under the camera's lock.
    TCameraPlateResult CopyPlateResult() const;

    // Connection state, for the console and tests.
    IceHandle iceHandle() const { return m_iceHandle.load(); }
    NetHandle loginHandle() const { return m_loginHandle.load(); }
    NetHandle realPlayHandle() const { return m_realPlayHandle.load(); }
    NetHandle subscribeHandle() const { return m_subscribeHandle.load(); }
    // The LED/voice block kept between commands (network cameras).
    const QByteArray &ledVoiceBlock() const { return m_ledBlock; }

    // Delivery from the SDK callbacks (SDK threads).
    void DeliverIcePlate(const char *address, const char *plate, const char *colour, const unsigned char *picture,
                         int pictureLength, const unsigned char *closeup, int closeupLength,
                         const unsigned char *record, const unsigned char *extension);
    void DeliverTrafficEvent(unsigned eventType, QByteArrayView record, QByteArrayView buffer);
    void DeliverSnapshot(QByteArrayView bytes);
    void Log(const QString &text) const;

private:
    bool OpenConfigIni();
    void CloseConfigIni();
    // Writes values and the update time into a slot's section (ICE cameras only).
    bool WritePlateSlot(int slot, const QList<QPair<QString, QString>> &values);
    bool IsNetType() const { return msgType == ctDahuaIpc || msgType == ctDahuaPlay || msgType == ctDahuaItc; }
    void ClearConnection();
    void PostPlate();
    QString WritePictureFile(const QString &plate, QByteArrayView bytes, bool plateTag, const QString &ext,
                             bool logSuccess) const;

    std::atomic<bool> m_status{false};
    std::atomic<IceHandle> m_iceHandle{0};
    std::atomic<NetHandle> m_loginHandle{0};
    std::atomic<NetHandle> m_realPlayHandle{0};
    std::atomic<NetHandle> m_subscribeHandle{0};
    int m_channel = 0;

    QByteArray m_loginRequest;
    QByteArray m_loginAnswer;
    QByteArray m_gateBlock;
    QByteArray m_ledBlock;
    QByteArray m_ledAnswer;

    // Guarded by m_lock: everything the callbacks write and the console reads.
    mutable QMutex m_lock;
    QPointer<QObject> m_msgHandle;
    TCameraPlateResult m_result;
    QString m_snapCarNumber;
    QString m_snapFileName;
    QByteArray m_objectBlock, m_vehicleBlock, m_trafficCarBlock, m_fullPictureBlock;
    int m_fullPictureFlag = 0;

    TCameraSecondReading m_second;
    std::unique_ptr<WinIniFile> m_config;
};

// The sixteen cameras in creation order (index 0 .. 15; the plate cameras are 6 .. 15).
inline constexpr int kCameraCount = 16;
inline constexpr int kFirstPlateCameraIndex = 6;
extern std::array<TKTCamera *, kCameraCount> Cameras;
// Ids in the order of Cameras.
extern const std::array<int, kCameraCount> CameraIds;

// Starts both SDKs and makes the sixteen cameras (the SDK implementations must be installed).
void CreateCameras();
// Destroys the cameras in order (each logs out), then ends both SDKs. Errors end it silently.
void FreeCameras();
// Logs out all sixteen cameras in order.
void LogoutAllCameras();
// The camera with the id, or null.
TKTCamera *FindCameraById(int id);
// The plate camera (ids 21-25, 31-35) with the id, or null.
TKTCamera *FindPlateCameraById(int id);

// SDK callbacks (run on SDK threads; each catches its own errors).
void OnIcePlate(void *user, const char *address, const char *plate, const char *colour, const unsigned char *picture,
                int pictureLength, const unsigned char *closeup, int closeupLength, const unsigned char *resultRecord,
                const unsigned char *resultExtension);
void OnDahuaDisconnect(NetHandle login, const char *address, int port, void *user);
void OnDahuaReconnect(NetHandle login, const char *address, int port, void *user);
void OnDahuaSubDisconnect(int interfaceType, bool online, NetHandle operation, NetHandle login, void *user);
void OnDahuaSnapshot(NetHandle login, const unsigned char *bytes, unsigned int count, unsigned int encoding,
                     unsigned int serial, void *user);
void OnDahuaRealData(NetHandle realPlay, unsigned int dataType, const unsigned char *bytes, unsigned int count,
                     long param, void *user);
int OnDahuaTrafficEvent(NetHandle subscription, unsigned int eventType, const unsigned char *record, int recordLength,
                        const unsigned char *buffer, unsigned int bufferLength, void *user);
