#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include "NetAddress.h"

// One HTTP exchange over libcurl, one client per request, synchronous for its caller. Window
// messages are pumped before, after and all through the wait (every kPumpSliceMs), so the
// console's timers and clicks run meanwhile and may start nested requests (each has its own
// client). Besides the connect and read time-outs every call has a total time limit, so a
// peer that trickles bytes cannot hold it. Header lines are sent exactly as
// given, in order ("Token: a" and "token: a" stay two lines). Only http and https addresses;
// https verifies certificates; redirects are not followed.
struct HttpRequest {
    QByteArray method = "GET";       // "GET" or "POST"
    QString url;
    QList<QByteArray> headerLines;   // "Name: value"
    QByteArray body;                 // sent for POST (also when empty)
    int connectTimeoutMs = 5000;     // to establish the connection
    int readTimeoutMs = 10000;       // longest wait for the answer's next bytes
    bool http10 = false;             // speak HTTP/1.0
    // Limit on the whole call; 0: connect + read time-out.
    int totalTimeoutMs = 0;
    // When set, the answer's body goes here piece by piece instead of into HttpResponse::body;
    // false stops the transfer (a failure).
    std::function<bool(const char *data, qsizetype size)> bodySink;
};

struct HttpResponse {
    bool transportOk = false;        // an HTTP answer arrived (any status)
    int status = 0;                  // HTTP status; 0 without an answer
    bool timedOut = false;           // connect, read or total time-out
    bool refused = false;            // the connection could not be made
    bool unusableAddress = false;    // nothing was sent: the address is no http or https address
    QByteArray body;
    QList<QByteArray> headerLines;   // the answer's header lines, without the status line
    QString error;                   // the client's failure text when !transportOk
    bool success() const { return transportOk && status >= 200 && status < 300; }
};

HttpResponse HttpExchange(const HttpRequest &request);

// The transport takes an address only when HttpAddressUsable (NetAddress.h) holds for it, and
// dials its host as that rule reads it: a dotted-number host in its decimal form, so that curl
// never reads "010" as octal; a user part goes as the login, never in the address curl sees.
// What the transport answers for an address it cannot use, without sending anything: the address
// as it may be shown and why: by the transport's rule and reading (HttpAddressShown), or, with
// why given, by the rule of an address a site writes, shown as one (AddressWithoutUserInfo).
HttpResponse HttpUnusableAddressResponse(const QString &url, const QString &why = QString());

// Total limits of the file downloads: they keep their idle limit (timeoutMs) and may take this
// long in all, generous for a picture or an update package on a slow line.
constexpr int kDownloadTotalLimitMs = 5 * 60 * 1000;
constexpr int kFileDownloadTotalLimitMs = 60 * 60 * 1000;

// GET of a file's bytes; false with a reason on a transport failure or a status other than 2xx.
// timeoutMs bounds the connect and every silence; kDownloadTotalLimitMs the whole download.
bool HttpDownload(const QString &url, QByteArray &bytes, QString *error = nullptr, int timeoutMs = 10000);

// GET of a file straight to disk: written to a temporary file beside targetPath and renamed to
// targetPath only when a 2xx answer arrived whole (every announced byte). A failure, another
// status or a cut transfer leaves no temporary file and targetPath as it was. Only http and
// https. idleTimeoutMs bounds the connect and every silence; kFileDownloadTotalLimitMs the whole.
bool HttpDownloadToFile(const QString &url, const QString &targetPath, QString *error = nullptr,
                        int idleTimeoutMs = 10000);
