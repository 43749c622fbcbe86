// Back-office settings wizard: login page, then the scale device record.
#include "UFrmConfig_publicWeight.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "JsonRead.h"
#include "NetAddress.h"
#include "NumberText.h"
#include "SettingsWidgets.h"
#include "UFrmPasswordUpdate.h"
#include "UFrmWeightUrl.h"
#include "UnitPublicWeight.h"
#include "WinIni.h"
#include "ketraToolUnit.h"

// Runs a two-page wizard in which the device page is reached only through a successful login.
// showEvent fills both pages from the PW... globals, and the login handlers pass the address
// through TakeAddress before asking the back office anything. "Next" writes the login into those
// globals and turns the page; the save button there sends the device record. m_address and the
// address edit form a pair: the edit may hide the user part, so the address is read through
// EditedAddress and written through ShowAddress. List items carry id and name in one text, split
// at the first hyphen: "12-North-East" gives id "12" and name "North-East".
QString TFrmConfig_publicWeight::TissueIdOf(const QString &item)
{
    const int dash = item.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : item.left(dash);
}

// Everything after the first hyphen belongs to the name, so further hyphens in a name survive. An
// id must therefore hold no hyphen itself, or its tail would end up here.
QString TFrmConfig_publicWeight::TissueNameOf(const QString &item)
{
    const int dash = item.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : item.mid(dash + 1);
}

