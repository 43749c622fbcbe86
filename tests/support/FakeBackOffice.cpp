/*
 * Each request reaching the front is recorded and matched to a scripted reply under one mutex,
 * before anything is sent back. The chosen reply is then parked under a sequence number, which
 * travels to the inner server in an extra header so that its handler can pick up the same reply.
 * Hang-ups and raw answers never go that far, because the front finishes them itself. The waiting
 * loops watch a shared stopping flag, so teardown has to set it before joining any thread.
 */
#include "FakeBackOffice.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QMap>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>
#include <chrono>
#include <mutex>
#include <thread>

// The fake is two pieces on loopback: a small front that reads each request byte for byte
// (cpp-httplib keeps headers in a sorted map, which loses their order and the raw target) and
// records it, and a cpp-httplib server behind it that writes the scripted answer. The front
// forwards the request with "Connection: close" and relays the answer back.

namespace {

// Builds the key used by both script maps and by RecordedRequest::path(). The query is cut off as
// well as the leading slashes, so "//api/x?id=1" becomes "api/x". A trailing slash stays, so
// "api/x/" is a different key.
QString normalise(const QString &path)
{
    QString p = path;
    const int q = p.indexOf(QLatin1Char('?'));
    if (q >= 0)
        p.truncate(q);
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}

void setTimeouts(int fd, int ms)
{
    // Splits milliseconds into seconds and microseconds: 500 gives 0 and 500000, 10000 gives 10
    // and 0.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that
        // has already closed into an error return; without it SIGPIPE could end the whole test
        // process.
        const ssize_t n = ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

FakeReply FakeReply::json(const QByteArray &text, int status)
{
    FakeReply r;
    r.status = status;
    r.body = text;
    return r;
}

FakeReply FakeReply::json(const QJsonObject &obj, int status)
{
    return json(QJsonDocument(obj).toJson(QJsonDocument::Compact), status);
}

FakeReply FakeReply::httpStatus(int code, const QByteArray &body)
{
    FakeReply r;
    r.status = code;
    r.body = body;
    r.contentType = "text/html";
    return r;
}

FakeReply FakeReply::garbage(const QByteArray &text)
{
    // The status stays at the default 200, so the caller sees a successful answer whose body is
    // not the JSON it expects.
    FakeReply r;
    r.body = text;
    r.contentType = "text/html";
    return r;
}

FakeReply FakeReply::delayed(int delayMs, const QByteArray &jsonText)
{
    FakeReply r = json(jsonText);
    r.delayMs = delayMs;
    return r;
}

FakeReply FakeReply::hangUp()
{
    FakeReply r;
    r.closeWithoutAnswer = true;
    return r;
}

FakeReply FakeReply::cutOff(const QByteArray &body, qsizetype announcedLength)
{
    FakeReply r;
    // Written as raw bytes because httplib would set Content-Length from the real body. With body
    // "abc" and an announced length of 10, the reader is still waiting for seven bytes when the
    // connection closes.
    r.rawAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                  + QByteArray::number(announcedLength) + "\r\nConnection: close\r\n\r\n" + body;
    return r;
}

FakeReply FakeReply::ok(const QJsonValue &payload, const QString &payloadKey)
{
    QJsonObject obj{{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("ok")}};
    // A null or undefined payload leaves the key out altogether, so ok() without arguments gives
    // only code and msg.
    if (!payload.isUndefined() && !payload.isNull())
        obj.insert(payloadKey, payload);
    return json(obj);
}

QString RecordedRequest::path() const
{
    return normalise(QString::fromUtf8(rawPath));
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> out;
    for (const QByteArray &line : headerLines) {
        const int colon = line.indexOf(':');
        // A line without a colon, or with nothing before it, is skipped. The name is compared as
        // sent, so a test can check its exact spelling.
        if (colon > 0 && line.left(colon) == name)
            out.append(line.mid(colon + 1).trimmed());
    }
    return out;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const QByteArray &line : headerLines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

QJsonObject RecordedRequest::json() const
{
    // Text that does not parse, or a JSON array, ends up as an empty object rather than an error.
    return QJsonDocument::fromJson(body).object();
}

// The mutex guards the script maps, the recorded list, the pending replies, the sequence counter
// and the growth of the connection list. The front thread, the connection threads and the httplib
// handlers all work on this one object.
struct FakeBackOffice::Impl {
    mutable std::mutex mutex;
    QMap<QString, FakeReply> standing;
    QMap<QString, QList<FakeReply>> once;
    QList<RecordedRequest> recorded;
    QMap<int, FakeReply> pending; // by sequence number, for the server behind the front
    int nextSeq = 0;

    // Atomic because the loops read it without taking the mutex.
    std::atomic<bool> stopping{false};
    int frontFd = -1;
    int frontPort = 0;
    QString host;
    int backPort = 0;
    httplib::Server back;
    std::thread frontThread;
    std::thread backThread;
    std::vector<std::thread> connections; // one per accepted connection, joined at the end

    // The caller must hold the mutex, since a one-shot reply is removed from its queue here.
    FakeReply resolve(const QString &path)
    {
        const QString key = normalise(path);
        auto it = once.find(key);
        // A used-up queue stays in the map as an empty list, so finding the key is not enough
        // before takeFirst().
        if (it != once.end() && !it->isEmpty()) {
            FakeReply r = it->takeFirst();
            return r;
        }
        auto s = standing.find(key);
        if (s != standing.end())
            return *s;
        return FakeReply::httpStatus(404);
    }

    // Sleeps in slices of 10 ms, so that teardown does not have to wait out a long scripted delay.
    void sleepBounded(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Reads one request: the head up to the blank line, then Content-Length bytes of body.
    bool readRequest(int fd, QByteArray &head, QByteArray &body)
    {
        QByteArray data;
        char buf[8192];
        int headEnd = -1;
        while (headEnd < 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            data.append(buf, n);
            // Searches everything received so far, because the blank line may be split across two
            // reads.
            headEnd = data.indexOf("\r\n\r\n");
            if (data.size() > 1 << 20)
                return false;
        }
        head = data.left(headEnd);
        // The last read may already have brought part of the body; those bytes are kept and the
        // loop below fetches only the rest.
        body = data.mid(headEnd + 4);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            // 15 is the length of "content-length:". Without such a header the length stays 0 and
            // no more body is read.
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        }
        while (body.size() < length) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            body.append(buf, n);
        }
        return true;
    }

    // Runs on the connection's own thread. It can return at any point without closing the client
    // socket, because the lambda in frontLoop does that afterwards.
    void serveOne(int client)
    {
        setTimeouts(client, 10000);
        QByteArray head, body;
        if (!readRequest(client, head, body))
            return;
        QList<QByteArray> lines = head.split('\n');
        for (QByteArray &l : lines)
            if (l.endsWith('\r'))
                l.chop(1);
        // value() gives an empty string for a missing part, so a malformed request line is still
        // recorded.
        const QList<QByteArray> first = lines.value(0).split(' ');
        RecordedRequest rec;
        rec.method = first.value(0);
        rec.rawPath = first.value(1);
        rec.version = first.value(2);
        for (int i = 1; i < lines.size(); ++i)
            if (!lines.at(i).isEmpty())
                rec.headerLines.append(lines.at(i));
        rec.body = body;

        FakeReply reply;
        int seq = 0;
        {
            // Recording, choosing and parking share one lock, so one-shot replies are used up in
            // the order the requests are recorded, and the parked reply exists before the handler
            // asks for it.
            std::lock_guard<std::mutex> lock(mutex);
            recorded.append(rec);
            reply = resolve(QString::fromUtf8(rec.rawPath));
            seq = ++nextSeq;
            pending.insert(seq, reply);
        }
        if (reply.closeWithoutAnswer)
            return;
        if (!reply.rawAnswer.isEmpty()) {
            sendAll(client, reply.rawAnswer);
            return;
        }

        // Forward to the server behind, asking it to close after its answer.
        QByteArray forward = lines.value(0) + "\r\n";
        for (const QByteArray &l : rec.headerLines) {
            // The client's own Connection header is dropped so that it cannot contradict the
            // "close" added below. The read loop depends on that close to know where the answer
            // ends.
            const QByteArray name = l.left(l.indexOf(':')).trimmed().toLower();
            if (name != "connection")
                forward += l + "\r\n";
        }
        forward += "Connection: close\r\nX-Fake-Seq: " + QByteArray::number(seq) + "\r\n\r\n" + body;
        // Paths with "//" are sent to the server behind as a plain path (its router and the
        // recorded raw target are independent).
        const int backFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (backFd < 0)
            return;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(backPort));
        // The short timeout lets the read loop wake up and look at the stopping flag.
        setTimeouts(backFd, 500);
        QByteArray answer;
        if (::connect(backFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && sendAll(backFd, forward)) {
            char buf[8192];
            while (!stopping) {
                const ssize_t n = ::recv(backFd, buf, sizeof buf, 0);
                if (n > 0) {
                    answer.append(buf, n);
                    continue;
                }
                if (n == 0)
                    break;
                // A timeout only means that the answer is not ready: a reply delayed by 2000 ms
                // passes through here about four times before data arrives.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    break;
            }
        }
        ::close(backFd);
        if (!stopping)
            sendAll(client, answer);
    }

    void frontLoop()
    {
        while (!stopping) {
            const int client = ::accept4(frontFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (stopping)
                    break;
                continue;
            }
            // One thread per connection, so that a delayed answer holds up no other request.
            std::lock_guard<std::mutex> lock(mutex);
            // The vector is walked by the destructor only after the front thread has been joined,
            // so no entry is added during that walk.
            connections.emplace_back([this, client] {
                serveOne(client);
                ::shutdown(client, SHUT_RDWR);
                ::close(client);
            });
        }
    }

    void answer(const httplib::Request &req, httplib::Response &res)
    {
        FakeReply reply;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const int seq = QByteArray::fromStdString(req.get_header_value("X-Fake-Seq")).toInt();
            // take() removes the entry, so a parked reply is served once. The lock ends before the
            // delay, otherwise one slow reply would block all other requests.
            reply = pending.take(seq);
        }
        if (reply.delayMs > 0)
            sleepBounded(reply.delayMs);
        res.status = reply.status;
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }
};

// The handlers are registered and the inner port is known before the front starts accepting,
// because serveOne connects to that port. The threads hold a plain pointer to Impl, which stays
// valid since the destructor joins them before Impl is released.
FakeBackOffice::FakeBackOffice(const char *host) : d(std::make_unique<Impl>())
{
    d->host = QString::fromLatin1(host);
    Impl *impl = d.get();
    auto handler = [impl](const httplib::Request &req, httplib::Response &res) { impl->answer(req, res); };
    d->back.Post(".*", handler);
    d->back.Get(".*", handler);
    d->back.Put(".*", handler);
    d->back.Delete(".*", handler);
    d->backPort = d->back.bind_to_any_port("127.0.0.1");
    d->backThread = std::thread([impl] { impl->back.listen_after_bind(); });
    d->frontFd = ListenOnLoopback(d->frontPort, 16, host);
    d->frontThread = std::thread([impl] { impl->frontLoop(); });
    // Waits at most 200 times 5 ms, about one second, for the inner server to run.
    for (int i = 0; i < 200 && !d->back.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The order matters. The flag is set first, then shutting down the listening socket wakes the
// blocked accept. With the front thread joined, no new connections can appear, and the inner
// server stops last because connection threads may still be reading from it.
FakeBackOffice::~FakeBackOffice()
{
    d->stopping = true;
    ::shutdown(d->frontFd, SHUT_RDWR);
    ::close(d->frontFd);
    if (d->frontThread.joinable())
        d->frontThread.join();
    for (std::thread &t : d->connections)
        if (t.joinable())
            t.join();
    d->back.stop();
    if (d->backThread.joinable())
        d->backThread.join();
}

int FakeBackOffice::port() const { return d->frontPort; }

QString FakeBackOffice::baseUrl() const { return baseUrlWithoutSlash() + QLatin1Char('/'); }

QString FakeBackOffice::baseUrlWithoutSlash() const
{
    return QStringLiteral("http://%1:%2").arg(d->host).arg(d->frontPort);
}

void FakeBackOffice::reply(const QString &path, const FakeReply &reply)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A second call for the same path replaces the earlier standing reply, whereas replyOnce adds
    // to a queue.
    d->standing.insert(normalise(path), reply);
}

void FakeBackOffice::replyOnce(const QString &path, const FakeReply &reply)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->once[normalise(path)].append(reply);
}

// Recorded requests are kept, and a reply already chosen for a request in progress is still
// delivered.
void FakeBackOffice::clearScript()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->standing.clear();
    d->once.clear();
}

// Returns a copy, so the caller can go through it while further requests arrive.
QList<RecordedRequest> FakeBackOffice::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->recorded;
}

QList<RecordedRequest> FakeBackOffice::requestsTo(const QString &path) const
{
    const QString key = normalise(path);
    QList<RecordedRequest> out;
    // requests() takes the mutex itself. Holding it here as well would deadlock, as std::mutex is
    // not recursive.
    for (const RecordedRequest &r : requests())
        if (r.path() == key)
            out.append(r);
    return out;
}

int FakeBackOffice::count(const QString &path) const
{
    return static_cast<int>(requestsTo(path).size());
}

void FakeBackOffice::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->recorded.clear();
}

