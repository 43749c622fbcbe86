/*
 * Runs the station's cameras over two SDKs, ICE and the network-camera one, with msgType choosing
 * the path. Login stores the SDK handle and the object that receives plate events; the SDK
 * callbacks later find their camera in Cameras by handle or pointer while holding g_cameraSet
 * shared. The Deliver methods copy the data, save pictures, change the stored state under m_lock
 * and post an event with the camera id. CreateCameras has to run before a login, and FreeCameras
 * deletes the cameras before it shuts the SDKs down.
 */
#include "ktCamera.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <exception>
#include <shared_mutex>

#include "Gbk.h"
#include "InstallSettings.h"
#include "MessagePump.h"
#include "NumberText.h"
#include "PlayerSdk.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "UnitCRC16.h"
#include "WinIni.h"
#include "dhTypes.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

// A slot is null before CreateCameras and again after its camera's destructor, so users have to
// test it. Slots are written only while g_cameraSet is held exclusively.
std::array<TKTCamera *, kCameraCount> Cameras{};
// CreateCameras gives slot i the id CameraIds[i]. The order therefore matters: slots from
// kFirstPlateCameraIndex on are the ones isPlateCamera and FindPlateCameraById accept.
const std::array<int, kCameraCount> CameraIds{cidAMid,   cidAMid2,   cidAMid3,   cidBMid,    cidVideo,   cidBMid2,
                                              cidALeft,  cidBLeft,   cidSpare23, cidSpare24, cidSpare25, cidARight,
                                              cidBRight, cidSpare33, cidSpare34, cidSpare35};

namespace {
// Guards membership of Cameras against the SDK threads: callbacks look their camera up and use
// it while holding it shared; a camera leaves the set under it exclusively before it is freed.
std::shared_mutex g_cameraSet;

// Plate sent with a barrier command of a network camera when no plate is known.
const QString kPlaceholderPlate = QStringLiteral("无牌车");

// These limits count GBK bytes, not characters: 16 bytes hold eight Chinese characters, or sixteen
// ASCII ones.
constexpr int kPlateTextBytes = 16;
constexpr int kColourTextBytes = 32;
constexpr int kAddressTextBytes = 32;

// Reads at most maxBytes and stops earlier at a zero byte, so a field that is filled to its last
// byte without a terminator is still read within its width. A null pointer gives an empty text.
QString safeText(const char *text, int maxBytes)
{
    if (!text)
        return QString();
    const QByteArray bytes(text, static_cast<qsizetype>(qstrnlen(text, static_cast<uint>(maxBytes))));
    return Gbk::decode(bytes);
}

// Makes a deep copy that outlives the callback's buffer. A null pointer, a length of 0 or less, or
// one above 1048576 bytes gives an empty array, which callers treat as no picture; an oversized
// picture is dropped whole, not cut, as a truncated JPEG would be of little use.
QByteArray safePicture(const unsigned char *bytes, int length)
{
    if (!bytes || length <= 0 || length > kPlatePictureBufferSize)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(bytes), length);
}

// Texts stored in the plate exchange file: one line, no control characters.
QString iniText(const QString &text)
{
    // A line break inside a value would end it and start another line of the file; "A", CR, LF,
    // "B" is stored as "AB".
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out.append(c);
    }
    return KtTrim(out);
}

QString configIniPath() { return ExePath(QStringLiteral("bin/ktConfig.ini")); }

// Slot 1 and everything below it share the first section, slot 2 has its own, and from 3 on the
// name is empty. WritePlateSlot refuses an empty name and ReadPlateIni then finds nothing pending.
QString slotSection(int slot)
{
    if (slot <= 1)
        return QStringLiteral("CAMERA");
    if (slot == 2)
        return QStringLiteral("CAMERA2");
    return QString();
}

// Compares pointers only and never dereferences the argument, so OnIcePlate can ask about a
// pointer whose camera may already be deleted. Null does not match an empty slot.
bool isPlateCamera(const TKTCamera *camera)
{
    for (int i = kFirstPlateCameraIndex; i < kCameraCount; ++i) {
        if (camera && Cameras[i] == camera)
            return true;
    }
    return false;
}

// Answers the first match, or with last set the final one, skipping empty slots. It takes no lock:
// a caller on an SDK thread must hold g_cameraSet shared for as long as it uses the result.
template <typename Match> TKTCamera *findCamera(Match match, bool last = false)
{
    TKTCamera *found = nullptr;
    for (TKTCamera *camera : Cameras) {
        if (camera && match(camera)) {
            found = camera;
            if (!last)
                break;
        }
    }
    return found;
}

TKTCamera *cameraByLogin(NetHandle login)
{
    // Cameras that are not logged in hold handle 0; without this test a zero login would match the
    // first of them.
    if (login == 0)
        return nullptr;
    return findCamera([login](TKTCamera *c) { return c->loginHandle() == login; });
}

// Runs one operation of a camera: an error is logged under the camera's tag with the
// operation's error text (nothing when the text is empty) and answers false.
template <typename Body> bool guarded(const TKTCamera *camera, const QString &errorText, Body &&body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        if (!errorText.isEmpty())
            camera->Log(errorText + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (!errorText.isEmpty())
            camera->Log(errorText);
    }
    return false;
}
} // namespace

// ------------------------------------------------------------------------------------------
// LED / voice frame

