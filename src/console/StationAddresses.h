#pragma once
#include <QString>

// The addresses a technician types for the weight service and the curtain PLC, read the one way
// that the settings window checks them, a reload tells them and the station dials them.
namespace Console
{

// A usable address: the host to dial (an IPv4 address in its decimal form), the port (0 where
// none was typed and the peer's default applies) and, for the weight service, the whole poll
// address.
struct PeerAddress {
    QString host;
    int port = 0;
    QString url;
    // Read as an IPv4 address, but one outside the site's network (the only fault found).
    bool outsideLan = false;
};

// The weight service (`weightIP`): a LAN IPv4 address (IPv4 text as ReadIPv4 reads it, LAN as
// IsLanAddress says), address:port, or a full http(s) address of one whose path is empty, "/"
// or "/getdata". The poll goes to http://<address>:<port>/getdata, port 44444 unless one was
// typed. A host name, a user part, an empty port or a full-width character is refused. Answers
// why the text cannot be used (empty when it can); blanks around the text do not count.
QString ReadWeightServiceAddress(const QString &typed, PeerAddress &address);

// The curtain PLC (`rasterIP`): a LAN IPv4 address or address:port, read as above. Port 0 when
// none was typed (the PLC client's own, 502). Answers why the text cannot be used (empty when
// it can).
QString ReadPlcAddress(const QString &typed, PeerAddress &address);

} // namespace Console
