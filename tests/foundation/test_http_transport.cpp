#include <gtest/gtest.h>

#include "HttpTransport.h"
#include "LoopbackHttpServer.h"
#include "LoopbackSocket.h"
#include "MessagePump.h"
#include "PostedClick.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "FakeBackOffice.h"

namespace {
LoopbackHttpServer::Answer answer(int status, const QByteArray &body, int delayMs = 0)
{
    LoopbackHttpServer::Answer a;
    a.status = status;
    a.body = body;
    a.delayMs = delayMs;
    return a;
}

// Takes one connection on 127.0.0.1, keeps the request's bytes exactly as they arrived and
// answers through respond (by default 200 "ok"). The HTTP server library folds header names and
// drops empty values, and always answers whole; this does neither.
class RawRequestCapture {
public:
    using Respond = std::function<void(int connection)>;
    explicit RawRequestCapture(Respond respond = {}) : m_respond(std::move(respond))
    {
        m_listener = ListenOnLoopback(m_port, 1);
        if (m_listener < 0)
            return;
        m_thread = std::thread([this] { serveOne(); });
    }
    ~RawRequestCapture()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }
    QString url(const char *path = "/x") const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    // Valid once the exchange is over.
    QByteArray bytes() const { return m_bytes; }

private:
    void serveOne()
    {
        const int conn = ::accept(m_listener, nullptr, nullptr);
        if (conn < 0)
            return;
        timeval tv{5, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        char buf[4096];
        while (true) {
            const qsizetype headEnd = m_bytes.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QByteArray head = m_bytes.left(headEnd).toLower();
                const qsizetype at = head.indexOf("\r\ncontent-length:");
                const qsizetype length = at < 0 ? 0 : head.mid(at + 17, head.indexOf("\r", at + 2) - at - 17).trimmed().toLongLong();
                if (m_bytes.size() >= headEnd + 4 + length)
                    break;
            }
            const ssize_t n = ::recv(conn, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            m_bytes.append(buf, n);
        }
        if (m_respond) {
            m_respond(conn);
        } else {
            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(conn, reply, sizeof(reply) - 1, MSG_NOSIGNAL);
        }
        ::close(conn);
    }

    Respond m_respond;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    QByteArray m_bytes;
};

bool sendText(int connection, const QByteArray &text)
{
    return ::send(connection, text.constData(), size_t(text.size()), MSG_NOSIGNAL) == text.size();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The caller's header lines go out as one block, in order, byte for byte.
TEST(HttpTransport, HeaderLinesOnTheWireAreExactlyTheCallers)
{
    RawRequestCapture capture;
    ASSERT_GT(capture.port(), 0);
    HttpRequest req;
    req.method = "POST";
    req.url = QStringLiteral("http://127.0.0.1:%1/getdata").arg(capture.port());
    req.headerLines = {"Content-Type: application/json;charset=UTF-8", "Token: abc.def", "token: abc.def",
                       "X-Empty:", "Connection: close", "X-Forged: a\r\nX-Injected: b"};
    req.body = "{}";
    const HttpResponse res = HttpExchange(req);
    ASSERT_TRUE(res.success()) << res.error.toStdString();
    const QByteArray raw = capture.bytes();
    // A line break inside a value never makes a header line of its own.
    EXPECT_FALSE(raw.contains("\r\nX-Injected:")) << raw.constData();
    EXPECT_TRUE(raw.startsWith("POST /getdata HTTP/1.1\r\n")) << raw.constData();
    EXPECT_TRUE(raw.contains("\r\nContent-Type: application/json;charset=UTF-8\r\nToken: abc.def\r\n"
                             "token: abc.def\r\nX-Empty:\r\nConnection: close\r\n"))
        << raw.constData();
    EXPECT_EQ(raw.count("Content-Type:"), 1) << raw.constData();
    EXPECT_FALSE(raw.contains("Expect:")) << raw.constData();
    EXPECT_TRUE(raw.endsWith("\r\n\r\n{}")) << raw.constData();
}

TEST(HttpTransport, ServerReceivesTargetHeadersAndBody)
{
    LoopbackHttpServer server;
    server.setDefaultAnswer(answer(200, R"({"code":0})"));

    HttpRequest req;
    req.method = "POST";
    req.url = server.baseUrl() + QStringLiteral("/api/weigh/save?plate=%E4%BA%ACA&x=1");
    req.headerLines = {"Content-Type: application/json;charset=UTF-8", "Token: abc.def", "token: abc.def",
                       "Connection: close"};
    req.body = QStringLiteral(R"({"plate":"京A12345","weight":"12.34"})").toUtf8();
    const HttpResponse res = HttpExchange(req);
    ASSERT_TRUE(res.success()) << res.error.toStdString();

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    const auto &r = seen[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/weigh/save?plate=%E4%BA%ACA&x=1");
    EXPECT_EQ(r.body, req.body);
    // Two lines that differ only in the name's case stay two lines.
    EXPECT_EQ(r.headerValues("Token"), std::vector<std::string>{"abc.def"});
    EXPECT_EQ(r.headerValues("token"), std::vector<std::string>{"abc.def"});
    EXPECT_EQ(r.headerValues("Content-Type"), std::vector<std::string>{"application/json;charset=UTF-8"});
    EXPECT_EQ(r.headerValues("Connection"), std::vector<std::string>{"close"});
    EXPECT_TRUE(r.headerValues("Expect").empty());
    EXPECT_EQ(res.body, QByteArray(R"({"code":0})"));
}

TEST(HttpTransport, MethodsVersionAndLargeBodies)
{
    LoopbackHttpServer server;
    server.setDefaultAnswer(answer(200, "ok"));
    QByteArray large(1 << 20, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);

    struct Case { QByteArray method; bool http10; QByteArray body; const char *version; QList<QByteArray> headers; };
    const Case cases[] = {
        {"GET", false, {}, "HTTP/1.1", {}},
        {"POST", false, {}, "HTTP/1.1", {}},     // an empty form post still goes out as POST
        {"POST", true, "a=1", "HTTP/1.0", {}},
        {"POST", false, large, "HTTP/1.1", {"Content-Type: application/octet-stream"}},
    };
    for (const Case &c : cases) {
        server.clearRequests();
        HttpRequest req;
        req.method = c.method;
        req.http10 = c.http10;
        req.body = c.body;
        req.headerLines = c.headers;
        req.url = server.baseUrl() + QStringLiteral("/getdata");
        const HttpResponse res = HttpExchange(req);
        EXPECT_TRUE(res.success()) << c.method.constData() << " " << res.status << " " << res.error.toStdString();
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method.toStdString());
        EXPECT_EQ(seen[0].version, c.version);
        EXPECT_EQ(seen[0].body, c.body) << c.method.constData();
    }
}

// Every status comes back with its body, JSON or not; only 2xx is a success.
TEST(HttpTransport, StatusAndBodyHandedBack)
{
    LoopbackHttpServer server;
    struct Case { int status; QByteArray body; bool success; };
    const Case cases[] = {
        {200, R"({"code":0,"data":{"id":1234567890123456789}})", true},
        {200, QByteArray("<html>gateway\0\xff\xfe", 17), true},
        {204, {}, true},
        {401, R"({"code":401,"msg":"token expired"})", false},
        {404, "<html>Not Found</html>", false},
        {500, QStringLiteral(R"({"code":500,"msg":"服务器错误"})").toUtf8(), false},
        {302, {}, false},   // redirects are not followed
    };
    for (const Case &c : cases) {
        server.setDefaultAnswer(answer(c.status, c.body));
        HttpRequest req;
        req.url = server.baseUrl() + QStringLiteral("/x");
        const HttpResponse res = HttpExchange(req);
        EXPECT_TRUE(res.transportOk) << c.status << " " << res.error.toStdString();
        EXPECT_EQ(res.status, c.status);
        EXPECT_EQ(res.body, c.body) << c.status;
        EXPECT_EQ(res.success(), c.success) << c.status;
        EXPECT_FALSE(res.timedOut);
        EXPECT_TRUE(res.error.isEmpty()) << c.status;
    }
}

TEST(HttpTransport, RefusedConnectionIsAFailureWithTheClientsText)
{
    HttpRequest req;
    req.url = QStringLiteral("http://127.0.0.1:%1/getdata").arg(UnusedLoopbackPort());
    req.connectTimeoutMs = 1500;
    const HttpResponse res = HttpExchange(req);
    EXPECT_FALSE(res.transportOk);
    EXPECT_TRUE(res.refused);
    EXPECT_FALSE(res.timedOut);
    EXPECT_EQ(res.status, 0);
    EXPECT_FALSE(res.error.isEmpty());
    EXPECT_FALSE(res.success());
}

// A peer that accepts and never answers is given up after the read time-out.
TEST(HttpTransport, SilentServerEndsInReadTimeOut)
{
    LoopbackHttpServer server;
    server.setDefaultAnswer(answer(200, R"({"code":0})", 20000));
    HttpRequest req;
    req.url = server.baseUrl() + QStringLiteral("/slow");
    req.connectTimeoutMs = 1500;
    req.readTimeoutMs = 300;
    const HttpResponse res = HttpExchange(req);
    EXPECT_FALSE(res.transportOk);
    EXPECT_TRUE(res.timedOut);
    EXPECT_FALSE(res.refused);
    EXPECT_FALSE(res.error.isEmpty());
    EXPECT_TRUE(res.body.isEmpty());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpTransport, OnlyHttpAndHttpsAddressesAreUsed)
{
    LoopbackHttpServer server;
    server.setDefaultAnswer(answer(200, "ok"));
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(server.port());
    // Each is told as an address it cannot use (not as a broken connection), and a password
    // written into it stays out of the failure text.
    const QString refused[] = {QString(), QStringLiteral("ftp://") + hostPort + "/x", QStringLiteral("file:///etc/hostname"),
                               hostPort + "/x", QStringLiteral("gopher://") + hostPort + "/x",
                               QStringLiteral("op:Pw7731@") + hostPort + "/x", QStringLiteral("http://"),
                               QStringLiteral("http://op:Pw7731@/x")};
    for (const QString &url : refused) {
        HttpRequest req;
        req.url = url;
        const HttpResponse res = HttpExchange(req);
        EXPECT_FALSE(res.transportOk) << url.toStdString();
        EXPECT_TRUE(res.unusableAddress) << url.toStdString();
        EXPECT_FALSE(res.refused) << url.toStdString();
        EXPECT_FALSE(res.error.isEmpty()) << url.toStdString();
        EXPECT_FALSE(res.error.contains(QLatin1String("Pw7731"))) << res.error.toStdString();
    }
    EXPECT_TRUE(server.requests().empty());

    HttpRequest upper;
    upper.url = QStringLiteral("  HTTP://") + hostPort + QStringLiteral("/x  ");
    EXPECT_TRUE(HttpExchange(upper).success());
}

// One rule judges an address for the wizard, the service core and the transport: its answer and
// the address it dials, a dotted-number host always in decimal.
TEST(HttpTransport, AddressRule)
{
    const struct {
        const char *address;
        const char *dialled; // empty: refused
    } cases[] = {
        {"http://127.0.0.010:26040/", "http://127.0.0.10:26040/"},
        {" HTTPS://192.168.001.010/api?x=1#y ", "https://192.168.1.10/api?x=1#y"},
        {"http://Back-Office.example:8080", "http://back-office.example:8080"},
        {"http://op:Sec@ret6@10.0.0.1:26040/", "http://10.0.0.1:26040/"},
        {"http://127.0.0.1:26040/a@b/%41", "http://127.0.0.1:26040/a@b/%41"},
        {"http://10.scale.lan/", "http://10.scale.lan/"},
        {"http://127.0.0.0x10:26040/", ""},
        {"http://192.168.1.1O/", ""},
        {"http://192.168.1.l0/", ""},
        {"http://192.168.1.1e2/", ""},
        {"http://2130706433/", ""},
        {"http://127.1/", ""},
        {"http:/127.0.0.10:26040/", ""},
        {"http:127.0.0.10:26040/", ""},
        {"http://127.0.0.10:99999/", ""},
        {"http://127.0.0.10:26040/pa th", ""},
        {"http://%41/", ""},
        {"http://127.0.0.10:+80/", ""},
        {"http://127.0.0.10:0x50/", ""},
        {"http://127.0.0.10:/", ""},
        {"http://127.0.0.10:26040/%zz", ""},
        {"http://op:pw＠127.0.0.10:26040/", ""},
        {"http://127.0.0.1：26040/", ""},
        {"http://[::1]:26040/", ""},
        {"http://@127.0.0.1/", ""},
    };
    for (const auto &c : cases) {
        HttpAddress parts;
        const QString why = HttpAddressProblem(QString::fromUtf8(c.address), &parts);
        EXPECT_EQ(why.isEmpty(), *c.dialled != 0) << c.address << " " << why.toStdString();
        EXPECT_EQ(HttpAddressUsable(QString::fromUtf8(c.address)), why.isEmpty()) << c.address;
        if (why.isEmpty())
            EXPECT_EQ(parts.dialUrl(), QString::fromUtf8(c.dialled)) << c.address;
    }
    EXPECT_TRUE(HttpAddressProblem(QStringLiteral("http://127.0.0.1：26040/")).contains(QStringLiteral("全角字符“：”")));
}

// A dotted-number host reaches the address its digits name in decimal (127.0.0.010 is
// 127.0.0.10, where the fake back office listens), never the octal 127.0.0.8 where a listener
// waits; a user part goes as the request's login, a password with "@" in it whole.
TEST(HttpTransport, ADottedNumberHostIsDialledInDecimal)
{
    FakeBackOffice office("127.0.0.10");
    office.reply(QStringLiteral("x"), FakeReply::json(R"({"code":0})"));
    int unused = 0;
    const int octal = ListenOnLoopback(unused, 16, "127.0.0.8", office.port());
    ASSERT_GE(octal, 0);
    const struct {
        QString url;
        QByteArray login; // empty: none
    } cases[] = {
        {QStringLiteral("http://127.0.0.010:%1/x").arg(office.port()), {}},
        {QStringLiteral("http://127.000.000.010:%1/x").arg(office.port()), {}},
        {QStringLiteral("http://op:Sec@ret6@127.0.0.010:%1/x").arg(office.port()), "op:Sec@ret6"},
        {QStringLiteral("http://op:Sec%40ret@127.0.0.10:%1/x").arg(office.port()), "op:Sec@ret"},
    };
    for (const auto &c : cases) {
        office.clearRequests();
        HttpRequest req;
        req.url = c.url;
        const HttpResponse res = HttpExchange(req);
        EXPECT_TRUE(res.success()) << c.url.toStdString() << " " << res.error.toStdString();
        ASSERT_EQ(office.requests().size(), 1) << c.url.toStdString();
        EXPECT_EQ(office.requests().first().header("Authorization"),
                  c.login.isEmpty() ? QByteArray() : "Basic " + c.login.toBase64());
    }
    EXPECT_FALSE(ConnectionWaiting(octal));
    ::close(octal);
}

// What an address may show: the user part goes, with or without a scheme before it; the rest
// stays as written.
TEST(HttpTransport, AddressWithoutUserInfo)
{
    const struct {
        const char *address, *shown;
    } cases[] = {
        {"http://127.0.0.1:26000/", "http://127.0.0.1:26000/"},
        {"http://op:pw@127.0.0.1:26000/api", "http://127.0.0.1:26000/api"},
        {"op:pw@127.0.0.1:26000", "127.0.0.1:26000"},
        {"HTTPS://op@host.example:8443/", "HTTPS://host.example:8443/"},
        // The authority ends at the first "/", "?" or "#"; its last "@" (or "＠") ends the user part.
        {"http://op:Sec@ret6@127.0.0.1:26000/", "http://127.0.0.1:26000/"},
        {"http://127.0.0.1:26000/a@b/", "http://127.0.0.1:26000/a@b/"},
        {"http://op:Sec3et＠127.0.0.1:26000/", "http://127.0.0.1:26000/"},
        {"op:pw＠127.0.0.1:26000/x@y", "127.0.0.1:26000/x@y"},
        // A password holding "/" leaves no host before it: all up to the last "@" is hidden.
        {"http://op:p/w@x@10.0.0.1/", "http://***@10.0.0.1/"},
        {"127.0.0.1:26000", "127.0.0.1:26000"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddressWithoutUserInfo(QString::fromUtf8(c.address)), QString::fromUtf8(c.shown)) << c.address;
}

// Pending window messages run before, all through and after the exchange; with no GUI the
// installed hook is what runs.
TEST(HttpTransport, PumpsMessagesBeforeDuringAndAfter)
{
    LoopbackHttpServer server;
    server.setDefaultAnswer(answer(200, "ok", 300));
    std::vector<size_t> requestsSeenByPump;
    SetMessagePumpHook([&] { requestsSeenByPump.push_back(server.requests().size()); });
    HttpRequest req;
    req.url = server.baseUrl() + QStringLiteral("/x");
    const HttpResponse res = HttpExchange(req);
    SetMessagePumpHook({});
    EXPECT_TRUE(res.success());
    ASSERT_FALSE(requestsSeenByPump.empty());
    EXPECT_EQ(requestsSeenByPump.front(), 0u);
    EXPECT_EQ(requestsSeenByPump.back(), 1u);
    // Pumped every few milliseconds while the answer was awaited, not just twice.
    EXPECT_GT(std::count(requestsSeenByPump.begin(), requestsSeenByPump.end(), 1u), 5);
}

// While a request waits for a slow back office, a timer tick and a click posted from outside
// run, in the order they came; the tick may itself make a request (nested, its own client);
// the waiting request still gets its answer.
TEST(HttpTransport, ConsoleRunsWhileARequestWaitsAndRequestsNest)
{
    FakeBackOffice office;
    office.reply(QStringLiteral("slow"), FakeReply::delayed(2000, R"({"code":0,"who":"slow"})"));
    office.reply(QStringLiteral("quick"), FakeReply::json(R"({"code":0,"who":"quick"})"));
    QStringList seen;
    bool tickStarted = false;
    std::atomic<bool> ticked{false};

    PostedClick click(seen);

    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tickStarted || office.count(QStringLiteral("slow")) == 0)
            return; // not yet waiting
        tickStarted = true;
        seen << QStringLiteral("tick");
        HttpRequest nested;
        nested.url = office.baseUrl() + QStringLiteral("quick");
        const HttpResponse res = HttpExchange(nested);
        seen << QStringLiteral("nested %1 %2").arg(res.status).arg(QString::fromUtf8(res.body));
        ticked = true;
    });
    timer.start();

