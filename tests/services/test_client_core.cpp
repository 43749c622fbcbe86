// The three back-office client cores against a fake back office on loopback: address rule,
// lazy login and header lines, token expiry, failure mapping and the log lines.
#include <gtest/gtest.h>

#include "InstallSettings.h"
#include "JsonRead.h"
#include "ServiceTestSupport.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

#include <httplib.h>

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

namespace {

struct ServiceCase {
    const char *name;
    std::function<void()> init;
    std::function<void(const QString &base)> setBase;
    std::function<void(const QString &, const QString &, bool, QString &)> post;
    std::function<QString()> token;
    // Returns the core's expiry variable itself, not a copy, because tests also write through it
    // to make a token look valid or run out.
    std::function<QDateTime &()> expiry;
    QString loginPath;
    QByteArray loginAnswer;
    QList<QByteArray> tokenLines;  // the header lines after the common ones, in order
    QString reloginCode;
    // True when the core writes an HTTP error code into its failure answer as text ("500"), false
    // when it writes a number (500). The code -1 is a number in all three cores.
    bool textCodes;
    QString unauthorizedMsg;
    // What "_COMMON_CODE_" holds after a refused login; two rows expect "404" there although the
    // HTTP status was 401.
    QString unauthorizedCommonCode;
    // Whether HTTP 403 on a call with a token ends the login as 401 does. Where it is false, a 403
    // is an ordinary failure with code -1.
    bool expiresOn403;
    QString refusedTag;            // tag file of refused answers ("" none)
};

// googletest finds this overload by the argument's type and prints the row's name in failure
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const ServiceCase &c, std::ostream *os) { *os << c.name; }

QList<ServiceCase> Services()
{
    // The lambdas read PWToken and its like when they are called, so a test sees the value of that
    // moment. The expiry lambdas must spell out the reference return type: deduced, it would be a
    // plain QDateTime, which the std::function of that field cannot take.
    return {
        {"PublicWeight", [] { PublicWeight_InitDefaults(); },
         [](const QString &b) { PublicWeight_Configure(b, "Admin", "", false, "pw-digest"); },
         PublicWeight_PostJson, [] { return PWToken; }, []() -> QDateTime & { return PWTokenExpiry; },
         "api/sys/login",
         R"({"code":0,"data":{"token":"tok-pw","user":{"nickName":"Nick","loginTissueId":1234567890123456789,"loginTissueName":"Org"}}})",
         {"token: tok-pw", "Sec-Fetch-Dest: empty", "Sec-Fetch-Mode: cors", "Sec-Fetch-Site: same-origin"},
         "403", false, "未能连接主服务器,查看网络连接！", "401", false, ""},
        {"InternalTransfer", [] { InternalTransfer_InitDefaults(); },
         [](const QString &b) { InternalTransfer_Configure(b, "Admin", "pw-digest", false, "30"); },
         InternalTransfer_PostJson, [] { return ITToken; }, []() -> QDateTime & { return ITTokenExpiry; },
         "sso/login", R"({"code":"0","result":{"Token":"tok-it","Client":"cli-it","user":{"userName":"User"}}})",
         {"Client: cli-it", "client: cli-it", "Token: tok-it", "token: tok-it"}, "2", true, "服务拒绝访问！请重新登录",
         "404", true, "InternalTransfer_"},
        {"Halden2", [] { Halden2_InitDefaults(); },
         [](const QString &b) { Halden2_Configure(b, "Admin", "pw-digest", false, "30"); }, Halden2_PostJson,
         [] { return HL2Token; }, []() -> QDateTime & { return HL2TokenExpiry; }, "api/sys/login",
         R"({"code":0,"data":{"token":"tok-hl","user":{"nickName":"Nick2"}}})", {"Token: tok-hl", "token: tok-hl"},
         "30", true, "服务拒绝访问！请重新登录", "404", true, "Halden2_"},
    };
}

// Our own header lines of a request (the transport adds Host and Content-Length).
QList<QByteArray> OwnLines(const RecordedRequest &r)
{
    QList<QByteArray> out;
    for (const QByteArray &l : r.headerLines)
        if (!l.startsWith("Host:") && !l.startsWith("Content-Length:"))
            out.append(l);
    return out;
}

// googletest builds a new object per test, and with it a new program folder and back office. The
// cores keep their state in globals that outlive a test, so SetUp() has to set them afresh;
// setting the base also empties the login left by the test before.
class ClientCore : public ::testing::TestWithParam<ServiceCase> {
protected:
    void SetUp() override
    {
        // The defaults come first because they include a base address, which setBase() then
        // replaces with the port this test's office listens on.
        GetParam().init();
        GetParam().setBase(office.baseUrl());
    }
    QString post(const QString &path, bool withToken, const QString &body = QStringLiteral(R"({"a":"1"})"))
    {
        QString response;
        GetParam().post(path, body, withToken, response);
        return response;
    }
    ScopedProgramFolder folder;
    FakeBackOffice office;
};

