/*
 * Polls coils by name: each read opens the remembered connection, sends one request with retries,
 * closes the connection and keeps the answer as a text of '0' and '1' characters, from which
 * single inputs are then picked. Connect has to succeed first, because Exchange refuses to run
 * while Status is off. ReadArea leads through ReadCoils to Exchange, which calls Reconnect. Waits
 * can run other code, so m_exchanging blocks nested exchanges and m_generation tells a waiting
 * exchange that its connection was replaced.
 */
#include "UnitPLC_XinJe.h"

#include "MessagePump.h"
#include "NumberText.h"
#include "ScopeGuard.h"

namespace {

const QString kOnline = QStringLiteral("在线");
const QString kOffline = QStringLiteral("脱机");

// 1-based character of the coil text for an input name, 0 for a name the PLC does not have.
int InputPosition(const QString &name)
{
    // indexOf gives -1 for an unknown name, which the added one turns into 0; "x10" is found at
    // index 8 and gives 9.
    return int(TPLC_XinJe::InputNames().indexOf(name.toUpper())) + 1;
}

} // namespace

TPLC_XinJe::TPLC_XinJe(QObject *owner) : QObject(owner) {}

TPLC_XinJe::~TPLC_XinJe()
{
    Disconnect();
}

bool TPLC_XinJe::Connect(TModbusTcpClient *client, const QString &host, uint8_t unitId, uint16_t port)
{
    Disconnect();
    // Disconnect returns early when nothing is connected, so the count is raised here as well and
    // no Connect goes unnoticed.
    ++m_generation;
    if (!client) {
        AppCaption = kOffline + QStringLiteral("No TCP client");
        return false;
    }
    // The client passed in may differ from the one just dropped, and may have been opened
    // elsewhere.
    if (client->Connected())
        client->Disconnect();
    client->Host = host;
    client->Port = port ? port : Port;
    if (!client->Connect()) {
        AppCaption = kOffline + client->LastError();
        return false;
    }
    // State is stored only after success, so a failed connect leaves the object as Disconnect left
    // it.
    m_client = client;
    m_host = host;
    m_port = port;
    AppCaption = kOnline;
    AppMsg = unitId;
    m_connected = true;
    Status = true;
    // Each exchange connects anew.
    client->Disconnect();
    return true;
}

void TPLC_XinJe::Disconnect()
{
    // A separate flag rather than the unit id: the station connects with unit id 0.
    if (!m_connected)
        return;
    // Raised before the client is closed, so an exchange whose wait ends because of this close
    // finds itself outdated.
    ++m_generation;
    if (m_client && m_client->Connected())
        m_client->Disconnect();
    m_client = nullptr;
    m_host.clear();
    AppMsg = 0;
    m_connected = false;
    Status = false;
}

bool TPLC_XinJe::Reconnect()
{
    if (!Status || !m_client)
        return false;
    AppCaption.clear();
    m_client->Disconnect();
    m_client->Host = m_host;
    m_client->Port = m_port ? m_port : Port;
    if (!m_client->Connect()) {
        AppCaption = m_client->LastError();
        return false;
    }
    return true;
}

