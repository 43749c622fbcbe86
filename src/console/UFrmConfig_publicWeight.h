#pragma once
#include <QString>

#include "UFrmDialogKit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
struct ServiceOutcome;

// The back-office settings wizard ("后台设置"): logs in with an address, a user, an organisation
// and a password, makes that login the main back office's login state, then edits and saves the
// station's scale device record. It writes no settings file: the caller saves the login state
// after a confirmed close.
class TFrmConfig_publicWeight : public TFrmModalBase
{
    Q_OBJECT
public:
    explicit TFrmConfig_publicWeight(QWidget *parent = nullptr);

    bool Confirmed = false;

    // Two pages without tab buttons; the page changes only by "下一步".
    QStackedWidget *PageControl1 = nullptr;
    QWidget *TabSheetLogin = nullptr;  // "后台信息信息"
    QWidget *TabSheetDevice = nullptr; // "地磅档案"

    QLineEdit *edt_serverIp = nullptr;
    QLineEdit *edt_loginUser = nullptr;
    QLineEdit *edt_realName = nullptr;
    QComboBox *edt_loginTissue = nullptr;
    QLineEdit *edt_loginPwd = nullptr;
    QPushButton *BtnLoginTissue = nullptr; // "获取组织"
    QPushButton *BtnLoginTest = nullptr;   // "登录测试"
    QPushButton *Btn5 = nullptr;           // "下一步"
    QPushButton *BtnNet = nullptr;         // "内外网切换"

    QLineEdit *edt_deviceId = nullptr;
    QLineEdit *edt_loadometerNo = nullptr;
    QLineEdit *edt_loadometerName = nullptr;
    QLineEdit *edt_loadometerPhone = nullptr;
    QComboBox *edt_tmark = nullptr;
    QComboBox *edt_commParity = nullptr;
    QCheckBox *edt_commPort = nullptr;
    QCheckBox *edt_commStopBits = nullptr;
    QLineEdit *edt_reprintPassword = nullptr;
    QPushButton *BtnThree = nullptr; // "保存更新"
    QPushButton *Btn7 = nullptr;     // "完成"

    QPushButton *Btn6 = nullptr; // "取消退出"

    void BtnLoginTissueClick();
    void BtnLoginTestClick();
    void Btn5Click();
    void Btn6Click();
    void BtnNetClick();
    void BtnThreeClick();
    void Btn7Click();

    // The organisation id of a list item "<id>-<name>": the text before its first "-" (empty
    // when there is none); the name: the text after it.
    static QString TissueIdOf(const QString &item);
    static QString TissueNameOf(const QString &item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Checks the login page and logs in without keeping the answer; next: also makes the login
    // the login state and moves to the device page.
    void LoginFromPage(bool next);
    // The trimmed back-office address as the transport takes it ("http://" put before an address
    // without a scheme, also in its edit); empty after a refusal in words that name it.
    QString TakeAddress();
    // The address as the site wrote it, user part included; the edit shows that part as "***@"
    // (AddressWithoutUserInfo). An edit left as shown stands for this address, and an edit that
    // keeps the "***@" keeps its user part while the scheme, host and port stay.
    QString m_address;
    void ShowAddress(const QString &address);
    // The address the edit stands for: m_address while the edit shows it, else what is typed;
    // loginElsewhere tells an edit whose "***@" stands before another scheme, host or port,
    // which keeps no login.
    QString EditedAddress(bool *loginElsewhere = nullptr) const;
    // Where the back office could not be asked (nothing answers, a time-out, an answer that is
    // not the service's): says so naming the address, logs the transport's words, and gives
    // true. False when the service answered, whatever its code.
    bool TellUnreachable(const ServiceOutcome &outcome, const QString &address);
    // A refusal: the text in a message box and the focus on the field.
    void Refuse(const QString &text, QWidget *field);
};
