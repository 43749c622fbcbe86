/*
 * Sends JSON posts for several back-office units and keeps their logins fresh, with each unit's
 * differences passed in through a ServiceProfile. ServicePostJson is the centre: it lets the
 * profile prepare the headers, checks the address, runs the exchange, and hands back either the
 * service's own text or an error object of the same shape. The login state lives in the unit's
 * globals behind the profile's pointers; a refusal that asks for a new login only moves the token
 * expiry into the past, so the next request with the token logs in first. ServiceLogin posts
 * through the same routine without the token. The request bodies and answers written to the logs
 * pass through MaskSecrets first.
 */
#include "ServiceCore.h"

#include "JsonRead.h"
#include "MessagePump.h"
#include "NumberText.h"
#include "ProgramFolder.h"
#include "ketraLogUnit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

const QString kUnreadableAnswer = QStringLiteral("服务返回的内容不是JSON对象，无法解析");

// Matches without regard to case. "password", "pwd" and "token" count anywhere in the key, so
// "accessToken" and "userPwd" are masked, while "client" and "clientid" must be the whole key, so
// that a field such as "clientName" stays readable in the logs.
bool isSecretKey(const QString &key)
{
    const QString k = key.toLower();
    return k.contains(QLatin1String("password")) || k.contains(QLatin1String("pwd"))
        || k.contains(QLatin1String("token")) || k == QLatin1String("client")
        || k == QLatin1String("clientid");
}

// Declared ahead because maskObject and maskValue call each other to reach nested objects and
// arrays.
QJsonValue maskValue(const QJsonValue &value);

// A text that is no JSON document (cut off, a gateway's page, a form or query string): the
// value after each secret key is masked where it stands, as "key":"value" or key=value.
QString maskLooseText(const QString &text)
{
    // Groups 1 and 2 are the key and value of the quoted form, groups 3 and 4 those of key=value.
    // The closing quote of a quoted value is optional, so a text cut off inside the value still
    // matches: {"token":"abc becomes {"token":"***".
    static const QRegularExpression pair(QStringLiteral(
        R"re("([^"\\]*)"\s*:\s*("(?:[^"\\]|\\.)*"?|[^\s,}\]\[{"]+)|\b([A-Za-z0-9_]+)=([^&\s"',;]*))re"));
    QString out;
    qsizetype from = 0;
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A group that took no part in the match starts at -1, which tells the two forms apart.
        const bool quoted = m.capturedStart(1) >= 0;
        const int keyGroup = quoted ? 1 : 3;
        const int valueGroup = quoted ? 2 : 4;
        // A skipped match leaves from where it was, so its text is copied unchanged with the next
        // piece. An empty value, as in "token=&x=1", stays empty.
        if (!isSecretKey(m.captured(keyGroup)) || m.capturedLength(valueGroup) == 0)
            continue;
        // Copies everything since the last masked value, this key and its separator included. With
        // "user=a&password=b&x=1" the first piece is "user=a&password=", then comes "***", and the
        // tail after the loop adds "&x=1".
        out += QStringView(text).mid(from, m.capturedStart(valueGroup) - from);
        out += quoted && m.captured(valueGroup).startsWith(QLatin1Char('"')) ? QStringLiteral("\"***\"")
                                                                              : QStringLiteral("***");
        from = m.capturedEnd(valueGroup);
    }
    out += QStringView(text).mid(from);
    return out;
}

// Builds a copy; the object passed in, which may be the answer a caller goes on using, is not
// changed. A null under a secret key stays null, so the log still shows that no value was there.
QJsonObject maskObject(const QJsonObject &obj)
{
    QJsonObject out;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (isSecretKey(it.key()) && !(it.value().isNull() || it.value().isUndefined())
            && !it.value().isObject() && !it.value().isArray())
            out.insert(it.key(), QStringLiteral("***"));
        else
            out.insert(it.key(), maskValue(it.value()));
    }
    return out;
}

QJsonValue maskValue(const QJsonValue &value)
{
    if (value.isObject())
        return maskObject(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(maskValue(v));
        return out;
    }
    return value;
}

// The same code 404 is written as "404" for a profile with textCodes and as the number 404
// otherwise, so readers of the error object must know which profile made it.
void setCode(QJsonObject &error, const ServiceProfile &profile, int code)
{
    if (profile.textCodes)
        error.insert(QStringLiteral("code"), QString::number(code));
    else
        error.insert(QStringLiteral("code"), code);
}

