#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

#include "HttpTransport.h"

// The one JSON-over-HTTP client core shared by the three back-office units. Each unit
// (UnitPublicWeight, UnitInternalTransfer, UnitHalden2) keeps its own login state as unit
// globals and describes what sets it apart from the others in a ServiceProfile; the address
// rule, the post, the failure mapping and the login are written here once.

// Header values every request carries.
inline constexpr const char *kServiceUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/68.0.3440.106 Safari/537.36";
inline constexpr const char *kServiceAccept = "application/json, text/html, */*";
inline constexpr int kServiceTimeoutMs = 5000;

struct ServiceProfile {
    // Login of the service.
    QString loginPath;                 // "api/sys/login", "sso/login"
    QString logPrefix;                 // put before the login log lines ("" for the main back office)
    // Token expiry on refusals (requests with the token only).
    QString reloginCode;               // the answer code that forces a new login
    QList<int> reloginStatuses;        // HTTP statuses that force a new login
    // The site services write the codes of the error object as texts, the main back office
    // as numbers; the site services also copy a refused answer's code into it.
    bool textCodes = false;
    QString refusedTag;                // tag file of refused answers ("" none)
    QString transportTag;              // tag file of transport failures ("" none)
    bool transportTagDetails = false;  // the transport line also holds the body and the answer
    QString unauthorizedMsg;           // msg of 401/403 with the token
    QString unauthorizedCommonCode;    // _COMMON_CODE_ of 401/403 with the token
    // Payload and paging keys of the service's answers and page queries (for the endpoints).
    QString payloadKey;                // "data" or "result"
    QString pageNumKey;                // "pageNum" or "pageNumber"
    QString pageSizeKey = QStringLiteral("pageSize");
    // Why an endpoint answer cannot be read, in the words of the service's endpoint logs: the
    // first two are followed by the key that is missing.
    QString noObjectText;              // an object is missing
    QString noArrayText;               // an array is missing
    QString badRecordText;             // a record that cannot be read
    bool maskLoggedAnswers = false;    // endpoint answers reach the tag logs with their secrets masked
    // The unit's settings and login state (its globals).
    QString *baseUrl = nullptr;
    QString *loginUser = nullptr;
    QString *loginPassword = nullptr;
    QString *token = nullptr;
    QDateTime *tokenExpiry = nullptr;
    QList<QString *> loginTexts;       // what a login answer fills besides the token (names, client id)
    // The unit's login with its stored settings, kept.
    std::function<bool()> relogin;
    // Lazy login and header lines of the unit (its PrepareRequest routine).
    std::function<void(HttpRequest &, bool withToken)> prepare;
};

// The start values of a unit's login state: address and password as given, user "Admin", no
// token.
void ServiceInitLogin(const ServiceProfile &profile, const QString &baseUrl, const QString &password);
// The folder of the ticket templates, <exe dir>/Excel, made when it is missing.
QString ServiceExcelDir();
// New settings of a unit: address, user and password trimmed, the login state emptied. False
// when the address or the user is blank; otherwise true, or the login's result when doLogin.
bool ServiceConfigure(const ServiceProfile &profile, const QString &url, const QString &user,
                      const QString &password, bool doLogin);
// The header lines every request of a unit starts with, then (withToken) the lazy login when
// the token is due. True when the unit's token lines follow.
bool ServicePrepareWithLogin(const ServiceProfile &profile, HttpRequest &http, bool withToken);

// Address rule: a path holding "http:" or "https:" (in any case) is the address; otherwise base + path, with a
// "/" inserted only when neither side has one (a "/" is never removed, so "/" + "/" gives "//").
QString ServiceBuildUrl(const QString &base, const QString &path);
// The login address: the trimmed base with a closing "/" followed by the login path (a base
// that cannot be used always gets the "/", so that it stays unusable).
QString ServiceLoginUrl(const QString &base, const QString &loginPath);
// Percent-encodes an address the way the station's HTTP client always did: bytes outside
// printable ASCII, the blank and * # % < > + [ ] become "%XX" per UTF-8 byte.
QString ServiceEncodeUrl(const QString &url);
// The address a request is sent to: scheme, user part and host as written (the transport reads
// the user part as the site wrote it), the path and query encoded by ServiceEncodeUrl.
QString ServiceRequestUrl(const QString &address);
// A POST the way the station's client always sent it: HTTP/1.0, one time-out for connecting and
// reading, then the content type and connection lines.
HttpRequest ServicePostRequest(int timeoutMs, const char *contentType, const char *connection);
// The request preparation common to the three services: user agent and accept line. Header
// lines are "Name: value" texts.
void ServicePrepareBase(HttpRequest &http);
// Appends "name: value" when value is not empty.
void AddHeaderLine(HttpRequest &http, const char *name, const QString &value);

