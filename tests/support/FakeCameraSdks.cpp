/*
 * Replaces three camera libraries with objects that note each call in lists for the tests to
 * inspect. Opens, logins, plays and subscriptions get rising handles, or 0 when the test asks for
 * failure, and failed attempts are recorded too. Ending one only sets a flag on its record, so the
 * history stays complete. Callbacks registered by the code under test are called by the fire
 * methods on a separate thread, without the fake's mutex held, so a handler may call back into the
 * fake. ScopedCameraSdks installs all three for its lifetime.
 */
#include "FakeCameraSdks.h"

#include <QFile>

#include "Gbk.h"
#include "ketraLogUnit.h"

#include <cstring>
#include <thread>

// Runs the body on a new thread but waits for it, so callers can capture locals by reference and
// read results straight after. A body that waits for the calling thread would deadlock, and an
// exception leaving it ends the process.
void RunOnSdkThread(const std::function<void()> &body)
{
    std::thread worker(body);
    worker.join();
}

namespace {
// Writes the lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0. The block
// must have four bytes from offset on.
void putInt32(unsigned char *block, int offset, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        block[offset + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

int32_t getInt32(const unsigned char *block)
{
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // overflow a signed int.
    return static_cast<int32_t>(uint32_t(block[0]) | (uint32_t(block[1]) << 8) | (uint32_t(block[2]) << 16)
                                | (uint32_t(block[3]) << 24));
}

// Null and empty differ here: a null array gives a null pointer, an empty one gives a pointer to
// an empty string. bytesOrNull below turns both into null.
const char *textOrNull(const QByteArray &bytes) { return bytes.isNull() ? nullptr : bytes.constData(); }
const unsigned char *bytesOrNull(const QByteArray &bytes)
{
    return bytes.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(bytes.constData());
}

// Sets the ended flag (closed, stopped) of every record of that handle.
template <typename Record, typename Handle>
void markEnded(std::vector<Record> &records, Handle handle, bool Record::*ended)
{
    // The member pointer selects the flag, so one loop serves both closed and stopped. Every
    // record with the handle is marked, and failed attempts all share handle 0.
    for (Record &r : records) {
        if (r.handle == handle)
            r.*ended = true;
    }
}

// The last record of that handle that is not stopped, or null.
template <typename Record, typename Handle>
const Record *lastLive(const std::vector<Record> &records, Handle handle)
{
    const Record *live = nullptr;
    for (const Record &r : records) {
        // Later matches overwrite earlier ones. The result points into the vector, so it may be
        // used only while the caller holds the mutex; a push_back could move the records.
        if (r.handle == handle && !r.stopped)
            live = &r;
    }
    return live;
}
} // namespace

// --- ICE ----------------------------------------------------------------------------------

const FakeIceSdk::Open *FakeIceSdk::openFor(IceHandle handle) const
{
    // Returns the record even if it is closed, which callPlate checks for itself. The caller must
    // hold the mutex.
    for (const Open &o : opens) {
        if (o.handle == handle)
            return &o;
    }
    return nullptr;
}

// Calls the handler on the current thread; firePlate wraps this in a separate one. False means
// that the handle is unknown, already closed or has no callback.
bool FakeIceSdk::callPlate(IceHandle handle, const FakeIcePlate &plate)
{
    IcePlateCallback callback = nullptr;
    void *user = nullptr;
    {
        // Callback and user pointer are copied under the lock and used after it is released. A
        // handler that calls OpenGate or Close takes the same mutex and would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        const Open *o = openFor(handle);
        if (!o || o->closed || !o->callback)
            return false;
        callback = o->callback;
        user = o->user;
    }
    // The pointers lead into the arrays of plate, so a handler that needs the data after returning
    // has to copy it. Empty pictures arrive as a null pointer with length 0.
    callback(user, textOrNull(plate.address), textOrNull(plate.plate), textOrNull(plate.colour),
             bytesOrNull(plate.picture), static_cast<int>(plate.picture.size()), bytesOrNull(plate.closeup),
             static_cast<int>(plate.closeup.size()), bytesOrNull(plate.record), bytesOrNull(plate.extension));
    return true;
}

bool FakeIceSdk::firePlate(IceHandle handle, const FakeIcePlate &plate)
{
    bool delivered = false;
    RunOnSdkThread([&] { delivered = callPlate(handle, plate); });
    return delivered;
}

void FakeIceSdk::Init()
{
    std::lock_guard lock(m_mutex);
    // Counts calls instead of setting a flag, so repeated initialisation stays visible to a test.
    ++inits;
}

void FakeIceSdk::Fini()
{
    std::lock_guard lock(m_mutex);
    ++finis;
}

IceHandle FakeIceSdk::OpenPreview(const char *address, int stream, int mode, WId window, IcePlateCallback callback,
                                  void *user)
{
    std::lock_guard lock(m_mutex);
    Open o;
    o.address = QString::fromLocal8Bit(address);
    o.preview = true;
    o.stream = stream;
    o.mode = mode;
    o.window = window;
    o.callback = callback;
    o.user = user;
    // A failed open returns 0 and does not advance the counter, but the attempt is still added to
    // opens.
    o.handle = failOpen ? 0 : ++m_next;
    opens.push_back(o);
    return o.handle;
}

IceHandle FakeIceSdk::OpenDevice(const char *address)
{
    std::lock_guard lock(m_mutex);
    Open o;
    o.address = QString::fromLocal8Bit(address);
    // Uses the same counter as OpenPreview, so successful handles of the two kinds never coincide.
    o.handle = failOpen ? 0 : ++m_next;
    opens.push_back(o);
    return o.handle;
}

void FakeIceSdk::Close(IceHandle handle)
{
    std::lock_guard lock(m_mutex);
    markEnded(opens, handle, &Open::closed);
}

int FakeIceSdk::Capture(IceHandle, unsigned char *buffer, int bufferSize, int *length)
{
    std::lock_guard lock(m_mutex);
    // Copies no more than the buffer holds and reports the copied count, not the full size: 10
    // bytes into a buffer of 4 gives a length of 4. The return value is whatever the test has set,
    // independent of the copy.
    const int n = qMin(bufferSize, static_cast<int>(captureBytes.size()));
    std::memcpy(buffer, captureBytes.constData(), static_cast<size_t>(n));
    if (length)
        *length = n;
    return captureResult;
}

int FakeIceSdk::GetStatus(IceHandle)
{
    std::lock_guard lock(m_mutex);
    return statusResult;
}

int FakeIceSdk::OpenGate(IceHandle handle)
{
    std::lock_guard lock(m_mutex);
    gates.push_back(handle);
    return 1;
}

int FakeIceSdk::TransSerialPort(IceHandle handle, const unsigned char *bytes, int count)
{
    std::lock_guard lock(m_mutex);
    // The bytes are copied, so the caller may reuse its buffer after the call.
    serial.emplace_back(handle, QByteArray(reinterpret_cast<const char *>(bytes), count));
    return serialResult;
}

// --- network SDK -----------------------------------------------------------------------------

bool FakeNetCameraSdk::Init(NetDisconnectCallback callback, void *user)
{
    std::lock_guard lock(m_mutex);
    initialised = true;
    // Only stored here; the handler runs when a test calls fireDisconnect.
    m_disconnect = callback;
    m_disconnectUser = user;
    return true;
}

void FakeNetCameraSdk::Cleanup()
{
    std::lock_guard lock(m_mutex);
    cleanedUp = true;
}

void FakeNetCameraSdk::SetAutoReconnect(NetReconnectCallback callback, void *user)
{
    std::lock_guard lock(m_mutex);
    m_reconnect = callback;
    m_reconnectUser = user;
}

void FakeNetCameraSdk::SetSubconnCallBack(NetSubDisconnectCallback callback, void *user)
{
    std::lock_guard lock(m_mutex);
    m_subDisconnect = callback;
    m_subDisconnectUser = user;
}

void FakeNetCameraSdk::SetNetworkParam(const unsigned char *block, int size)
{
    std::lock_guard lock(m_mutex);
    networkParam = QByteArray(reinterpret_cast<const char *>(block), size);
}

void FakeNetCameraSdk::SetSnapRevCallBack(NetSnapshotCallback callback, void *user)
{
    std::lock_guard lock(m_mutex);
    m_snapshot = callback;
    m_snapshotUser = user;
}

// The request must be at least kNetLoginRequestSize bytes long, as that many are copied. The
// answer needs at least 108 bytes, since the last field fills offsets 104 to 107. The answer is
// filled in on failure as well.
NetHandle FakeNetCameraSdk::LoginWithHighLevelSecurity(const unsigned char *request, unsigned char *answer)
{
    std::lock_guard lock(m_mutex);
    Login l;
    l.request = QByteArray(reinterpret_cast<const char *>(request), kNetLoginRequestSize);
    putInt32(answer, 68, channelCount);
    // Only the low eight bits fit into these one-byte fields, so -1 would be stored as 255.
    answer[72] = static_cast<unsigned char>(loginTimeLimit);
    answer[73] = static_cast<unsigned char>(attemptsLeft);
    putInt32(answer, 104, loginFails ? loginError : 0);
    l.handle = loginFails ? 0 : ++m_next;
    logins.push_back(l);
    return l.handle;
}

bool FakeNetCameraSdk::Logout(NetHandle login)
{
    std::lock_guard lock(m_mutex);
    for (Login &l : logins) {
        // A logout scripted to fail leaves the record marked as still logged in.
        if (l.handle == login && logoutResult)
            l.loggedOut = true;
    }
    return logoutResult;
}

NetHandle FakeNetCameraSdk::RealPlayEx(NetHandle login, int channel, WId window, int)
{
    std::lock_guard lock(m_mutex);
    Play p;
    p.login = login;
    p.channel = channel;
    p.window = window;
    p.handle = realPlayFails ? 0 : ++m_next;
    plays.push_back(p);
    return p.handle;
}

bool FakeNetCameraSdk::StopRealPlayEx(NetHandle realPlay)
{
    std::lock_guard lock(m_mutex);
    // An unknown handle changes nothing, yet the call still reports success.
    markEnded(plays, realPlay, &Play::stopped);
    return true;
}

// Attaches the callback to an existing play and returns false if there is none with that handle.
// The user pointer is not kept, and fireRealData passes null in its place.
bool FakeNetCameraSdk::SetRealDataCallBackEx(NetHandle realPlay, NetRealDataCallback callback, void *, unsigned int flag)
{
    std::lock_guard lock(m_mutex);
    for (Play &p : plays) {
        if (p.handle == realPlay) {
            p.dataCallback = callback;
            p.flag = flag;
            return true;
        }
    }
    return false;
}

bool FakeNetCameraSdk::CapturePictureEx(NetHandle realPlay, const char *path, int format)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the result is checked, so a test can also see captures that were scripted to
    // fail.
    captures.push_back({realPlay, QFile::decodeName(path), format});
    if (!captureResult)
        return false;
    QFile file(QFile::decodeName(path));
    // Opening for writing replaces earlier content, so a successful capture leaves a file of
    // exactly the five bytes FRAME.
    if (file.open(QIODevice::WriteOnly))
        file.write("FRAME");
    return true;
}

NetHandle FakeNetCameraSdk::RealLoadPictureEx(NetHandle login, int channel, unsigned int eventType, bool needPicture,
                                              NetTrafficEventCallback callback, void *user, void *)
{
    std::lock_guard lock(m_mutex);
    Subscription s;
    s.login = login;
    s.channel = channel;
    s.eventType = eventType;
    s.needPicture = needPicture;
    s.callback = callback;
    s.user = user;
    // Each subscription has its own callback and user pointer, and the handle chooses which of
    // them callTrafficEvent uses.
    s.handle = subscribeFails ? 0 : ++m_next;
    subscriptions.push_back(s);
    return s.handle;
}

bool FakeNetCameraSdk::StopLoadPic(NetHandle subscription)
{
    std::lock_guard lock(m_mutex);
    markEnded(subscriptions, subscription, &Subscription::stopped);
    return true;
}

bool FakeNetCameraSdk::ControlDeviceEx(NetHandle login, int code, void *input, void *output, int waitMs)
{
    std::lock_guard lock(m_mutex);
    Control c;
    c.login = login;
    c.code = code;
    c.waitMs = waitMs;
    if (input) {
        // Every control block starts with its own size.
        const int32_t size = getInt32(static_cast<const unsigned char *>(input));
        // A block starting with the bytes 16, 0, 0, 0 is copied as 16 bytes. A size of zero, a
        // negative one or one above 65536 leaves the recorded input empty, though the call itself
        // is still recorded.
        if (size > 0 && size <= 65536)
            c.input = QByteArray(static_cast<const char *>(input), size);
    }
    // The output block is left untouched, so the caller finds in it what it put there.
    Q_UNUSED(output);
    controls.push_back(c);
    return controlResult;
}

void FakeNetCameraSdk::fireDisconnect(NetHandle login)
{
    RunOnSdkThread([&] {
        // Without a registered handler the event is dropped silently. The same holds for the
        // reconnect, sub-connection and snapshot events below.
        if (m_disconnect)
            m_disconnect(login, "127.0.0.1", 37777, m_disconnectUser);
    });
}

void FakeNetCameraSdk::fireReconnect(NetHandle login)
{
    RunOnSdkThread([&] {
        if (m_reconnect)
            m_reconnect(login, "127.0.0.1", 37777, m_reconnectUser);
    });
}

void FakeNetCameraSdk::fireSubDisconnect(NetHandle login)
{
    RunOnSdkThread([&] {
        // Here the login is the fourth argument, not the first as in the disconnect and reconnect
        // callbacks.
        if (m_subDisconnect)
            m_subDisconnect(0, false, 0, login, m_subDisconnectUser);
    });
}

void FakeNetCameraSdk::fireSnapshot(NetHandle login, const QByteArray &bytes)
{
    RunOnSdkThread([&] {
        // The bytes stay valid for the whole call because RunOnSdkThread returns only after the
        // handler has finished.
        if (m_snapshot)
            m_snapshot(login, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       static_cast<unsigned>(bytes.size()), 0, 0, m_snapshotUser);
    });
}

void FakeNetCameraSdk::fireRealData(NetHandle play, const QByteArray &bytes)
{
    NetRealDataCallback callback = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // A stopped play is passed over, so data fired after StopRealPlayEx reaches no handler.
        if (const Play *p = lastLive(plays, play))
            callback = p->dataCallback;
    }
    if (!callback)
        return;
    RunOnSdkThread([&] {
        callback(play, 0, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned>(bytes.size()), 0, nullptr);
    });
}

