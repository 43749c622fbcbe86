/*
 * Builds and decodes Modbus read-coils messages and carries them over a TCP client whose waits
 * keep the window messages running. Handlers run during such a wait may disconnect or reconnect
 * the same client. Connect, Write and the two reads therefore remember m_serial at the start and
 * give up once Disconnect has changed it. Connect must succeed before the other calls; a failing
 * call returns false and leaves its reason in m_lastError. Host names are resolved on a detached
 * thread, which shares a mutex-guarded record with the waiting caller.
 */
#include "UnitModbusTcp.h"

#include "NetAddress.h"

#include <QElapsedTimer>

#include "MessagePump.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ModbusTcp {

// Writes high byte first, as Modbus wants: 0x0102 becomes 01 02. A buffer that is too short grows
// with zeros, and a negative position is ignored.
void PutWord(QByteArray &buffer, int position, uint16_t value)
{
    if (position < 0)
        return;
    if (buffer.size() < position + 2)
        buffer.resize(position + 2, '\0');
    buffer[position] = char(value >> 8);
    buffer[position + 1] = char(value & 0xFF);
}

QByteArray BuildReadCoilsRequest(uint8_t unitId, uint16_t firstCoil, uint16_t count)
{
    QByteArray request(kRequestLength, '\0'); // transaction and protocol id stay 00 00 00 00
    // The 6 counts unit id (1), function code (1), first coil (2) and coil count (2). Unit 1,
    // first coil 0 and count 8 thus end in 00 06 01, the function code, 00 00 00 08.
    PutWord(request, 4, 6);                   // bytes that follow the length field
    request[6] = char(unitId);
    request[7] = char(kReadCoils);
    PutWord(request, 8, firstCoil);
    PutWord(request, 10, count);
    return request;
}

int ReadCoilsReplyLength(int count)
{
    // Seven header bytes, the function code and the byte count make 9; the coils follow, eight to
    // a byte, rounded up. Ten coils need 2 bytes, so the reply has 11.
    return 9 + (count + 7) / 8;
}

bool ReplyMatchesRequest(const QByteArray &request, const QByteArray &reply)
{
    if (request.size() < 8 || reply.size() < 8)
        return false;
    // Bytes 4 and 5 hold the length, which differs between request and reply, so they are left
    // out. An exception reply sets the high bit of the function code in byte 7 and therefore does
    // not match.
    for (int i : {0, 1, 2, 3, 6, 7}) {
        if (reply[i] != request[i])
            return false;
    }
    return true;
}

QString DecodeCoils(const QByteArray &reply, int count)
{
    if (reply.size() < 9 || uint8_t(reply[7]) != kReadCoils)
        return {};
    const int announced = uint8_t(reply[8]);
    // The announced byte count is not relied on beyond what has arrived, so a cut reply gives
    // fewer characters than count instead of a read past the end.
    const int present = qMin(announced, int(reply.size()) - 9);
    QString coils;
    coils.reserve(present * 8);
    for (int i = 0; i < present; ++i) {
        QString bits;
        ByteToBitString(uint8_t(reply[9 + i]), 0, 8, bits);
        coils += bits;
    }
    // Drops the padding bits of the last byte. For count 10 the data bytes CD 01 give "10110011"
    // and "10000000", of which "1011001110" remains.
    return coils.left(count);
}

} // namespace ModbusTcp

// Lowest bit first, the order in which Modbus packs coils: value 5 from bit 0 with three
// characters gives "101". The old text is discarded, and a firstBit above 7 leaves it empty.
void ByteToBitString(uint8_t value, int firstBit, int maxChars, QString &text)
{
    text.clear();
    for (int bit = qMax(firstBit, 0); bit <= 7; ++bit) {
        text += (value & (1u << bit)) ? QLatin1Char('1') : QLatin1Char('0');
        if (text.size() >= maxChars)
            break;
    }
}

