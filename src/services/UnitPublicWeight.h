#pragma once
#include <QDateTime>
#include <QString>

#include "HttpTransport.h"
#include "ServiceCore.h"
#include "UnitPublicWeight_BaseLoadometer.h"

// Client core of the main back office: its login state (process-wide), the address rule, the
// lazy login, the JSON post, and the calls that need no login (organisation list, server time,
// picture upload) plus the weight service's exchange.

extern QString PWBaseUrl;          // "http://127.0.0.1:26000/"
extern QString PWLoginUser;        // "Admin"
extern QString PWLoginTissueId;    // organisation id (digits); replaced by the login answer
extern QString PWLoginTissueName;
extern QString PWLoginPassword;    // exactly as sent (the console keeps an MD5 digest here)
extern QString PWToken;
extern QDateTime PWTokenExpiry;    // invalid until the first login
extern QString PWNickName;
extern QString PWOperatePassword;  // digest the operator password is compared with
extern QString PWExcelDir;         // <exe dir>/Excel
extern QString PWLogoPath;         // <PWExcelDir>/ostrelLogo.png

inline constexpr int kPublicWeightSlowTimeoutMs = 30000;
inline constexpr int kWeightServiceTimeoutMs = 1500;

// Start values of the unit state (also PWLoadometer and PWBaseConfigs); makes the template
// folder when it is missing. Called once at program start, after the program folder is known.
void PublicWeight_InitDefaults();
bool PublicWeight_Configure(const QString &url, const QString &user, const QString &tissueId, bool doLogin,
                            const QString &password);
// The login state as a whole (address, user, organisation, password, token and its expiry,
// display name), so that a window that changed it and was cancelled can put it back.
struct PublicWeightLogin {
    QString baseUrl, user, tissueId, tissueName, password, token;
    QDateTime tokenExpiry;
    QString nickName;
};
PublicWeightLogin PublicWeight_TakeLogin();
void PublicWeight_PutLogin(const PublicWeightLogin &login);
QString PublicWeight_BuildUrl(const QString &path);
void PublicWeight_PrepareRequest(HttpRequest &http, bool withToken);
void PublicWeight_PostJson(const QString &path, const QString &jsonText, bool withToken, QString &response);
// The same post for a lookup whose refusal is an ordinary answer: the refusal is logged as
// information, not as an error.
void PublicWeight_PostLookupJson(const QString &path, const QString &jsonText, bool withToken, QString &response);
// The same with 30 s time-outs (the picture upload).
void PublicWeight_PostJsonSlow(const QString &path, const QString &jsonText, bool withToken, QString &response);
// outcome, when given, says how the exchange ended (a refusal is an answer).
bool PublicWeight_Login(const QString &base, const QString &user, const QString &tissueId, bool keep,
                        const QString &password, ServiceOutcome *outcome = nullptr);
// Posts a JSON object and reads the response back as one: false when it is no JSON object
// (answer is then empty). The endpoint routines build on this.
bool PublicWeight_PostObject(const QString &path, const QJsonObject &body, bool withToken, QString &response,
                             QJsonObject &answer);
// The fixed differences of this service for the shared core.
const ServiceProfile &PublicWeight_Profile();

// Organisations a user may log in to; the answer text on success, else empty. outcome as for
// the login.
void PublicWeight_GetUserTissueList(const QString &base, const QString &user, QString &response,
                                    ServiceOutcome *outcome = nullptr);
// The server's time "yyyy-MM-dd HH:mm:ss"; the station's own time when the server gives none.
void PublicWeight_GetPrintTime(QString &timeText);
// Uploads one picture; url is its address on the service, empty when the upload failed.
void PublicWeight_UploadImageBase64(const QString &base64Text, const QString &imageName, QString &url);
// One exchange with the weight service at a full address; response is always a JSON text.
void PublicWeight_GetComm(const QString &url, QString &response);