TEST(AddressRule, BaseAndPathTable)
{
    struct Case {
        QString base, path, url;
    } cases[] = {
        {"http://127.0.0.1:26000/", "api/sys/saveBaseWeight", "http://127.0.0.1:26000/api/sys/saveBaseWeight"},
        {"http://127.0.0.1:26000/", "/api/sys/checkCarNo", "http://127.0.0.1:26000//api/sys/checkCarNo"},
        {"http://127.0.0.1:26000", "api/sys/saveBaseWeight", "http://127.0.0.1:26000/api/sys/saveBaseWeight"},
        {"http://127.0.0.1:26000", "/api/sys/checkCarNo", "http://127.0.0.1:26000/api/sys/checkCarNo"},
        {"http://127.0.0.1:26000/", "  api/x  ", "http://127.0.0.1:26000/api/x"},
        {"http://127.0.0.1:26000/", "https://other.example/up", "https://other.example/up"},
        {"http://127.0.0.1:26000/", "see http://a/b", "see http://a/b"},
        {"http://127.0.0.1:26000/", "HTTP://10.0.0.5:26040/api/sys/login", "HTTP://10.0.0.5:26040/api/sys/login"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ServiceBuildUrl(c.base, c.path), c.url) << c.base.toStdString() << " + " << c.path.toStdString();
        PWBaseUrl = c.base;
        ITBaseUrl = c.base;
        HL2BaseUrl = c.base;
        EXPECT_EQ(PublicWeight_BuildUrl(c.path), c.url);
        EXPECT_EQ(InternalTransfer_BuildUrl(c.path), c.url);
        EXPECT_EQ(Halden2_BuildUrl(c.path), c.url);
    }
    EXPECT_EQ(ServiceLoginUrl(" http://h:1 ", "sso/login"), "http://h:1/sso/login");
    EXPECT_EQ(ServiceLoginUrl("http://h:1/", "api/sys/login"), "http://h:1/api/sys/login");
}

TEST(AddressRule, PercentEncoding)
{
    // The signs that give an address its structure, such as ":", "/", "?", "=" and "&", stay as
    // they are. Others turn into the hex of their UTF-8 bytes: "[" becomes %5B, and 车, which has
    // three bytes, becomes %E8%BD%A6.
    EXPECT_EQ(ServiceEncodeUrl("http://h:1/a b?x=[1]+*#%<>"), "http://h:1/a%20b?x=%5B1%5D%2B%2A%23%25%3C%3E");
    EXPECT_EQ(ServiceEncodeUrl(QStringLiteral("http://h/车")), "http://h/%E8%BD%A6");
    EXPECT_EQ(ServiceEncodeUrl("http://h/a-b_c.d~e/f?g=h&i=j"), "http://h/a-b_c.d~e/f?g=h&i=j");
}

TEST(AnswerTests, TextTestAgainstIntegerTest)
{
    // The two tests part where there is no number to read: a missing code, null and "abc" fail the
    // text test, which wants "0", but pass the integer test, which reads them as 0. Swapping one
    // for the other changes whether an answer of {} counts as success.
    struct Case {
        const char *answer;
        bool text, integer;
    } cases[] = {
        {R"({"code":0})", true, true},          {R"({"code":"0"})", true, true},
        {R"({})", false, true},                  {R"({"code":null})", false, true},
        {R"({"code":"abc"})", false, true},     {R"({"code":1})", false, false},
        {R"({"code":"403"})", false, false},    {R"({"code":-1})", false, false},
    };
    for (const Case &c : cases) {
        const QJsonObject obj = JsonObj(QString::fromLatin1(c.answer));
        EXPECT_EQ(CodeTextIsZero(obj), c.text) << c.answer;
        EXPECT_EQ(CodeIntIsZero(obj), c.integer) << c.answer;
    }
}

TEST_P(ClientCore, BlankPathOrBodySendsNothing)
{
    // A token is asked for and none is held, so a login would be due; that no request at all
    // arrives shows that the arguments are checked before the login. "_COMMON_CODE_" stays empty
    // because there was no exchange to report on.
    struct Case {
        QString path, body, msg;
    } cases[] = {
        {"", R"({"a":1})", "post请求地址 url不能为空"},
        {"   ", R"({"a":1})", "post请求地址 url不能为空"},
        {"api/x", "  ", "请求参数为json字符串"},
    };
    for (const Case &c : cases) {
        const QJsonObject err = JsonObj(post(c.path, true, c.body));
        EXPECT_EQ(err.value("code").toInt(), -1);
        EXPECT_EQ(err.value("_COMMON_CODE_").toString(), "");
        EXPECT_EQ(err.value("msg").toString(), c.msg);
    }
    EXPECT_TRUE(office.requests().isEmpty());
}

TEST_P(ClientCore, LazyLoginThenHeaderLinesInOrder)
{
    const ServiceCase &s = GetParam();
    office.reply(s.loginPath, FakeReply::json(s.loginAnswer));
    office.reply("api/work", FakeReply::json(R"({"code":0,"data":{"v":1}})"));

    EXPECT_EQ(post("api/work", true), R"({"code":0,"data":{"v":1}})");
    post("api/work", true); // the token is valid now: no second login

    const QList<RecordedRequest> reqs = office.requests();
    ASSERT_EQ(reqs.size(), 3);
    EXPECT_EQ(reqs[0].path(), s.loginPath);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].version, "HTTP/1.0");
    EXPECT_EQ(reqs[0].json().value("password").toString(), "pw-digest");
    QList<QByteArray> common = {"Content-Type: application/json; charset=UTF-8", "Connection: keep-alive",
                                QByteArray("User-Agent: ") + kServiceUserAgent,
                                QByteArray("Accept: ") + kServiceAccept};
    EXPECT_EQ(OwnLines(reqs[0]), common); // the login itself goes without token lines
    EXPECT_EQ(reqs[1].rawPath, "/api/work");
    // The token lines follow the common ones, and two of the services get the same name in two
    // spellings, such as "Token" and "token". Header names ignore case, so sending only one of
    // them would pass a lookup by name but fail this comparison.
    EXPECT_EQ(OwnLines(reqs[1]), common + s.tokenLines);
    EXPECT_EQ(reqs[1].body, R"({"a":"1"})");
    EXPECT_EQ(OwnLines(reqs[2]), common + s.tokenLines);
    // The shortest lifetime among the rows is 30 minutes; testing against 29 leaves a minute for
    // the test's own running time.
    EXPECT_GT(s.expiry(), QDateTime::currentDateTime().addSecs(60 * 29));
}

