#include <gtest/gtest.h>

#include "HttpTransport.h"
#include "LoopbackHttpServer.h"
#include "LoopbackSocket.h"
#include "MessagePump.h"
#include "PostedClick.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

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
        {"http://127.0.0.1:26040/a/%41", "http://127.0.0.1:26040/a/%41"},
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
        {"http://0x7f000010/", ""},
        // A mistyped scheme is never read as a host.
        {"http//127.0.0.1:26040/", ""},
        {"htp://127.0.0.1:26040/", ""},
        {"htp//127.0.0.1:26040/", ""},
        {"https:\\\\127.0.0.1/", ""},
    };
    for (const auto &c : cases) {
        HttpAddress parts;
        const QString why = HttpAddressProblem(QString::fromUtf8(c.address), &parts);
        EXPECT_EQ(why.isEmpty(), *c.dialled != 0) << c.address << " " << why.toStdString();
        EXPECT_EQ(HttpAddressUsable(QString::fromUtf8(c.address)), why.isEmpty()) << c.address;
        // What a site writes is taken the same way (it differs only where an "@" follows the
        // path's beginning, the host is "http" or a "#" is written, below).
        if (!QByteArray(c.address).contains('#'))
            EXPECT_EQ(SiteAddressProblem(QString::fromUtf8(c.address)), why) << c.address;
        if (why.isEmpty())
            EXPECT_EQ(parts.dialUrl(), QString::fromUtf8(c.dialled)) << c.address;
    }
    EXPECT_TRUE(HttpAddressProblem(QStringLiteral("http://127.0.0.1：26040/")).contains(QStringLiteral("全角字符“：”")));
}

