/*
 * Keeps one login state for the process and lends it to the shared ServiceCore functions through a
 * profile. The profile holds the addresses of the globals, so configuring, logging in and
 * preparing requests work on the same values. It also carries this unit's login and prepare
 * functions as callbacks for the core. Halden2_InitDefaults or Halden2_Configure sets the state
 * before requests are made.
 */
#include "UnitHalden2.h"

#include "InstallSettings.h"
#include "JsonRead.h"
#include "NumberText.h"

QString HL2BaseUrl = QStringLiteral("http://127.0.0.1:22550/");
QString HL2LoginUser = QStringLiteral("Admin");
QString HL2LoginPassword;
QString HL2Token;
QDateTime HL2TokenExpiry;
int HL2TokenLifetime = 30;
QString HL2NickName;
QString HL2ExcelDir;

const ServiceProfile &Halden2_Profile()
{
    static const ServiceProfile profile = [] {
        ServiceProfile p;
        p.loginPath = QStringLiteral("api/sys/login");
        p.logPrefix = QStringLiteral("halden2 ");
        p.reloginCode = QStringLiteral("30");
        p.reloginStatuses = {401, 403};
        p.textCodes = true;
        p.refusedTag = QStringLiteral("Halden2");
        p.transportTag = QStringLiteral("halden2");
        p.transportTagDetails = false;
        p.unauthorizedMsg = QStringLiteral("服务拒绝访问！请重新登录");
        p.unauthorizedCommonCode = QStringLiteral("404");
        p.payloadKey = QStringLiteral("data");
        p.pageNumKey = QStringLiteral("pageNum");
        p.noObjectText = QStringLiteral("应答缺少");
        p.noArrayText = QStringLiteral("应答缺少");
        p.badRecordText = QStringLiteral("应答的记录不是JSON对象");
        p.maskLoggedAnswers = true;
        // These are addresses, not copies: the profile is built once, yet a later change of the
        // URL, user or token is seen through it.
        p.baseUrl = &HL2BaseUrl;
        p.loginUser = &HL2LoginUser;
        p.loginPassword = &HL2LoginPassword;
        p.token = &HL2Token;
        p.tokenExpiry = &HL2TokenExpiry;
        p.loginTexts = {&HL2NickName};
        // The globals are read when the callback runs, so a new login uses the current settings.
        p.relogin = [] { return Halden2_Login(HL2BaseUrl, HL2LoginUser, HL2LoginPassword, true); };
        p.prepare = Halden2_PrepareRequest;
        return p;
    }();
    return profile;
}

void Halden2_InitDefaults()
{
    ServiceInitLogin(Halden2_Profile(), QStringLiteral("http://127.0.0.1:22550/"), DefaultServicePasswordDigest());
    HL2TokenLifetime = 30;
    HL2ExcelDir = ServiceExcelDir();
}

bool Halden2_Configure(const QString &url, const QString &user, const QString &password, bool doLogin,
                       const QString &lifetimeText)
{
    // Must come before ServiceConfigure, which may log in and then needs the lifetime to set the
    // expiry. "45" gives 45 minutes; a blank or unreadable text gives 30.
    HL2TokenLifetime = StrToIntDef(KtTrim(lifetimeText), 30);
    return ServiceConfigure(Halden2_Profile(), url, user, password, doLogin);
}

QString Halden2_BuildUrl(const QString &path)
{
    return ServiceBuildUrl(HL2BaseUrl, path);
}

void Halden2_PrepareRequest(HttpRequest &http, bool withToken)
{
    // Preparing may log in and replace HL2Token, so the token is read only after this call. On
    // false no token header is added.
    if (!ServicePrepareWithLogin(Halden2_Profile(), http, withToken))
        return;
    AddHeaderLine(http, "Token", HL2Token);
    AddHeaderLine(http, "token", HL2Token);
}

void Halden2_PostJson(const QString &path, const QString &jsonText, bool withToken, QString &response)
{
    ServicePostJson(Halden2_Profile(), HL2BaseUrl, path, jsonText, withToken, response, kServiceTimeoutMs);
}

bool Halden2_Login(const QString &base, const QString &user, const QString &password, bool keep)
{
    // The last callback computes the token's expiry from the lifetime at that moment: 30 minutes
    // give 30 * 60 = 1800 seconds from now. Widening to qint64 first keeps a large lifetime from
    // overflowing int.
    return ServiceLogin(
        Halden2_Profile(), NewServiceLoginCall(base, user, "username", password, keep),
        [](const QJsonObject &answer, QString &failure) {
            QJsonObject data, u;
            // Name and token are assigned only once the answer has passed this check, so a
            // rejected answer does not overwrite them here.
            if (!ServiceLoginParts(Halden2_Profile(), answer, data, u, failure))
                return false;
            HL2NickName = JsonText(u, QStringLiteral("nickName"));
            HL2Token = JsonText(data, QStringLiteral("token"));
            return true;
        },
        [] { return QDateTime::currentDateTime().addSecs(qint64(HL2TokenLifetime) * 60); });
}
