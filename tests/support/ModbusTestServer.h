#pragma once
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A real Modbus TCP server (libmodbus) on 127.0.0.1 for the PLC tests, on a free port, served
// from its own thread. It holds one coil map (addresses 0 to 0x60FF, all off at the start);
// the PLC's inputs start at coil 0x5000 (XArea). Connections are served one after the other,
// as the PLC client opens one per exchange.
//
//   ModbusTestServer server;                 // Behaviour::Answer
//   ASSERT_TRUE(server.start());
//   server.setCoils(ModbusTestServer::XArea, "000000001000");   // X10 on
//   plc.Port = server.port();
class ModbusTestServer {
public:
    enum class Behaviour {
        Answer,     // answers every request from the coil map (libmodbus's own reply)
        Exception,  // answers every request with the exception "illegal data address"
        ShortReply, // answers with the first 9 bytes of a Read Coils reply and nothing more
        Silent,     // accepts and reads the requests, never answers
        Held,       // answers as Answer, but only once release() was called (or at stop)
    };
    static constexpr int XArea = 0x5000;
    static constexpr int YArea = 0x6000;

    explicit ModbusTestServer(Behaviour behaviour = Behaviour::Answer);
    ~ModbusTestServer();
    ModbusTestServer(const ModbusTestServer &) = delete;
    ModbusTestServer &operator=(const ModbusTestServer &) = delete;

    // Listens on host (127.0.0.1 unless given; any loopback address) at port (a free one when
    // 0) and starts serving. False when that fails.
    bool start(const char *host = "127.0.0.1", uint16_t port = 0);
    // Stops serving and closes the port (also done by the destructor).
    void stop();
    uint16_t port() const { return m_port; }

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // Lets a Held server answer the requests it holds and every later one.
    void release() const;
    void setCoil(int address, bool on);
    // Sets coils from address on: one '0'/'1' per coil (other characters are skipped).
    void setCoils(int address, const QString &bits);
    // The state of the X inputs in the order of the coil map: X0..X7, X10..X17 ...
    void setInputs(const QString &bits) { setCoils(XArea, bits); }

    // Requests received and connections accepted so far.
    int requestCount() const { return m_requests.load(); }
    int connectionCount() const { return m_connections.load(); }
    // The raw bytes of the last request and the size of the last reply sent. The client may
    // hold the reply before the serving thread has noted its size: this waits (at most 2 s)
    // until every request received is handled.
    QByteArray lastRequest() const;
    int lastReplyLength() const;

private:
    void serve();
    void serveConnection(int socket);

    std::atomic<Behaviour> m_behaviour;
    struct _modbus *m_ctx = nullptr;
    struct _modbus_mapping_t *m_map = nullptr;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_lastReplyLength{0};
    std::atomic<int> m_handled{0};
    mutable std::mutex m_mutex; // guards the coil map and m_lastRequest
    QByteArray m_lastRequest;
    mutable std::atomic<bool> m_released{false};
};

// A port on 127.0.0.1 whose connects never complete: it listens without ever accepting and
// its queue is already full, so a client's connect waits until its own time-out. Stands in for
// a PLC that is switched off or unreachable.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;
    bool ok() const { return m_port != 0; }
    uint16_t port() const { return m_port; }

private:
    int m_listen = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
};
