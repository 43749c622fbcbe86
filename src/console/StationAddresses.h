#pragma once
#include <QString>

// The addresses a technician types for the weight service and the curtain PLC, read the one way
// that the settings window checks them and the station then uses them.
namespace Console
{

// A usable address: the host to dial (an IPv4 address always in decimal, a name in lower case),
// the port (0 where none was typed and the peer's default applies) and, for the weight service,
// the whole poll address.
struct PeerAddress {
    QString host;
    int port = 0;
    QString url;
};

// The weight service (`weightIP`): a host, host:port, or a full http(s) address whose path is
// empty, "/" or "/getdata". The poll goes to http://<host>:<port>/getdata, port 44444 unless
// one was typed. Answers why the text cannot be used (empty when it can); blanks around the
// text do not count.
QString ReadWeightServiceAddress(const QString &typed, PeerAddress &address);

// The curtain PLC (`rasterIP`): a host holding a ".", or host:port. Port 0 when none was
// typed (the PLC client's own, 502). Answers why the text cannot be used (empty when it can).
QString ReadPlcAddress(const QString &typed, PeerAddress &address);

} // namespace Console