    // The click comes from another thread once the tick has run, as a mouse would post it.
    click.postWhen([&] { return ticked.load(); });

    HttpRequest slow;
    slow.url = office.baseUrl() + QStringLiteral("slow");
    slow.connectTimeoutMs = 5000;
    slow.readTimeoutMs = 5000;
    const HttpResponse res = HttpExchange(slow);
    click.join();
    timer.stop();
    seen << QStringLiteral("answer %1 %2").arg(res.status).arg(QString::fromUtf8(res.body));

    EXPECT_EQ(seen.join(QStringLiteral(" | ")).toStdString(),
              R"(tick | nested 200 {"code":0,"who":"quick"} | click | answer 200 {"code":0,"who":"slow"})");
}

// A peer that sends one byte every 400 ms never lets the read time-out strike; the total limit
// (connect + read time-out) ends an exchange. A download keeps only its idle limit and a
// generous total, so a slow but steady one completes.
TEST(HttpTransport, TricklingPeerEndsAtTheTotalLimitButASteadyDownloadCompletes)
{
    auto trickle = [](int bytes) {
        return [bytes](int connection) {
            if (!sendText(connection, "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes) + "\r\n\r\n"))
                return;
            for (int i = 0; i < bytes && sendText(connection, "x"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
        };
    };
    {
        RawRequestCapture peer(trickle(100)); // 40 s in all
        ASSERT_GT(peer.port(), 0);
        HttpRequest req;
        req.url = peer.url();
        req.connectTimeoutMs = 1000;
        req.readTimeoutMs = 1500;
        QElapsedTimer clock;
        clock.start();
        const HttpResponse res = HttpExchange(req);
        const qint64 took = clock.elapsed();
        EXPECT_FALSE(res.transportOk);
        EXPECT_TRUE(res.timedOut);
        EXPECT_GE(took, 2400);
        EXPECT_LT(took, 10000);
    }
    {
        RawRequestCapture peer(trickle(8)); // about 3 s, beyond 2 x the idle limit
        ASSERT_GT(peer.port(), 0);
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(HttpDownload(peer.url("/slow.jpg"), bytes, &error, 1000)) << error.toStdString();
        EXPECT_EQ(bytes, QByteArray("xxxxxxxx"));
    }
}

// The file appears only when a 2xx answer came whole; otherwise neither it nor a temporary file
// is left, and a file already there stays as it was.
TEST(HttpTransport, DownloadToFileOnlyKeepsWholeAnswers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("package.zip"));
    QByteArray payload(300 * 1024, '\0');
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 13);
    LoopbackHttpServer server;
    server.setAnswer("/package.zip", answer(200, payload));
    server.setAnswer("/gone.zip", answer(404, "missing"));

    QString error;
    ASSERT_TRUE(HttpDownloadToFile(server.baseUrl() + "/package.zip", target, &error)) << error.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), payload);
    file.close();
    EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("package.zip")});

    // A reply announcing more bytes than it sends, then hanging up.
    RawRequestCapture cut([](int connection) { sendText(connection, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\npartial"); });
    struct Case { QString url; QString error; };
    const Case cases[] = {
        {server.baseUrl() + "/gone.zip", QStringLiteral("HTTP 404")},
        {cut.url("/package.zip"), QString()},
        {QStringLiteral("http://127.0.0.1:%1/package.zip").arg(UnusedLoopbackPort()), QString()},
        {QStringLiteral("file:///etc/hostname"), QString()},
    };
    for (const Case &c : cases) {
        error.clear();
        EXPECT_FALSE(HttpDownloadToFile(c.url, target, &error, 2000)) << c.url.toStdString();
        if (c.error.isEmpty())
            EXPECT_FALSE(error.isEmpty()) << c.url.toStdString();
        else
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("package.zip")}) << c.url.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), payload) << c.url.toStdString();
        file.close();
    }

    const QString fresh = folder.filePath(QStringLiteral("fresh.zip"));
    EXPECT_FALSE(HttpDownloadToFile(server.baseUrl() + "/gone.zip", fresh, &error, 2000));
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST(HttpTransport, DownloadFailsOnErrorStatusesAndTransportFailures)
{
    LoopbackHttpServer server;
    server.setAnswer("/ok.png", answer(200, "\x89PNG-bytes"));
    server.setAnswer("/gone.png", answer(404, "missing"));
    server.setAnswer("/boom.png", answer(500, "\x89PNG-error-page"));

    QByteArray bytes;
    QString error;
    EXPECT_TRUE(HttpDownload(server.baseUrl() + "/ok.png", bytes, &error));
    EXPECT_EQ(bytes, QByteArray("\x89PNG-bytes"));

    struct Case { QString url; QString error; };
    const Case cases[] = {
        {server.baseUrl() + "/gone.png", QStringLiteral("HTTP 404")},
        {server.baseUrl() + "/boom.png", QStringLiteral("HTTP 500")},
        {QStringLiteral("http://127.0.0.1:%1/x.png").arg(UnusedLoopbackPort()), QString()},
    };
    for (const Case &c : cases) {
        QByteArray out = "untouched";
        error.clear();
        EXPECT_FALSE(HttpDownload(c.url, out, &error, 1500)) << c.url.toStdString();
        EXPECT_EQ(out, QByteArray("untouched"));
        if (!c.error.isEmpty())
            EXPECT_EQ(error, c.error);
        else
            EXPECT_FALSE(error.isEmpty());
    }
}