TEST_P(ClientCore, FailedLoginStillSendsAndRetriesNextTime)
{
    const ServiceCase &s = GetParam();
    office.replyOnce(s.loginPath, FakeReply::json(R"({"code":1,"msg":"bad password"})"));
    office.reply(s.loginPath, FakeReply::json(s.loginAnswer));
    office.reply("api/work", FakeReply::json(R"({"code":0})"));

    post("api/work", true);
    QList<RecordedRequest> reqs = office.requests();
    // A failed login does not hold back the work: the request still goes out, only without a
    // token. The second call adds a new login and a request with its token, which makes four in
    // all.
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[1].path(), "api/work");
    EXPECT_TRUE(reqs[1].header("token").isEmpty());
    EXPECT_TRUE(s.token().isEmpty());

    post("api/work", true);
    reqs = office.requests();
    ASSERT_EQ(reqs.size(), 4);
    EXPECT_EQ(reqs[2].path(), s.loginPath);
    EXPECT_FALSE(reqs[3].header("token").isEmpty());
    // The failed login's answer reached the failure log without the password it was sent with.
    const QString fail = LogTextOf("FailLog_");
    EXPECT_TRUE(fail.contains("登录接口失败")) << fail.toStdString();
    EXPECT_FALSE(AllLogText().contains("pw-digest"));
}

TEST_P(ClientCore, FailedLoginKeepsTheOldToken)
{
    const ServiceCase &s = GetParam();
    office.reply(s.loginPath, FakeReply::httpStatus(500));
    office.reply("api/work", FakeReply::json(R"({"code":0})"));
    post("api/work", true); // no token yet: login fails, request goes without one
    // Pretend an earlier login that has run out.
    if (QString(s.name) == "PublicWeight")
        PWToken = "old-token";
    else if (QString(s.name) == "InternalTransfer")
        ITToken = "old-token";
    else
        HL2Token = "old-token";
    // Kept in a variable so that the last check can ask for the very same moment: a failed login
    // neither clears nor moves the expiry. As it stays in the past, the next call with a token
    // tries to log in again.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-5);
    s.expiry() = past;
    office.clearRequests();
    post("api/work", true);
    const QList<RecordedRequest> reqs = office.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].path(), s.loginPath);
    EXPECT_EQ(reqs[1].header("token"), "old-token");
    EXPECT_EQ(s.token(), "old-token");
    EXPECT_EQ(s.expiry(), past);
}

TEST_P(ClientCore, ReloginCodeExpiresTokenOnlyWithToken)
{
    const ServiceCase &s = GetParam();
    office.reply(s.loginPath, FakeReply::json(s.loginAnswer));
    const QByteArray refusal = R"({"code":")" + s.reloginCode.toUtf8() + R"(","msg":"expired"})";
    office.reply("api/work", FakeReply::json(refusal));

    // Without the token the same answer changes no login state.
    post("api/open", false); // 404 unscripted: no login state either
    const QString answer = post("api/work", false);
    EXPECT_EQ(answer, QString::fromUtf8(refusal));
    EXPECT_TRUE(s.token().isEmpty());
    EXPECT_FALSE(s.expiry().isValid());

    // With the token: the caller gets the service's own answer, logged, and the next call logs in.
    EXPECT_EQ(post("api/work", true), QString::fromUtf8(refusal));
    // The call above first logged in, which set an expiry in the future, and then moved it into
    // the past on the refusal. The token itself stays, so it is the expiry alone that makes the
    // next call log in.
    EXPECT_LT(s.expiry(), QDateTime::currentDateTime());
    EXPECT_FALSE(s.token().isEmpty());
    office.clearRequests();
    post("api/work", true);
    // Two requests and no more: the core logs in ahead of the work but does not send the work
    // again when it is refused once more.
    ASSERT_EQ(office.requests().size(), 2);
    EXPECT_EQ(office.requests()[0].path(), s.loginPath);
    EXPECT_TRUE(LogTextOf("ErrorLog_").contains("expired"));
    if (!s.refusedTag.isEmpty()) {
        EXPECT_TRUE(LogTextOf(s.refusedTag).contains("expired"));
    }
}