bool TPLC_XinJe::Exchange(const QByteArray &request, int replyLength, QByteArray &reply)
{
    // The waits below let the console run; a second exchange started from there would share
    // this one's connection.
    if (m_exchanging)
        return false;
    m_exchanging = true;
    // Clears the flag on every way out; if it stayed set, each later exchange would be refused.
    ScopeExit done([this] { m_exchanging = false; });
    if (!Status || !Reconnect())
        return false;
    // A Connect or Disconnect run during a wait replaces the client's state; this exchange
    // then ends and leaves the client to its new owner.
    const quint64 generation = m_generation;
    TModbusTcpClient *client = m_client;
    auto current = [&] { return m_generation == generation && m_client == client && Status; };
    bool answered = false;
    // A time-out leaves the connection open, so the next attempt sends the same request on it; a
    // peer that closes it ends the loop.
    for (int attempt = 0; attempt < 3 && current() && client->Connected(); ++attempt) {
        QByteArray received;
        bool ok = client->Write(request);
        if (ok) {
            ok = replyLength > 0 ? client->ReadExact(replyLength, ReplyTimeoutMs, received)
                                 : client->ReadAvailable(received, ReplyTimeoutMs);
        }
        if (!current())
            break;
        if (!ok) {
            // The pause also follows the third failure: with the default times, three silent
            // attempts take about 3 x (600 + 600) = 3600 ms, plus connect and writes.
            PumpWait(qMax(RetryPauseMs, 0));
            continue;
        }
        // A reply that does not match uses up an attempt, but the next one starts without a pause.
        if (ModbusTcp::ReplyMatchesRequest(request, received)) {
            reply = received;
            answered = true;
            break;
        }
    }
    if (!current())
        return false;
    // Closes only the socket; Status and m_client stay, so the next exchange can reconnect.
    client->Disconnect();
    return answered;
}

bool TPLC_XinJe::ReadCoils(int firstCoil, int count)
{
    // Cleared before the range check, so a refused request cannot leave older coils looking
    // current.
    CoilValue.clear();
    if (count < 1 || count > ModbusTcp::kMaxCoils || firstCoil < 0 || firstCoil > 0xFFFF)
        return false;
    const QByteArray request = ModbusTcp::BuildReadCoilsRequest(AppMsg, uint16_t(firstCoil), uint16_t(count));
    // The buffer's size sets how many bytes are awaited: 12 coils need 2 data bytes, so 9 + 2 =
    // 11.
    QByteArray reply(ModbusTcp::ReadCoilsReplyLength(count), '\0');
    if (!Exchange(request, int(reply.size()), reply))
        return false;
    if (uint8_t(reply[7]) != ModbusTcp::kReadCoils)
        return false;
    CoilValue = ModbusTcp::DecodeCoils(reply, count);
    return true;
}

int TPLC_XinJe::AreaStart(const QString &area)
{
    const QString letter = area.toUpper();
    if (letter == QLatin1String("X"))
        return 0x5000;
    if (letter == QLatin1String("Y"))
        return 0x6000;
    return 0;
}

bool TPLC_XinJe::ReadArea(const QString &area, int count)
{
    return ReadCoils(AreaStart(area), count);
}

void TPLC_XinJe::PickInput(const QString &coilText, const QString &name, QString &value)
{
    value = QStringLiteral("0");
    const QString text = KtTrim(coilText);
    if (text.size() <= 7)
        return;
    const int position = InputPosition(name);
    // With "000000001000", X10 has position 9 and reads index 8, a '1'. With only 8 characters,
    // X10 stays "0".
    if (position > 0 && position <= text.size())
        value = text.at(position - 1);
}

const QStringList &TPLC_XinJe::InputNames()
{
    // The order is the mapping: X7 is the 8th coil and X10 the 9th. Moving an entry changes which
    // coil a name reads.
    static const QStringList names{QStringLiteral("X0"),  QStringLiteral("X1"),  QStringLiteral("X2"),
                                   QStringLiteral("X3"),  QStringLiteral("X4"),  QStringLiteral("X5"),
                                   QStringLiteral("X6"),  QStringLiteral("X7"),  QStringLiteral("X10"),
                                   QStringLiteral("X11"), QStringLiteral("X12"), QStringLiteral("X13")};
    return names;
}

bool TPLC_XinJe::IsInputName(const QString &name)
{
    return InputPosition(name) > 0;
}

void TPLC_XinJe::GetInput(const QString &name, QString &value) const
{
    // "0" can mean an input that is off or a failed read, so callers must check the result of the
    // read first.
    PickInput(CoilValue, name, value);
}

void TPLC_XinJe::PutWord(QByteArray &buffer, int position, uint16_t value)
{
    ModbusTcp::PutWord(buffer, position, value);
}