QByteArray LedVoiceFrame(const QString &text, int command, int line)
{
    QByteArray body;
    if (command == kLedAnnounceCommand) {
        const QByteArray gbk = Gbk::cutBytes(Gbk::encode(text), 254);
        body.append(static_cast<char>((line >= 0 && line <= 2) ? line : 1));
        body.append(gbk);
    } else if (command == kLedDisplayCommand) {
        // Only characters of the board's code page survive; the rest become '?'.
        const QByteArray gbk = Gbk::cutBytes(Gbk::encode(text), 236);
        static const unsigned char fixed[] = {0x15, 0x01, 0x00, 0x3C, 0x15, 0x01, 0x03, 0x00, 0xFF};
        body.append(static_cast<char>(line & 0xFF));
        body.append(reinterpret_cast<const char *>(fixed), sizeof fixed);
        body.append(QByteArray(7, '\0'));
        body.append(static_cast<char>(gbk.size()));
        body.append('\0');
        body.append(gbk);
    } else {
        return QByteArray();
    }
    // The explicit length 4 is needed because the first byte is zero; without it the literal would
    // be taken as an empty string.
    QByteArray frame("\x00\x64\xFF\xFF", 4);
    frame.append(static_cast<char>(command));
    frame.append(static_cast<char>(body.size() & 0xFF));
    frame.append(body);
    // The checksum is computed over everything gathered so far, header, command and length
    // included, so it has to be appended last.
    frame.append(Crc16ModbusText(frame));
    return frame;
}

// ------------------------------------------------------------------------------------------
// TKTCamera

TKTCamera::TKTCamera(QObject *owner) : QObject(owner)
{
    // The tag is the clock in milliseconds, so two cameras built within the same millisecond would
    // share one; the pause below rules that out for cameras made one after another.
    msgRandom = UnixTimeMs();
    QThread::msleep(2); // the next camera's tag differs
    m_loginRequest = DhLoginRequest(QString(), QString());
    m_loginAnswer = DhLoginAnswerBlock();
    m_gateBlock = DhOpenGateBlock(0, QString());
    m_ledBlock = DhLedVoiceBlock();
    m_ledAnswer = DhLedAnswerBlock();
}

TKTCamera::~TKTCamera()
{
    try {
        {
            // Waits for callbacks that still use a camera, then takes this one out of the set so
            // that no later callback can find it. The lock ends with this block, before Logout: a
            // callback waiting for the set is then not held up while the SDK closes the
            // connection. Code running under the shared lock must never delete a camera, as it
            // would wait here for itself.
            std::unique_lock set(g_cameraSet);
            for (TKTCamera *&slot : Cameras) {
                if (slot == this)
                    slot = nullptr;
            }
        }
        Logout();
    } catch (...) {
    }
}

QObject *TKTCamera::msgHandle() const
{
    QMutexLocker lock(&m_lock);
    return m_msgHandle.data();
}

QString TKTCamera::carNumber() const
{
    QMutexLocker lock(&m_lock);
    return m_result.carNumber;
}

QString TKTCamera::carColor() const
{
    QMutexLocker lock(&m_lock);
    return m_result.carColor;
}

QString TKTCamera::carImage() const
{
    QMutexLocker lock(&m_lock);
    return m_result.carImage;
}

QString TKTCamera::snapCarNumber() const
{
    QMutexLocker lock(&m_lock);
    return m_snapCarNumber;
}

QString TKTCamera::snapFileName() const
{
    QMutexLocker lock(&m_lock);
    return m_snapFileName;
}

void TKTCamera::setSnapFileName(const QString &path)
{
    QMutexLocker lock(&m_lock);
    m_snapFileName = path;
}

// Copies the whole result under one lock, so no delivery can change it halfway. Separate calls to
// carNumber and carColor may straddle two deliveries.
TCameraPlateResult TKTCamera::CopyPlateResult() const
{
    QMutexLocker lock(&m_lock);
    return m_result;
}

void TKTCamera::Log(const QString &text) const
{
    // The camera id is part of the log tag, so id 21 logs as ktCamera21.
    LogFile(text, QStringLiteral("ktCamera") + QString::number(msgHint), true);
}

// Resets what a login set up but keeps the last plate result. Only the receiver needs m_lock here,
// because SDK threads read it through msgHandle; once it is cleared PostPlate sends nothing.
void TKTCamera::ClearConnection()
{
    setStatus(false);
    ip.clear();
    videoHwnd = 0;
    QMutexLocker lock(&m_lock);
    m_msgHandle.clear();
}

void TKTCamera::PostPlate()
{
    QObject *receiver = msgHandle();
    // postEvent queues the event for the receiver's own thread and takes ownership of it, which
    // makes it fit for SDK threads. The event carries just the id, so the result has to be stored
    // before this call.
    if (receiver)
        QCoreApplication::postEvent(receiver, new TCameraPlateEvent(msgHint));
}