// Only builds and wires the controls; the values come from showEvent, so a setting changed between
// two showings is picked up. The two pages start without a parent and get their owner when they
// are added to PageControl1 below.
TFrmConfig_publicWeight::TFrmConfig_publicWeight(QWidget *parent) : TFrmModalBase(parent)
{
    using W = TFrmConfig_publicWeight;
    setObjectName(QStringLiteral("FrmConfig_publicWeight"));
    setWindowTitle(QStringLiteral("后台设置"));
    resize(640, 480);

    PageControl1 = Named(new QStackedWidget(this), QStringLiteral("PageControl1"));

    // Login page.
    TabSheetLogin = Named(new QWidget, QStringLiteral("TabSheetLogin"));
    TabSheetLogin->setWindowTitle(QStringLiteral("后台信息信息"));
    edt_serverIp = Named(new QLineEdit(TabSheetLogin), QStringLiteral("edt_serverIp"));
    edt_loginUser = Named(new QLineEdit(TabSheetLogin), QStringLiteral("edt_loginUser"));
    edt_realName = Named(new QLineEdit(TabSheetLogin), QStringLiteral("edt_realName"));
    edt_loginTissue = Named(new QComboBox(TabSheetLogin), QStringLiteral("edt_loginTissue"));
    edt_loginPwd = Named(new QLineEdit(TabSheetLogin), QStringLiteral("edt_loginPwd"));
    edt_loginPwd->setEchoMode(QLineEdit::Password);
    BtnLoginTissue =
        MakeSettingsButton(TabSheetLogin, "BtnLoginTissue", QStringLiteral("获取组织"), this, &W::BtnLoginTissueClick);
    BtnLoginTest =
        MakeSettingsButton(TabSheetLogin, "BtnLoginTest", QStringLiteral("登录测试"), this, &W::BtnLoginTestClick);
    Btn5 = MakeSettingsButton(TabSheetLogin, "Btn5", QStringLiteral("下一步"), this, &W::Btn5Click);
    BtnNet = MakeSettingsButton(TabSheetLogin, "BtnNet", QStringLiteral("内外网切换"), this, &W::BtnNetClick);
    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(edt_serverIp, 1);
    addressRow->addWidget(BtnNet);
    auto *tissueRow = new QHBoxLayout;
    tissueRow->addWidget(edt_loginTissue, 1);
    tissueRow->addWidget(BtnLoginTissue);
    auto *loginForm = new QFormLayout;
    loginForm->addRow(QStringLiteral("后台地址"), addressRow);
    loginForm->addRow(QStringLiteral("登录账号"), edt_loginUser);
    loginForm->addRow(QStringLiteral("登录名称"), edt_realName);
    loginForm->addRow(QStringLiteral("登录组织"), tissueRow);
    loginForm->addRow(QStringLiteral("登录密码"), edt_loginPwd);
    auto *loginButtons = new QHBoxLayout;
    loginButtons->addStretch(1);
    loginButtons->addWidget(BtnLoginTest);
    loginButtons->addWidget(Btn5);
    auto *loginLayout = new QVBoxLayout(TabSheetLogin);
    loginLayout->addWidget(new QLabel(QStringLiteral("后台信息信息"), TabSheetLogin));
    loginLayout->addLayout(loginForm);
    loginLayout->addStretch(1);
    loginLayout->addLayout(loginButtons);

    // Scale device record page.
    TabSheetDevice = Named(new QWidget, QStringLiteral("TabSheetDevice"));
    TabSheetDevice->setWindowTitle(QStringLiteral("地磅档案"));
    edt_deviceId = Named(new QLineEdit(TabSheetDevice), QStringLiteral("edt_deviceId"));
    edt_deviceId->setReadOnly(true);
    edt_loadometerNo = Named(new QLineEdit(TabSheetDevice), QStringLiteral("edt_loadometerNo"));
    edt_loadometerName = Named(new QLineEdit(TabSheetDevice), QStringLiteral("edt_loadometerName"));
    edt_loadometerPhone = Named(new QLineEdit(TabSheetDevice), QStringLiteral("edt_loadometerPhone"));
    edt_tmark = Named(new QComboBox(TabSheetDevice), QStringLiteral("edt_tmark"));
    // The position in this list is the value stored in tMark (0 to 4): showEvent selects by it and
    // BtnThreeClick writes the index back. Reordering the items or inserting one in the middle
    // would change the meaning of records already saved; a new kind belongs at the end.
    edt_tmark->addItems({QStringLiteral("通用计量"), QStringLiteral("销售计量"), QStringLiteral("采购计量"),
                         QStringLiteral("调拨计量"), QStringLiteral("调拨计量(运单优先)")});
    edt_commParity = Named(new QComboBox(TabSheetDevice), QStringLiteral("edt_commParity"));
    // Here the text itself is stored, not the position. showEvent finds the item by exact text, so
    // a new item must be written the way its "0.###" format gives it.
    edt_commParity->addItems({QStringLiteral("0"), QStringLiteral("0.02"), QStringLiteral("0.04"),
                              QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("0.4"),
                              QStringLiteral("0.8"), QStringLiteral("1")});
    edt_commPort = Named(new QCheckBox(QStringLiteral("改车牌需密码"), TabSheetDevice), QStringLiteral("edt_commPort"));
    edt_commStopBits =
        Named(new QCheckBox(QStringLiteral("下地磅需提醒"), TabSheetDevice), QStringLiteral("edt_commStopBits"));
    edt_reprintPassword = Named(new QLineEdit(TabSheetDevice), QStringLiteral("edt_reprintPassword"));
    edt_reprintPassword->setEchoMode(QLineEdit::Password);
    BtnThree = MakeSettingsButton(TabSheetDevice, "BtnThree", QStringLiteral("保存更新"), this, &W::BtnThreeClick);
    Btn7 = MakeSettingsButton(TabSheetDevice, "Btn7", QStringLiteral("完成"), this, &W::Btn7Click);
    auto *deviceForm = new QFormLayout;
    deviceForm->addRow(QStringLiteral("设备Id"), edt_deviceId);
    deviceForm->addRow(QStringLiteral("地磅NO"), edt_loadometerNo);
    deviceForm->addRow(QStringLiteral("地磅地址"), edt_loadometerName);
    deviceForm->addRow(QStringLiteral("现场员电话"), edt_loadometerPhone);
    deviceForm->addRow(QStringLiteral("地磅类型"), edt_tmark);
    deviceForm->addRow(QStringLiteral("空磅重量"), edt_commParity);
    deviceForm->addRow(QString(), edt_commPort);
    deviceForm->addRow(QString(), edt_commStopBits);
    deviceForm->addRow(QStringLiteral("操作密码"), edt_reprintPassword);
    auto *deviceButtons = new QHBoxLayout;
    deviceButtons->addStretch(1);
    deviceButtons->addWidget(BtnThree);
    deviceButtons->addWidget(Btn7);
    auto *deviceLayout = new QVBoxLayout(TabSheetDevice);
    deviceLayout->addWidget(new QLabel(QStringLiteral("地磅档案"), TabSheetDevice));
    deviceLayout->addLayout(deviceForm);
    deviceLayout->addStretch(1);
    deviceLayout->addLayout(deviceButtons);

    // The stack takes ownership of the pages here. The first page added is also the one a
    // QStackedWidget shows at first.
    PageControl1->addWidget(TabSheetLogin);
    PageControl1->addWidget(TabSheetDevice);

    Btn6 = MakeSettingsButton(this, "Btn6", QStringLiteral("取消退出"), this, &W::Btn6Click);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Btn6);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    // Enter in a password edit that holds a password moves on.
    connect(edt_loginPwd, &QLineEdit::returnPressed, this, [this] {
        if (!edt_loginPwd->text().isEmpty())
            Btn5->click();
    });
    connect(edt_reprintPassword, &QLineEdit::returnPressed, this, [this] {
        if (!edt_reprintPassword->text().isEmpty())
            BtnThree->click();
    });
}