// True when a request with the token must log in first: no token, or its expiry has passed.
bool ServiceLoginDue(const QString &token, const QDateTime &expiry);

// The service error object at the start: code -1 and an empty _COMMON_CODE_.
QJsonObject NewServiceErrorObject();

// How one exchange with a service ended, for a caller that tells a technician what to mend.
// The post's response text stays the same whatever happened; this only says why.
struct ServiceOutcome {
    enum Kind {
        NotSent,      // nothing was sent (an empty address, user or body)
        UnusableAddress, // nothing was sent: the transport cannot use the address
        NoConnection, // nothing answers at the address (refused, or the host unknown)
        TimedOut,     // connected or connecting, but no answer within the time-out
        Dropped,      // the connection broke before a whole answer came
        HttpError,    // an HTTP status of 400 or above
        NotJson,      // an answer that is not a JSON object
        Answered,     // the service's JSON object (its code may still refuse)
    };
    Kind kind = NotSent;
    int status = 0;     // the HTTP status when one came
    QString failure;    // the transport's own failure text
    QJsonObject answer; // the answer object when Answered
};
// A back-office address as a site writes it, made the form the transport takes: trimmed, and
// "http://" put before one written without a scheme (the back office's plain http address).
// usable, when given, tells whether the service clients can use it, by the rule of an address a
// site writes (SiteAddressProblem): http or https, a user part clear of the rest, a host that is
// a name or a decimal IPv4 text, a port of 1 to 65535, a path without blanks.
QString ServiceAddress(const QString &typed, bool *usable = nullptr);
// "后台地址 X 不是可用的地址：why" with what would be, X as typed with its user part shown as
// "***@" (AddressWithoutUserInfo); why quotes nothing of a user part.
QString ServiceAddressUnusableText(const QString &address);
// What a technician reads when the exchange at address did not reach the service: an address
// the transport cannot use, nothing answers, a time-out, a broken connection, an HTTP error or an answer that is not the
// service's JSON (a JSON object without "code" included). Empty when the service answered, so
// that its refusal can be told in the caller's own words.
QString ServiceUnreachableText(const ServiceOutcome &outcome, const QString &address);
// The same text, written to the error log with the transport's own words when it is not empty.
QString TellServiceUnreachable(const ServiceOutcome &outcome, const QString &address);

// Where a post writes an answer the service refused: the error log, or, for a call whose refusal
// is an ordinary answer (a lookup that finds nothing), the debug log as information.
enum class RefusalLog { Error, Information };

// One JSON post through the profile; response is the service's answer or the error object;
// outcome, when given, says how the exchange ended.
void ServicePostJson(const ServiceProfile &profile, const QString &base, const QString &path,
                     const QString &jsonText, bool withToken, QString &response, int timeoutMs,
                     RefusalLog refusalLog = RefusalLog::Error, ServiceOutcome *outcome = nullptr);

// The outcome of the login exchange, for the unit to store or reject.
struct ServiceLoginCall {
    QString base, user;    // trimmed
    QJsonObject body;      // the login keys
    bool keep = false;
};
// The login exchange of a unit: base and user trimmed, the user under userKey beside the
// trimmed password.
ServiceLoginCall NewServiceLoginCall(const QString &base, const QString &user, const char *userKey,
                                     const QString &password, bool keep);
// The payload object of a login answer and the `user` object in it; false with failure set
// when either is missing.
bool ServiceLoginParts(const ServiceProfile &profile, const QJsonObject &answer, QJsonObject &payload,
                       QJsonObject &user, QString &failure);
// Posts the login and applies the shared rules. store reads the answer (a successful one) and
// writes the unit's login fields; it answers false without changing anything when the answer
// lacks what it needs. successSuffix, when set, gives the text that follows the success line.
bool ServiceLogin(const ServiceProfile &profile, const ServiceLoginCall &call,
                  const std::function<bool(const QJsonObject &answer, QString &failure)> &store,
                  const std::function<QDateTime()> &expiryAfterLogin,
                  const std::function<void(QString &line, const QString &response)> &successSuffix = {},
                  ServiceOutcome *outcome = nullptr);

// Secrets never reach a log line: every value under a key that names a password, a digest of
// one, a token or a client id is replaced by "***" (at any depth). Texts that are no JSON are
// returned as they are.
QString MaskSecrets(const QString &jsonText);
QString MaskSecrets(const QJsonObject &obj);

// "yyyy-MM-dd HH:mm:ss", the form of every time text the station sends or logs.
QString ServiceTimeText(const QDateTime &time);
QString ServiceNowText();
// Reads a response as a JSON object (an empty object when it is none).
QJsonObject ParseAnswer(const QString &response, bool *ok = nullptr);