// An "@" after the first "/", "?" or "#": in a picture's address from the back office it is part
// of the path, and the transport takes it as the standard reads it; in an address a site writes
// it cannot be told from a password holding "/", so that address is refused, and so is a host
// made of the scheme's word. The reasons name the typed scheme and quote no user part.
TEST(HttpTransport, SiteAddressesAreRefusedWhereTheUserPartIsUnclear)
{
    const struct {
        const char *address, *transportDials, *siteReason;
    } cases[] = {
        {"http://10.0.0.5/img/a@2x.jpg", "http://10.0.0.5/img/a@2x.jpg", "分不清用户名、密码与主机"},
        {"http://127.0.0.1:26000/a@b/", "http://127.0.0.1:26000/a@b/", "分不清用户名、密码与主机"},
        {"http://op:2024/x@10.0.0.5/", "http://op:2024/x@10.0.0.5/", "分不清用户名、密码与主机"},
        {"http://op:Qz/Wy@10.0.0.5:26040/", "", "分不清用户名、密码与主机"},
        {"http://op:Qz?Wy@10.0.0.5/", "", "分不清用户名、密码与主机"},
        {"http://op:Qz#Wy@10.0.0.5/", "", "分不清用户名、密码与主机"},
        {"http://op:Qz%2FWy@10.0.0.5/", "http://10.0.0.5/", ""},
        {"http://http/", "http://http/", "主机“http”是协议名"},
        {"HTTPS://HTTPS:8443/", "https://https:8443/", "主机“https”是协议名"},
        {"http//op:QzWy@10.0.0.5/", "", "开头“http//”应为“http://”"},
        {"http:/op:QzWy@10.0.0.5/", "", "开头“http:/”应为“http://”"},
        {"HTTP:op:QzWy@10.0.0.5/", "", "开头“HTTP:”应为“http://”"},
        {"htp//10.0.0.5/", "", "开头“htp//”应为“http://”或“https://”"},
        {"htp://op:QzWy@10.0.0.5/", "", "只支持 http 或 https 地址"},
        // A scheme typo is told as one, also before a login.
        {"htp//op:QzWy@10.0.0.5/", "", "开头“htp//”应为“http://”或“https://”"},
        // Nothing after a "#" would be sent, so a site's address holds none.
        {"http://10.0.0.5:26040#/login", "http://10.0.0.5:26040#/login", "地址中不能有“#”"},
        {"http://10.0.0.5:26040/#/login", "http://10.0.0.5:26040/#/login", "地址中不能有“#”"},
        {"http://op:QzWy@10.0.0.5/api?x=1#y", "http://10.0.0.5/api?x=1#y", "地址中不能有“#”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromUtf8(c.address);
        HttpAddress parts;
        const QString transport = HttpAddressProblem(address, &parts);
        EXPECT_EQ(transport.isEmpty(), *c.transportDials != 0) << transport.toStdString();
        if (transport.isEmpty())
            EXPECT_EQ(parts.dialUrl(), QString::fromUtf8(c.transportDials));
        const QString site = SiteAddressProblem(address);
        EXPECT_EQ(site.isEmpty(), *c.siteReason == 0) << site.toStdString();
        EXPECT_TRUE(site.contains(QString::fromUtf8(c.siteReason))) << site.toStdString();
        for (const QString &text : {transport, site, HttpUnusableAddressResponse(address, site).error}) {
            EXPECT_FALSE(text.contains(QLatin1String("Qz")) || text.contains(QLatin1String("Wy"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("2024"))) << text.toStdString();
        }
    }
    // "http://" is put only before text that begins with no scheme, never before a typo.
    const struct {
        const char *typed, *taken;
    } typed[] = {{"127.0.0.1:26040/", "http://127.0.0.1:26040/"},
                 {"op:pw@10.0.0.5", "http://op:pw@10.0.0.5"},
                 {"localhost:26040", "http://localhost:26040"},
                 {"http//10.0.0.5/", "http//10.0.0.5/"},
                 {"HTTP:10.0.0.5/", "HTTP:10.0.0.5/"},
                 {"htp//10.0.0.5/", "htp//10.0.0.5/"},
                 {"htp://10.0.0.5/", "htp://10.0.0.5/"},
                 {"htp//op:pw@10.0.0.5/", "htp//op:pw@10.0.0.5/"},
                 {"op:/pw@10.0.0.5/", "http://op:/pw@10.0.0.5/"}};
    for (const auto &t : typed)
        EXPECT_EQ(WithHttpScheme(QString::fromUtf8(t.typed)), QString::fromUtf8(t.taken)) << t.typed;
}

namespace {
// The rule of an address a site writes, as the README states it, written apart from the
// station's reader and as strictly as it reads.
struct ReferenceAddress {
    bool usable = false;
    QString dialled, userInfo;
};

ReferenceAddress referenceRead(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^(https?)://"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pathStart(QStringLiteral("[/?#]"));
    static const QRegularExpression hostPortRule(QStringLiteral("^([A-Za-z0-9.-]+)(?::([0-9]{1,5}))?$"));
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,3}$"));
    ReferenceAddress refused;
    const QRegularExpressionMatch m = scheme.match(text);
    if (!m.hasMatch())
        return refused;
    const QString afterScheme = text.mid(m.capturedLength());
    const qsizetype at = std::max(afterScheme.lastIndexOf(u'@'), afterScheme.lastIndexOf(QChar(0xFF20)));
    const qsizetype path = afterScheme.indexOf(pathStart);
    if (at >= 0 && (at == 0 || afterScheme.at(at) != u'@' || (path >= 0 && path < at)))
        return refused;
    const QString afterUser = afterScheme.mid(at + 1);
    const qsizetype end = afterUser.indexOf(pathStart);
    const QRegularExpressionMatch hp = hostPortRule.match(end < 0 ? afterUser : afterUser.left(end));
    if (!hp.hasMatch())
        return refused;
    const QString port = hp.captured(2);
    if (!port.isEmpty() && (port.toInt() < 1 || port.toInt() > 65535))
        return refused;
    const QStringList labels = hp.captured(1).split(u'.');
    const qsizetype numbers = std::count_if(labels.begin(), labels.end(), [&](const QString &l) {
        return !l.isEmpty() && std::all_of(l.begin(), l.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    });
    QString host;
    if ((!labels.last().isEmpty() && labels.last().at(0).isDigit()) || (labels.size() == 4 && numbers >= 3)) {
        if (labels.size() != 4)
            return refused;
        QStringList parts;
        for (const QString &l : labels) {
            if (!decimal.match(l).hasMatch() || l.toInt() > 255)
                return refused;
            parts << QString::number(l.toInt());
        }
        host = parts.join(u'.');
    } else {
        for (const QString &l : labels)
            if (!label.match(l).hasMatch())
                return refused;
        host = hp.captured(1).toLower();
        if (host.size() > 253 || host == QLatin1String("http") || host == QLatin1String("https"))
            return refused;
    }
    const QString rest = end < 0 ? QString() : afterUser.mid(end);
    if (rest.contains(u'#'))
        return refused;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace())
            return refused;
        static const QRegularExpression escape(QStringLiteral("^%[0-9A-Fa-f]{2}"));
        if (c == u'%' && !escape.match(rest.mid(i)).hasMatch())
            return refused;
    }
    ReferenceAddress read;
    read.usable = true;
    read.userInfo = at >= 0 ? afterScheme.left(at) : QString();
    read.dialled = m.captured(1).toLower() + QLatin1String("://") + host + (port.isEmpty() ? QString() : QLatin1Char(':') + QString::number(port.toInt())) + rest;
    return read;
}
} // namespace