// Fills the error object for a failed exchange (no status line, a status of 400 or above, an
// answer that is no JSON object) and writes the unit's transport line.
void fillTransportFailure(const ServiceProfile &profile, QJsonObject &error, const HttpResponse &res,
                          bool unreadable, bool withToken, const QString &body)
{
    // -1 stands for an exchange that ended without a usable HTTP status; no status branch below is
    // written for it, so msg keeps the transport's own text.
    const int status = res.transportOk ? res.status : -1;
    QString failure = res.transportOk ? QStringLiteral("HTTP %1").arg(res.status) : res.error;
    if (unreadable)
        failure = kUnreadableAnswer;
    error.insert(QStringLiteral("msg"), failure);
    error.insert(QStringLiteral("_COMMON_CODE_"), QString::number(status));
    // The general msg and _COMMON_CODE_ set above are replaced only for 500, 404 and the profile's
    // relogin statuses. A 502, unless listed there, keeps "HTTP 502" and "502", and its code stays
    // at the -1 of NewServiceErrorObject. An unreadable answer skips all this, since its status
    // was below 400.
    if (!unreadable) {
        const bool relogin = withToken && profile.reloginStatuses.contains(status);
        if (status == 500) {
            setCode(error, profile, 500);
            error.insert(QStringLiteral("msg"), QStringLiteral("服务错误！请稍等后，再测试！"));
            error.insert(QStringLiteral("_COMMON_CODE_"), QStringLiteral("500"));
        } else if (status == 404) {
            setCode(error, profile, 404);
            error.insert(QStringLiteral("msg"), QStringLiteral("未能连接主服务器,查看网络连接！"));
            error.insert(QStringLiteral("_COMMON_CODE_"), QStringLiteral("404"));
        } else if (relogin) {
            setCode(error, profile, status);
            error.insert(QStringLiteral("msg"), profile.unauthorizedMsg);
            error.insert(QStringLiteral("_COMMON_CODE_"), profile.unauthorizedCommonCode);
        }
        // Tested apart from the chain above, so a relogin status expires the token even if it is
        // one whose text another branch has set. Sixty seconds in the past makes ServiceLoginDue
        // true at once; the failed request itself is not repeated.
        if (relogin && profile.tokenExpiry)
            *profile.tokenExpiry = QDateTime::currentDateTime().addSecs(-60);
    }
    if (!profile.transportTag.isEmpty()) {
        // Logs the text in failure, not the friendlier msg that may have replaced it in the error
        // object, so the log keeps the real status or transport error.
        QString line = QStringLiteral("报错") + failure;
        if (profile.transportTagDetails)
            line += QLatin1Char(' ') + MaskSecrets(body) + QLatin1Char(' ')
                + MaskSecrets(QString::fromUtf8(res.body));
        LogFile(line, profile.transportTag, true);
    }
}

} // namespace

namespace {
// A path that holds its own address is sent there whatever the base. A scheme is read in any
// case: the login address after a base written "HTTP://" holds its address too.
bool holdsAddress(const QString &trimmedPath)
{
    return trimmedPath.contains(QLatin1String("http:"), Qt::CaseInsensitive)
        || trimmedPath.contains(QLatin1String("https:"), Qt::CaseInsensitive);
}
} // namespace

// ServiceLogin relies on the first branch: it passes a complete address as the path, which must
// not be put behind the base again. Only the path is trimmed here; the base is joined as given.
QString ServiceBuildUrl(const QString &base, const QString &path)
{
    const QString p = KtTrim(path);
    if (holdsAddress(p))
        return p;
    if (!p.startsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('/')))
        return base + QLatin1Char('/') + p;
    return base + p;
}

QString ServiceLoginUrl(const QString &base, const QString &loginPath)
{
    QString b = KtTrim(base);
    // A base that cannot be used keeps that fault: a bare "http://" must not make the login
    // path's first part the host.
    if (!b.endsWith(QLatin1Char('/')) || !SiteAddressUsable(b))
        b += QLatin1Char('/');
    return b + loginPath;
}

// Only the part after the authority is encoded. A "%" or "#" in the user part would otherwise be
// rewritten and the login sent to the server would differ from the one the site configured.
QString ServiceRequestUrl(const QString &address)
{
    const AddressText text = ReadAddressText(KtTrim(address));
    return text.text.left(text.authorityEnd) + ServiceEncodeUrl(text.text.mid(text.authorityEnd));
}