// Connects by type and answers false for an unknown type, an ICE login without an address, a
// refused login or an exception. For ICE the preview itself brings the plates; for the network
// types playing and event subscription are separate steps after the login. The user name is not
// used, since DhLoginRequest takes only an address and a password.
bool TKTCamera::Login(QObject *msgWindow, int type, QWidget *videoWindow, const QString &password,
                      const QString &userName, const QString &address)
{
    return guarded(this, QStringLiteral("登录失败"), [&]() -> bool {
        // The old connection has to go before msgType is overwritten further down, because Logout
        // chooses the SDK by msgType.
        if (m_iceHandle.load() != 0 || m_loginHandle.load() != 0)
            Logout();
        const QString addr = KtTrim(address);
        QString pwd = KtTrim(password);
        Q_UNUSED(userName);
        // winId() makes Qt create the native window if there is none yet; 0 stands for no window
        // in the rest of the method.
        const WId window = videoWindow ? videoWindow->winId() : 0;

        if (type == ctIce) {
            if (addr.isEmpty())
                return false;
            const QByteArray addr8 = addr.toLocal8Bit();
            // A plate camera opens its preview with the plate callback also when it has no
            // window to show it in: a camera without a screen panel still delivers plates.
            // Any other camera without a window gets a plain device connection.
            const IceHandle handle = (window || isPlateCamera(this))
                                         ? IceSdk().OpenPreview(addr8.constData(), 1, 1, window, OnIcePlate, this)
                                         : IceSdk().OpenDevice(addr8.constData());
            if (handle == 0)
                return false;
            m_iceHandle.store(handle);
            {
                QMutexLocker lock(&m_lock);
                m_msgHandle = msgWindow;
            }
            msgType = type;
            videoHwnd = window;
            ip = addr;
            setStatus(true);
            Log(QStringLiteral("登录成功 华夏智信") + addr);
            return true;
        }

        if (type == ctDahuaIpc || type == ctDahuaPlay || type == ctDahuaItc) {
            if (pwd.isEmpty())
                pwd = DefaultCameraPassword();
            m_loginRequest = DhLoginRequest(addr, pwd);
            // A fresh block per attempt, so the error code and attempts left read below cannot
            // stem from an earlier login.
            m_loginAnswer = DhLoginAnswerBlock();
            const NetHandle login = NetCameraSdk().LoginWithHighLevelSecurity(
                reinterpret_cast<const unsigned char *>(m_loginRequest.constData()),
                reinterpret_cast<unsigned char *>(m_loginAnswer.data()));
            // The password stays in the request block only for the call.
            m_loginRequest = DhLoginRequest(addr, QString());
            const TDhLoginAnswer answer = DhReadLoginAnswer(m_loginAnswer);
            if (login == 0) {
                Log(QStringLiteral("登录失败") + QString::number(answer.errorCode));
                // For error code 1 both lines are logged: first the bare code, then the remaining
                // attempts the device reported.
                if (answer.errorCode == 1)
                    Log(QStringLiteral("登录失败 密码不正确,剩余登录次数") + QString::number(answer.attemptsLeft));
                return false;
            }
            m_loginHandle.store(login);
            {
                QMutexLocker lock(&m_lock);
                m_msgHandle = msgWindow;
            }
            msgType = type;
            ip = addr;
            setStatus(true);
            Log(QStringLiteral("登录成功 大华设备 ") + addr + QStringLiteral(" 通道数量为")
                + QString::number(answer.channelCount) + QStringLiteral(" 登录时间限制为")
                + QString::number(answer.loginTimeLimit));
            PumpWait(200);
            // Comparing with the local login notices both cases: a logout leaves 0 and a new login
            // leaves another handle. Going on would start playing or subscribe twice on a
            // connection that a nested call already set up.
            if (m_loginHandle.load() != login)
                return false; // logged out (or in anew) while the console ran
            m_channel = 0;
            // The answers of StartPlay and SubscribeEvents are not passed on: the login stands
            // even when the picture or the events fail to start. Only ctDahuaItc cameras subscribe
            // here.
            if (window)
                StartPlay(0, window);
            if (type == ctDahuaItc)
                SubscribeEvents(0, 1);
            return true;
        }
        return false;
    });
}

// Closes the connection and answers true also when a network camera was not logged in. For the
// network types the order is events, then play, then the login that both were opened on. A type
// that is neither ICE nor a network type answers false.
bool TKTCamera::Logout()
{
    return guarded(this, QStringLiteral("注销失败"), [&]() -> bool {
        if (msgType == ctIce) {
            // Taking the handle and zeroing it is one atomic step, so two overlapping calls cannot
            // close the same handle twice.
            const IceHandle handle = m_iceHandle.exchange(0);
            if (handle != 0)
                IceSdk().Close(handle);
            ClearConnection();
            return true;
        }
        if (IsNetType()) {
            const NetHandle login = m_loginHandle.load();
            if (login == 0)
                return true;
            if (m_subscribeHandle.load() != 0)
                StopEvents();
            const NetHandle play = m_realPlayHandle.load();
            if (play != 0) {
                if (msgType == ctDahuaPlay) {
                    PlayerSdk().Stop(msgHint);
                    PlayerSdk().CloseStream(msgHint);
                }
                NetCameraSdk().StopRealPlayEx(play);
            }
            // The login handle is forgotten only once the SDK confirms. After a refusal it stays,
            // so Logout can be tried again and connection callbacks still find this camera.
            if (NetCameraSdk().Logout(login)) {
                m_loginHandle.store(0);
                m_realPlayHandle.store(0);
                m_subscribeHandle.store(0);
                ClearConnection();
                Log(QStringLiteral("注销成功"));
                return true;
            }
            Log(QStringLiteral("注销失败"));
            return false;
        }
        return false;
    });
}

// Starts the live picture, replacing one already running. For ctDahuaIpc and ctDahuaItc the SDK
// draws into the window itself. For ctDahuaPlay the player is opened first under msgHint, then the
// stream is requested with window 0 and reaches the player through OnDahuaRealData.
bool TKTCamera::StartPlay(int channel, WId window)
{
    return guarded(this, QStringLiteral("播放报错"), [&]() -> bool {
        if (m_realPlayHandle.load() != 0)
            StopPlay();
        const NetHandle login = m_loginHandle.load();
        if (!IsNetType() || login == 0)
            return false;
        if (msgType == ctDahuaIpc || msgType == ctDahuaItc) {
            const NetHandle play = NetCameraSdk().RealPlayEx(login, channel, window, 0);
            if (play != 0) {
                m_realPlayHandle.store(play);
                videoHwnd = window;
                Log(QStringLiteral("播放成功") + QString::number(channel));
                return true;
            }
            Log(QStringLiteral("播放失败") + QString::number(channel));
            return false;
        }
        // Our own decoding: the player shows the stream that the real-data callback feeds it.
        if (!PlayerSdk().OpenStream(msgHint, nullptr, 0, 0x80000))
            return false;
        if (!PlayerSdk().Play(msgHint, window))
            return false;
        const NetHandle play = NetCameraSdk().RealPlayEx(login, channel, 0, 0);
        if (play == 0)
            return false;
        // Has to be stored before the callback is registered: OnDahuaRealData recognises the
        // camera by this handle and drops data for a handle it cannot find.
        m_realPlayHandle.store(play);
        videoHwnd = window;
        return NetCameraSdk().SetRealDataCallBackEx(play, OnDahuaRealData, nullptr, 31);
    });
}