// Addresses made of every scheme, user part, host, port and path form a site has written or
// mistyped: the station's rule agrees with the strict reference (taken or refused, the address it
// dials, the login it sends); the transport takes whatever the site's rule takes and dials the
// same; and no text that shows or refuses an address holds a character of its user part.
TEST(HttpTransport, SiteRuleAgreesWithAStrictReferenceAndShowsNoUserPart)
{
    const QStringList schemes = {"http://", "HTTPS://", "http:/", "http//", "http:", "htp://", "htp//", ""};
    const QStringList users = {"",           "Uv:QzWy@",   "Uv@",          "Uv:Qz@Wy@",    "Uv:Qz/Wy@",
                               "Uv:Qz?Wy@",  "Uv:Qz#Wy@",  "Uv:Qz%Wy@",    "Uv:Qz%2FWy@",  QStringLiteral("Uv:QzWy＠"),
                               "@",          "Uv:20246/Qz@"};
    const QStringList hosts = {"127.0.0.1", "127.0.0.010", "0x7f000010", "127.1",  "10.scale.lan", "localhost",
                               "http",      "2130706433",  "192.168.1.1O", "-x.example", QStringLiteral("１27.0.0.1"), ""};
    const QStringList ports = {"", ":26040", ":0", ":99999", ":", QStringLiteral("：80")};
    const QStringList rests = {"", "/", "/api?x=1#y", "/a@b", "/pa th", "/%zz", QStringLiteral("/＠x")};
    int taken = 0;
    for (const QString &scheme : schemes)
        for (const QString &user : users)
            for (const QString &host : hosts)
                for (const QString &port : ports)
                    for (const QString &rest : rests) {
                        const QString address = scheme + user + host + port + rest;
                        HttpAddress parts;
                        const QString why = SiteAddressProblem(address, &parts);
                        const ReferenceAddress ref = referenceRead(address);
                        ASSERT_EQ(why.isEmpty(), ref.usable) << address.toStdString() << " " << why.toStdString();
                        HttpAddress dialled;
                        const QString transport = HttpAddressProblem(address, &dialled);
                        if (ref.usable) {
                            ++taken;
                            ASSERT_EQ(parts.dialUrl(), ref.dialled) << address.toStdString();
                            ASSERT_EQ(parts.userInfo, ref.userInfo) << address.toStdString();
                            ASSERT_TRUE(transport.isEmpty()) << address.toStdString();
                            ASSERT_EQ(dialled.dialUrl(), ref.dialled) << address.toStdString();
                        }
                        if (user.isEmpty())
                            continue;
                        for (const QString &text : {AddressWithoutUserInfo(address), why, transport,
                                                    HttpUnusableAddressResponse(address, why).error}) {
                            for (const char *secret : {"Uv", "Qz", "Wy", "20246"})
                                ASSERT_FALSE(text.contains(QLatin1String(secret)))
                                    << address.toStdString() << " -> " << text.toStdString();
                        }
                    }
    EXPECT_GT(taken, 100);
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
        // A "%" that begins no escape is the password's own.
        {QStringLiteral("http://op:50%off%2F%zz@127.0.0.10:%1/x").arg(office.port()), "op:50%off/%zz"},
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

// A login goes exactly as written or not at all: the listener decodes what arrives. An escape
// stands for its byte wherever it stands (the last three characters of the password too); the
// password is everything after the user name's ":", further ":" included. A control character,
// written or as an escape, would cut the login short or add a header line, and a ":" in the user
// name would move a part of it into the password: such an address is refused by both rules,
// naming the user name or the password, quoting nothing of them, and nothing is sent.
TEST(HttpTransport, ALoginIsSentAsWrittenOrRefused)
{
    FakeBackOffice office;
    office.reply(QStringLiteral("x"), FakeReply::json(R"({"code":0})"));
    const struct {
        const char *user;
        QByteArray login;   // as it arrives; empty: refused
        const char *reason; // names the field
    } cases[] = {
        {"op:Qz%40Wy", "op:Qz@Wy", ""},
        {"op:Qz%2FWy", "op:Qz/Wy", ""},
        {"op:QzWy%41", "op:QzWyA", ""},
        {"op:a:b", "op:a:b", ""},
        {"op:Qz%3AWy", "op:Qz:Wy", ""},
        {"op:Qz%00Wy", {}, "地址中的密码含有控制字符"},
        {"op:Qz%0AWy", {}, "地址中的密码含有控制字符"},
        {"op:QzWy%0D", {}, "地址中的密码含有控制字符"},
        {"Q%00z:Wy", {}, "地址中的用户名含有控制字符"},
        {"Qz%0D%0AX-Injected: 1:Wy", {}, "地址中的用户名含有控制字符"},
        {"Q%3Az:Wy", {}, "地址中的用户名含有“:”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        office.clearRequests();
        HttpRequest req;
        req.url = QStringLiteral("http://%1@127.0.0.1:%2/x").arg(QString::fromUtf8(c.user), QString::number(office.port()));
        const HttpResponse res = HttpExchange(req);
        EXPECT_EQ(SiteAddressProblem(req.url), HttpAddressProblem(req.url));
        if (c.login.isEmpty()) {
            EXPECT_TRUE(res.unusableAddress);
            EXPECT_TRUE(res.error.contains(QString::fromUtf8(c.reason))) << res.error.toStdString();
            EXPECT_FALSE(res.error.contains(QLatin1String("Qz")) || res.error.contains(QLatin1String("Wy")))
                << res.error.toStdString();
            EXPECT_TRUE(office.requests().isEmpty());
            continue;
        }
        EXPECT_TRUE(res.success()) << res.error.toStdString();
        ASSERT_EQ(office.requests().size(), 1);
        EXPECT_EQ(QByteArray::fromBase64(office.requests().first().header("Authorization").mid(6)), c.login);
    }
}

// What an address may show: the user part, clear or not, reads "***@", with or without a scheme
// before it; the rest stays as written. Everything up to the address's last "@" or "＠" is hidden.
TEST(HttpTransport, AddressWithoutUserInfo)
{
    const struct {
        const char *address, *shown;
    } cases[] = {
        {"http://127.0.0.1:26000/", "http://127.0.0.1:26000/"},
        {"http://op:pw@127.0.0.1:26000/api", "http://***@127.0.0.1:26000/api"},
        {"op:pw@127.0.0.1:26000", "***@127.0.0.1:26000"},
        {"HTTPS://op@host.example:8443/", "HTTPS://***@host.example:8443/"},
        {"http://op:Sec@ret6@127.0.0.1:26000/", "http://***@127.0.0.1:26000/"},
        {"http://127.0.0.1:26000/a@b/", "http://***@b/"},
        {"http://op:Sec3et＠127.0.0.1:26000/", "http://***@127.0.0.1:26000/"},
        {"op:pw＠127.0.0.1:26000/x@y", "***@y"},
        {"http://op:p/w@x@10.0.0.1/", "http://***@10.0.0.1/"},
        {"http://op:Qa2#x@10.0.0.1:40457/", "http://***@10.0.0.1:40457/"},
        {"http//op:pw@10.0.0.1/", "http//***@10.0.0.1/"},
        {"http:/op:pw@10.0.0.1/", "http:/***@10.0.0.1/"},
        {"htp://op:pw@10.0.0.1/", "htp://***@10.0.0.1/"},
        {"htp//op:pw@10.0.0.1/", "htp//***@10.0.0.1/"},
        {"127.0.0.1:26000", "127.0.0.1:26000"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddressWithoutUserInfo(QString::fromUtf8(c.address)), QString::fromUtf8(c.shown)) << c.address;
    // An edit of the shown form that keeps "***@" keeps the user part written there while the
    // scheme, host and port stay; before another, it keeps none and says so.
    const QString stored = QStringLiteral("http://op:pw@10.0.0.1:26000/");
    EXPECT_EQ(WithHiddenUserPart(QStringLiteral("http://***@10.0.0.1:26000/api/"), stored), QStringLiteral("http://op:pw@10.0.0.1:26000/api/"));
    bool elsewhere = false;
    EXPECT_EQ(WithHiddenUserPart(QStringLiteral("http://***@10.0.0.2:26000/"), stored, &elsewhere), QStringLiteral("http://***@10.0.0.2:26000/"));
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(WithHiddenUserPart(QStringLiteral("http://10.0.0.2:26000/"), stored), QStringLiteral("http://10.0.0.2:26000/"));
    EXPECT_EQ(WithHiddenUserPart(QStringLiteral("http://me:x@10.0.0.2/"), stored), QStringLiteral("http://me:x@10.0.0.2/"));
    EXPECT_EQ(WithHiddenUserPart(QStringLiteral("http://***@10.0.0.2/"), QStringLiteral("http://10.0.0.1/")),
              QStringLiteral("http://***@10.0.0.2/"));
}

// A hidden login comes back for an edit of the shown address exactly where the edit dials the
// scheme, host and port the login was stored with, judged by what is dialled (the host in its
// decimal or lower-case form, the scheme's own port where none is written): swept over schemes,
// hosts, ports and paths; every other edit keeps none of it and says so.
TEST(HttpTransport, AHiddenLoginComesBackOnlyForTheAddressItWasStoredWith)
{
    const auto origin = [](const QString &address) {
        HttpAddress parts;
        if (!SiteAddressProblem(WithHttpScheme(address), &parts).isEmpty())
            return QString();
        const QUrl url(parts.dialUrl());
        return url.scheme() + QLatin1Char('|') + url.host() + QLatin1Char('|')
               + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    };
    const QStringList stored = {"http://op:St0red@127.0.0.1/", "HTTPS://op:St0red@Backoffice.example:8443/api",
                                "op:St0red@10.0.0.1:26000"};
    const QStringList schemes = {"", "http://", "HTTP://", "https://", "http:/", "htp//"};
    const QStringList hosts = {"127.0.0.1", "127.0.0.001", "127.0.0.10", "backoffice.example", "BACKOFFICE.example",
                               "10.0.0.1", "10.0.0.01", "localhost"};
    const QStringList ports = {"", ":80", ":443", ":8443", ":26000", ":26001", ":99999"};
    const QStringList rests = {"", "/", "/api/"};
    int kept = 0, refused = 0;
    for (const QString &was : stored)
        for (const QString &scheme : schemes)
            for (const QString &host : hosts)
                for (const QString &port : ports)
                    for (const QString &rest : rests) {
                        const QString typed = scheme + QStringLiteral("***@") + host + port + rest;
                        bool elsewhere = false;
                        const QString edited = WithHiddenUserPart(typed, was, &elsewhere);
                        const bool same = !origin(typed).isEmpty() && origin(typed) == origin(was);
                        ASSERT_EQ(edited.contains(QLatin1String("St0red")), same) << typed.toStdString() << " for " << was.toStdString();
                        ASSERT_EQ(elsewhere, !same) << typed.toStdString() << " for " << was.toStdString();
                        if (same) {
                            ++kept;
                            ASSERT_EQ(origin(edited), origin(was));
                        } else {
                            ++refused;
                            ASSERT_EQ(edited, typed);
                        }
                    }
    EXPECT_GT(kept, 20);
    EXPECT_GT(refused, 1000);
}

// An address the program was given (a picture's, a download's) is shown and logged as the
// transport reads it: an "@" in its path leaves its host in view, its user part reads "***@".
// Where no host can be read, everything up to its last "@" may be a login and stays hidden.
TEST(HttpTransport, AProgramGivenAddressIsShownAsItIsRead)
{
    const struct {
        const char *address, *shown;
    } cases[] = {
        {"http://10.0.0.5/img/a@2x.jpg", "http://10.0.0.5/img/a@2x.jpg"},
        {" http://10.0.0.5:8080/img/a@2x.jpg ", "http://10.0.0.5:8080/img/a@2x.jpg"},
        {"http://op:Qz@10.0.0.5/img/a@2x.jpg", "http://***@10.0.0.5/img/a@2x.jpg"},
        {"http://10.0.0.5/img/a@2x.jpg?x=%zz", "http://10.0.0.5/img/a@2x.jpg?x=%zz"},
        {"http://op:Qz/Wy@10.0.0.5/", "http://***@10.0.0.5/"},
        {"http://op:Qz%00Wy@10.0.0.5/", "http://***@10.0.0.5/"},
        {"http://op:Qz＠10.0.0.5/a@b", "http://***@b"},
        {"ftp://op:Qz@10.0.0.5/", "ftp://***@10.0.0.5/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromUtf8(c.address);
        EXPECT_EQ(HttpAddressShown(address), QString::fromUtf8(c.shown));
        HttpRequest req;
        req.url = address;
        if (!HttpAddressUsable(address))
            EXPECT_TRUE(HttpExchange(req).error.startsWith(QStringLiteral("unsupported address: ") + QString::fromUtf8(c.shown)))
                << HttpExchange(req).error.toStdString();
    }
    // The path's own fault is told, not a user part's.
    EXPECT_TRUE(HttpAddressProblem(QStringLiteral("http://10.0.0.5/img/a@2x.jpg?x=%zz")).contains(QStringLiteral("“%”")));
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
