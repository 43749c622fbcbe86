/*
 * Connects the shared service core to the main back office and keeps that office's login state in
 * process-wide variables. One profile lends the core the addresses of those variables plus two
 * callbacks, one to log in again and one to prepare a request. A login writes the display name,
 * organisation and token back into the variables, where the next request picks them up.
 * PublicWeight_InitDefaults belongs before all of this, since it resets the organisation and the
 * other start values. The calls that read an answer themselves turn a failure into an empty text,
 * the station's own time or a JSON error object.
 */
#include "UnitPublicWeight.h"

#include "InstallSettings.h"
#include "JsonRead.h"
#include "MessagePump.h"
#include "NumberText.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

QString PWBaseUrl = QStringLiteral("http://127.0.0.1:26000/");
QString PWLoginUser = QStringLiteral("Admin");
QString PWLoginTissueId;
QString PWLoginTissueName;
QString PWLoginPassword;
QString PWToken;
QDateTime PWTokenExpiry;
QString PWNickName;
QString PWOperatePassword;
QString PWExcelDir;
QString PWLogoPath;

namespace {
// The address is read from PWBaseUrl at each call, so a state put back by PublicWeight_PutLogin
// takes effect with the next post. The three public posts built on this differ only in their
// time-out and in how a refusal is logged.
void postWithTimeout(const QString &path, const QString &jsonText, bool withToken, QString &response,
                     int timeoutMs, RefusalLog refusalLog = RefusalLog::Error, ServiceOutcome *outcome = nullptr)
{
    ServicePostJson(PublicWeight_Profile(), PWBaseUrl, path, jsonText, withToken, response, timeoutMs, refusalLog,
                    outcome);
}
} // namespace

// Built once, on the first call. It stores pointers to the PW variables rather than their values,
// so it needs no rebuilding when the address, user or token changes.
const ServiceProfile &PublicWeight_Profile()
{
    static const ServiceProfile profile = [] {
        ServiceProfile p;
        p.loginPath = QStringLiteral("api/sys/login");
        p.reloginCode = QStringLiteral("403");
        p.reloginStatuses = {401};
        p.textCodes = false;
        p.unauthorizedMsg = QStringLiteral("未能连接主服务器,查看网络连接！");
        p.unauthorizedCommonCode = QStringLiteral("401");
        p.payloadKey = QStringLiteral("data");
        p.pageNumKey = QStringLiteral("pageNum");
        p.noObjectText = QStringLiteral("应答缺少对象 ");
        p.noArrayText = QStringLiteral("应答缺少数组 ");
        p.badRecordText = QStringLiteral("应答记录无法读取");
        p.baseUrl = &PWBaseUrl;
        p.loginUser = &PWLoginUser;
        p.loginPassword = &PWLoginPassword;
        p.token = &PWToken;
        p.tokenExpiry = &PWTokenExpiry;
        p.loginTexts = {&PWNickName};
        // Reads the variables when it runs, not when the profile is built, so a repeated login
        // uses the present address, user, organisation and password.
        p.relogin = [] { return PublicWeight_Login(PWBaseUrl, PWLoginUser, PWLoginTissueId, true, PWLoginPassword); };
        p.prepare = PublicWeight_PrepareRequest;
        return p;
    }();
    return profile;
}

void PublicWeight_InitDefaults()
{
    ServiceInitLogin(PublicWeight_Profile(), QStringLiteral("http://127.0.0.1:26000/"), QString());
    PWLoginTissueId.clear();
    PWLoginTissueName.clear();
    PWOperatePassword = DefaultOperatorPasswordDigest();
    // The folder has to be set before the logo path, which is made from it.
    PWExcelDir = ServiceExcelDir();
    PWLogoPath = PWExcelDir + QStringLiteral("/ostrelLogo.png");
    BaseLoadometer_InitDefaults();
}

bool PublicWeight_Configure(const QString &url, const QString &user, const QString &tissueId, bool doLogin,
                            const QString &password)
{
    // ServiceConfigure has no parameter for the organisation, so it is stored first; the profile's
    // relogin callback reads it from PWLoginTissueId.
    PWLoginTissueId = KtTrim(tissueId);
    return ServiceConfigure(PublicWeight_Profile(), url, user, password, doLogin);
}