TEST_P(ClientCore, FailureMappingTable)
{
    const ServiceCase &s = GetParam();
    office.reply(s.loginPath, FakeReply::json(s.loginAnswer));
    struct Case {
        const char *label;
        FakeReply reply;
        bool withToken;
        int code;              // -1 when it stays
        QString msg;           // empty: the client's failure text (checked non-empty)
        QString commonCode;
        bool expires;
    };
    const QString serverError = "服务错误！请稍等后，再测试！";
    const QString notFound = "未能连接主服务器,查看网络连接！";
    // 500 and 404 have a text of their own, and 401 with a token counts as a lost login. The
    // others end in code -1, apart from 403 in the cores that treat it like 401, and
    // "_COMMON_CODE_" tells how far the call came: "502" or "200" is the HTTP status that arrived,
    // "-1" means that none did. So an HTTP 200 with an unreadable or empty body is still a
    // failure.
    const QList<Case> cases = {
        {"500", FakeReply::httpStatus(500), true, 500, serverError, "500", false},
        {"404", FakeReply::httpStatus(404), true, 404, notFound, "404", false},
        {"401 with token", FakeReply::httpStatus(401), true, 401, s.unauthorizedMsg, s.unauthorizedCommonCode, true},
        {"403 with token", FakeReply::httpStatus(403), true, s.expiresOn403 ? 403 : -1,
         s.expiresOn403 ? s.unauthorizedMsg : QString(), s.expiresOn403 ? s.unauthorizedCommonCode : "403",
         s.expiresOn403},
        {"401 without token", FakeReply::httpStatus(401), false, -1, "", "401", false},
        {"403 without token", FakeReply::httpStatus(403), false, -1, "", "403", false},
        {"502", FakeReply::httpStatus(502), true, -1, "", "502", false},
        {"not JSON", FakeReply::garbage(), true, -1, "", "200", false},
        {"empty body", FakeReply::json(""), true, -1, "", "200", false},
        {"no status line", FakeReply::hangUp(), true, -1, "", "-1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        office.reply("api/fail", c.reply);
        // Set ahead again for each row, since the row before may have ended the login; only then
        // does an expiry in the past prove that this very answer moved it.
        s.expiry() = QDateTime::currentDateTime().addSecs(3600);
        const QJsonObject err = JsonObj(post("api/fail", c.withToken));
        const QJsonValue code = err.value("code");
        // The type is checked as well as the value, because -1 is a number even in the cores that
        // write HTTP codes as text.
        if (c.code == -1) {
            EXPECT_TRUE(code.isDouble());
            EXPECT_EQ(code.toInt(), -1);
        } else if (s.textCodes) {
            EXPECT_EQ(code.toString(), QString::number(c.code));
        } else {
            EXPECT_TRUE(code.isDouble());
            EXPECT_EQ(code.toInt(), c.code);
        }
        if (c.msg.isEmpty()) {
            EXPECT_FALSE(err.value("msg").toString().isEmpty());
        } else {
            EXPECT_EQ(err.value("msg").toString(), c.msg);
        }
        EXPECT_EQ(err.value("_COMMON_CODE_").toString(), c.commonCode);
        EXPECT_EQ(s.expiry() < QDateTime::currentDateTime(), c.expires);
    }
}

TEST_P(ClientCore, RefusedConnectionAndTimeOut)
{
    const ServiceCase &s = GetParam();
    // Nothing listens on this port, so the connection fails, and with no HTTP status to report
    // "_COMMON_CODE_" is "-1".
    s.setBase(QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort()));
    QJsonObject err = JsonObj(post("api/x", false));
    EXPECT_EQ(err.value("code").toInt(), -1);
    EXPECT_EQ(err.value("_COMMON_CODE_").toString(), "-1");
    EXPECT_FALSE(err.value("msg").toString().isEmpty());

    s.setBase(office.baseUrl());
    // The answer comes 700 ms after the client's limit, so the client gives up first and the
    // caller sees the same codes as for a refused connection. A higher kServiceTimeoutMs makes
    // this test slower by as much, once per core.
    office.reply("api/slow", FakeReply::delayed(kServiceTimeoutMs + 700));
    err = JsonObj(post("api/slow", false));
    EXPECT_EQ(err.value("code").toInt(), -1);
    EXPECT_EQ(err.value("_COMMON_CODE_").toString(), "-1");
    EXPECT_FALSE(err.value("msg").toString().isEmpty());
}

// An address the transport cannot use (no scheme, none it speaks, no host) sends nothing; a
// password written into an address, with or without a scheme, reaches no log line of any core.
TEST_P(ClientCore, UnusableAddressSendsNothingAndAddressPasswordsStayOutOfTheLogs)
{
    const ServiceCase &s = GetParam();
    const QString live = QStringLiteral("127.0.0.1:%1").arg(office.port());
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort());
    // The first two bases point at the office that is listening, so the empty request list below
    // shows that the address was refused and not that the connection failed. The last base is well
    // formed but leads to a closed port, so its password also goes through the handling of a
    // failed connection.
    for (const QString &base : {live + QLatin1Char('/'), QStringLiteral("op:Pw7731@") + live, QStringLiteral("http://"),
                                QStringLiteral("http://op:Pw7731@") + dead + QLatin1Char('/')}) {
        SCOPED_TRACE(base.toStdString());
        s.setBase(base);
        const QJsonObject err = JsonObj(post("api/x", false));
        EXPECT_EQ(err.value("code").toInt(), -1);
        EXPECT_FALSE(err.value("msg").toString().contains(QLatin1String("Pw7731")));
    }
    EXPECT_TRUE(office.requests().isEmpty());
    EXPECT_FALSE(AllLogText().contains(QLatin1String("Pw7731")));
}

// Every request is judged by the rule of an address a site writes, as it is built, before it is
// sent: an "@" in the base's path (the transport's reading would dial it), a bare "http://" before
// a path that begins like a host (judged with the path, it would become the host), a "#" before
// the path (nothing after it would be sent). Each is refused naming why; nothing arrives.
TEST_P(ClientCore, EveryRequestIsJudgedAsBuiltBeforeItIsSent)
{
    const ServiceCase &s = GetParam();
    const QString live = QStringLiteral("127.0.0.1:%1").arg(office.port());
    // The first row is the control: the same host and path do arrive when the base is right, so an
    // empty request list in the other rows means a refusal.
    const struct {
        QString base, path;
        const char *reason; // empty: sent
    } cases[] = {
        {QStringLiteral("http://%1/").arg(live), QStringLiteral("api/x"), ""},
        {QStringLiteral("http://%1/x@y/").arg(live), QStringLiteral("api/x"), "分不清用户名、密码与主机"},
        {QStringLiteral("http://"), live + QStringLiteral("/api/x"), "缺少主机"},
        {QStringLiteral("http://%1#/").arg(live), QStringLiteral("api/x"), "地址中不能有“#”"},
        {QStringLiteral("http://%1/#/login").arg(live), QStringLiteral("api/x"), "地址中不能有“#”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.base + " + " + c.path).toStdString());
        office.clearRequests();
        s.setBase(c.base);
        const QString response = post(c.path, false);
        if (!*c.reason) {
            EXPECT_EQ(office.requests().size(), 1) << response.toStdString();
            continue;
        }
        EXPECT_TRUE(office.requests().isEmpty());
        const QJsonObject err = JsonObj(response);
        EXPECT_EQ(err.value("code").toInt(), -1);
        EXPECT_TRUE(err.value("msg").toString().contains(QString::fromUtf8(c.reason))) << response.toStdString();
    }
}

// ValuesIn() copies the rows before any test runs, when no core has been set up yet; this is why
// they hold functions and not values. The row's name becomes part of the test's name and may
// therefore consist only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Services, ClientCore, ::testing::ValuesIn(Services()),
                         [](const auto &info) { return std::string(info.param.name); });

