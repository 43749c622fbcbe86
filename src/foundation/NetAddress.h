#pragma once
#include <QString>

// Addresses as the station reads them. One reading of a dotted IPv4 text serves every place that
// judges, shows or dials an address (the device fields, the back office, the transport, the PLC
// client), so that a resolver or URL parser never reads "010" as octal or "0x10" as hex, and a
// letter typed for a digit is never taken for a host name.

// The first character that a Chinese input method types in place of an address character ("："
// for ":", "１" for "1", "＠" for "@", "。" for "."), named with the one meant:
// "含全角字符“：”（应为半角“:”）". Empty when text holds none.
QString FullWidthProblem(const QString &text);

// Four decimal numbers 0–255 joined by ".", each of one to three ASCII digits; a leading zero is
// decimal ("010" is 10). Anything else is no IPv4 text: a letter, a hex ("0x10") or exponent
// ("1e2") part, fewer or more parts, a blank, a full-width digit. Answers why not (empty when it
// is one); decimal, when given, gets the plain form ("127.0.0.10").
QString IPv4Problem(const QString &text, QString *decimal = nullptr);
bool ReadIPv4(const QString &text, QString *decimal = nullptr);

// Why a host (as written, without user part or port) can be dialled neither as an IPv4 address
// nor as a name (empty when it can): a host whose last part begins with a digit, or of four parts
// three of which are numbers, must be an IPv4 text; any other is a name of ASCII letters,
// digits, "-" and ".". dial gets what is dialled (the
// decimal form, or the name in lower case), ipv4 whether it is an IPv4 address.
QString HostProblem(const QString &host, QString &dial, bool &ipv4);

// An http or https address read part by part: scheme "://" [user part "@"] host [":" port]
// [path, query, fragment]. The authority ends at the first "/", "?" or "#" after the scheme and
// its user part at its last "@"; the host is read by HostProblem.
struct HttpAddress {
    QString scheme;   // "http" or "https"
    QString userInfo; // what stands before the last "@" of the authority, as written
    QString host;     // as dialled: an IPv4 address in its decimal form, a name in lower case
    bool ipv4 = false;
    int port = 0;     // 0: none written (the scheme's own)
    QString rest;     // path, query and fragment, as written
    // scheme://host[:port]rest: what is dialled, without the user part.
    QString dialUrl() const;
};
// Why the address is no usable http or https address (empty when it is one); parts, when given,
// gets its parts. The wizard, the address switch, the service core and the transport all judge
// by this one rule.
QString HttpAddressProblem(const QString &address, HttpAddress *parts = nullptr);
bool HttpAddressUsable(const QString &address);

// A back-office address as a site writes it: trimmed, and "http://" put before one written
// without a scheme ("127.0.0.1:26040/"). Text that begins with a scheme keeps it, so that
// "http:/host" stays what it is and is refused as such.
QString WithHttpScheme(const QString &typed);

// The address as it may be shown or logged: the user part (everything up to the last "@" or
// full-width "＠" of the authority) is left out, so that a password written into an address
// never reaches the screen or a log line; the rest stays as written.
QString AddressWithoutUserInfo(const QString &address);

// The host of an address as written, after its scheme and user part and before its port and
// path ("192.168.1.5" of "http://op:pw@192.168.1.5:8080/x").
QString AddressHost(const QString &address);