// Reloads both pages from the global login state and device record, so edits left from an earlier
// cancelled showing are dropped. The device page is filled now as well, before any login;
// LoginFromPage only switches to it and doesn't refresh it.
void TFrmConfig_publicWeight::showEvent(QShowEvent *event)
{
    TFrmModalBase::showEvent(event);
    // Reset at each showing, so that a cancel after an earlier confirmed close isn't read as
    // confirmed.
    Confirmed = false;
    ShowAddress(PWBaseUrl);
    edt_loginUser->setText(PWLoginUser);
    edt_realName->setText(PWNickName);
    edt_loginTissue->clear();
    // The list starts with the stored organisation alone, in the same "<id>-<name>" form the back
    // office's list is given, so a login works without fetching the list first. Without a stored
    // id it stays empty, and LoginFromPage refuses until one has been fetched.
    if (!PWLoginTissueId.isEmpty()) {
        edt_loginTissue->addItem(PWLoginTissueId + QLatin1Char('-') + PWLoginTissueName);
        edt_loginTissue->setCurrentIndex(0);
    }
    // Passwords are typed each time; none is shown.
    edt_loginPwd->clear();

    edt_deviceId->setText(PWLoadometer.code);
    edt_loadometerNo->setText(PWLoadometer.loadometerNo);
    edt_loadometerName->setText(PWLoadometer.loadometerName);
    edt_loadometerPhone->setText(PWLoadometer.loadometerPhone);
    // Text that is no number gives 0, and a number outside the list is brought to 0 too: with five
    // items, "4" selects the last and "5" the first.
    const int mode = StrToIntDef(PWLoadometer.tMark, 0);
    edt_tmark->setCurrentIndex(mode >= 0 && mode < edt_tmark->count() ? mode : 0);
    // The stored number is brought to the items' way of writing before the search. A value that is
    // not in the list, such as 0.3, selects item 0, and a later save then sends "0" in its place.
    const QString parity = FormatFloat(QStringLiteral("0.###"), StrToFloatDef(PWLoadometer.commParity, 0));
    const int parityItem = edt_commParity->findText(parity);
    edt_commParity->setCurrentIndex(parityItem > 0 ? parityItem : 0);
    // Only an exact "0" unticks the box; an empty value counts as ticked. The same holds for the
    // box below.
    edt_commPort->setChecked(PWLoadometer.commPort != QLatin1String("0"));
    edt_commStopBits->setChecked(PWLoadometer.commStopBits != QLatin1String("0"));
    // The stored operator password isn't shown, and BtnThreeClick refuses an empty one, so each
    // save of the record needs it typed again.
    edt_reprintPassword->clear();

    PageControl1->setCurrentWidget(TabSheetLogin);
    if (KtTrim(edt_serverIp->text()).isEmpty())
        edt_serverIp->setFocus();
    else
        edt_loginPwd->setFocus();
}

