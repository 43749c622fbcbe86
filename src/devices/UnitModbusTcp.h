#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

struct addrinfo;

// Modbus TCP as the PLC client needs it: the framing of Read Coils (function 1), written once
// and free of any socket so that it can be checked byte for byte, and a small blocking TCP
// client whose every wait has a time limit.

namespace ModbusTcp {

constexpr int kRequestLength = 12;      // MBAP header (7) + function + address + count
constexpr uint8_t kReadCoils = 0x01;
constexpr int kMaxCoils = 2000;         // the protocol's limit for one Read Coils request

// Writes value at position as two bytes, high byte first. The buffer grows when needed.
void PutWord(QByteArray &buffer, int position, uint16_t value);

// The 12-byte Read Coils request: transaction id 00 00, protocol id 00 00, length 00 06,
// unit id, function 01, first coil and number of coils (both high byte first).
QByteArray BuildReadCoilsRequest(uint8_t unitId, uint16_t firstCoil, uint16_t count);

// Size of the expected reply: 9 bytes + one data byte for every (started) eight coils.
int ReadCoilsReplyLength(int count);

// A reply answers a request when its bytes 0 to 3 (transaction and protocol id), 6 (unit id)
// and 7 (function) equal the request's. An exception reply (function | 0x80) never does.
bool ReplyMatchesRequest(const QByteArray &request, const QByteArray &reply);

// The coil text of a Read Coils reply: one '0'/'1' per coil, lowest coil first, cut to count.
// Takes as many data bytes as byte 8 announces but never more than the reply holds. Empty
// when the reply is too short or is not a Read Coils reply.
QString DecodeCoils(const QByteArray &reply, int count);

// The host-name look-up behind the client's connect, with getaddrinfo's arguments and result.
// Tests install one that does not answer; an empty one restores getaddrinfo.
using HostLookup = std::function<int(const char *host, const char *service, const addrinfo *hints, addrinfo **found)>;
void SetHostLookup(HostLookup lookup);

} // namespace ModbusTcp

// text := the bits of value from firstBit up to bit 7 as '1'/'0', least significant first,
// stopping once text holds at least maxChars characters.
void ByteToBitString(uint8_t value, int firstBit, int maxChars, QString &text);

// A TCP client for the PLC exchanges (the counterpart of the form's TCP client component),
// synchronous for its caller. Every wait is bounded and lets the window messages run while it
// lasts: a host name's look-up and the connect each by ConnectTimeoutMs, each write by
// ConnectTimeoutMs, each read by the time-out passed to it. Numeric addresses connect without
// a name look-up. A Connect or Disconnect made by code that ran during a wait ends that wait
// (as a failure) without touching the new connection. Not copyable; GUI thread only.
class TModbusTcpClient {
public:
    TModbusTcpClient() = default;
    ~TModbusTcpClient();
    TModbusTcpClient(const TModbusTcpClient &) = delete;
    TModbusTcpClient &operator=(const TModbusTcpClient &) = delete;

    QString Host;
    uint16_t Port = 502;
    int ConnectTimeoutMs = 1000;
    // The time-out of an open-ended read (ReadAvailable without an explicit one).
    int ReadTimeoutMs = 600;

    // Connects to Host:Port; an already open connection is closed first. On failure the
    // reason is in LastError() and the client stays closed.
    bool Connect();
    void Disconnect();
    bool Connected() const { return m_socket >= 0; }

    bool Write(const QByteArray &bytes);
    // Reads exactly count bytes within timeoutMs in all. On a time-out the bytes that came are
    // left in out and the answer is false; a peer that closes the connection closes the client.
    bool ReadExact(int count, int timeoutMs, QByteArray &out);
    // Reads whatever arrives within timeoutMs (ReadTimeoutMs when negative): waits for the
    // first bytes, then takes what is there. False when nothing came.
    bool ReadAvailable(QByteArray &out, int timeoutMs = -1);

    QString LastError() const { return m_lastError; }

private:
    bool fail(const QString &error);
    int m_socket = -1;
    quint64 m_serial = 0; // counts connects and disconnects, so a wait sees its socket replaced
    QString m_lastError;
};