PublicWeightLogin PublicWeight_TakeLogin()
{
    // The values are matched to the struct's members by position. The first six are all strings,
    // so a swapped pair would still compile and put, say, the token where the password belongs.
    return {PWBaseUrl, PWLoginUser, PWLoginTissueId, PWLoginTissueName, PWLoginPassword, PWToken, PWTokenExpiry, PWNickName};
}

void PublicWeight_PutLogin(const PublicWeightLogin &login)
{
    // Token and expiry go back together with the address and user they were issued for; restoring
    // only some of them would send one login's token under another. PWOperatePassword is not part
    // of this state and stays as it is.
    PWBaseUrl = login.baseUrl;
    PWLoginUser = login.user;
    PWLoginTissueId = login.tissueId;
    PWLoginTissueName = login.tissueName;
    PWLoginPassword = login.password;
    PWToken = login.token;
    PWTokenExpiry = login.tokenExpiry;
    PWNickName = login.nickName;
}

QString PublicWeight_BuildUrl(const QString &path)
{
    return ServiceBuildUrl(PWBaseUrl, path);
}

void PublicWeight_PrepareRequest(HttpRequest &http, bool withToken)
{
    // A false result ends the preparation here, before the token and the Sec-Fetch lines are
    // added.
    if (!ServicePrepareWithLogin(PublicWeight_Profile(), http, withToken))
        return;
    // Read only after ServicePrepareWithLogin, because the lazy login may just have replaced
    // PWToken.
    AddHeaderLine(http, "token", PWToken);
    http.headerLines.append("Sec-Fetch-Dest: empty");
    http.headerLines.append("Sec-Fetch-Mode: cors");
    http.headerLines.append("Sec-Fetch-Site: same-origin");
}

void PublicWeight_PostJson(const QString &path, const QString &jsonText, bool withToken, QString &response)
{
    postWithTimeout(path, jsonText, withToken, response, kServiceTimeoutMs);
}

void PublicWeight_PostLookupJson(const QString &path, const QString &jsonText, bool withToken, QString &response)
{
    postWithTimeout(path, jsonText, withToken, response, kServiceTimeoutMs, RefusalLog::Information);
}

void PublicWeight_PostJsonSlow(const QString &path, const QString &jsonText, bool withToken, QString &response)
{
    postWithTimeout(path, jsonText, withToken, response, kPublicWeightSlowTimeoutMs);
}

bool PublicWeight_PostObject(const QString &path, const QJsonObject &body, bool withToken, QString &response,
                             QJsonObject &answer)
{
    PublicWeight_PostJson(path, JsonToText(body), withToken, response);
    // True says only that the response is a JSON object. A refusal by the service is one too, so
    // the caller still has to check its code.
    return ParseJsonObject(response, answer);
}

bool PublicWeight_Login(const QString &base, const QString &user, const QString &tissueId, bool keep,
                        const QString &password, ServiceOutcome *outcome)
{
    ServiceLoginCall call = NewServiceLoginCall(base, user, "username", password, keep);
    // A copy, because tissueId can be PWLoginTissueId itself (the relogin callback passes it) and
    // the answer callback below overwrites that variable. Only a number above 0 is sent: an empty
    // text, "0" or "abc" leaves loginTissueId out of the request.
    const QString tissue = KtTrim(tissueId);
    if (StrToInt64Def(tissue, 0) > 0)
        call.body.insert(QStringLiteral("loginTissueId"), tissue);
    // The first callback reads the answer, the second gives the token's expiry: the station's
    // clock plus two hours, so a login at 08:00 runs out at 10:00 whatever the answer holds.
    return ServiceLogin(
        PublicWeight_Profile(), call,
        [](const QJsonObject &answer, QString &failure) {
            QJsonObject data, u;
            if (!ServiceLoginParts(PublicWeight_Profile(), answer, data, u, failure))
                return false;
            // Reached only when ServiceLoginParts accepted the answer, so a refused one does not
            // change these four from here. The organisation stored is the one the service names,
            // and a later relogin asks for that one.
            PWNickName = JsonText(u, QStringLiteral("nickName"));
            PWLoginTissueId = JsonText(u, QStringLiteral("loginTissueId"));
            PWLoginTissueName = JsonText(u, QStringLiteral("loginTissueName"));
            PWToken = JsonText(data, QStringLiteral("token"));
            return true;
        },
        [] { return QDateTime::currentDateTime().addSecs(2 * 3600); }, {}, outcome);
}

