#pragma once
#include <QByteArray>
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

// An address as written, cut into its parts once; every rule below, the texts that show an
// address and the transport's dialling read it through this one reading.
// - The scheme: a word followed by "://", or "http"/"https" followed by any other run of ":",
//   "/" and "\" ("http:/", "http//", "http:"), or a word followed by two or more of them
//   ("htp//", also before a login: "htp//op:pw@host"), except a run holding ":" with an "@"
//   further on, which is a user name and a password that begins with "/" or "\". What is not a
//   scheme belongs to the authority.
// - The user part: everything after the scheme up to the LAST "@" or "＠" of the address. It is
//   found before anything else is read, so that no character of it is ever taken for the host,
//   the port or the path.
// - The authority ends at the first "/", "?" or "#" after the scheme. An "@" (or "＠") after that
//   point leaves the user part unclear: a password holding "/", "?" or "#" reads the same as a
//   path holding "@".
struct AddressText {
    QString scheme;          // as written, with its separator ("HTTP://", "http:/"); empty: none
    QString schemeWord;      // the scheme's word ("http", "htp"), empty when none
    bool schemeSound = false; // "http://" or "https://" in any case
    qsizetype authorityStart = 0;
    qsizetype authorityEnd = 0; // the first "/", "?" or "#" after authorityStart, or the size
    qsizetype lastAt = -1;      // the last "@" or "＠" after authorityStart, -1 when none
    bool unclear() const { return lastAt >= authorityEnd; }
    QString text;            // the whole text as given
    // The address as it may be shown or logged by the site's reading: scheme, then "***@" in
    // place of a user part, then what follows the last "@" or "＠".
    QString shown() const;
};
AddressText ReadAddressText(const QString &text);

// An http or https address read part by part: scheme "://" [user part "@"] host [":" port]
// [path, query, fragment].
struct HttpAddress {
    QString scheme;   // "http" or "https"
    QString userInfo; // what stands before the "@" that ends the user part, as written
    QString host;     // as dialled: an IPv4 address in its decimal form, a name in lower case
    bool ipv4 = false;
    int port = 0;     // 0: none written (the scheme's own)
    QString rest;     // path, query and fragment, as written
    // scheme://host[:port]rest: what is dialled, without the user part.
    QString dialUrl() const;
    // The user part's login: its text before the first ":" and after it (further ":" belong to
    // the password), percent-escapes ("%40" for "@", "%2F" for "/") decoded; a "%" not followed
    // by two hex digits stays "%".
    QByteArray loginUser() const;
    QByteArray loginPassword() const;
};
// The transport's rule: why the address is no usable http or https address (empty when it is
// one); parts, when given, gets its parts. An address the transport is handed by the program
// (a picture's address from the back office) may hold "@" in its path: with an unclear user part
// the authority up to the first "/", "?" or "#" is read as the standard reads it, and the
// address is taken when that reading is usable. A login that could not go exactly as written is
// refused: a control character in the decoded user name or password ("%00", "%0A", "%0D"), a ":"
// in the decoded user name. Reasons never quote a character of a user part.
QString HttpAddressProblem(const QString &address, HttpAddress *parts = nullptr);
bool HttpAddressUsable(const QString &address);
// An address the program was given as it may be shown or logged, read as the transport reads
// it: its user part reads "***@", and an "@" in its path leaves its host in view
// ("http://10.0.0.5/img/a@2x.jpg" as it is). Where no host can be read, everything up to the
// last "@" may be a login and reads "***@", as AddressWithoutUserInfo shows it.
QString HttpAddressShown(const QString &address);

// The rule of an address a site writes (the back office's in the wizard, the address switch,
// the stored PW_PlatformUrl, every request of the service clients): the transport's rule, and
// the user part clear of the rest (no "@" or "＠" after the first "/", "?" or "#": a password
// holding those characters is written with %2F, %3F, %23), a host that is not the word "http"
// or "https", and no "#": a request's path goes after the address, and nothing after a "#" is
// ever sent. fixSaid, when given, tells whether the reason says what to change (in the login, the
// path, the "#"); where it does not, the address's form (http://地址:端口/) is the fix.
QString SiteAddressProblem(const QString &address, HttpAddress *parts = nullptr, bool *fixSaid = nullptr);
bool SiteAddressUsable(const QString &address);

// A back-office address as a site writes it: trimmed, and "http://" put before one written
// without a scheme ("127.0.0.1:26040/"). Text that begins with a scheme, also a wrong one
// ("http:/host", "http//host", "htp://host"), keeps it, so that it is refused as such.
QString WithHttpScheme(const QString &typed);

// An address a site writes as it may be shown or logged (ReadAddressText(...).shown()), by the
// site's reading: a user part, clear or not, reads "***@", so that a password written into an
// address never reaches the screen or a log line while the reader still sees that a login is
// written there; the rest stays as written ("http://***@127.0.0.1:26040/").
QString AddressWithoutUserInfo(const QString &address);

// An address edited from its shown form: where typed still holds the "***@" in place of a user
// part and original has a user part, that user part comes back in its place, but only while the
// edit keeps the scheme, host and port (the scheme's own where none is written) that original
// was written with, so that a stored login never goes to another address. Otherwise typed, as
// typed; elsewhere, when given, tells that its "***@" stands before another scheme, host or port
// (or an address that cannot be read), where the login must be written again.
QString WithHiddenUserPart(const QString &typed, const QString &original, bool *elsewhere = nullptr);

// The host of an address as written, after its scheme and user part and before its port and
// path ("192.168.1.5" of "http://op:pw@192.168.1.5:8080/x"); empty when the user part is unclear.
QString AddressHost(const QString &address);