// Unlike ClientCore this sets up no core, because the tests below examine the defaults and the
// configuring themselves and call each step where they need it.
class CoreUnit : public ::testing::Test {
protected:
    ScopedProgramFolder folder;
    FakeBackOffice office;
};

TEST_F(CoreUnit, PublicWeightLoginKeysAndStoredFields)
{
    WriteTestInstallation();
    PublicWeight_InitDefaults();
    EXPECT_EQ(PWOperatePassword, "19bac8d3b8b9fc6c47de6e55a47f3bd0");
    // Loading the defaults again without the settings file must drop the value read before, not
    // keep it.
    QFile::remove(InstallSettingsPath());
    PublicWeight_InitDefaults();
    EXPECT_EQ(PWOperatePassword, ""); // no installation default: nothing typed matches
    WriteTestInstallation();
    PublicWeight_InitDefaults();
    EXPECT_EQ(PWBaseUrl, "http://127.0.0.1:26000/");
    EXPECT_EQ(PWLoginUser, "Admin");
    EXPECT_TRUE(QDir(PWExcelDir).exists());
    EXPECT_EQ(PWLogoPath, ExePath("Excel/ostrelLogo.png"));
    office.reply("api/sys/login",
                 FakeReply::json(R"({"code":0,"data":{"token":"T1","user":{"nickName":"Nick","loginTissueId":1234567890123456789,"loginTissueName":"Org"}}})"));
    // Only a positive whole number is sent as loginTissueId, trimmed and as text: " 42 " goes out
    // as "42", while "0", "-5", "abc" and an empty text leave the key out.
    struct Case {
        QString tissue;
        bool sent;
    } cases[] = {{" 42 ", true}, {"0", false}, {"", false}, {"abc", false}, {"-5", false}};
    for (const Case &c : cases) {
        office.clearRequests();
        // The fourth argument says whether to keep the result. False makes this a trial that
        // reports success but stores no token, as the check after the loop shows.
        EXPECT_TRUE(PublicWeight_Login(office.baseUrlWithoutSlash(), " Admin ", c.tissue, false, "pw"));
        const QJsonObject body = office.requests().value(0).json();
        EXPECT_EQ(body.value("username").toString(), "Admin");
        EXPECT_EQ(body.contains("loginTissueId"), c.sent) << c.tissue.toStdString();
        if (c.sent) {
            EXPECT_EQ(body.value("loginTissueId").toString(), "42");
        }
    }
    EXPECT_TRUE(PWToken.isEmpty()); // tests without keep store nothing

    // With the login flag set, Configure goes on to log in and keeps the answer, whose
    // loginTissueId takes the place of the 42 given here.
    EXPECT_TRUE(PublicWeight_Configure(office.baseUrl(), "Admin", "42", true, "pw"));
    EXPECT_EQ(PWToken, "T1");
    EXPECT_EQ(PWNickName, "Nick");
    EXPECT_EQ(PWLoginTissueId, "1234567890123456789");
    EXPECT_EQ(PWLoginTissueName, "Org");
    // The 7200 seconds are counted from now, a little after the login, hence the tolerance of 5
    // seconds.
    const QDateTime twoHours = QDateTime::currentDateTime().addSecs(7200);
    EXPECT_LE(qAbs(PWTokenExpiry.secsTo(twoHours)), 5);
    EXPECT_TRUE(LogTextOf("SuccessLog_").contains("登录成功 token失效时间" + ServiceTimeText(PWTokenExpiry)));
    EXPECT_FALSE(AllLogText().contains("T1"));

    // An answer without its user object changes nothing.
    office.reply("api/sys/login", FakeReply::json(R"({"code":0,"data":{"token":"T2"}})"));
    EXPECT_FALSE(PublicWeight_Login(office.baseUrl(), "Admin", "", true, "pw"));
    EXPECT_EQ(PWToken, "T1");
    EXPECT_TRUE(LogTextOf("ErrorLog_").contains("登录接口报错"));

    // Blank base or user: no request at all.
    office.clearRequests();
    EXPECT_FALSE(PublicWeight_Login("  ", "Admin", "", true, "pw"));
    EXPECT_FALSE(PublicWeight_Login(office.baseUrl(), " ", "", true, "pw"));
    EXPECT_TRUE(office.requests().isEmpty());
}

