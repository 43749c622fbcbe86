#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "UnitModbusTcp.h"

// The PLC client: reads the light-curtain inputs of the PLC over Modbus TCP (Read Coils) and
// offers them by the PLC's own input names "X0".."X7" and "X10".."X13" (octal numbering).
//
// The object owns no socket: its owner passes the TCP client it keeps (a TModbusTcpClient),
// and the object opens and closes that connection around every exchange. Everything is
// synchronous on the GUI thread, and every wait is bounded and lets the window messages run:
// the connect by the client's ConnectTimeoutMs (1 s), each reply by ReplyTimeoutMs (600 ms),
// the pause after a failed attempt by RetryPauseMs (600 ms), three attempts at most. An
// exchange asked for while one is waiting answers false at once.
//
// Use from the console:
//   TModbusTcpClient client;            // lives as long as the PLC object
//   TPLC_XinJe plc(this);
//   plc.Connect(&client, host, 0);      // Status, AppCaption tell the outcome
//   if (plc.ReadArea("X", 12)) { QString v; plc.GetInput("X10", v); }   // v is "0" or "1"
class TPLC_XinJe : public QObject {
    Q_OBJECT
public:
    explicit TPLC_XinJe(QObject *owner = nullptr);
    ~TPLC_XinJe() override;

    // The Modbus unit id given at the last successful connect.
    uint8_t AppMsg = 0;
    // "在线" after a successful connect; "脱机" followed by the error after a failed connect;
    // the error alone after a failed reconnect; empty while a reconnect runs.
    QString AppCaption;
    // On after a successful connect; only a disconnect (also the one at the start of every
    // Connect) sets it off. It stays on while the PLC cannot be reached: each exchange then
    // fails in its reconnect and leaves the error in AppCaption.
    bool Status = false;
    // The last coil read: one '0'/'1' per coil, the first coil first; empty after a failed read.
    QString CoilValue;
    // The PLC's port; 502 unless a test points the object elsewhere.
    uint16_t Port = 502;
    // Bound on the wait for each reply, and the pause after a failed attempt.
    int ReplyTimeoutMs = 600;
    int RetryPauseMs = 600;

    // Connects client to host (at port, or at Port when port is 0) once to prove the PLC is
    // there, then closes it again; every exchange uses that port. The previous connection is
    // dropped first, so a failed connect to a new address never leaves the old host marked as
    // connected. The station passes unit id 0.
    bool Connect(TModbusTcpClient *client, const QString &host, uint8_t unitId, uint16_t port = 0);
    void Disconnect();
    // Opens the remembered client to the remembered host again (needs Status and a client).
    bool Reconnect();
    // Sends request and reads the reply: exactly replyLength bytes when above 0, otherwise
    // whatever arrives within the reply time-out. Up to three attempts while the connection
    // stays up; a reply counts when its bytes 0-3, 6 and 7 equal the request's. The connection
    // is closed afterwards in every case.
    bool Exchange(const QByteArray &request, int replyLength, QByteArray &reply);
    // Reads count coils from firstCoil into CoilValue (emptied in any case).
    bool ReadCoils(int firstCoil, int count);
    // Area "X" (inputs, from 0x5000), "Y" (outputs, from 0x6000), anything else from 0;
    // case is ignored. The console reads area "X" with 12 coils.
    bool ReadArea(const QString &area, int count);
    // value := the named input from CoilValue ("0" when unknown or not read).
    void GetInput(const QString &name, QString &value) const;

    // value := the named input from coilText: "X0".."X7" the 1st to 8th character, "X10".."X13"
    // the 9th to 12th (case ignored); "0" for any other name, a text of 7 characters or less,
    // or a text too short for the input.
    static void PickInput(const QString &coilText, const QString &name, QString &value);
    // The inputs by their PLC names ("X0".."X7", "X10".."X13", octal numbering), in coil order.
    static const QStringList &InputNames();
    // True for a name PickInput reads (case ignored).
    static bool IsInputName(const QString &name);
    static void PutWord(QByteArray &buffer, int position, uint16_t value);
    // First coil address of an area letter.
    static int AreaStart(const QString &area);

    // The host of the last successful connect (empty when not connected).
    QString Host() const { return m_host; }
    bool Connected() const { return m_connected; }

private:
    TModbusTcpClient *m_client = nullptr;
    QString m_host;
    uint16_t m_port = 0; // the port given to Connect; 0: Port
    bool m_connected = false;
    bool m_exchanging = false;
    quint64 m_generation = 0; // counts connects and disconnects, seen by a waiting exchange
};