namespace {

int RemainingMs(const QElapsedTimer &timer, int limitMs)
{
    // Never negative, because poll() takes a negative time-out as waiting without end.
    return int(qMax<qint64>(0, limitMs - timer.elapsed()));
}

// Waits for events on the socket for at most timeoutMs, in slices between which the window
// messages run (the console keeps working while the PLC is waited for). Answers >0 when the
// socket is ready, 0 on the time-out, -1 when the wait was given up because dropped() turned
// true during the pumping (the client was closed or reconnected meanwhile).
int PollPumping(int socket, short events, int timeoutMs, short &revents, const std::function<bool()> &dropped)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        pollfd pfd{socket, events, 0};
        const int rc = ::poll(&pfd, 1, qMin(RemainingMs(timer, timeoutMs), kPumpSliceMs));
        if (rc < 0 && errno == EINTR)
            continue;
        revents = pfd.revents;
        // A real poll error also returns -1, the same value as a dropped wait, so callers ask
        // dropped() to tell the two apart. With a time-out of 0 the socket is looked at once and
        // no messages run.
        if (rc != 0 || RemainingMs(timer, timeoutMs) == 0)
            return rc;
        PumpMessages();
        // Must follow the pumping directly: a handler may have closed the socket, and its number
        // could already belong to another one.
        if (dropped())
            return -1;
    }
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString kDropped = QStringLiteral("Connection closed while waiting");

struct AddrInfoFree {
    void operator()(addrinfo *a) const
    {
        if (a)
            ::freeaddrinfo(a);
    }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoFree>;

std::mutex g_hostLookupMutex;
ModbusTcp::HostLookup g_hostLookup;

// Hands out a copy under the lock, so the look-up itself runs unlocked and a later SetHostLookup
// does not disturb it.
ModbusTcp::HostLookup CurrentHostLookup()
{
    std::lock_guard<std::mutex> lock(g_hostLookupMutex);
    if (g_hostLookup)
        return g_hostLookup;
    return [](const char *host, const char *service, const addrinfo *hints, addrinfo **found) {
        return ::getaddrinfo(host, service, hints, found);
    };
}

// A name look-up on its own thread; the caller may stop waiting for it, and the thread then
// frees what it found.
struct Lookup {
    std::mutex mutex;
    bool done = false;
    // At most one of done and abandoned becomes true, both under the mutex. That decides who frees
    // the result: the waiting caller after done, the thread after abandoned.
    bool abandoned = false;
    int rc = EAI_AGAIN;
    addrinfo *found = nullptr;
};

// Resolves host to addresses within timeoutMs. A numeric address needs no look-up; a host name
// is looked up on a worker thread while the window messages run, and given up after timeoutMs.
AddrInfoPtr Resolve(const QByteArray &host, uint16_t port, int timeoutMs, QString &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The numeric-only flag keeps this first try from asking a name server, so it can run on the
    // calling thread. EAI_NONAME then means the text is a name and needs the real look-up.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const QByteArray service = QByteArray::number(port);
    addrinfo *found = nullptr;
    int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (rc == 0 && found)
        return AddrInfoPtr(found);
    if (rc != EAI_NONAME) {
        error = QStringLiteral("Host not found: %1").arg(QString::fromLocal8Bit(gai_strerror(rc)));
        return nullptr;
    }

    hints.ai_flags = AI_NUMERICSERV;
    // Shared ownership keeps the record alive for whichever side finishes last. The thread also
    // captures its other inputs by value, since Resolve may have returned long before it ends.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, service, hints, resolve = CurrentHostLookup()] {
        addrinfo *result = nullptr;
        // Called without the mutex; holding it here would block the waiting side for the whole
        // look-up.
        const int code = resolve(host.constData(), service.constData(), &hints, &result);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        if (lookup->abandoned) {
            if (result)
                ::freeaddrinfo(result);
            return;
        }
        lookup->rc = code;
        lookup->found = result;
        lookup->done = true;
    }).detach();

    QElapsedTimer timer;
    timer.start();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(lookup->mutex);
            // Tested before the time limit, so a result that arrives at the last moment is still
            // used.
            if (lookup->done) {
                if (lookup->rc == 0 && lookup->found)
                    return AddrInfoPtr(lookup->found);
                error = QStringLiteral("Host not found: %1").arg(QString::fromLocal8Bit(gai_strerror(lookup->rc)));
                return nullptr;
            }
            if (timer.elapsed() >= timeoutMs) {
                lookup->abandoned = true;
                error = QStringLiteral("Host name look-up timed out: %1").arg(QString::fromUtf8(host));
                return nullptr;
            }
        }
        // Outside the locked block, so the thread can store its result and message handlers do not
        // run with the mutex held.
        PumpWait(qMin(RemainingMs(timer, timeoutMs), kPumpSliceMs));
    }
}

} // namespace

