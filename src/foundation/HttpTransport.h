#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// One blocking HTTP exchange over libcurl, one client per request. Pending window messages
// are pumped before and after the exchange (never during). Header lines are sent exactly as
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
};

struct HttpResponse {
    bool transportOk = false;        // an HTTP answer arrived (any status)
    int status = 0;                  // HTTP status; 0 without an answer
    bool timedOut = false;           // connect or read time-out
    bool refused = false;            // the connection could not be made
    QByteArray body;
    QList<QByteArray> headerLines;   // the answer's header lines, without the status line
    QString error;                   // the client's failure text when !transportOk
    bool success() const { return transportOk && status >= 200 && status < 300; }
};

HttpResponse HttpExchange(const HttpRequest &request);
// GET of a file's bytes; false with a reason on a transport failure or a status other than 2xx.
bool HttpDownload(const QString &url, QByteArray &bytes, QString *error = nullptr, int timeoutMs = 10000);
// GET of a file into targetPath: the bytes go to a temporary file beside the target, which
// becomes the target only after a whole 2xx answer (every announced byte arrived). A failure
// leaves neither file. idleTimeoutMs bounds the wait for the next bytes of a stalled server.
bool HttpDownloadToFile(const QString &url, const QString &targetPath, QString *error = nullptr,
                        int idleTimeoutMs = 10000);
