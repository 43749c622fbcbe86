// Calls of the main back office that need no login, and the weight service's exchange.
#include "ServiceTestSupport.h"

#include <QRegularExpression>

namespace {

const QRegularExpression kTimeForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));

using UtilityCalls = MainOfficeTest;

// The caller gets the service's text unchanged, so the 19-digit id can't be altered by a parse and
// rewrite. On a refusal the earlier text has to go, or the previous list would remain in response.
TEST_F(UtilityCalls, OrganisationListWholeAnswerOrNothing)
{
    const QByteArray good = R"({"code":"0","msg":"Nick","data":[{"id":1234567890123456789,"tissueName":"A"}]})";
    office.replyOnce("api/sys/getUserTissueList", FakeReply::json(good));
    office.replyOnce("api/sys/getUserTissueList", FakeReply::json(R"({"code":5,"msg":"no such user"})"));
    QString response;
    PublicWeight_GetUserTissueList(office.baseUrlWithoutSlash(), "Admin", response);
    EXPECT_EQ(response, QString::fromUtf8(good));
    PublicWeight_GetUserTissueList(office.baseUrl(), "Admin", response);
    EXPECT_TRUE(response.isEmpty());
    const QList<RecordedRequest> reqs = office.requests();
    // ASSERT, because reqs[0] is indexed below and an empty list would crash the run.
    ASSERT_EQ(reqs.size(), 2); // no login first
    EXPECT_EQ(reqs[0].rawPath, "/api/sys/getUserTissueList");
    EXPECT_EQ(reqs[0].json().value("username").toString(), "Admin");
    EXPECT_TRUE(reqs[0].header("token").isEmpty());
    EXPECT_TRUE(LogTextOf("FailLog_").contains("可登录组织接口失败"));
}