void PublicWeight_GetUserTissueList(const QString &base, const QString &user, QString &response,
                                    ServiceOutcome *outcome)
{
    // Emptied first and filled only on code 0. An empty response therefore covers both an
    // unreadable answer and a refusal; outcome tells how the exchange ended.
    response.clear();
    QJsonObject body;
    body.insert(QStringLiteral("username"), user);
    QString answerText;
    // Asked at the address given, whatever the login state's (the wizard asks before it logs in).
    ServicePostJson(PublicWeight_Profile(), base, ServiceLoginUrl(base, QStringLiteral("api/sys/getUserTissueList")),
                    JsonToText(body), false, answerText, kServiceTimeoutMs, RefusalLog::Error, outcome);
    bool ok = false;
    const QJsonObject answer = ParseAnswer(answerText, &ok);
    if (!ok) {
        ErrorLog(QStringLiteral("可登录组织接口报错") + MaskSecrets(answerText));
        return;
    }
    if (CodeIntIsZero(answer)) {
        response = answerText;
        SuccessLog(QStringLiteral("可登录组织接口成功") + MaskSecrets(answer));
    } else {
        FailLog(QStringLiteral("可登录组织接口失败") + MaskSecrets(answer));
    }
}

namespace {
// A date and time as the services write them ("yyyy-MM-dd HH:mm:ss", with or without seconds,
// or ISO 8601); a ticket never prints any other text as its time.
bool IsDateTimeText(const QString &text)
{
    // The whole text has to fit a form, so "2024-05-01 08:30" fails the first and passes the
    // second. Impossible dates such as 30 February fail them all.
    for (const QString &form : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm")})
        if (QDateTime::fromString(text, form).isValid())
            return true;
    return QDateTime::fromString(text, Qt::ISODateWithMs).isValid();
}
} // namespace

void PublicWeight_GetPrintTime(QString &timeText)
{
    const QString local = ServiceNowText();
    // Set before the request, so that each early return below leaves the station's time in place.
    timeText = local;
    QString answerText;
    PublicWeight_PostJson(QStringLiteral("api/sys/printTime"), QStringLiteral("{}"), false, answerText);
    bool ok = false;
    const QJsonObject answer = ParseAnswer(answerText, &ok);
    if (!ok) {
        ErrorLog(QStringLiteral("本地时间") + local + QStringLiteral("打印时间接口报错") + MaskSecrets(answerText));
        return;
    }
    if (!CodeIntIsZero(answer)) {
        FailLog(QStringLiteral("本地时间") + local + QStringLiteral("打印时间接口失败") + MaskSecrets(answer));
        return;
    }
    // A success without a usable time keeps the station's own, so that no ticket prints a blank
    // time line.
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // An object, array, boolean or null counts as no time and becomes an empty text, which the
    // check below turns away.
    const QString served = (data.isString() || data.isDouble()) ? KtTrim(JsonText(data)) : QString();
    if (!IsDateTimeText(served)) {
        FailLog(QStringLiteral("本地时间") + local + QStringLiteral("打印时间接口无时间") + MaskSecrets(answer));
        return;
    }
    timeText = JsonText(data);
    SuccessLog(QStringLiteral("打印时间接口成功") + MaskSecrets(answer));
}

void PublicWeight_UploadImageBase64(const QString &base64Text, const QString &imageName, QString &url)
{
    // A blank picture returns with the empty url, without a request or a log entry.
    url.clear();
    if (KtTrim(base64Text).isEmpty())
        return;
    const QString tag = QStringLiteral("ketraImageUpload");
    QJsonObject body;
    body.insert(QStringLiteral("code"), base64Text);
    if (!imageName.isEmpty())
        body.insert(QStringLiteral("imageName"), imageName);
    LogTag(QStringLiteral("上传图片base64接口请求"), tag);
    QString answerText;
    PublicWeight_PostJsonSlow(QStringLiteral("api/sys/file/upload64Img"), JsonToText(body), false, answerText);
    bool ok = false;
    const QJsonObject answer = ParseAnswer(answerText, &ok);
    if (!ok) {
        LogTag(QStringLiteral("上传图片base64接口报错") + MaskSecrets(answerText) + QStringLiteral("【无法解析】"), tag);
        return;
    }
    if (CodeIntIsZero(answer)) {
        // The address sits two levels down: {"code":0,"data":{"data":"x.png"}} gives "x.png".
        url = JsonText(answer.value(QStringLiteral("data")).toObject(), QStringLiteral("data"));
        LogTag(QStringLiteral("上传图片base64接口成功") + MaskSecrets(answer), tag);
    } else {
        LogTag(QStringLiteral("上传图片base64接口失败") + MaskSecrets(answer), tag);
    }
}

// Does not use the back office's address, login or token. On failure response is an object with
// code -1, a message and _COMMON_CODE_, so callers read success and failure in the same way.
void PublicWeight_GetComm(const QString &url, QString &response)
{
    const QString tag = QStringLiteral("ketraComm");
    QJsonObject error;
    error.insert(QStringLiteral("code"), -1);
    error.insert(QStringLiteral("_COMMON_CODE_"), QStringLiteral("200"));
    if (KtTrim(url).isEmpty()) {
        error.insert(QStringLiteral("message"), QStringLiteral("post请求地址 url不能为空"));
        response = JsonToText(error);
        return;
    }
    HttpRequest http = ServicePostRequest(kWeightServiceTimeoutMs, "application/x-www-form-urlencoded", "close");
    ServicePrepareBase(http);
    http.url = ServiceEncodeUrl(KtTrim(url));
    const HttpResponse res = HttpExchange(http);

    QJsonObject answer;
    if (res.transportOk && res.status < 400) {
        const QString text = QString::fromUtf8(res.body);
        if (ParseJsonObject(text, answer)) {
            response = JsonToText(answer);
            // An answer with another code is logged but still handed back as it came; judging it
            // is left to the caller.
            if (!CodeIntIsZero(answer))
                LogFile(text, tag, true);
            return;
        }
        error.insert(QStringLiteral("message"), QStringLiteral("称重服务返回的内容不是JSON对象，无法解析"));
        error.insert(QStringLiteral("_COMMON_CODE_"), QStringLiteral("200"));
    } else {
        // Without a transport there is no HTTP status, so -1 stands in and the message is the
        // transport's own error. A status of 403 gives "HTTP 403" and "403".
        const int status = res.transportOk ? res.status : -1;
        error.insert(QStringLiteral("message"), res.transportOk ? QStringLiteral("HTTP %1").arg(status) : res.error);
        error.insert(QStringLiteral("_COMMON_CODE_"), QString::number(status));
        // insert replaces a value already under the key, so these two statuses swap the general
        // message for one the operator can act on.
        if (status == 500) {
            error.insert(QStringLiteral("message"), QStringLiteral("打印服务错误！请稍等后，再测试！"));
            error.insert(QStringLiteral("_COMMON_CODE_"), QStringLiteral("500"));
        } else if (status == 404) {
            error.insert(QStringLiteral("message"), QStringLiteral("未能连接打印服务,查看网络连接！或轮询com口 "));
            error.insert(QStringLiteral("_COMMON_CODE_"), QStringLiteral("404"));
        }
    }
    response = JsonToText(error);
    LogFile(response, tag, true);
    // Reached only when no JSON object came back; a readable answer and a blank url have both
    // returned above.
    PumpMessages();
}