// Works on UTF-8 bytes, so "中" becomes "%E4%B8%AD". Because "%" is itself encoded, the routine
// must run once per address: "%20" in the input comes out as "%2520".
QString ServiceEncodeUrl(const QString &url)
{
    static const QByteArray special("*#%<>+[]");
    const QByteArray bytes = url.toUtf8();
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as E4 would be widened as a negative number and
        // printed as "FFFFFFE4" without this cast.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || special.contains(c))
            out += QLatin1Char('%') + QString::asprintf("%02X", b);
        else
            out += QLatin1Char(c);
    }
    return out;
}

HttpRequest ServicePostRequest(int timeoutMs, const char *contentType, const char *connection)
{
    HttpRequest http;
    http.method = "POST";
    http.http10 = true; // the station's client always posted as HTTP/1.0
    http.connectTimeoutMs = timeoutMs;
    http.readTimeoutMs = timeoutMs;
    http.headerLines.append(QByteArray("Content-Type: ") + contentType);
    http.headerLines.append(QByteArray("Connection: ") + connection);
    return http;
}

void ServicePrepareBase(HttpRequest &http)
{
    http.headerLines.append(QByteArray("User-Agent: ") + kServiceUserAgent);
    http.headerLines.append(QByteArray("Accept: ") + kServiceAccept);
}

void AddHeaderLine(HttpRequest &http, const char *name, const QString &value)
{
    if (value.isEmpty())
        return;
    http.headerLines.append(QByteArray(name) + ": " + value.toUtf8());
}

// Writes through the profile's pointers without testing them, so all five and every entry of
// loginTexts must be set before the call. The invalid expiry, like the empty token, makes
// ServiceLoginDue ask for a login at the first request with the token.
void ServiceInitLogin(const ServiceProfile &profile, const QString &baseUrl, const QString &password)
{
    *profile.baseUrl = baseUrl;
    *profile.loginUser = QStringLiteral("Admin");
    *profile.loginPassword = password;
    profile.token->clear();
    *profile.tokenExpiry = QDateTime();
    for (QString *text : profile.loginTexts)
        text->clear();
}

QString ServiceExcelDir()
{
    const QString dir = ExePath(QStringLiteral("Excel"));
    QDir().mkpath(dir);
    return dir;
}

bool ServiceConfigure(const ServiceProfile &profile, const QString &url, const QString &user,
                      const QString &password, bool doLogin)
{
    // Must come before the user is stored, since it sets the user to "Admin". The new settings are
    // in place even when the check below answers false, and the old token is gone by then.
    ServiceInitLogin(profile, KtTrim(url), KtTrim(password));
    *profile.loginUser = KtTrim(user);
    if (profile.baseUrl->isEmpty() || profile.loginUser->isEmpty())
        return false;
    if (!doLogin)
        return true;
    return profile.relogin();
}

// The result only repeats withToken; it does not say that the login worked. A login sent from here
// comes back through the preparation with withToken false and leaves at the early return, which
// keeps relogin from calling itself without end.
bool ServicePrepareWithLogin(const ServiceProfile &profile, HttpRequest &http, bool withToken)
{
    ServicePrepareBase(http);
    if (!withToken)
        return false;
    if (ServiceLoginDue(*profile.token, *profile.tokenExpiry))
        profile.relogin();
    return true;
}

bool ServiceLoginDue(const QString &token, const QDateTime &expiry)
{
    // An expiry equal to the current time is not yet due; the token counts as expired only once
    // the clock is past it.
    return token.isEmpty() || !expiry.isValid() || QDateTime::currentDateTime() > expiry;
}

QJsonObject NewServiceErrorObject()
{
    QJsonObject error;
    error.insert(QStringLiteral("code"), -1);
    error.insert(QStringLiteral("_COMMON_CODE_"), QString());
    return error;
}

