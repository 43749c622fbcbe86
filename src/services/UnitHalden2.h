#pragma once
#include <QDateTime>
#include <QString>

#include "HttpTransport.h"
#include "ServiceCore.h"

// Client core of the second-site service: login state (process-wide), address rule, lazy login
// and the JSON post. The endpoints build on Halden2_PostJson.

extern QString HL2BaseUrl;         // "http://127.0.0.1:22550/"
extern QString HL2LoginUser;       // "Admin"
extern QString HL2LoginPassword;   // the installation's default service password digest
extern QString HL2Token;
extern QDateTime HL2TokenExpiry;   // invalid until the first login
extern int HL2TokenLifetime;       // minutes, 30
extern QString HL2NickName;
extern QString HL2ExcelDir;        // <exe dir>/Excel

void Halden2_InitDefaults();
bool Halden2_Configure(const QString &url, const QString &user, const QString &password, bool doLogin,
                       const QString &lifetimeText);
QString Halden2_BuildUrl(const QString &path);
void Halden2_PrepareRequest(HttpRequest &http, bool withToken);
void Halden2_PostJson(const QString &path, const QString &jsonText, bool withToken, QString &response);
bool Halden2_Login(const QString &base, const QString &user, const QString &password, bool keep);
const ServiceProfile &Halden2_Profile();
