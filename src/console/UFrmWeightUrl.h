#pragma once
#include <QString>
#include <QStringList>

#include <functional>

#include "UFrmDialogKit.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Switches the main back office's address between the site's candidate addresses
// ("称重服务器网址"). The caller sets CurrentUrl and LoginMode, runs exec(), reads Confirmed (and
// the new address in NewUrl) and deletes the window. In login mode a save first logs in at
// the new address with the current login and then makes it the login state's address. The
// window shows a user part of an address as "***@": a password written into one stays off the
// screen. An entry that cannot be used reads "不可用地址"; entries that read the same are
// followed by their key, and a refusal that names an address names the entry picked.
class TFrmWeightUrl : public TFrmModalBase
{
    Q_OBJECT
public:
    explicit TFrmWeightUrl(QWidget *parent = nullptr);

    QString CurrentUrl;
    bool LoginMode = false;
    bool Confirmed = false;
    // The chosen address; after a confirmed save, as the station uses it ("http://" put before
    // one written without a scheme).
    QString NewUrl;
    // The site's candidate addresses (keys BACKOFFICEURL1..5 of the installation settings),
    // read when the window is shown.
    QStringList Candidates;
    static QStringList SiteCandidates();
    // In login mode, saves the new login after it was made the login state; a failure text keeps
    // the window open (the hook puts the running login back).
    std::function<QString()> SaveHook;

    QLabel *Lbl_serverIp = nullptr;
    QLineEdit *edt_serverIp = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QButtonGroup *radioItems = nullptr;
    QLabel *Lbl_newIp = nullptr;
    QLineEdit *edt_newIp = nullptr;
    QPushButton *BtnThree = nullptr; // "保存更新"
    QPushButton *Btn7 = nullptr;     // "取消"

    // "不可用地址" for an address the service clients cannot use, "内网地址" for a LAN address,
    // else "外网地址".
    static QString NetLabel(const QString &address);

    void RadioGroup1Click();
    void BtnThreeClick();
    void Btn7Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_itemsLayout = nullptr;
};