TEST_F(UtilityCalls, PrintTimeFromServerOrStationClock)
{
    // Text that reads as a date and time is taken exactly as it came, T included. The other rows
    // fall back to the station's clock: no data, blanks, an object, a refusal, other words, and
    // also a bare number, which is not turned into a time.
    struct Case {
        const char *label;
        FakeReply reply;
        QString expected; // empty: the station's own time
    } cases[] = {
        {"server time", FakeReply::json(R"({"code":0,"data":"2026-01-02 03:04:05"})"), "2026-01-02 03:04:05"},
        {"no data", FakeReply::json(R"({"code":0})"), ""},
        {"blank data", FakeReply::json(R"({"code":0,"data":"  "})"), ""},
        {"object data", FakeReply::json(R"({"code":0,"data":{"t":1}})"), ""},
        {"refusal", FakeReply::json(R"({"code":1,"msg":"x"})"), ""},
        {"no date-time text", FakeReply::json(R"({"code":0,"data":"稍后"})"), ""},
        {"number", FakeReply::json(R"({"code":0,"data":1767225600000})"), ""},
        {"ISO form kept as it came", FakeReply::json(R"({"code":0,"data":"2026-01-02T03:04:05"})"),
         "2026-01-02T03:04:05"},
        {"server down", FakeReply::httpStatus(500), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        office.reply("api/sys/printTime", c.reply);
        QString timeText = "stale";
        PublicWeight_GetPrintTime(timeText);
        if (c.expected.isEmpty()) {
            // The form has to be checked as well: secsTo returns 0 when either time is invalid, so
            // an unreadable text would pass the five-second check.
            EXPECT_TRUE(kTimeForm.match(timeText).hasMatch()) << timeText.toStdString();
            EXPECT_LE(qAbs(QDateTime::fromString(timeText, "yyyy-MM-dd HH:mm:ss").secsTo(QDateTime::currentDateTime())), 5);
        } else {
            EXPECT_EQ(timeText, c.expected);
        }
    }
    EXPECT_EQ(office.requests().value(0).body, "{}");
    // Nothing listens on this port, so the connection itself fails and no HTTP status comes back;
    // that too ends in the station's time. It stands last because it changes the base address for
    // what follows.
    PWBaseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
    QString timeText;
    PublicWeight_GetPrintTime(timeText);
    EXPECT_TRUE(kTimeForm.match(timeText).hasMatch());
    EXPECT_TRUE(LogTextOf("FailLog_").contains("本地时间"));
}

TEST_F(UtilityCalls, PictureUpload)
{
    QString url = "old";
    // A blank picture sends nothing but still empties url, so the address of an earlier upload
    // can't be taken for this one.
    PublicWeight_UploadImageBase64("   ", "a.jpg", url);
    EXPECT_TRUE(url.isEmpty());
    EXPECT_TRUE(office.requests().isEmpty());

    office.replyOnce("api/sys/file/upload64Img", FakeReply::json(R"({"code":0,"data":{"data":"http://img/1.jpg"}})"));
    // With an empty name the key imageName is left out; the picture itself goes under "code", and
    // the address is read from data inside data.
    PublicWeight_UploadImageBase64("QUJD", "", url);
    EXPECT_EQ(url, "http://img/1.jpg");
    const QJsonObject body = office.requests().value(0).json();
    EXPECT_EQ(body.keys(), QStringList{"code"});
    EXPECT_EQ(body.value("code").toString(), "QUJD");
    EXPECT_TRUE(office.requests().value(0).header("token").isEmpty());

    office.replyOnce("api/sys/file/upload64Img", FakeReply::json(R"({"code":2,"msg":"too big"})"));
    PublicWeight_UploadImageBase64("QUJD", "x.jpg", url);
    EXPECT_TRUE(url.isEmpty());
    // Index 1, as the blank picture above sent no request.
    EXPECT_EQ(office.requests().value(1).json().value("imageName").toString(), "x.jpg");
    EXPECT_TRUE(LogTextOf("ketraImageUpload_").contains("上传图片base64接口失败"));

    // Secrets in the answers never reach the log, whether the answer reads or not.
    for (const QByteArray &answer : {QByteArray(R"({"code":0,"data":{"data":"http://img/2.jpg","token":"SECRET-1"}})"),
                                     QByteArray(R"({"code":3,"msg":"x","password":"SECRET-2"})"),
                                     QByteArray(R"({"code":0,"data":{"token":"SECRET-3","data":"http://img/3)")}) {
        office.replyOnce("api/sys/file/upload64Img", FakeReply::json(answer));
        PublicWeight_UploadImageBase64("QUJD", "x.jpg", url);
    }
    // The last answer is cut off before its closing quote and braces, so it gives no address.
    EXPECT_EQ(url, "");
    // Shows that the answers are logged apart from their secrets; with an empty log the check for
    // SECRET would prove nothing.
    EXPECT_TRUE(LogTextOf("ketraImageUpload_").contains("http://img/2.jpg"));
    const QString logged = LogTextOf(""); // every log, the transport's failure lines included
    EXPECT_FALSE(logged.contains("SECRET")) << logged.toStdString();
}

TEST_F(UtilityCalls, WeightServiceExchange)
{
    const QString url = office.baseUrl() + "getdata";
    office.replyOnce("getdata", FakeReply::json(R"({"code":0,"message":"","A":{"value":"12340","stable":"true"}})"));
    QString response;
    PublicWeight_GetComm(url, response);
    EXPECT_EQ(JsonObj(response).value("A").toObject().value("value").toString(), "12340");
    const RecordedRequest req = office.requests().value(0);
    // The exchange is a form POST with no body and no token, unlike the JSON calls to the back
    // office.
    EXPECT_EQ(req.method, "POST");
    EXPECT_TRUE(req.body.isEmpty());
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.header("Connection"), "close");
    EXPECT_TRUE(req.header("token").isEmpty());
    EXPECT_TRUE(PWToken == "tok"); // the login state is not touched

    // A failure is handed back as an object of its own: code -1, the text under message and not
    // msg, and the HTTP status as text in _COMMON_CODE_. The garbage row shows that 200 there
    // doesn't mean success, so code has to be looked at first.
    struct Case {
        const char *label;
        FakeReply reply;
        QString message; // empty: the client's failure text
        QString commonCode;
    } cases[] = {
        {"404", FakeReply::httpStatus(404), "未能连接打印服务,查看网络连接！或轮询com口 ", "404"},
        {"500", FakeReply::httpStatus(500), "打印服务错误！请稍等后，再测试！", "500"},
        {"503", FakeReply::httpStatus(503), "", "503"},
        {"not JSON", FakeReply::garbage(), "", "200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        office.replyOnce("getdata", c.reply);
        PublicWeight_GetComm(url, response);
        const QJsonObject err = JsonObj(response);
        EXPECT_EQ(err.value("code").toInt(), -1);
        EXPECT_FALSE(err.contains("msg"));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(err.value("message").toString().isEmpty());
        } else {
            EXPECT_EQ(err.value("message").toString(), c.message);
        }
        EXPECT_EQ(err.value("_COMMON_CODE_").toString(), c.commonCode);
    }
    PublicWeight_GetComm(QStringLiteral("http://127.0.0.1:%1/getdata").arg(UnusedLoopbackPort()), response);
    // No HTTP status exists when the connection fails, so the text is -1.
    EXPECT_EQ(JsonObj(response).value("_COMMON_CODE_").toString(), "-1");
    EXPECT_FALSE(JsonObj(response).value("message").toString().isEmpty());

    const int before = static_cast<int>(office.requests().size());
    PublicWeight_GetComm("  ", response);
    EXPECT_EQ(JsonObj(response).value("message").toString(), "post请求地址 url不能为空");
    // A blank address is turned down before sending, as the unchanged count shows, and the status
    // text is still 200.
    EXPECT_EQ(JsonObj(response).value("_COMMON_CODE_").toString(), "200");
    EXPECT_EQ(office.requests().size(), before);
    // Failures are written under "ketraComm" whatever the logging switch.
    EXPECT_TRUE(LogTextOf("ketraComm_").contains("打印服务错误"));
}

} // namespace