bool FakeNetCameraSdk::callTrafficEvent(NetHandle subscription, unsigned eventType, const QByteArray &record,
                                        const QByteArray &buffer)
{
    NetTrafficEventCallback callback = nullptr;
    void *user = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Looks for the subscription under the lock and copies what the call needs, since the
        // record may move once the lock is released. A stopped or unknown subscription gives
        // false.
        if (const Subscription *s = lastLive(subscriptions, subscription)) {
            callback = s->callback;
            user = s->user;
        }
    }
    if (!callback)
        return false;
    callback(subscription, eventType, reinterpret_cast<const unsigned char *>(record.constData()),
             static_cast<int>(record.size()), reinterpret_cast<const unsigned char *>(buffer.constData()),
             static_cast<unsigned>(buffer.size()), user);
    return true;
}

bool FakeNetCameraSdk::fireTrafficEvent(NetHandle subscription, unsigned eventType, const QByteArray &record,
                                        const QByteArray &buffer)
{
    bool delivered = false;
    // The result can be read on the next line because the worker has been joined by then.
    RunOnSdkThread([&] { delivered = callTrafficEvent(subscription, eventType, record, buffer); });
    return delivered;
}

// --- player ----------------------------------------------------------------------------------

bool FakePlayerSdk::OpenStream(int port, const unsigned char *, unsigned int, unsigned int bufferSize)
{
    std::lock_guard lock(m_mutex);
    // Calls are kept as text in one list, so a test can compare their order: port 3 with a buffer
    // of 1000 reads "OpenStream 3 1000".
    calls.push_back(QStringLiteral("OpenStream %1 %2").arg(port).arg(bufferSize));
    return result;
}

