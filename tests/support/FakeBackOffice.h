#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

#include "LoopbackSocket.h" // UnusedLoopbackPort, for the callers that reach it through here

// A scripted HTTP peer on 127.0.0.1 (a free port) standing in for a back-office service or the
// weight service. It records every request exactly as it arrived (method, raw path with any
// "//", every header line in order, body) and answers from a script per path.
//
//   FakeBackOffice office;
//   office.reply("api/sys/login", FakeReply::json(R"({"code":0,"data":{...}})"));
//   office.replyOnce("api/sys/saveBaseWeight", FakeReply::httpStatus(500));
//   PWBaseUrl = office.baseUrl();
//   ... office.requests(), office.requestsTo("api/sys/login") ...
//
// Paths are matched without their leading slashes ("api/x" answers "/api/x" and "//api/x").
// A one-shot reply is used before the standing reply of its path; an unscripted path answers
// 404 with an empty body.

struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json;charset=UTF-8";
    int delayMs = 0;               // wait before answering (bounded by the fake's life)
    bool closeWithoutAnswer = false;
    QByteArray rawAnswer;          // sent as it is in place of an answer, then the line closes

    static FakeReply json(const QByteArray &text, int status = 200);
    static FakeReply json(const QJsonObject &obj, int status = 200);
    static FakeReply httpStatus(int code, const QByteArray &body = QByteArray());
    static FakeReply garbage(const QByteArray &text = "<html><body>gateway</body></html>");
    static FakeReply delayed(int delayMs, const QByteArray &jsonText = R"({"code":0})");
    static FakeReply hangUp();     // the connection closes before any status line
    // A 200 answer announcing announcedLength bytes of body that sends only body, then hangs up.
    static FakeReply cutOff(const QByteArray &body, qsizetype announcedLength);
    // {"code":0,"msg":"ok",<payloadKey>:payload}
    static FakeReply ok(const QJsonValue &payload = QJsonValue(), const QString &payloadKey = QStringLiteral("data"));
};

struct RecordedRequest {
    QByteArray method;
    QByteArray rawPath;                // the request target as sent, e.g. "//api/sys/checkCarNo"
    QByteArray version;                // "HTTP/1.0" or "HTTP/1.1"
    QList<QByteArray> headerLines;     // "Name: value", in the order sent
    QByteArray body;

    // Normalised path without leading slashes.
    QString path() const;
    // Values of the header lines whose name equals name exactly (case-sensitive), in order.
    QList<QByteArray> headerValues(const QByteArray &name) const;
    // First value of a header, name compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The body read as a JSON object (empty when it is none).
    QJsonObject json() const;
};

class FakeBackOffice {
public:
    // host: the loopback address it listens on (127.0.0.1 unless given).
    explicit FakeBackOffice(const char *host = "127.0.0.1");
    ~FakeBackOffice();
    FakeBackOffice(const FakeBackOffice &) = delete;
    FakeBackOffice &operator=(const FakeBackOffice &) = delete;

    int port() const;
    // "http://<host>:<port>/"
    QString baseUrl() const;
    QString baseUrlWithoutSlash() const;

    void reply(const QString &path, const FakeReply &reply);
    void replyOnce(const QString &path, const FakeReply &reply);
    void clearScript();

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int count(const QString &path) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