// Returns nothing on purpose: the void handlers can write "return Refuse(...)" and leave in one
// step. The focus is set after the message call, so that it ends on the field to be corrected.
void TFrmConfig_publicWeight::Refuse(const QString &text, QWidget *field)
{
    ShowAppMessage(this, text);
    field->setFocus();
}

// An empty text from TellServiceUnreachable means that the service did answer; the caller then
// goes on to judge the answer itself. Otherwise the user has been told already and the caller just
// returns.
bool TFrmConfig_publicWeight::TellUnreachable(const ServiceOutcome &outcome, const QString &address)
{
    const QString text = TellServiceUnreachable(outcome, address);
    if (text.isEmpty())
        return false;
    Refuse(text, edt_serverIp);
    return true;
}

// The one place that sets m_address, always together with the edit. EditedAddress recognises an
// untouched edit by comparing it with the shown form of m_address, so setting either of the two
// alone would break that comparison and could lose the hidden user part.
void TFrmConfig_publicWeight::ShowAddress(const QString &address)
{
    // A password written into the address stays off the screen; the login still uses it.
    m_address = address;
    edt_serverIp->setText(AddressWithoutUserInfo(address));
}

QString TFrmConfig_publicWeight::EditedAddress(bool *loginElsewhere) const
{
    // Cleared first, so that the early return for an untouched edit also leaves a defined value in
    // the caller's flag.
    if (loginElsewhere)
        *loginElsewhere = false;
    const QString typed = KtTrim(edt_serverIp->text());
    // The edit still reads as it was shown, so the full address is meant, with the user part the
    // edit leaves out.
    if (typed == KtTrim(AddressWithoutUserInfo(m_address)))
        return KtTrim(m_address);
    // An edit of the shown address that keeps its "***@" keeps the login written there, as long
    // as it still names the scheme, host and port the login was written for.
    return WithHiddenUserPart(typed, KtTrim(m_address), loginElsewhere);
}

// Checks in order: empty, not usable as a service address, hidden login moved to another host.
// Each refusal shows its message and returns an empty string, so callers return without a message
// of their own. The edit and m_address change only after all checks have passed; a refused text
// stays as typed for correction.
QString TFrmConfig_publicWeight::TakeAddress()
{
    bool loginElsewhere = false;
    const QString typed = EditedAddress(&loginElsewhere);
    if (typed.isEmpty()) {
        Refuse(QStringLiteral("后台地址 不能为空？"), edt_serverIp);
        return QString();
    }
    // An address typed without a scheme is the back office's plain http one, and the edit then
    // shows it so.
    bool usable = false;
    const QString address = ServiceAddress(typed, &usable);
    if (!usable) {
        Refuse(ServiceAddressUnusableText(typed), edt_serverIp);
        return QString();
    }
    // The hidden login stays with the address it was written for: anyone who may open the
    // wizard could otherwise send it to a listener of their own.
    if (loginElsewhere) {
        Refuse(QStringLiteral("后台地址的协议、主机或端口已改：“***@”所代表的用户名和密码只用于原来的地址，"
                              "不会发往新地址。请在地址中重新写明用户名和密码，或删去“***@”"),
               edt_serverIp);
        return QString();
    }
    // From here the edit shows the accepted form and m_address holds it in full, so the next call
    // takes the untouched-edit path and gets this same address.
    ShowAddress(address);
    return address;
}