bool FakePlayerSdk::Play(int port, WId)
{
    std::lock_guard lock(m_mutex);
    calls.push_back(QStringLiteral("Play %1").arg(port));
    return result;
}

bool FakePlayerSdk::InputData(int port, const unsigned char *bytes, unsigned int count)
{
    std::lock_guard lock(m_mutex);
    // Stream data goes into its own list and does not appear among the text entries in calls.
    inputs.emplace_back(port, QByteArray(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(count)));
    return result;
}

bool FakePlayerSdk::Stop(int port)
{
    std::lock_guard lock(m_mutex);
    calls.push_back(QStringLiteral("Stop %1").arg(port));
    return result;
}

bool FakePlayerSdk::CloseStream(int port)
{
    std::lock_guard lock(m_mutex);
    calls.push_back(QStringLiteral("CloseStream %1").arg(port));
    return result;
}

// Passes the addresses of its own members, so this object must outlive any use of the installed
// fakes.
ScopedCameraSdks::ScopedCameraSdks()
{
    InstallIceSdk(&ice);
    InstallNetCameraSdk(&net);
    InstallPlayerSdk(&player);
}

ScopedCameraSdks::~ScopedCameraSdks()
{
    // The pointers are reset before the members are destroyed, so none of them is left pointing at
    // a dead fake.
    InstallIceSdk(nullptr);
    InstallNetCameraSdk(nullptr);
    InstallPlayerSdk(nullptr);
}

QString ReadLogText(const QString &tag)
{
    QFile file(LogFileNameForTag(tag));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The whole file is decoded in one go, so no character is cut in half. A log that cannot be
    // opened reads as an empty string, just like an empty one.
    return Gbk::decode(file.readAll());
}