// Nothing playing counts as success. If the SDK refuses to stop, the handle stays so that a later
// call can try again.
bool TKTCamera::StopPlay()
{
    return guarded(this, QStringLiteral("停止播放失败"), [&]() -> bool {
        const NetHandle play = m_realPlayHandle.load();
        if (play == 0 || !IsNetType())
            return true;
        if (NetCameraSdk().StopRealPlayEx(play)) {
            m_realPlayHandle.store(0);
            return true;
        }
        return false;
    });
}

// Format 2 makes SnapshotAs write a .jpg for ctDahuaIpc and ctDahuaItc. ICE does not look at the
// format, and the remaining types get false from SnapshotAs.
bool TKTCamera::Snapshot(const QString &plate)
{
    if (msgType == ctDahuaIpc || msgType == ctDahuaItc)
        return SnapshotAs(plate, 2);
    return SnapshotAs(plate, 0);
}

namespace {
// image/<yyyy-MM>/<dd> (relative, with '\' as the station hands paths on) and its full path.
bool makePictureFolder(const QDateTime &now, QString *relative, QString *full)
{
    *relative = QStringLiteral("image\\") + now.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('\\')
                + now.toString(QStringLiteral("dd"));
    *full = ExePath(*relative);
    // mkpath also answers true when the folder is already there, so only the first picture of a
    // day really creates it.
    return QDir().mkpath(*full);
}

// Builds time, id and plate, GUID, optional tag and extension: id 21 with plate ABC ends in
// "-21ABC-", the GUID and "_plate.jpg" for a close-up. The plate is cleaned because it becomes
// part of a path; the GUID keeps two pictures of one camera within the same second apart.
QString pictureFileName(const QDateTime &now, int id, const QString &plate, bool plateTag, const QString &ext)
{
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') + QString::number(id)
           + CleanPathComponent(KtTrim(plate)) + QLatin1Char('-') + NewGuid32()
           + (plateTag ? QStringLiteral("_plate") : QString()) + ext;
}
} // namespace

// Takes a picture now and remembers its plate and relative path. An ICE camera hands the bytes
// over and SavePicture writes them; for ctDahuaIpc and ctDahuaItc the SDK writes the file itself
// from the running live picture, so StartPlay must have succeeded before.
bool TKTCamera::SnapshotAs(const QString &plate, int format)
{
    return guarded(this, QStringLiteral("本地抓图错误"), [&]() -> bool {
        if (msgType == ctIce) {
            const IceHandle handle = m_iceHandle.load();
            if (handle == 0)
                return false;
            QByteArray buffer(kPlatePictureBufferSize, '\0');
            int length = 0;
            const int result = IceSdk().Capture(handle, reinterpret_cast<unsigned char *>(buffer.data()),
                                                buffer.size(), &length);
            if (result <= 0)
                return false;
            {
                QMutexLocker lock(&m_lock);
                m_snapCarNumber = plate;
            }
            QString path;
            // The reported length is bounded by the buffer: 1500000 becomes 1048576, and a
            // negative one becomes 0.
            SavePicture(plate, buffer, path, false, qBound(0, length, int(buffer.size())));
            // A picture that could not be written is no snapshot: the caller must not take the
            // previous truck's picture for this one, and snapFileName keeps the last good path.
            if (path.isEmpty())
                return false;
            setSnapFileName(path);
            return true;
        }
        if (msgType == ctDahuaIpc || msgType == ctDahuaItc) {
            const NetHandle play = m_realPlayHandle.load();
            if (m_loginHandle.load() == 0 || play == 0)
                return false;
            const QDateTime now = QDateTime::currentDateTime();
            QString relative, full;
            if (!makePictureFolder(now, &relative, &full))
                return false;
            const QString name =
                pictureFileName(now, msgHint, plate, false, format == 0 ? QStringLiteral(".bmp") : QStringLiteral(".jpg"));
            // Formats 0, 2 and 3 go to the SDK as they are and anything else becomes 1. Only 0 is
            // named .bmp, so format 7 is requested as 1 and named .jpg.
            const int code = (format == 0 || format == 2 || format == 3) ? format : 1;
            const QByteArray path8 = QFile::encodeName(full + QLatin1Char('/') + name);
            if (NetCameraSdk().CapturePictureEx(play, path8.constData(), code)) {
                const QString rel = relative + QLatin1Char('\\') + name;
                {
                    QMutexLocker lock(&m_lock);
                    m_snapCarNumber = plate;
                    m_snapFileName = rel;
                }
                Log(QStringLiteral("本地抓图成功") + rel);
                return true;
            }
            Log(QStringLiteral("本地抓图失败"));
            return false;
        }
        return false;
    });
}

// Writes one new picture and answers its relative path, or an empty text when the folder, the open
// or the write fails. Callers rely on that empty text as the only sign of failure.
QString TKTCamera::WritePictureFile(const QString &plate, QByteArrayView bytes, bool plateTag, const QString &ext,
                                    bool logSuccess) const
{
    const QDateTime now = QDateTime::currentDateTime();
    QString relative, full;
    if (!makePictureFolder(now, &relative, &full))
        return QString();
    const QString name = pictureFileName(now, msgHint, plate, plateTag, ext);
    QFile file(full + QLatin1Char('/') + name);
    // NewOnly makes the open fail if the name exists, so an earlier picture is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    // write() may only fill Qt's buffer, so a full disk can show up as late as flush(); both have
    // to succeed. Otherwise the partial file is removed, so that no broken picture remains under a
    // valid name.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        // Read before close() and remove(), which can reset or replace the error text.
        const QString reason = file.errorString();
        file.close();
        file.remove();
        Log(QStringLiteral("保存车牌图片失败") + reason);
        return QString();
    }
    file.close();
    const QString rel = relative + QLatin1Char('\\') + name;
    if (logSuccess)
        Log(QStringLiteral("保存图片成功") + rel);
    return rel;
}