TModbusTcpClient::~TModbusTcpClient()
{
    Disconnect();
}

// Returns false so that callers can record the reason and leave in one statement.
bool TModbusTcpClient::fail(const QString &error)
{
    m_lastError = error;
    return false;
}

void TModbusTcpClient::Disconnect()
{
    // Counted up even when no socket is open: a Connect still resolving or dialling has not set
    // m_socket yet, and only the changed serial tells it to stop.
    ++m_serial;
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

bool TModbusTcpClient::Connect()
{
    Disconnect();
    m_lastError.clear();
    QByteArray host = Host.trimmed().toUtf8();
    if (host.isEmpty())
        return fail(QStringLiteral("No host given"));
    // The address is dialled as the station reads it: a dotted-number host in its decimal
    // form, since the resolver reads "010" as octal and "0x10" as hex. An IPv6 literal is
    // read strictly by the resolver itself.
    if (!host.contains(':')) {
        QString dial;
        bool ipv4 = false;
        if (const QString why = HostProblem(Host.trimmed(), dial, ipv4); !why.isEmpty())
            return fail(QStringLiteral("Host not found: ") + why);
        host = dial.toUtf8();
    }

    // Taken after the Disconnect above, whose own increment would otherwise make this Connect look
    // cancelled.
    const quint64 serial = m_serial;
    auto dropped = [this, serial] { return m_serial != serial; };
    QString error;
    AddrInfoPtr found = Resolve(host, Port, ConnectTimeoutMs, error);
    if (!found)
        return fail(error);
    // Resolve does not watch the serial itself, so a Disconnect during the look-up is noticed
    // here.
    if (dropped())
        return fail(kDropped);

    // One timer covers all addresses of the host, started after the look-up, which has its own
    // limit. With ConnectTimeoutMs at 3000, a first address that fails after 2000 ms leaves 1000
    // ms for the next.
    QElapsedTimer timer;
    timer.start();
    error = QStringLiteral("Connect timed out");
    int connected = -1;
    for (addrinfo *a = found.get(); a && connected < 0; a = a->ai_next) {
        // Non-blocking, so connect() returns at once with EINPROGRESS and the wait can go through
        // PollPumping. Until success the socket is known only to this function, which must close
        // it on each failing path.
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            error = ErrnoText(errno);
            continue;
        }
        int rc = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            short revents = 0;
            rc = PollPumping(s, POLLOUT, RemainingMs(timer, ConnectTimeoutMs), revents, dropped);
            if (rc == 0 || dropped()) {
                error = rc == 0 ? QStringLiteral("Connect timed out") : kDropped;
                ::close(s);
                break; // the time for the connect is used up, or it is no longer wanted
            }
            // Being writable only means that the attempt has ended; SO_ERROR tells how. The code
            // is put back into errno so that the branch below reports immediate and delayed
            // failures alike.
            int soError = 0;
            socklen_t len = sizeof soError;
            if (rc < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len) < 0)
                soError = errno;
            rc = soError == 0 ? 0 : -1;
            if (rc < 0)
                errno = soError;
        }
        if (rc < 0) {
            error = ErrnoText(errno);
            ::close(s);
            // The next address is tried; if none connects, the error of the last attempt is the
            // one reported.
            continue;
        }
        // Small requests go out at once instead of being held back to be joined with later data.
        const int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connected = s;
    }
    if (connected < 0)
        return fail(error);
    m_socket = connected;
    return true;
}