// Asks for the organisations of the typed user; no password is needed for this. The list and the
// name are replaced only after a good answer, so a failed request leaves the earlier choice in
// place.
void TFrmConfig_publicWeight::BtnLoginTissueClick()
{
    const QString address = TakeAddress();
    const QString user = KtTrim(edt_loginUser->text());
    if (address.isEmpty())
        return;
    if (user.isEmpty())
        return Refuse(QStringLiteral("登录账号不能为空！"), edt_loginUser);
    QString response;
    ServiceOutcome outcome;
    PublicWeight_GetUserTissueList(address, user, response, &outcome);
    // Comes before the response is looked at: without an answer from the service the response
    // proves nothing, and the message below would blame missing organisation rights for a network
    // failure.
    if (TellUnreachable(outcome, address))
        return;
    QJsonObject answer;
    if (response.isEmpty() || !ParseJsonObject(response, answer) || !CodeTextIsZero(answer)) {
        ShowAppMessage(this, QStringLiteral("获取登录组织失败？ 或 未设置组织权限"));
        return;
    }
    // In a good answer the "msg" field carries the user's display name rather than a message.
    edt_realName->setText(JsonText(answer, QStringLiteral("msg")));
    edt_loginTissue->clear();
    // A missing "data" or one that is no array gives an empty array in Qt, so the loop doesn't run
    // and the list stays empty; LoginFromPage then refuses for want of an organisation.
    for (const QJsonValue &v : answer.value(QStringLiteral("data")).toArray()) {
        const QJsonObject tissue = v.toObject();
        edt_loginTissue->addItem(JsonText(tissue, QStringLiteral("id")) + QLatin1Char('-') +
                                 JsonText(tissue, QStringLiteral("tissueName")));
    }
    if (edt_loginTissue->count() > 0)
        edt_loginTissue->setCurrentIndex(0);
}

// All checks of the page come before the request, the address first, as TakeAddress may rewrite
// its edit. With next false nothing is kept of a successful login but the accepted address in the
// edit; with next true the same values that were just accepted go to PublicWeight_Configure.
void TFrmConfig_publicWeight::LoginFromPage(bool next)
{
    const QString address = TakeAddress();
    const QString user = KtTrim(edt_loginUser->text());
    const QString item = edt_loginTissue->currentText();
    if (address.isEmpty())
        return;
    if (user.isEmpty())
        return Refuse(QStringLiteral("登录账号 不能为空？"), edt_loginUser);
    // The user is kept in the settings file, which cannot keep a control character.
    if (const QString control = WinIniFile::controlCharacterIn(user); !control.isEmpty())
        return Refuse(QStringLiteral("登录账号 不能含有%1（配置文件存不下）").arg(control), edt_loginUser);
    if (KtTrim(item).isEmpty())
        return Refuse(QStringLiteral("登录组织 不能为空？"), edt_loginTissue);
    // The password leaves the page only as this digest, used both for the login and for the kept
    // state. Blanks around it are cut first and so never count as part of it.
    const QString digest = Md5HexLower(KtTrim(edt_loginPwd->text()));
    const QString tissueId = TissueIdOf(item);
    ServiceOutcome outcome;
    const bool loggedIn = PublicWeight_Login(address, user, tissueId, false, digest, &outcome);
    // Must be asked before loggedIn, which is also false when nothing answered; the other order
    // would report a dead connection as a wrong password.
    if (TellUnreachable(outcome, address))
        return;
    if (!loggedIn) {
        ShowAppMessage(this, QStringLiteral("登录错误，账号或密码错误"));
        return;
    }
    ShowAppMessage(this, QStringLiteral("登录成功"));
    if (!next)
        return;
    PublicWeight_Configure(address, user, tissueId, false, digest);
    // The organisation's name goes with its id, so that the settings never pair the new id
    // with the previous organisation's name.
    PWLoginTissueName = TissueNameOf(item);
    PageControl1->setCurrentWidget(TabSheetDevice);
    // Puts the focus on what is still to be typed: the number for a station without a record, else
    // the operator password, which showEvent has cleared.
    if (KtTrim(edt_loadometerNo->text()).isEmpty())
        edt_loadometerNo->setFocus();
    else
        edt_reprintPassword->setFocus();
}