void ServicePostJson(const ServiceProfile &profile, const QString &base, const QString &path,
                     const QString &jsonText, bool withToken, QString &response, int timeoutMs,
                     RefusalLog refusalLog, ServiceOutcome *outcome)
{
    // A stand-by target for callers that pass no outcome, so the code below can write to seen
    // without testing. The reset comes before the checks, so a blank path or body is reported as
    // NotSent even when the caller reuses an outcome.
    ServiceOutcome unused;
    ServiceOutcome &seen = outcome ? *outcome : unused;
    seen = ServiceOutcome();
    QJsonObject error = NewServiceErrorObject();
    if (KtTrim(path).isEmpty()) {
        error.insert(QStringLiteral("msg"), QStringLiteral("post请求地址 url不能为空"));
        response = JsonToText(error);
        return;
    }
    if (KtTrim(jsonText).isEmpty()) {
        error.insert(QStringLiteral("msg"), QStringLiteral("请求参数为json字符串"));
        response = JsonToText(error);
        return;
    }

    HttpRequest http = ServicePostRequest(timeoutMs, "application/json; charset=UTF-8", "keep-alive");
    // The unit's routine may log in here, which runs a whole second post through this function
    // before this one is sent. Request, error object and outcome are therefore kept per call.
    if (profile.prepare)
        profile.prepare(http, withToken);
    else
        ServicePrepareBase(http);
    http.body = jsonText.toUtf8();

    // The address is judged as the site wrote it, before anything is encoded, so that its user
    // part is found once. A path after a base that cannot be used is refused as the base: with
    // a bare "http://" the path's first part would be taken for the host. Then the address as
    // built, which is the one sent, by the same rule.
    const QString address = ServiceBuildUrl(base, path);
    // A path with its own address makes the base irrelevant, so only that address is judged.
    // Otherwise the base is judged first and the joined address second, and judged ends as the
    // text the reason belongs to.
    QString judged = holdsAddress(KtTrim(path)) ? address : base;
    QString why = SiteAddressProblem(judged);
    if (why.isEmpty() && judged != address) {
        judged = address;
        why = SiteAddressProblem(address);
    }
    HttpResponse res;
    if (why.isEmpty()) {
        http.url = ServiceRequestUrl(address);
        res = HttpExchange(http); // pumps window messages while it waits
    } else {
        res = HttpUnusableAddressResponse(judged, why);
    }
    QJsonObject answer;
    const bool httpOk = res.transportOk && res.status < 400;
    // The body of an HTTP error is not parsed, even if it is JSON; the caller gets the error
    // object in its place. A status from 300 to 399 counts as ok here and has to pass the JSON
    // check below.
    const QString answerText = httpOk ? QString::fromUtf8(res.body) : QString();
    seen.status = res.transportOk ? res.status : 0;
    seen.failure = res.error;
    if (res.unusableAddress)
        seen.kind = ServiceOutcome::UnusableAddress;
    else if (!res.transportOk)
        seen.kind = res.refused    ? ServiceOutcome::NoConnection
                    : res.timedOut ? ServiceOutcome::TimedOut
                                   : ServiceOutcome::Dropped;
    else if (!httpOk)
        seen.kind = ServiceOutcome::HttpError;
    // Inside this branch httpOk being true can only mean that the parse failed, which is why it is
    // passed on as the unreadable flag.
    if (!httpOk || !ParseJsonObject(answerText, answer)) {
        if (httpOk)
            seen.kind = ServiceOutcome::NotJson;
        fillTransportFailure(profile, error, res, httpOk, withToken, jsonText);
        response = JsonToText(error);
        PumpMessages();
        return;
    }

    // Set before the code is looked at, so a refused answer also reaches the caller word for word,
    // with the outcome Answered. The caller has to check the code itself.
    response = answerText;
    seen.kind = ServiceOutcome::Answered;
    seen.answer = answer;
    if (CodeTextIsZero(answer))
        return;
    // The caller gets the service's own answer; the error object only goes to the logs.
    const QString codeText = JsonText(answer, QStringLiteral("code"));
    if (profile.textCodes)
        error.insert(QStringLiteral("code"), codeText);
    error.insert(QStringLiteral("msg"), JsonText(answer, QStringLiteral("msg")));
    const QString bodyLine = MaskSecrets(jsonText);
    const QString errorLine = MaskSecrets(error);
    // refusalLog chooses between the error and debug logs only; the profile's refusedTag file
    // below receives the lines in both cases.
    const auto log = refusalLog == RefusalLog::Error ? &ErrorLog : &LogDebug;
    log(bodyLine);
    log(errorLine);
    if (!profile.refusedTag.isEmpty()) {
        LogFile(bodyLine, profile.refusedTag, true);
        LogFile(errorLine, profile.refusedTag, true);
    }
    // Counterpart of the HTTP status rule in fillTransportFailure, for services that report a dead
    // token inside a normal answer. This refusal still goes to the caller; the next request with
    // the token logs in.
    if (withToken && profile.tokenExpiry && codeText == profile.reloginCode)
        *profile.tokenExpiry = QDateTime::currentDateTime().addSecs(-60);
}