TEST_F(CoreUnit, SiteServicesConfigureAndMaskTheirLogs)
{
    WriteTestInstallation();
    InternalTransfer_InitDefaults();
    Halden2_InitDefaults();
    // The default service password digest comes from the installation's settings file.
    EXPECT_EQ(ITLoginPassword, kTestServiceDigest);
    EXPECT_EQ(HL2LoginPassword, kTestServiceDigest);
    EXPECT_EQ(ITBaseUrl, "http://127.0.0.1:22520/");
    EXPECT_EQ(HL2BaseUrl, "http://127.0.0.1:22550/");
    EXPECT_TRUE(QDir(ITExcelDir).exists());

    // These marks in the login state show that the call below empties it even though it returns
    // false.
    ITToken = "x";
    ITClientId = "y";
    // A blank base makes the call fail, yet user and password are taken over, trimmed. A lifetime
    // that is no number, such as "abc", falls back to 30.
    EXPECT_FALSE(InternalTransfer_Configure("  ", " u ", " p ", false, "abc"));
    EXPECT_EQ(ITLoginUser, "u");
    EXPECT_EQ(ITLoginPassword, "p");
    EXPECT_EQ(ITTokenLifetime, 30);
    EXPECT_TRUE(ITToken.isEmpty());
    EXPECT_TRUE(ITClientId.isEmpty());
    EXPECT_TRUE(InternalTransfer_Configure(office.baseUrl(), "u", "p", false, " 45 "));
    EXPECT_EQ(ITTokenLifetime, 45);
    EXPECT_TRUE(Halden2_Configure(office.baseUrl(), "u", "p", false, "x"));
    EXPECT_EQ(HL2TokenLifetime, 30);

    office.reply("sso/login",
                 FakeReply::json(R"({"code":0,"result":{"Token":"secret-token","Client":"secret-client","user":{"userName":"Zhang"}}})"));
    EXPECT_TRUE(InternalTransfer_Login(office.baseUrl(), "u", "secret-pass", true));
    EXPECT_EQ(ITToken, "secret-token");
    EXPECT_EQ(ITClientId, "secret-client");
    EXPECT_EQ(ITUserName, "Zhang");
    // The lifetime of 45 set above counts in minutes: 45 * 60 = 2700 seconds from the login.
    const QDateTime expected = QDateTime::currentDateTime().addSecs(45 * 60);
    EXPECT_LE(qAbs(ITTokenExpiry.secsTo(expected)), 5);
    const QString success = LogTextOf("SuccessLog_");
    EXPECT_TRUE(success.contains("内部转运 登录成功 token失效时间"));
    EXPECT_TRUE(success.contains("Zhang")); // the answer follows, masked

    // A transport failure of the internal-transfer core goes to its tag file with the body.
    office.reply("api/broken", FakeReply::garbage("<html>oops</html>"));
    QString response;
    // Sent without a token, so no login precedes it. The body carries a password on purpose:
    // "k":"v" has to reach the tag file, while the password must not.
    InternalTransfer_PostJson("api/broken", R"({"password":"secret-pass","k":"v"})", false, response);
    const QString tagText = LogTextOf("InternalTransfer_");
    EXPECT_TRUE(tagText.contains("报错"));
    EXPECT_TRUE(tagText.contains("<html>oops</html>"));
    EXPECT_TRUE(tagText.contains(R"("k":"v")"));
    // The second-site core writes its transport failures to "halden2".
    Halden2_PostJson("api/broken", R"({"k":"v"})", false, response);
    // The prefix is matched with its case, so this is a different tag from the "Halden2_" under
    // which refused answers are found.
    EXPECT_TRUE(LogTextOf("halden2_").contains("报错"));

    // Read at the very end, when the login, its answer and the failed request have all had their
    // chance to be logged.
    const QString all = AllLogText();
    for (const char *secret : {"secret-token", "secret-client", "secret-pass"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret;
}

// The three cores share one reset: new settings empty the token, its expiry and what the login
// answer filled, and a login asked for goes out with the trimmed settings.
TEST_F(CoreUnit, ConfigureEmptiesTheLoginStateOfEachService)
{
    WriteTestInstallation();
    office.reply("api/sys/login",
                 FakeReply::json(R"({"code":0,"data":{"token":"T","user":{"nickName":"N","loginTissueId":7}}})"));
    office.reply("sso/login", FakeReply::json(R"({"code":"0","result":{"Token":"T","Client":"C","user":{"userName":"N"}}})"));
    struct Case {
        const char *name;
        std::function<void()> init;
        std::function<bool(const QString &base, bool login)> configure;
        const char *loginPath;
        const char *userKey;
        std::function<QStringList()> loginState;  // token, then what the answer filled
        std::function<QDateTime()> expiry;
    };
    const QList<Case> cases{
        {"PublicWeight",
         PublicWeight_InitDefaults,
         [](const QString &b, bool login) {
             return PublicWeight_Configure(b, " u ", " 7 ", login, " p ");
         },
         "api/sys/login", "username", [] { return QStringList{PWToken, PWNickName}; }, [] { return PWTokenExpiry; }},
        {"InternalTransfer",
         InternalTransfer_InitDefaults,
         [](const QString &b, bool login) {
             return InternalTransfer_Configure(b, " u ", " p ", login, "30");
         },
         "sso/login", "userNo", [] { return QStringList{ITToken, ITUserName, ITClientId}; },
         [] { return ITTokenExpiry; }},
        {"Halden2",
         Halden2_InitDefaults,
         [](const QString &b, bool login) {
             return Halden2_Configure(b, " u ", " p ", login, "30");
         },
         "api/sys/login", "username", [] { return QStringList{HL2Token, HL2NickName}; }, [] { return HL2TokenExpiry; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.init();
        office.clearRequests();
        ASSERT_TRUE(c.configure(" " + office.baseUrl() + " ", true));
        // An ASSERT, because first() below must not be called on an empty list.
        ASSERT_EQ(office.requests().size(), 1);
        const QJsonObject body = office.requests().first().json();
        EXPECT_EQ(office.requests().first().path(), c.loginPath);
        EXPECT_EQ(body.value(c.userKey).toString(), "u");
        EXPECT_EQ(body.value("password").toString(), "p");
        for (const QString &text : c.loginState())
            EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(c.expiry().isValid());

        // The same settings again, this time without a login. The count stays at 1, as the
        // requests were not cleared in between, and the login state is emptied although only the
        // blanks around the base are gone.
        EXPECT_TRUE(c.configure(office.baseUrl(), false));
        EXPECT_EQ(office.requests().size(), 1);
        for (const QString &text : c.loginState())
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        EXPECT_FALSE(c.expiry().isValid());
    }
}

// A back-office address as a site writes it: "http://" before one without a scheme, and whether
// the transport can use it.
TEST(ServiceAddressRule, SchemeAddedAndUsability)
{
    const struct {
        const char *typed, *address;
        bool usable;
    } cases[] = {
        {" 127.0.0.1:26040/ ", "http://127.0.0.1:26040/", true},
        {"127.0.0.1:26040", "http://127.0.0.1:26040", true},
        {"backoffice.example.com:26050", "http://backoffice.example.com:26050", true},
        {"HTTPS://10.0.0.1:8443/", "HTTPS://10.0.0.1:8443/", true},
        {"op:pw@127.0.0.1:26040", "http://op:pw@127.0.0.1:26040", true},
        {"ftp://127.0.0.1/", "ftp://127.0.0.1/", false},
        {"http://", "http://", false},
        {"127.0.0.1 :26040/", "http://127.0.0.1 :26040/", false},
        {"", "", false},
        // A scheme written wrong stays as written and is refused, not made a host "http".
        {"http:/127.0.0.10:26040/", "http:/127.0.0.10:26040/", false},
        {"HTTP:127.0.0.10:26040/", "HTTP:127.0.0.10:26040/", false},
        {"127.0.0.010:26040/", "http://127.0.0.010:26040/", true},
        {"127.0.0.0x10:26040/", "http://127.0.0.0x10:26040/", false},
        {"localhost:26040/", "http://localhost:26040/", true},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of what is expected, so the check fails if ServiceAddress() does
        // not write the flag.
        bool usable = !c.usable;
        EXPECT_EQ(ServiceAddress(QString::fromUtf8(c.typed), &usable), QString::fromUtf8(c.address)) << c.typed;
        EXPECT_EQ(usable, c.usable) << c.typed;
    }
}

// How a login that did not reach the back office is told: an address the transport cannot use
// as such, by name, never as a broken connection; a password in the address is never shown.
TEST_F(CoreUnit, LoginAtAnUnusableAddressIsToldAsSuch)
{
    WriteTestInstallation();
    PublicWeight_InitDefaults();
    const QString live = QStringLiteral("127.0.0.1:%1").arg(office.port());
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort());
    const QString usable = QStringLiteral("（应为 http://地址:端口/ 或 https://地址:端口/）");
    // The told text is only the beginning of the message: in the last row the cause of the failed
    // connection follows the colon. User name and password together show as "***". The first two
    // rows lead to the listening office, so it is the check of the address alone that keeps their
    // requests from arriving.
    const struct {
        QString address;
        ServiceOutcome::Kind kind;
        QString told;
    } cases[] = {
        {live, ServiceOutcome::UnusableAddress,
         QStringLiteral("后台地址 ") + live + QStringLiteral(" 不是可用的地址：应以 http:// 或 https:// 开头") + usable},
        {QStringLiteral("op:Pw7731@") + live, ServiceOutcome::UnusableAddress,
         QStringLiteral("后台地址 ***@") + live + QStringLiteral(" 不是可用的地址：应以 http:// 或 https:// 开头") + usable},
        {QStringLiteral(" http:// "), ServiceOutcome::UnusableAddress,
         QStringLiteral("后台地址 http:// 不是可用的地址：缺少主机") + usable},
        {QStringLiteral("http://127.0.0.0x10:26000/"), ServiceOutcome::UnusableAddress,
         QStringLiteral("后台地址 http://127.0.0.0x10:26000/ 不是可用的地址：主机“127.0.0.0x10”不是有效的IPv4地址，"
                        "第4段“0x10”不是 0 到 255 的十进制数") + usable},
        {QStringLiteral("http://op:Pw7731@") + dead + QLatin1Char('/'), ServiceOutcome::NoConnection,
         QStringLiteral("后台地址 http://***@") + dead + QStringLiteral("/ 无法连接：")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ServiceOutcome outcome;
        EXPECT_FALSE(PublicWeight_Login(c.address, "Admin", "", false, "pw", &outcome));
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_TRUE(TellServiceUnreachable(outcome, c.address).startsWith(c.told))
            << ServiceUnreachableText(outcome, c.address).toStdString();
    }
    EXPECT_TRUE(office.requests().isEmpty());
    const QString errors = LogTextOf("ErrorLog_");
    EXPECT_TRUE(errors.contains(QStringLiteral("后台地址 ") + live + QStringLiteral(" 不是可用的地址")));
    EXPECT_FALSE(AllLogText().contains(QLatin1String("Pw7731")));
}

// A login that cannot go as written is told by what to change in the login, not by the form
// of an address, which is not its fix; nothing is sent, nothing of the login is shown.
TEST_F(CoreUnit, ALoginRefusedIsToldByWhatToChangeInIt)
{
    WriteTestInstallation();
    PublicWeight_InitDefaults();
    const QString at = QStringLiteral("127.0.0.1:%1/").arg(office.port());
    // The %XX parts are judged by what they stand for: %00, %0D and %0A are control characters,
    // %3A is ":". HTTP Basic authentication joins name and password with ":" and splits at the
    // first one, so a ":" can stand in the password but not in the name: "Q:z" with "Wy" would be
    // read as user "Q" and password "z:Wy".
    const struct {
        const char *login;
        const char *cause, *fix;
    } cases[] = {
        {"Q%00z:Wy", "地址中的用户名含有控制字符", "请改正“@”前的用户名（第一个“:”之前），删去其中的控制字符"},
        {"Qz%0D%0AX:Wy", "地址中的用户名含有控制字符", "请改正“@”前的用户名（第一个“:”之前），删去其中的控制字符"},
        {"op:Qz%0AWy", "地址中的密码含有控制字符", "请改正“@”前的密码（第一个“:”之后），删去其中的控制字符"},
        {"Q%3Az:Wy", "地址中的用户名含有“:”（%3A）", "请在“@”前改用不含“:”的用户名"},
        {"op:Qz%3AWy", "", ""}, // a ":" in the password goes as written
    };
    const QString formHint = QStringLiteral("（应为 http://地址:端口/ 或 https://地址:端口/）");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.login);
        // The host is appended with + and not by a second arg(), which would take the "%3" of
        // "%3A" in the login for one of its own place markers.
        const QString address = QStringLiteral("http://%1@").arg(QString::fromUtf8(c.login)) + at;
        ServiceOutcome outcome;
        office.clearRequests();
        PublicWeight_Login(address, "Admin", "", false, "pw", &outcome);
        // This login may be sent. The office has no answer scripted for it, so only the sending is
        // checked and not whether the login succeeds.
        if (!*c.cause) {
            EXPECT_NE(outcome.kind, ServiceOutcome::UnusableAddress);
            EXPECT_FALSE(office.requests().isEmpty());
            continue;
        }
        EXPECT_EQ(outcome.kind, ServiceOutcome::UnusableAddress);
        EXPECT_TRUE(office.requests().isEmpty());
        const QString told = TellServiceUnreachable(outcome, address);
        EXPECT_TRUE(told.startsWith(QStringLiteral("后台地址 http://***@") + at + QStringLiteral(" 不是可用的地址：")
                                    + QString::fromUtf8(c.cause)))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.fix))) << told.toStdString();
        EXPECT_FALSE(told.contains(formHint)) << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1String("Qz")) || told.contains(QLatin1String("Wy"))) << told.toStdString();
    }
    // The form of the address stays the fix where the form is what is wrong.
    ServiceOutcome outcome;
    PublicWeight_Login(QStringLiteral("htp://op:Wy@") + at, "Admin", "", false, "pw", &outcome);
    EXPECT_TRUE(TellServiceUnreachable(outcome, QStringLiteral("htp://op:Wy@") + at).endsWith(formHint));
}