void TFrmConfig_publicWeight::BtnLoginTestClick()
{
    LoginFromPage(false);
}

void TFrmConfig_publicWeight::Btn5Click()
{
    LoginFromPage(true);
}

// Closes without setting Confirmed. A login already configured by "next" stays in the global
// state; nothing here takes it back.
void TFrmConfig_publicWeight::Btn6Click()
{
    reject();
}

// Hands the switcher the full address the edit stands for, with its hidden user part. No check is
// made here: an unusable or moved address is refused later by TakeAddress. If the switcher isn't
// confirmed, the edit keeps its text.
void TFrmConfig_publicWeight::BtnNetClick()
{
    TFrmWeightUrl switcher(this);
    switcher.CurrentUrl = EditedAddress();
    switcher.LoginMode = false;
    switcher.exec();
    // The switcher is a local object, so its answer can be read after exec() has returned and it
    // goes away at the end of this method.
    if (switcher.Confirmed)
        ShowAddress(switcher.NewUrl);
}

// Checks the fields, builds a new record from the page and sends it. The window closes as
// confirmed only when the save succeeds; otherwise the page stays open with its input, so the user
// can correct it and try again.
void TFrmConfig_publicWeight::BtnThreeClick()
{
    const QString number = KtTrim(edt_loadometerNo->text());
    const QString name = KtTrim(edt_loadometerName->text());
    const QString password = KtTrim(edt_reprintPassword->text());
    if (number.isEmpty())
        return Refuse(QStringLiteral("地磅编号 不能为空？"), edt_loadometerNo);
    if (name.isEmpty())
        return Refuse(QStringLiteral("地磅地址 不能为空？"), edt_loadometerName);
    if (password.isEmpty())
        return Refuse(QStringLiteral("操作密码 不能为空？"), edt_reprintPassword);
    // The operator types this password on the password window's keypad, which has digits only:
    // any other character would lock the operator out of everything the password guards.
    if (!TFrmPasswordUpdate::CanBeTyped(password))
        return Refuse(QStringLiteral("操作密码 只能是数字0-9（输入操作密码的键盘只有数字），未保存"), edt_reprintPassword);
    TPWBaseLoadometer rec;
    // Taken from the read-only edit, so the record keeps the code it was loaded with and the user
    // can't direct the save at another one.
    rec.code = edt_deviceId->text();
    rec.loadometerNo = number;
    rec.loadometerName = name;
    rec.loadometerPhone = KtTrim(edt_loadometerPhone->text());
    // The back office takes the operator password as the digest of the typed digits.
    rec.reprintPassword = Md5HexLower(password);
    rec.tMark = QString::number(edt_tmark->currentIndex());
    rec.commPort = edt_commPort->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    rec.commStopBits = edt_commStopBits->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    rec.commParity = edt_commParity->currentText();
    if (!BaseLoadometer_SaveDevice(rec)) {
        // The reason for the failure is in the record's own msg after the call.
        ShowAppMessage(this, rec.msg);
        return;
    }
    Confirmed = true;
    accept();
}

// Finishes without sending the record, so edits on the device page are dropped. Confirmed is still
// set, because the login made on the first page is in force by now and the caller saves it only
// after a confirmed close.
void TFrmConfig_publicWeight::Btn7Click()
{
    Confirmed = true;
    accept();
}