QString ServiceAddress(const QString &typed, bool *usable)
{
    const QString address = WithHttpScheme(typed);
    if (usable)
        *usable = SiteAddressUsable(address);
    return address;
}

QString ServiceAddressUnusableText(const QString &address)
{
    // Judged as the wizard takes it; an address the transport was given without its scheme
    // is told so.
    bool fixSaid = false;
    // An empty reason here means the address is fine once the scheme is added, so the second call
    // judges it as written to find what is missing.
    QString why = SiteAddressProblem(WithHttpScheme(address), nullptr, &fixSaid);
    if (why.isEmpty())
        why = SiteAddressProblem(address, nullptr, &fixSaid);
    // A reason that says what to change (in the login, the path) is its own fix; otherwise the
    // address's form is.
    return QStringLiteral("后台地址 %1 不是可用的地址%2%3")
        .arg(AddressWithoutUserInfo(KtTrim(address)), why.isEmpty() ? QString() : QStringLiteral("：") + why,
             fixSaid ? QString() : QStringLiteral("（应为 http://地址:端口/ 或 https://地址:端口/）"));
}

// Only NotSent and an answer with a "code" give an empty text. NotJson and an object without
// "code" both leave the switch for the last return, because either one suggests that something
// other than the service is answering.
QString ServiceUnreachableText(const ServiceOutcome &outcome, const QString &address)
{
    // A user and password in the address stay out of the text: it reads "***@".
    const QString at = QStringLiteral("后台地址 ") + AddressWithoutUserInfo(KtTrim(address));
    switch (outcome.kind) {
    case ServiceOutcome::NotSent:
        return QString();
    case ServiceOutcome::UnusableAddress:
        return ServiceAddressUnusableText(address);
    case ServiceOutcome::NoConnection:
        return at + QStringLiteral(" 无法连接：该地址和端口上连不到后台服务（请核对地址和端口，以及后台是否已启动、网络是否通）");
    case ServiceOutcome::TimedOut:
        return at + QStringLiteral(" 连接超时：在限定时间内没有应答（请核对地址、端口和网络，或稍后再试）");
    case ServiceOutcome::Dropped:
        return at + QStringLiteral(" 连接中断：没有收到完整的应答（请核对地址和端口，或稍后再试）");
    case ServiceOutcome::HttpError:
        // The number is filled into the literal before the address is put in front, so a "%1"
        // within the address is not taken for a place marker.
        if (outcome.status >= 500)
            return at + QStringLiteral(" 服务出错（HTTP %1）：请稍后再试，或请后台管理员检查").arg(outcome.status);
        return at + QStringLiteral(" 应答 HTTP %1：不是后台服务的接口（请核对地址和端口）").arg(outcome.status);
    case ServiceOutcome::NotJson:
        break;
    case ServiceOutcome::Answered:
        // Every answer of the service carries its code.
        if (outcome.answer.contains(QStringLiteral("code")))
            return QString();
        break;
    }
    return at + QStringLiteral(" 的应答不是后台服务的数据（请核对地址和端口）");
}

QString TellServiceUnreachable(const ServiceOutcome &outcome, const QString &address)
{
    // The transport's own words go to the log only; the returned text is the one meant for
    // display.
    const QString text = ServiceUnreachableText(outcome, address);
    if (!text.isEmpty())
        ErrorLog(text + (outcome.failure.isEmpty() ? QString() : QStringLiteral(" ") + outcome.failure));
    return text;
}

ServiceLoginCall NewServiceLoginCall(const QString &base, const QString &user, const char *userKey,
                                     const QString &password, bool keep)
{
    ServiceLoginCall call;
    call.base = KtTrim(base);
    call.user = KtTrim(user);
    call.keep = keep;
    call.body.insert(QLatin1String(userKey), call.user);
    call.body.insert(QStringLiteral("password"), KtTrim(password));
    return call;
}