TEST_F(CoreUnit, HttpsRefusesAnUnverifiedCertificate)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    const int rc = QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                                 "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert});
    if (rc != 0)
        GTEST_SKIP() << "openssl is not available to make a test certificate";
    httplib::SSLServer server(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
    // Counted on the server's side and read by the test's thread, hence atomic.
    std::atomic<int> served{0};
    server.Post(".*", [&](const httplib::Request &, httplib::Response &res) {
        ++served;
        res.set_content(R"({"code":0})", "application/json");
    });
    // Bound before the thread starts, so the port is known here at once.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    // Waits at most 200 * 5 ms = 1 s, because stop() further down is meant for a server that is
    // already running.
    for (int i = 0; i < 200 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    PublicWeight_InitDefaults();
    PWBaseUrl = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    QString response;
    PublicWeight_PostJson("api/x", "{}", false, response);
    // The thread has to be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program.
    server.stop();
    t.join();
    const QJsonObject err = JsonObj(response);
    EXPECT_EQ(err.value("code").toInt(), -1);
    // The TLS handshake fails before any HTTP is spoken, so there is no status to report, just as
    // with a refused connection.
    EXPECT_EQ(err.value("_COMMON_CODE_").toString(), "-1");
    EXPECT_FALSE(err.value("msg").toString().isEmpty());
    EXPECT_EQ(served.load(), 0); // the self-signed peer never got the request
}

TEST(SecretMasking, KeysAtAnyDepth)
{
    // Secrets sit at the top, in nested objects and inside a list, under keys in different
    // spellings such as "token" and "Token", while "name" has to come through readable.
    const QString masked = MaskSecrets(QStringLiteral(
        R"({"password":"a","data":{"token":"b","user":{"loginPassword":"c","reprintPassword":"d","name":"keep"}},"result":{"Client":"e","Token":"f"},"list":[{"pwd":"g"}]})"));
    // The values are searched with their quotes, because bare letters such as "a" also occur in
    // the key names and would be found there.
    for (const char *v : {"\"a\"", "\"b\"", "\"c\"", "\"d\"", "\"e\"", "\"f\"", "\"g\""})
        EXPECT_FALSE(masked.contains(QLatin1String(v))) << v;
    EXPECT_TRUE(masked.contains("keep"));
    EXPECT_EQ(MaskSecrets(QStringLiteral("not json")), "not json");
}

TEST(SecretMasking, AnswersThatAreNoJsonObject)
{
    // Only the array parses as JSON; the others have to be handled as plain text. In the "cut off"
    // row S2 has no closing quote, so the mask must run on to the end of the text, and in the
    // "bare value" row S1 and S2 have no quotes at all.
    const struct {
        const char *label;
        const char *text;
        const char *kept; // a part that stays readable
    } cases[] = {
        {"array", R"([{"token":"S1","name":"keep"},{"list":[{"pwd":"S2"}]}])", "keep"},
        {"cut off", R"({"code":0,"data":{"token":"S1","user":{"loginPassword":"S2)", R"("code":0)"},
        {"cut off after the key", R"({"msg":"keep","password":)", "keep"},
        {"bare value", R"({"clientId":S1,"accessToken": S2 ,"msg":"keep")", "keep"},
        {"form", "username=keep&password=S1&token=S2", "username=keep"},
        {"gateway page", "<html><body>502 keep</body></html>", "502 keep"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString masked = MaskSecrets(QString::fromUtf8(c.text));
        EXPECT_FALSE(masked.contains("S1") || masked.contains("S2")) << masked.toStdString();
        EXPECT_TRUE(masked.contains(QString::fromUtf8(c.kept))) << masked.toStdString();
    }
}

} // namespace
