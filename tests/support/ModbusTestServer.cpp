/*
 * Serves a coil map over Modbus TCP, one client at a time, from a thread that start() launches and
 * stop() joins. serve() accepts a connection and hands it to serveConnection(), which reads
 * requests until the client leaves or a stop is asked for, and treats each as the behaviour set at
 * that moment says. The test's thread and the serving thread share the map and the last request
 * under m_mutex; counters and flags are atomic. StalledListener needs no thread: a connection of
 * its own occupies the queue of a socket that nobody accepts from.
 */
#include "ModbusTestServer.h"

#include <QElapsedTimer>

#include <chrono>

#include "LoopbackSocket.h"

#include <modbus/modbus.h>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kMapBits = 0x6100;
constexpr int kPollMs = 20;

// Polls in short slices, so a stop is noticed within about kPollMs. True also covers a hang-up or
// socket error, which the accept or receive that follows then reports; false means a stop, or that
// poll itself failed.
bool WaitReadable(int socket, const std::atomic<bool> &stop)
{
    while (!stop.load()) {
        pollfd pfd{socket, POLLIN, 0};
        const int rc = ::poll(&pfd, 1, kPollMs);
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
    return false;
}
} // namespace

ModbusTestServer::ModbusTestServer(Behaviour behaviour) : m_behaviour(behaviour)
{
    // Coils only: the three zeros leave the other tables empty, so modbus_reply answers a request
    // for them with an exception.
    m_map = modbus_mapping_new(kMapBits, 0, 0, 0);
}

ModbusTestServer::~ModbusTestServer()
{
    stop();
    if (m_map)
        modbus_mapping_free(m_map);
}

bool ModbusTestServer::start(const char *host, uint16_t port)
{
    if (m_thread.joinable() || !m_map)
        return false;
    m_ctx = modbus_new_tcp(host, port);
    if (!m_ctx)
        return false;
    m_listen = modbus_tcp_listen(m_ctx, 4);
    if (m_listen < 0) {
        modbus_free(m_ctx);
        m_ctx = nullptr;
        return false;
    }
    // With port 0 the kernel chose the port, so it is read back from the socket.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) < 0) {
        stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    // Reset before the thread starts: an earlier stop() leaves it true, and serve() would end at
    // once.
    m_stop = false;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void ModbusTestServer::stop()
{
    m_stop = true;
    // The thread uses m_listen and m_ctx, so it must be gone before they are closed and freed.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
    if (m_ctx) {
        modbus_free(m_ctx);
        m_ctx = nullptr;
    }
}

void ModbusTestServer::setCoil(int address, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (address >= 0 && address < kMapBits)
        m_map->tab_bits[address] = on ? 1 : 0;
}

void ModbusTestServer::setCoils(int address, const QString &bits)
{
    // The address moves on for a '0' or '1' alone: "10 1" from 0x5000 sets 0x5000 on, 0x5001 off
    // and 0x5002 on.
    for (QChar c : bits) {
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            continue;
        setCoil(address++, c == QLatin1Char('1'));
    }
}

QByteArray ModbusTestServer::lastRequest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastRequest;
}

void ModbusTestServer::serve()
{
    while (WaitReadable(m_listen, m_stop)) {
        const int socket = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++m_connections;
        serveConnection(socket);
        ::close(socket);
    }
}

void ModbusTestServer::serveConnection(int socket)
{
    modbus_set_socket(m_ctx, socket);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (WaitReadable(socket, m_stop)) {
        const int rc = modbus_receive(m_ctx, query);
        if (rc == 0)
            continue; // a request for another unit: ignored, as libmodbus does
        if (rc < 0)
            return; // the client went away
        ++m_requests;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastRequest = QByteArray(reinterpret_cast<const char *>(query), rc);
        }
        int sent = 0;
        switch (m_behaviour.load()) {
        case Behaviour::Answer: {
            // modbus_reply reads the map and, for a request that writes coils, changes it too.
            std::lock_guard<std::mutex> lock(m_mutex);
            sent = modbus_reply(m_ctx, query, rc, m_map);
            break;
        }
        case Behaviour::Exception:
            sent = modbus_reply_exception(m_ctx, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            break;
        case Behaviour::ShortReply: {
            // Header, function and byte count of a proper reply, but no coil bytes.
            const int count = (query[10] << 8) | query[11];
            // Rounded up to whole bytes: 12 coils give 2, so the header announces 3 + 2 = 5 bytes
            // while just 3 of them are sent.
            const uint8_t dataBytes = uint8_t((count + 7) / 8);
            uint8_t reply[9] = {query[0], query[1], query[2], query[3], 0, uint8_t(3 + dataBytes),
                                query[6], query[7], dataBytes};
            sent = int(::send(socket, reply, sizeof reply, MSG_NOSIGNAL));
            break;
        }
        case Behaviour::Silent:
            break;
        case Behaviour::Held: {
            // Waits without m_mutex, so the test can still set coils or read the held request; a
            // stop ends the wait as well.
            while (!m_released.load() && !m_stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            std::lock_guard<std::mutex> lock(m_mutex);
            sent = modbus_reply(m_ctx, query, rc, m_map);
            break;
        }
        }
        // Stored before m_handled goes up, because lastReplyLength() trusts the size once the two
        // counts agree.
        m_lastReplyLength = sent;
        ++m_handled;
    }
}

void ModbusTestServer::release() const
{
    m_released = true;
}

int ModbusTestServer::lastReplyLength() const
{
    QElapsedTimer waited;
    waited.start();
    while (m_handled.load() < m_requests.load() && waited.elapsed() < 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_lastReplyLength.load();
}

StalledListener::StalledListener()
{
    int port = 0;
    m_listen = ListenOnLoopback(port, 0);
    if (m_listen < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // One connection fills the queue of a backlog of 0; later connects get no answer.
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0)
        return;
    // Set last, so ok() turns true only when the queue has been filled.
    m_port = static_cast<uint16_t>(port);
}

StalledListener::~StalledListener()
{
    if (m_filler >= 0)
        ::close(m_filler);
    if (m_listen >= 0)
        ::close(m_listen);
}
