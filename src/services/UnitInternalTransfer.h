#pragma once
#include <QDateTime>
#include <QString>

#include "HttpTransport.h"
#include "ServiceCore.h"

// Client core of the internal-transfer service: login state (process-wide), address rule, lazy
// login and the JSON post. The endpoints build on InternalTransfer_PostJson.

extern QString ITBaseUrl;          // "http://127.0.0.1:22520/"
extern QString ITLoginUser;        // "Admin"
extern QString ITLoginPassword;    // the installation's default service password digest
extern QString ITClientId;
extern QString ITToken;
extern QDateTime ITTokenExpiry;    // invalid until the first login
extern int ITTokenLifetime;        // minutes, 30
extern QString ITUserName;
extern QString ITExcelDir;         // <exe dir>/Excel

void InternalTransfer_InitDefaults();
bool InternalTransfer_Configure(const QString &url, const QString &user, const QString &password, bool doLogin,
                                const QString &lifetimeText);
QString InternalTransfer_BuildUrl(const QString &path);
void InternalTransfer_PrepareRequest(HttpRequest &http, bool withToken);
void InternalTransfer_PostJson(const QString &path, const QString &jsonText, bool withToken, QString &response);
bool InternalTransfer_Login(const QString &base, const QString &user, const QString &password, bool keep);
const ServiceProfile &InternalTransfer_Profile();
