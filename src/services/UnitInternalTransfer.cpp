/*
 * Holds the login state of one service in process-wide variables and lends it, through a profile
 * of texts, pointers and hooks, to the shared Service routines that build addresses, log in and
 * post. A post starts in InternalTransfer_PostJson; the profile's prepare hook leads back here to
 * add the token headers, and its relogin hook leads to InternalTransfer_Login, which stores a
 * fresh token and client id. The state has no lock, so its users must not run concurrently.
 */
#include "UnitInternalTransfer.h"

#include "InstallSettings.h"
#include "JsonRead.h"
#include "NumberText.h"

QString ITBaseUrl = QStringLiteral("http://127.0.0.1:22520/");
QString ITLoginUser = QStringLiteral("Admin");
QString ITLoginPassword;
QString ITClientId;
QString ITToken;
QDateTime ITTokenExpiry;
int ITTokenLifetime = 30;
QString ITUserName;
QString ITExcelDir;

const ServiceProfile &InternalTransfer_Profile()
{
    // Built once, on the first call. It holds the addresses of the IT variables, not their values,
    // so a later change of address, user or token takes effect without a new profile.
    static const ServiceProfile profile = [] {
        ServiceProfile p;
        p.loginPath = QStringLiteral("sso/login");
        p.logPrefix = QStringLiteral("内部转运 ");
        p.reloginCode = QStringLiteral("2");
        p.reloginStatuses = {401, 403};
        p.textCodes = true;
        p.refusedTag = QStringLiteral("InternalTransfer");
        p.transportTag = QStringLiteral("InternalTransfer");
        p.transportTagDetails = true;
        p.unauthorizedMsg = QStringLiteral("服务拒绝访问！请重新登录");
        p.unauthorizedCommonCode = QStringLiteral("404");
        p.payloadKey = QStringLiteral("result");
        p.pageNumKey = QStringLiteral("pageNumber");
        p.noObjectText = QStringLiteral("应答缺少对象 ");
        p.noArrayText = QStringLiteral("应答缺少数组 ");
        p.badRecordText = QStringLiteral("应答记录无法读取");
        p.baseUrl = &ITBaseUrl;
        p.loginUser = &ITLoginUser;
        p.loginPassword = &ITLoginPassword;
        p.token = &ITToken;
        p.tokenExpiry = &ITTokenExpiry;
        p.loginTexts = {&ITUserName, &ITClientId};
        // The variables are read when the hook runs, so a relogin uses the address and user
        // configured last.
        p.relogin = [] { return InternalTransfer_Login(ITBaseUrl, ITLoginUser, ITLoginPassword, true); };
        p.prepare = InternalTransfer_PrepareRequest;
        return p;
    }();
    return profile;
}

void InternalTransfer_InitDefaults()
{
    ServiceInitLogin(InternalTransfer_Profile(), QStringLiteral("http://127.0.0.1:22520/"),
                     DefaultServicePasswordDigest());
    ITTokenLifetime = 30;
    ITExcelDir = ServiceExcelDir();
}

bool InternalTransfer_Configure(const QString &url, const QString &user, const QString &password, bool doLogin,
                                const QString &lifetimeText)
{
    // Set before ServiceConfigure because a login made there computes the token's expiry from it.
    // Text that is no number gives 30.
    ITTokenLifetime = StrToIntDef(KtTrim(lifetimeText), 30);
    return ServiceConfigure(InternalTransfer_Profile(), url, user, password, doLogin);
}

QString InternalTransfer_BuildUrl(const QString &path)
{
    return ServiceBuildUrl(ITBaseUrl, path);
}

void InternalTransfer_PrepareRequest(HttpRequest &http, bool withToken)
{
    // The headers follow this call so that they carry the token and client id of a login made
    // inside it; on false none are added.
    if (!ServicePrepareWithLogin(InternalTransfer_Profile(), http, withToken))
        return;
    AddHeaderLine(http, "Client", ITClientId);
    AddHeaderLine(http, "client", ITClientId);
    AddHeaderLine(http, "Token", ITToken);
    AddHeaderLine(http, "token", ITToken);
}

void InternalTransfer_PostJson(const QString &path, const QString &jsonText, bool withToken, QString &response)
{
    ServicePostJson(InternalTransfer_Profile(), ITBaseUrl, path, jsonText, withToken, response, kServiceTimeoutMs);
}

bool InternalTransfer_Login(const QString &base, const QString &user, const QString &password, bool keep)
{
    // The first callback takes the login answer apart, the second gives the expiry, the third
    // extends the log line with the masked answer. A lifetime of 30 gives 30 * 60 = 1800 seconds
    // from now; the qint64 cast comes before the multiplication, so a large lifetime does not
    // overflow int.
    return ServiceLogin(
        InternalTransfer_Profile(), NewServiceLoginCall(base, user, "userNo", password, keep),
        [](const QJsonObject &answer, QString &failure) {
            QJsonObject result, u;
            // Tested before the first assignment, so an answer without the needed parts leaves the
            // user name, client id and token as they were.
            if (!ServiceLoginParts(InternalTransfer_Profile(), answer, result, u, failure))
                return false;
            ITUserName = JsonText(u, QStringLiteral("userName"));
            ITClientId = JsonText(result, QStringLiteral("Client"));
            ITToken = JsonText(result, QStringLiteral("Token"));
            return true;
        },
        [] { return QDateTime::currentDateTime().addSecs(qint64(ITTokenLifetime) * 60); },
        [](QString &line, const QString &maskedResponse) { line += maskedResponse; });
}