bool TModbusTcpClient::Write(const QByteArray &bytes)
{
    if (m_socket < 0)
        return fail(QStringLiteral("Not connected"));
    // The local copy keeps the whole call on one socket, even if a handler reconnects and m_socket
    // changes.
    const int socket = m_socket;
    const quint64 serial = m_serial;
    auto dropped = [this, serial] { return m_serial != serial; };
    QElapsedTimer timer;
    timer.start();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // May take only part of the bytes, hence the running offset. MSG_NOSIGNAL turns a write to
        // a closed connection into an error code instead of a signal that would end the program.
        const ssize_t n = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            short revents = 0;
            const int rc = PollPumping(socket, POLLOUT, RemainingMs(timer, ConnectTimeoutMs), revents, dropped);
            if (rc > 0)
                continue;
            return fail(rc == 0 ? QStringLiteral("Write timed out") : kDropped);
        }
        // Read before Disconnect, whose close() may overwrite errno.
        const QString error = ErrnoText(errno);
        Disconnect();
        return fail(error);
    }
    return true;
}

// Collects exactly count bytes under one time limit for the whole read. On a time-out the
// connection stays open and out keeps what has arrived; a closed or failing connection is
// disconnected.
bool TModbusTcpClient::ReadExact(int count, int timeoutMs, QByteArray &out)
{
    out.clear();
    if (m_socket < 0)
        return fail(QStringLiteral("Not connected"));
    const int socket = m_socket;
    const quint64 serial = m_serial;
    auto dropped = [this, serial] { return m_serial != serial; };
    QElapsedTimer timer;
    timer.start();
    char buffer[512];
    while (out.size() < count) {
        short revents = 0;
        const int rc = PollPumping(socket, POLLIN, RemainingMs(timer, timeoutMs), revents, dropped);
        if (rc == 0)
            return fail(QStringLiteral("Read timed out"));
        // A poll error without a drop falls through to recv(), which then supplies the actual
        // reason.
        if (rc < 0 && dropped())
            return fail(kDropped);
        // Never asks for more than is missing, so bytes of a following message stay in the socket:
        // a count of 1000 is read as at most 512 and then the rest.
        const size_t want = size_t(qMin<qsizetype>(sizeof buffer, count - out.size()));
        const ssize_t n = ::recv(socket, buffer, want, 0);
        if (n > 0) {
            out.append(buffer, n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        const QString error = n == 0 ? QStringLiteral("Connection closed by the peer") : ErrnoText(errno);
        Disconnect();
        return fail(error);
    }
    return true;
}

// Waits once for the first bytes, then takes what is already there without waiting for more, so a
// message may arrive in part. A negative time-out selects ReadTimeoutMs.
bool TModbusTcpClient::ReadAvailable(QByteArray &out, int timeoutMs)
{
    out.clear();
    if (m_socket < 0)
        return fail(QStringLiteral("Not connected"));
    if (timeoutMs < 0)
        timeoutMs = ReadTimeoutMs;
    const int socket = m_socket;
    const quint64 serial = m_serial;
    auto dropped = [this, serial] { return m_serial != serial; };
    char buffer[512];
    short revents = 0;
    const int rc = PollPumping(socket, POLLIN, timeoutMs, revents, dropped);
    if (rc == 0)
        return fail(QStringLiteral("Read timed out"));
    if (rc < 0 && dropped())
        return fail(kDropped);
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            out.append(buffer, n);
            // A partly filled buffer means the queue is empty: 600 waiting bytes come as 512 and
            // 88. After exactly 512 the next recv() reports EAGAIN and ends the loop.
            if (size_t(n) < sizeof buffer)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        const QString error = n == 0 ? QStringLiteral("Connection closed by the peer") : ErrnoText(errno);
        Disconnect();
        // Bytes received before the peer closed still count as success; the next call then fails
        // as not connected.
        if (!out.isEmpty())
            break;
        return fail(error);
    }
    return !out.isEmpty() || fail(QStringLiteral("Read timed out"));
}

void ModbusTcp::SetHostLookup(HostLookup lookup)
{
    std::lock_guard<std::mutex> lock(g_hostLookupMutex);
    // An empty function brings back the system resolver. Look-ups already started keep the copy
    // they were given.
    g_hostLookup = std::move(lookup);
}