// Wraps WritePictureFile for the delivery paths: an exception while writing ends as an empty path,
// so a disk problem does not keep the plate itself from being delivered. The path is cleared first
// and never keeps the caller's earlier value.
void TKTCamera::SavePicture(const QString &plate, QByteArrayView bytes, QString &path, bool plateTag,
                            int length) const
{
    path.clear();
    try {
        // Never more than the caller's buffer holds.
        const qsizetype n = std::clamp<qsizetype>(length, 0, bytes.size());
        path = WritePictureFile(plate, bytes.first(n), plateTag, QStringLiteral(".jpg"), true);
    } catch (const std::exception &e) {
        path.clear();
        Log(QStringLiteral("保存车牌图片失败") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        path.clear();
    }
}

// Asks the device for picture events of one channel, ending an earlier subscription first. Event
// type 0 is sent as 1.
bool TKTCamera::SubscribeEvents(int channel, int eventType)
{
    return guarded(this, QStringLiteral("订阅智能图片报警报错"), [&]() -> bool {
        if (m_subscribeHandle.load() != 0)
            StopEvents();
        const NetHandle login = m_loginHandle.load();
        if (!IsNetType() || login == 0)
            return false;
        const unsigned type = eventType == 0 ? 1u : static_cast<unsigned>(eventType);
        const NetHandle sub =
            NetCameraSdk().RealLoadPictureEx(login, channel, type, true, OnDahuaTrafficEvent, this, nullptr);
        if (sub != 0) {
            // OnDahuaTrafficEvent finds the camera by this handle and not by the user pointer, so
            // events reach the camera once it is stored.
            m_subscribeHandle.store(sub);
            Log(QStringLiteral("订阅智能图片报警成功 ") + QString::number(type));
            return true;
        }
        Log(QStringLiteral("订阅智能图片报警失败") + QString::number(type));
        return false;
    });
}

// No subscription counts as success; a refused stop keeps the handle for another try. Exceptions
// answer false without a log line, because the error text is empty.
bool TKTCamera::StopEvents()
{
    return guarded(this, QString(), [&]() -> bool {
        const NetHandle sub = m_subscribeHandle.load();
        if (!IsNetType() || sub == 0)
            return true;
        if (NetCameraSdk().StopLoadPic(sub)) {
            m_subscribeHandle.store(0);
            return true;
        }
        return false;
    });
}

// Sends one control code with the block that belongs to it; codes other than the gate and
// LED/voice ones go out with null pointers. The LED block is sent as it stands, so DhSetLedDisplay
// or DhSetLedAnnounce must have filled it before.
bool TKTCamera::ControlDevice(int code)
{
    return guarded(this, QStringLiteral("设备控制报错"), [&]() -> bool {
        const NetHandle login = m_loginHandle.load();
        if (!IsNetType() || login == 0)
            return false;
        void *input = nullptr;
        void *output = nullptr;
        if (code == kDhControlOpenGate) {
            // Rebuilt for every opening, so it carries the current plate. carNumber() takes m_lock
            // itself, so callers come here without holding it.
            m_gateBlock = DhOpenGateBlock(m_channel, carNumber());
            input = m_gateBlock.data();
        } else if (code == kDhControlLedVoice) {
            m_ledAnswer = DhLedAnswerBlock();
            input = m_ledBlock.data();
            output = m_ledAnswer.data();
        }
        if (NetCameraSdk().ControlDeviceEx(login, code, input, output, 1000)) {
            Log(QStringLiteral("设备控制成功") + QString::number(code));
            return true;
        }
        Log(QStringLiteral("设备控制失败") + QString::number(code));
        return false;
    });
}

// Only an ICE camera is asked directly, and the answer replaces the stored flag. For the network
// types the flag is what Login, Logout and the connection callbacks last set.
bool TKTCamera::GetStatus()
{
    return guarded(this, QString(), [&]() -> bool {
        if (msgType == ctIce) {
            const IceHandle handle = m_iceHandle.load();
            setStatus(handle != 0 && IceSdk().GetStatus(handle) != 0);
        }
        return status();
    });
}

bool TKTCamera::OpenGate()
{
    return guarded(this, QString(), [&]() -> bool {
        if (msgType == ctIce) {
            const IceHandle handle = m_iceHandle.load();
            if (handle == 0)
                return false;
            IceSdk().OpenGate(handle);
            return true;
        }
        if (IsNetType()) {
            {
                QMutexLocker lock(&m_lock);
                // The placeholder is stored, not just sent: carNumber() returns it until a
                // delivery sets another plate. The lock ends before ControlDevice, which reads the
                // number again through carNumber().
                if (m_result.carNumber.isEmpty())
                    m_result.carNumber = kPlaceholderPlate;
            }
            return ControlDevice(kDhControlOpenGate);
        }
        return false;
    });
}

// An ICE camera passes the bytes to its serial port and needs the answer 1. A network camera
// ignores them and sends m_ledBlock instead, which is why SendLedCommand and Announce hand over an
// empty array after filling that block.
bool TKTCamera::SendSerial(const QByteArray &bytes)
{
    return guarded(this, QString(), [&]() -> bool {
        if (msgType == ctIce) {
            const IceHandle handle = m_iceHandle.load();
            if (handle == 0)
                return false;
            return IceSdk().TransSerialPort(handle, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                            static_cast<int>(bytes.size()))
                   == 1;
        }
        if (IsNetType())
            return ControlDevice(kDhControlLedVoice);
        return false;
    });
}

// For ICE the command decides which frame is built, and an unknown one answers false. For network
// cameras the command is not looked at: the text becomes display text, and speech goes through
// Announce.
bool TKTCamera::SendLedCommand(const QString &text, int command, int line)
{
    return guarded(this, QString(), [&]() -> bool {
        if (msgType == ctIce) {
            if (m_iceHandle.load() == 0)
                return false;
            const QByteArray frame = LedVoiceFrame(text, command, line);
            if (frame.isEmpty())
                return false;
            return SendSerial(frame);
        }
        if (IsNetType()) {
            DhSetLedDisplay(m_ledBlock, line, text);
            return SendSerial(QByteArray());
        }
        return false;
    });
}

bool TKTCamera::Announce(const QString &text)
{
    return guarded(this, QString(), [&]() -> bool {
        if (msgType == ctIce)
            return SendLedCommand(text, kLedAnnounceCommand, 1);
        if (IsNetType()) {
            DhSetLedAnnounce(m_ledBlock, text);
            return SendSerial(QByteArray());
        }
        return false;
    });
}

// ------------------------------------------------------------------------------------------
// Plate exchange file

bool TKTCamera::OpenConfigIni()
{
    // Dropped first and set again only after a successful load, so a failed open leaves m_config
    // empty rather than holding the content of an earlier one.
    m_config.reset();
    if (!QDir().mkpath(ExePath(QStringLiteral("bin"))))
        return false;
    auto ini = std::make_unique<WinIniFile>(configIniPath());
    ini->setSyncToDisk(false); // rewritten at every plate event; the rename keeps it whole
    if (!ini->load())
        return false;
    m_config = std::move(ini);
    return true;
}

void TKTCamera::CloseConfigIni() { m_config.reset(); }

// Loads the exchange file, changes the given keys of one section, stamps the time and saves. Keys
// that are not in the list keep their values, which lets MarkPlateIniDone change the status alone.
bool TKTCamera::WritePlateSlot(int slot, const QList<QPair<QString, QString>> &values)
{
    return guarded(this, QString(), [&]() -> bool {
        // Declared before the first return, so the file object is released on every way out,
        // exceptions included.
        ScopeExit release([this] { CloseConfigIni(); });
        // Only ICE cameras report plates through the exchange file.
        if (msgType != ctIce || m_iceHandle.load() == 0)
            return false;
        const QString section = slotSection(slot);
        if (section.isEmpty() || !OpenConfigIni())
            return false;
        for (const auto &value : values)
            m_config->setValue(section, value.first, value.second);
        m_config->setValue(section, QStringLiteral("UpdateTime"),
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return m_config->save();
    });
}

// Status "0" marks the entry as pending for ReadPlateIni. The result is copied first, so m_lock is
// not held during file access.
bool TKTCamera::WritePlateIni(int slot)
{
    const TCameraPlateResult result = CopyPlateResult();
    return WritePlateSlot(slot, {{QStringLiteral("MsgHint"), QString::number(msgHint)},
                                 {QStringLiteral("CarNumber"), iniText(result.plate)},
                                 {QStringLiteral("CarColor"), iniText(result.colour)},
                                 {QStringLiteral("CarStatus"), QStringLiteral("0")}});
}

// Only the status changes; plate and colour stay readable in the file, but ReadPlateIni no longer
// reports them.
bool TKTCamera::MarkPlateIniDone(int slot)
{
    return WritePlateSlot(slot, {{QStringLiteral("CarStatus"), QStringLiteral("1")}});
}

// Loads a pending plate into m_second and answers true; otherwise m_second stays as it was.
// Reading does not mark the entry done, so it is reported again until MarkPlateIniDone runs. It
// needs no connected camera.
bool TKTCamera::ReadPlateIni(int slot)
{
    return guarded(this, QString(), [&]() -> bool {
        // These defaults mean nothing pending, and they stay in force for a slot without a
        // section.
        QString hint = QStringLiteral("0"), number, colour, carStatus = QStringLiteral("1");
        {
            ScopeExit release([this] { CloseConfigIni(); });
            if (!OpenConfigIni())
                return false;
            const QString section = slotSection(slot);
            if (!section.isEmpty()) {
                hint = m_config->value(section, QStringLiteral("MsgHint"), QStringLiteral("0"));
                number = m_config->value(section, QStringLiteral("CarNumber"));
                colour = m_config->value(section, QStringLiteral("CarColor"));
                carStatus = m_config->value(section, QStringLiteral("CarStatus"), QStringLiteral("1"));
            }
        }
        // Pending: a camera id, and a status that is not "1" (a text that is no number counts as 1).
        const int id = StrToIntDef(hint, 0);
        // MsgHint 21 with CarStatus 0 is pending. MsgHint 21 without a CarStatus is not, since the
        // default is "1", and neither is a MsgHint that is no number, since it becomes 0.
        if (id == 0 || StrToIntDef(carStatus, 1) == 1)
            return false;
        m_second.cameraId = id;
        m_second.plate = Gbk::cutToBytes(number, kPlateTextBytes);
        m_second.colour = Gbk::cutToBytes(colour, kColourTextBytes);
        return true;
    });
}

// ------------------------------------------------------------------------------------------
// Deliveries from the SDK threads

void TKTCamera::DeliverIcePlate(const char *address, const char *plate, const char *colour,
                                const unsigned char *picture, int pictureLength, const unsigned char *closeup,
                                int closeupLength, const unsigned char *record, const unsigned char *extension)
{
    // Runs on the SDK's thread. Texts and close-up are copied out of the callback's buffers up
    // front, with the plate limited to 16 bytes and the colour to 32.
    const QString plateText = safeText(plate, kPlateTextBytes);
    const QString colourText = safeText(colour, kColourTextBytes);
    const QByteArray closeupBytes = safePicture(closeup, closeupLength);
    // The close-up is written before the result changes, so the lock is never held over disk I/O.
    QString closeupPath;
    if (closeupLength > 0 && !closeupBytes.isEmpty())
        SavePicture(plateText, closeupBytes, closeupPath, true, static_cast<int>(closeupBytes.size()));
    {
        QMutexLocker lock(&m_lock);
        m_result.address = safeText(address, kAddressTextBytes);
        m_result.plate = plateText;
        m_result.colour = colourText;
        m_result.picture = safePicture(picture, pictureLength);
        m_result.closeup = closeupBytes;
        // Without a record the stored record and extension both stay. With one the extension is
        // replaced too, if only by an empty array, so the two always belong to the same delivery.
        if (record) {
            m_result.iceRecord = QByteArray(reinterpret_cast<const char *>(record), kIceResultRecordSize);
            m_result.iceRecordExtension =
                extension ? QByteArray(reinterpret_cast<const char *>(extension), kIceResultExtensionSize)
                          : QByteArray();
        }
        m_result.carNumber = plateText;
        m_result.carColor = colourText;
        // closeupPath is empty when the close-up was refused or could not be written, so carImage
        // then names no file.
        if (closeupLength > 0)
            m_result.carImage = closeupPath;
    }
    // Called after the lock is released, because PostPlate takes m_lock through msgHandle.
    PostPlate();
}

// Applies one decoded event in steps: read the current number and colour, decode without the lock,
// log, save the close-up, then change all fields under a single lock. Decoding and disk access
// stay outside so that readers of the result are not held up.
void TKTCamera::DeliverTrafficEvent(unsigned eventType, QByteArrayView record, QByteArrayView buffer)
{
    QString number, colour;
    {
        QMutexLocker lock(&m_lock);
        number = m_result.carNumber;
        colour = m_result.carColor;
    }
    const TDhTrafficEvent ev = DecodeTrafficEvent(eventType, record, buffer, number, colour);
    if (!ev.known)
        return;
    for (const QString &line : ev.logLines)
        Log(line);
    if (ev.closeup == TDhTrafficEvent::Picture::Rejected)
        Log(QStringLiteral("智能图片报警回调错误") + ev.closeupError);
    QString closeupPath;
    // An event that sets the car fields names the file after its own plate; otherwise the number
    // read at the start is used.
    if (ev.closeup == TDhTrafficEvent::Picture::Copied)
        SavePicture(ev.setsCarFields ? ev.plate : number, ev.closeupBytes, closeupPath, true,
                    static_cast<int>(ev.closeupBytes.size()));
    {
        QMutexLocker lock(&m_lock);
        // An empty block means the event type does not copy it, so the one from an earlier event
        // is kept.
        if (!ev.objectBlock.isEmpty())
            m_objectBlock = ev.objectBlock;
        if (!ev.vehicleBlock.isEmpty())
            m_vehicleBlock = ev.vehicleBlock;
        if (!ev.trafficCarBlock.isEmpty())
            m_trafficCarBlock = ev.trafficCarBlock;
        if (!ev.fullPictureBlock.isEmpty())
            m_fullPictureBlock = ev.fullPictureBlock;
        // The flag needs its own marker because 0 is a possible value and could not be told from
        // an absent one.
        if (ev.hasFullPictureFlag)
            m_fullPictureFlag = ev.fullPictureFlag;
        if (ev.setsCarFields) {
            m_result.carNumber = ev.plate;
            m_result.carColor = ev.colour;
        }
        if (ev.setsResultTexts) {
            // The result texts are cut to their field widths, while carNumber and carColor above
            // keep the full decoded text.
            m_result.plate = Gbk::cutToBytes(ev.plate, kPlateTextBytes);
            m_result.colour = Gbk::cutToBytes(ev.colour, kColourTextBytes);
        }
        // A refused or missing picture leaves no picture rather than one of an earlier truck.
        if (ev.fullPicture == TDhTrafficEvent::Picture::Copied)
            m_result.picture = ev.fullPictureBytes;
        else if (ev.fullPicture != TDhTrafficEvent::Picture::Untouched)
            m_result.picture.clear();
        if (ev.closeup == TDhTrafficEvent::Picture::Copied) {
            m_result.closeup = ev.closeupBytes;
            // The path is empty if the file could not be written; the close-up bytes are still
            // available in the result.
            m_result.carImage = closeupPath;
        } else if (ev.closeup != TDhTrafficEvent::Picture::Untouched) {
            m_result.closeup.clear();
            m_result.carImage.clear();
        }
    }
    if (ev.countsAsPlate)
        PostPlate();
}

// Saves a picture that arrived through the snapshot callback. The callback brings no plate, so the
// file is named after the one SnapshotAs stored last. If writing fails, snapFileName keeps its
// earlier path.
void TKTCamera::DeliverSnapshot(QByteArrayView bytes)
{
    Log(QStringLiteral("远程抓图jpg保存成功"));
    const QString path = WritePictureFile(snapCarNumber(), bytes, false, QStringLiteral(".jpg"), false);
    if (!path.isEmpty())
        setSnapFileName(path);
}

// ------------------------------------------------------------------------------------------
// The camera set

void CreateCameras()
{
    // A second call does nothing while slot 0 is filled.
    if (Cameras[0])
        return;
    IceSdk().Init();
    // The SDK is initialised before its other calls. Callbacks that arrive before the cameras
    // exist find no match and return.
    NetCameraSdk().Init(OnDahuaDisconnect, QCoreApplication::instance());
    NetCameraSdk().SetAutoReconnect(OnDahuaReconnect, nullptr);
    NetCameraSdk().SetSubconnCallBack(OnDahuaSubDisconnect, nullptr);
    const QByteArray param = DhNetworkParam();
    NetCameraSdk().SetNetworkParam(reinterpret_cast<const unsigned char *>(param.constData()),
                                   static_cast<int>(param.size()));
    NetCameraSdk().SetSnapRevCallBack(OnDahuaSnapshot, nullptr);
    for (int i = 0; i < kCameraCount; ++i) {
        auto *camera = new TKTCamera(nullptr);
        // The id is set before the camera enters the set, so a callback never meets one without
        // it. The lock covers only the assignment, not the constructor with its pause.
        camera->msgHint = CameraIds[i];
        std::unique_lock set(g_cameraSet);
        Cameras[i] = camera;
    }
}

// The cameras go first because their destructors still log out through the SDKs that are shut down
// afterwards. Each destructor empties its slot, so CreateCameras can build the set again.
void FreeCameras()
{
    try {
        for (int i = 0; i < kCameraCount; ++i) {
            TKTCamera *camera = Cameras[i];
            delete camera; // leaves the set under its lock, then logs out
        }
        NetCameraSdk().Cleanup();
        IceSdk().Fini();
    } catch (...) {
    }
}

// Ends the connections but keeps the camera objects, which can log in again.
void LogoutAllCameras()
{
    try {
        for (TKTCamera *camera : Cameras) {
            if (camera)
                camera->Logout();
        }
    } catch (...) {
    }
}

// Answers null for an unknown id. Like FindPlateCameraById it takes no lock, so the pointer is
// good only as long as nobody frees the camera.
TKTCamera *FindCameraById(int id)
{
    return findCamera([id](TKTCamera *c) { return c->msgHint == id; });
}

TKTCamera *FindPlateCameraById(int id)
{
    for (int i = kFirstPlateCameraIndex; i < kCameraCount; ++i) {
        if (Cameras[i] && Cameras[i]->msgHint == id)
            return Cameras[i];
    }
    return nullptr;
}

// ------------------------------------------------------------------------------------------
// SDK callbacks

void OnIcePlate(void *user, const char *address, const char *plate, const char *colour, const unsigned char *picture,
                int pictureLength, const unsigned char *closeup, int closeupLength, const unsigned char *resultRecord,
                const unsigned char *resultExtension)
{
    try {
        // Held until the delivery is finished, so the destructor waits and the camera cannot
        // vanish meanwhile.
        std::shared_lock set(g_cameraSet);
        auto *camera = static_cast<TKTCamera *>(user);
        // The user pointer is compared with the set before its first use, since the camera may
        // have been freed since it was registered. Cameras outside the plate slots are ignored
        // here too.
        if (!isPlateCamera(camera))
            return;
        camera->DeliverIcePlate(address, plate, colour, picture, pictureLength, closeup, closeupLength, resultRecord,
                                resultExtension);
    } catch (...) {
    }
}

namespace {
// The connection callbacks set the online flag of the camera that holds the login.
void setStatusByLogin(NetHandle login, bool online, const QString &logText)
{
    // An exception must not travel into the SDK's thread, so it ends here. A login that belongs to
    // no camera changes nothing.
    try {
        std::shared_lock set(g_cameraSet);
        if (TKTCamera *camera = cameraByLogin(login)) {
            camera->setStatus(online);
            camera->Log(logText);
        }
    } catch (...) {
    }
}
} // namespace

// Only the online flag drops; the login handle stays, so OnDahuaReconnect can find the camera by
// the same handle and set the flag again.
void OnDahuaDisconnect(NetHandle login, const char *, int, void *)
{
    setStatusByLogin(login, false, QStringLiteral("连接断开"));
}

void OnDahuaReconnect(NetHandle login, const char *, int, void *)
{
    setStatusByLogin(login, true, QStringLiteral("自动重连成功"));
}

// The online flag of the event is not looked at: a sub-connection event means the device answers.
void OnDahuaSubDisconnect(int, bool, NetHandle, NetHandle login, void *)
{
    setStatusByLogin(login, true, QStringLiteral("子链接断开"));
}

void OnDahuaSnapshot(NetHandle login, const unsigned char *bytes, unsigned int count, unsigned int, unsigned int,
                     void *)
{
    try {
        std::shared_lock set(g_cameraSet);
        TKTCamera *camera = cameraByLogin(login);
        // Bytes announced without a buffer are refused before a view is built over them.
        if (!camera || (!bytes && count > 0))
            return;
        camera->DeliverSnapshot(QByteArrayView(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(count)));
    } catch (...) {
    }
}

void OnDahuaRealData(NetHandle realPlay, unsigned int, const unsigned char *bytes, unsigned int count, long, void *)
{
    try {
        // Cameras that are not playing hold handle 0, so a zero here would match the first of
        // them.
        if (realPlay == 0)
            return;
        std::shared_lock set(g_cameraSet);
        // Only cameras that decode their own stream register for raw data.
        TKTCamera *camera = findCamera([realPlay](TKTCamera *c) { return c->realPlayHandle() == realPlay; });
        if (!camera)
            return;
        // msgHint is the number under which StartPlay opened the player, so the data reaches this
        // camera's own window.
        PlayerSdk().InputData(camera->msgHint, bytes, count);
        camera->Log(QStringLiteral("视频数据回调成功"));
    } catch (...) {
    }
}

int OnDahuaTrafficEvent(NetHandle subscription, unsigned int eventType, const unsigned char *record, int recordLength,
                        const unsigned char *buffer, unsigned int bufferLength, void *)
{
    TKTCamera *camera = nullptr;
    try {
        // Logged before the camera is looked up, hence a fixed tag instead of a camera's own.
        LogFile(QStringLiteral("智能图片报警回调成功") + QString::number(eventType), QStringLiteral("ktCamera99"), true);
        if (subscription == 0)
            return 0;
        std::shared_lock set(g_cameraSet);
        camera = findCamera([subscription](TKTCamera *c) { return c->subscribeHandle() == subscription; }, true);
        if (!camera)
            return 0;
        // A null pointer or a negative length gives an empty view: a record length of -1 counts as
        // 0. The decoder then reads zeros and empty texts instead of foreign memory.
        const QByteArrayView recordView(reinterpret_cast<const char *>(record),
                                        record ? static_cast<qsizetype>(qMax(0, recordLength)) : 0);
        const QByteArrayView bufferView(reinterpret_cast<const char *>(buffer),
                                        buffer ? static_cast<qsizetype>(bufferLength) : 0);
        // The inner try logs a decoding or delivery error under the camera's tag while the shared
        // lock still keeps that camera alive; the outer one only stops what is left.
        try {
            camera->DeliverTrafficEvent(eventType, recordView, bufferView);
        } catch (const std::exception &e) {
            camera->Log(QStringLiteral("智能图片报警回调错误") + QString::fromLocal8Bit(e.what()));
        }
    } catch (...) {
    }
    return 0;
}