bool ServiceLoginParts(const ServiceProfile &profile, const QJsonObject &answer, QJsonObject &payload,
                       QJsonObject &user, QString &failure)
{
    // A missing or wrongly typed payload turns into an empty object in the chained lookup, so
    // userValue is simply undefined and one test covers both cases. payload and user are not
    // written on failure.
    const QJsonValue data = answer.value(profile.payloadKey);
    const QJsonValue userValue = data.toObject().value(QStringLiteral("user"));
    if (!data.isObject() || !userValue.isObject()) {
        failure = QStringLiteral("登录应答缺少") + profile.payloadKey + QStringLiteral("或user");
        return false;
    }
    payload = data.toObject();
    user = userValue.toObject();
    return true;
}

// Runs in a fixed order: post, check the code, store, then expiry. A failure at any step returns
// before the expiry is set, so a rejected login does not extend the life of an old token.
bool ServiceLogin(const ServiceProfile &profile, const ServiceLoginCall &call,
                  const std::function<bool(const QJsonObject &answer, QString &failure)> &store,
                  const std::function<QDateTime()> &expiryAfterLogin,
                  const std::function<void(QString &line, const QString &response)> &successSuffix,
                  ServiceOutcome *outcome)
{
    if (outcome)
        *outcome = ServiceOutcome();
    if (call.base.isEmpty() || call.user.isEmpty())
        return false;
    QString response;
    // Passed as the path, since it normally holds the complete address. If the base has no scheme,
    // the post judges the base itself and refuses it, so nothing is sent.
    const QString url = ServiceLoginUrl(call.base, profile.loginPath);
    ServicePostJson(profile, call.base, url, JsonToText(call.body), false, response, kServiceTimeoutMs,
                    RefusalLog::Error, outcome);

    QJsonObject answer;
    // A failed exchange also gets past this parse, because the post then returns its own error
    // object; the code check after it works on that object.
    if (!ParseJsonObject(response, answer)) {
        ErrorLog(profile.logPrefix + QStringLiteral("登录接口报错") + kUnreadableAnswer);
        return false;
    }
    if (!CodeIntIsZero(answer)) {
        FailLog(profile.logPrefix + QStringLiteral("登录接口失败") + MaskSecrets(answer));
        return false;
    }
    // A trial login ends here: neither store nor the expiry is touched, so settings can be tested
    // while the unit keeps its present session.
    if (!call.keep) {
        SuccessLog(profile.logPrefix + QStringLiteral("登录接口成功") + MaskSecrets(answer));
        return true;
    }
    QString failure;
    if (!store(answer, failure)) {
        ErrorLog(profile.logPrefix + QStringLiteral("登录接口报错") + failure);
        return false;
    }
    // Asked for only after store has succeeded, so the callback can work from the login fields
    // just written.
    const QDateTime expiry = expiryAfterLogin();
    if (profile.tokenExpiry)
        *profile.tokenExpiry = expiry;
    QString line = profile.logPrefix + QStringLiteral("登录成功 token失效时间") + ServiceTimeText(expiry);
    if (successSuffix)
        successSuffix(line, MaskSecrets(answer));
    SuccessLog(line);
    return true;
}

QString MaskSecrets(const QJsonObject &obj)
{
    return JsonToText(maskObject(obj));
}

// Tries the text as an object, then as an array, and last as loose text. The JSON forms come out
// re-serialized, so their spacing can differ from the input, while loose text keeps everything but
// the masked values.
QString MaskSecrets(const QString &jsonText)
{
    QJsonObject obj;
    if (ParseJsonObject(jsonText, obj))
        return MaskSecrets(obj);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(jsonText.toUtf8(), &err);
    if (err.error == QJsonParseError::NoError && doc.isArray())
        return QString::fromUtf8(QJsonDocument(maskValue(doc.array()).toArray()).toJson(QJsonDocument::Compact));
    return maskLooseText(jsonText);
}

// HH is the 24-hour clock, so five past two in the afternoon reads "14:05:00". An invalid time
// gives an empty text.
QString ServiceTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ServiceNowText()
{
    return ServiceTimeText(QDateTime::currentDateTime());
}

// Pass ok where the difference matters: an answer of "{}" and a text that is no JSON object both
// return an empty object.
QJsonObject ParseAnswer(const QString &response, bool *ok)
{
    QJsonObject obj;
    const bool parsed = ParseJsonObject(response, obj);
    if (ok)
        *ok = parsed;
    return obj;
}
