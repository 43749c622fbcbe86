// The back-office wizard and the address switch against fake back offices on loopback, alone
// and through the settings dispatcher.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <unistd.h>

#include "ConsoleFixture.h"
#include "FakeBackOffice.h"
#include "HttpTransport.h"
#include "Gbk.h"
#include "LoopbackSocket.h"
#include "SettingsWindowsSupport.h"
#include "UFrmConfig_carCamera.h"
#include "UFrmConfig_publicWeight.h"
#include "UFrmPasswordUpdate.h"
#include "UFrmWeightUrl.h"
#include "UnitPublicWeight.h"
#include "WinIni.h"
#include "ketraLogUnit.h"

namespace
{

using Wizard = TFrmConfig_publicWeight;
const char *kStoredDigest = "e10adc3949ba59abbe56e057f20f883e";

FakeReply loginAnswer()
{
    return FakeReply::ok(QJsonObject{
        {QStringLiteral("token"), QStringLiteral("T9")},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("nickName"), QStringLiteral("新用户")},
                                             {QStringLiteral("loginTissueId"), QStringLiteral("8")},
                                             {QStringLiteral("loginTissueName"), QStringLiteral("二厂")}}}});
}

FakeReply refusal(const char *msg)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("code"), 1}, {QStringLiteral("msg"), QString::fromUtf8(msg)}});
}

// A station logged in to the old back office, with a second one to move to.
struct TwoOffices {
    TwoOffices()
    {
        for (FakeBackOffice *o : {&oldOffice, &newOffice}) {
            o->reply(QStringLiteral("api/sys/login"), loginAnswer());
            o->reply(QStringLiteral("api/sys/base/getBaseLoadometerDeliver"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("loadometerNo"), QStringLiteral("DB01")}}));
            o->reply(QStringLiteral("api/sys/base/getBaseConfigPage"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("list"), QJsonArray{}}}));
            o->reply(QStringLiteral("api/sys/base/saveBaseLoadometerDevice"), FakeReply::ok());
        }
        newOffice.reply(QStringLiteral("api/sys/getUserTissueList"),
                        FakeReply::json(QJsonObject{
                            {QStringLiteral("code"), 0},
                            {QStringLiteral("msg"), QStringLiteral("张三")},
                            {QStringLiteral("data"),
                             QJsonArray{QJsonObject{{QStringLiteral("id"), qint64(1234567890123456789LL)},
                                                    {QStringLiteral("tissueName"), QStringLiteral("一厂")}},
                                        QJsonObject{{QStringLiteral("id"), QStringLiteral("8")},
                                                    {QStringLiteral("tissueName"), QStringLiteral("二-厂")}}}}}));
        f.writeIni(
            QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nPW_PLATFORMURL=%1\r\n"
                           "PW_LOGINUSER=op\r\nPW_LOGINTISSUEID=7\r\nPW_LOGINTISSUENAME=旧厂\r\nPW_LOGINPWD=%2\r\n")
                .arg(oldOffice.baseUrl(), QLatin1String(kStoredDigest))
                .toUtf8()
                .replace("旧厂", Gbk::encode(QStringLiteral("旧厂"))));
        f.open();
    }
    // Fills the login page for the new back office and moves on to the device page.
    static void next(Wizard &wiz, const QString &address, const QString &password = QStringLiteral("123"))
    {
        wiz.edt_serverIp->setText(address);
        wiz.edt_loginUser->setText(QStringLiteral("op"));
        wiz.BtnLoginTissue->click();
        wiz.edt_loginTissue->setCurrentIndex(1);
        wiz.edt_loginPwd->setText(password);
        wiz.Btn5->click();
    }
    ConsoleFixture f;
    FakeBackOffice oldOffice, newOffice;
    MessageBoxAnswerer boxes;
};

QString logText()
{
    QString all;
    QDirIterator it(LogFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all += QString::fromLatin1(ReadFileBytes(it.next()));
    return all;
}

} // namespace

TEST(BackOfficeWizard, ShowsTheLoginStateAndTheDeviceRecord)
{
    TwoOffices s;
    struct {
        const char *tMark, *commParity, *commPort;
        int mode;
        const char *parityShown;
        bool commPortTicked;
    } cases[] = {{"3", "0.10", "1", 3, "0.1", true},
                 {"7", "0.3", "0", 0, "0", false},
                 {"", "abc", "", 0, "0", true},
                 {"4", "1", "x", 4, "1", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.commParity);
        PWLoadometer.tMark = QLatin1String(c.tMark);
        PWLoadometer.commParity = QLatin1String(c.commParity);
        PWLoadometer.commPort = QLatin1String(c.commPort);
        Wizard wiz;
        wiz.show();
        EXPECT_EQ(wiz.edt_serverIp->text(), s.oldOffice.baseUrl());
        EXPECT_EQ(wiz.edt_loginTissue->currentText(), QStringLiteral("7-旧厂"));
        EXPECT_TRUE(wiz.edt_loginPwd->text().isEmpty());
        EXPECT_EQ(wiz.edt_loginPwd->echoMode(), QLineEdit::Password);
        EXPECT_EQ(wiz.edt_reprintPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(wiz.edt_deviceId->text(), QStringLiteral("DEV-1"));
        EXPECT_EQ(wiz.edt_tmark->currentIndex(), c.mode);
        EXPECT_EQ(wiz.edt_commParity->currentText(), QLatin1String(c.parityShown));
        EXPECT_EQ(wiz.edt_commPort->isChecked(), c.commPortTicked);
        EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);
        EXPECT_EQ(wiz.focusWidget(), wiz.edt_loginPwd);
    }
}

TEST(BackOfficeWizard, OrganisationsAndLoginRequests)
{
    TwoOffices s;
    Wizard wiz;
    wiz.show();
    // Refusals name the field and focus it.
    wiz.edt_serverIp->setText(QStringLiteral("  "));
    wiz.BtnLoginTissue->click();
    wiz.edt_serverIp->setText(s.newOffice.baseUrl());
    wiz.edt_loginUser->clear();
    wiz.BtnLoginTest->click();
    EXPECT_EQ(s.boxes.texts,
              (QStringList{QStringLiteral("后台地址 不能为空？"), QStringLiteral("登录账号 不能为空？")}));
    EXPECT_EQ(wiz.focusWidget(), wiz.edt_loginUser);

    // The organisation list: ids exact to the last digit.
    s.boxes.texts.clear();
    wiz.edt_loginUser->setText(QStringLiteral(" op "));
    wiz.BtnLoginTissue->click();
    ASSERT_EQ(s.newOffice.count(QStringLiteral("api/sys/getUserTissueList")), 1);
    EXPECT_EQ(s.newOffice.requestsTo(QStringLiteral("api/sys/getUserTissueList")).first().json(),
              (QJsonObject{{QStringLiteral("username"), QStringLiteral("op")}}));
    EXPECT_EQ(wiz.edt_realName->text(), QStringLiteral("张三"));
    ASSERT_EQ(wiz.edt_loginTissue->count(), 2);
    EXPECT_EQ(wiz.edt_loginTissue->itemText(0), QStringLiteral("1234567890123456789-一厂"));
    EXPECT_EQ(wiz.edt_loginTissue->currentIndex(), 0);
    s.newOffice.replyOnce(QStringLiteral("api/sys/getUserTissueList"), refusal("无权限"));
    wiz.BtnLoginTissue->click();
    EXPECT_EQ(s.boxes.texts, QStringList{QStringLiteral("获取登录组织失败？ 或 未设置组织权限")});

    // Login test: the typed password's digest and the organisation id; nothing is kept.
    s.boxes.texts.clear();
    wiz.edt_loginPwd->setText(QStringLiteral(" 123 "));
    wiz.BtnLoginTest->click();
    EXPECT_EQ(s.boxes.texts, QStringList{QStringLiteral("登录成功")});
    ASSERT_EQ(s.newOffice.count(QStringLiteral("api/sys/login")), 1);
    const QJsonObject body = s.newOffice.requestsTo(QStringLiteral("api/sys/login")).first().json();
    EXPECT_EQ(body.value(QStringLiteral("username")).toString(), QStringLiteral("op"));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), Md5HexLower(QStringLiteral("123")));
    EXPECT_EQ(body.value(QStringLiteral("loginTissueId")).toString(), QStringLiteral("1234567890123456789"));
    EXPECT_EQ(PWBaseUrl, s.oldOffice.baseUrl());
    EXPECT_EQ(PWLoginTissueId, QStringLiteral("7"));
    EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);

    // An item without "-" sends no organisation; an empty password is sent as its digest; a
    // refused login says so and stays on the page. Enter in the password edit goes on too.
    s.boxes.texts.clear();
    s.newOffice.clearRequests();
    wiz.edt_loginTissue->clear();
    wiz.edt_loginTissue->addItem(QStringLiteral("总部"));
    wiz.edt_loginPwd->clear();
    s.newOffice.replyOnce(QStringLiteral("api/sys/login"), refusal("密码错误"));
    wiz.Btn5->click();
    EXPECT_EQ(s.boxes.texts, QStringList{QStringLiteral("登录错误，账号或密码错误")});
    const QJsonObject emptyBody = s.newOffice.requestsTo(QStringLiteral("api/sys/login")).first().json();
    EXPECT_FALSE(emptyBody.contains(QStringLiteral("loginTissueId")));
    EXPECT_EQ(emptyBody.value(QStringLiteral("password")).toString(), Md5HexLower(QString()));
    EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);
    wiz.edt_loginPwd->setText(QStringLiteral("1"));
    PressKey(wiz.edt_loginPwd, Qt::Key_Return);
    EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetDevice);
}

TEST(BackOfficeWizard, NextThenCancelOrFinishThroughTheDispatcher)
{
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "完成" : "取消退出");
        TwoOffices s;
        TFrmMain_publicWeight &w = *s.f.window;
        const QByteArray before = ReadFileBytes(s.f.iniPath());
        w.ReloadConfiguration(); // logged in at the old back office
        const QString tokenBefore = PWToken, nickBefore = PWNickName;
        const QString tissueBefore = PWLoginTissueId, tissueNameBefore = PWLoginTissueName;
        const QDateTime expiryBefore = PWTokenExpiry;
        ASSERT_FALSE(tokenBefore.isEmpty()) << "the station logged in";
        s.oldOffice.clearRequests();
        const QString address = s.newOffice.baseUrl();
        PWLoadometer.loadometerNo = QStringLiteral("DB01");
        OnNextModal<Wizard>([&](Wizard &wiz) {
            TwoOffices::next(wiz, address);
            EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetDevice);
            EXPECT_EQ(wiz.focusWidget(), wiz.edt_reprintPassword);
            // 下一步 made the new login the running one while the wizard is open.
            EXPECT_EQ(PWBaseUrl, address);
            (finish ? wiz.Btn7 : wiz.Btn6)->click();
        });
        w.ShowSettingsDialog(2);

        if (!finish) {
            // Cancelled: the station goes on with the login the file holds (its token too), and
            // its next requests go to the old back office.
            EXPECT_EQ(ReadFileBytes(s.f.iniPath()), before);
            EXPECT_EQ(PWBaseUrl, s.oldOffice.baseUrl());
            EXPECT_EQ(PWLoginUser, QStringLiteral("op"));
            EXPECT_EQ(PWLoginTissueId, tissueBefore);
            EXPECT_EQ(PWLoginTissueName, tissueNameBefore);
            EXPECT_EQ(PWLoginPassword, QLatin1String(kStoredDigest));
            EXPECT_EQ(PWToken, tokenBefore);
            EXPECT_EQ(PWTokenExpiry, expiryBefore);
            EXPECT_EQ(PWNickName, nickBefore);
            s.oldOffice.clearRequests();
            s.newOffice.clearRequests();
            w.ReloadConfiguration();
            EXPECT_EQ(s.oldOffice.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver")), 1);
            EXPECT_TRUE(s.newOffice.requests().isEmpty());
            continue;
        }
        // Finished: the new login, with the chosen organisation's name, runs and is saved.
        EXPECT_EQ(PWBaseUrl, address);
        EXPECT_EQ(PWLoginTissueId, QStringLiteral("8"));
        EXPECT_EQ(PWLoginPassword, Md5HexLower(QStringLiteral("123")));
        EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), address);
        EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_LOGINTISSUEID")), QStringLiteral("8"));
        EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_LOGINTISSUENAME")), QStringLiteral("二-厂"));
        EXPECT_EQ(s.newOffice.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver")), 1);
        EXPECT_EQ(s.oldOffice.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver")), 0);
    }
}

// A login written into the stored address goes only to the scheme, host and port it was written
// for. The wizard shows it as "***@"; an edit that keeps the "***@" before another port, host or
// scheme is refused at 获取组织 and 下一步, asking for the login again, and nothing reaches any
// listener (the decoded Authorization headers show it). The same host and port keep the login;
// a login typed into the address is sent.
TEST(BackOfficeWizard, AHiddenLoginStaysWithItsAddress)
{
    TwoOffices s;
    const QString P1 = QString::number(s.oldOffice.port()), P2 = QString::number(s.newOffice.port());
    const QString stored = QStringLiteral("http://op:St0red@127.0.0.1:%1/").arg(P1);
    int unused = 0;
    const int otherHost = ListenOnLoopback(unused, 16, "127.0.0.10", s.oldOffice.port());
    ASSERT_GE(otherHost, 0);
    const QString elsewhere = QStringLiteral("后台地址的协议、主机或端口已改");
    const struct {
        QString typed;
        FakeBackOffice *office; // where the login arrives; null: refused
        QByteArray login;
    } cases[] = {
        {QStringLiteral("http://***@127.0.0.1:%1/").arg(P2), nullptr, {}},
        {QStringLiteral("***@127.0.0.1:%1/").arg(P2), nullptr, {}},
        {QStringLiteral("http://***@127.0.0.10:%1/").arg(P1), nullptr, {}},
        {QStringLiteral("https://***@127.0.0.1:%1/").arg(P1), nullptr, {}},
        {QStringLiteral("http://***@127.0.0.1:%1").arg(P1), &s.oldOffice, "op:St0red"},
        {QStringLiteral("HTTP://***@127.0.0.001:%1/").arg(P1), &s.oldOffice, "op:St0red"},
        {QStringLiteral("http://me:Typed1@127.0.0.1:%1/").arg(P2), &s.newOffice, "me:Typed1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        s.oldOffice.clearRequests();
        s.newOffice.clearRequests();
        s.boxes.texts.clear();
        PWBaseUrl = stored; // a 下一步 before made its own address the login state's
        Wizard wiz;
        wiz.show();
        ASSERT_EQ(wiz.edt_serverIp->text(), QStringLiteral("http://***@127.0.0.1:%1/").arg(P1));
        wiz.edt_serverIp->setText(c.typed);
        wiz.edt_loginUser->setText(QStringLiteral("op"));
        wiz.BtnLoginTissue->click();
        wiz.edt_loginPwd->setText(QStringLiteral("123"));
        wiz.Btn5->click();
        if (!c.office) {
            EXPECT_TRUE(s.oldOffice.requests().isEmpty());
            EXPECT_TRUE(s.newOffice.requests().isEmpty());
            ASSERT_EQ(s.boxes.texts.size(), 2) << s.boxes.texts.join('|').toStdString();
            EXPECT_TRUE(s.boxes.texts.first().startsWith(elsewhere)) << s.boxes.texts.first().toStdString();
            EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);
            continue;
        }
        ASSERT_EQ(c.office->count(QStringLiteral("api/sys/login")), 1) << s.boxes.texts.join('|').toStdString();
        for (const RecordedRequest &r : c.office->requests())
            EXPECT_EQ(QByteArray::fromBase64(r.header("Authorization").mid(6)), c.login) << r.path().toStdString();
        EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetDevice);
    }
    EXPECT_FALSE(ConnectionWaiting(otherHost));
    ::close(otherHost);
}

// A back office's address as a browser shows it, with a "#", is refused at 下一步 naming the "#"
// (nothing after it would be sent, and a path put after it would be lost), and nothing is sent.
TEST(BackOfficeWizard, AnAddressWithAHashIsRefusedNamingIt)
{
    TwoOffices s;
    const QString live = QStringLiteral("127.0.0.1:%1").arg(s.newOffice.port());
    for (const QString &typed : {QStringLiteral("http://%1#/login").arg(live), QStringLiteral("http://%1/#/login").arg(live),
                                 live + QStringLiteral("/#/")}) {
        SCOPED_TRACE(typed.toStdString());
        s.boxes.texts.clear();
        Wizard wiz;
        wiz.show();
        wiz.edt_serverIp->setText(typed);
        wiz.edt_loginUser->setText(QStringLiteral("op"));
        wiz.edt_loginPwd->setText(QStringLiteral("123"));
        wiz.Btn5->click();
        ASSERT_EQ(s.boxes.texts.size(), 1);
        EXPECT_TRUE(s.boxes.texts.first().contains(QStringLiteral(" 不是可用的地址：地址中不能有“#”")))
            << s.boxes.texts.first().toStdString();
        EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);
    }
    EXPECT_TRUE(s.newOffice.requests().isEmpty());
}

TEST(BackOfficeWizard, SavesTheDeviceRecord)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    const QString address = s.newOffice.baseUrl();
    const QString path = QStringLiteral("api/sys/base/saveBaseLoadometerDevice");
    bool stayedOpen = false;
    OnNextModal<Wizard>([&](Wizard &wiz) {
        TwoOffices::next(wiz, address);
        s.boxes.texts.clear();
        wiz.edt_loadometerNo->clear();
        wiz.BtnThree->click();
        wiz.edt_loadometerNo->setText(QStringLiteral(" DB02 "));
        wiz.edt_loadometerName->setText(QStringLiteral("二号地磅"));
        wiz.edt_loadometerPhone->setText(QStringLiteral(" 139 "));
        wiz.BtnThree->click();
        wiz.edt_tmark->setCurrentIndex(2);
        wiz.edt_commParity->setCurrentText(QStringLiteral("0.2"));
        wiz.edt_commPort->setChecked(false);
        wiz.edt_commStopBits->setChecked(true);
        wiz.edt_reprintPassword->setText(QStringLiteral("2468"));
        s.newOffice.replyOnce(path, refusal("地磅编号重复"));
        wiz.BtnThree->click();
        stayedOpen = wiz.isVisible() && !wiz.Confirmed;
        PressKey(wiz.edt_reprintPassword, Qt::Key_Return);
    });
    w.ShowSettingsDialog(2);

    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(s.boxes.texts, (QStringList{QStringLiteral("地磅编号 不能为空？"), QStringLiteral("操作密码 不能为空？"),
                                          QStringLiteral("地磅编号重复")}));
    const QList<RecordedRequest> saves = s.newOffice.requestsTo(path);
    ASSERT_EQ(saves.size(), 2);
    const QJsonObject expected{{QStringLiteral("deviceId"), QStringLiteral("DEV-1")},
                               {QStringLiteral("loadometerNo"), QStringLiteral("DB02")},
                               {QStringLiteral("loadometerName"), QStringLiteral("二号地磅")},
                               {QStringLiteral("loadometerPhone"), QStringLiteral("139")},
                               {QStringLiteral("reprintPassword"), Md5HexLower(QStringLiteral("2468"))},
                               {QStringLiteral("tMark"), QStringLiteral("2")},
                               {QStringLiteral("commPort"), QStringLiteral("0")},
                               {QStringLiteral("commParity"), QStringLiteral("0.2")},
                               {QStringLiteral("commStopBits"), QStringLiteral("1")}};
    EXPECT_EQ(saves.last().json(), expected);
    EXPECT_EQ(saves.last().header("token"), QByteArray("T9"));
    // Saved: the settings hold the new login and the configuration was reloaded from there.
    EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), address);
    EXPECT_GE(s.newOffice.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver")), 1);
    // No password or digest on the screen or in a log line.
    const QString logs = logText();
    for (const QString &secret : {Md5HexLower(QStringLiteral("2468")), Md5HexLower(QStringLiteral("123")),
                                  QString::fromLatin1(kStoredDigest)}) {
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
        for (const QString &text : s.boxes.texts)
            EXPECT_FALSE(text.contains(secret));
    }
}

// The wizard tells why the back office could not be asked, naming the address, at 获取组织 and
// at 下一步: nothing listening, a connection that breaks, an HTTP error, an answer that is not the
// service's JSON, a time-out. A back office that refuses is still told in the usual words. In
// every case the wizard stays on the login page with the old login in use.
TEST(BackOfficeWizard, AnAddressThatDoesNotAnswerIsToldAsSuch)
{
    TwoOffices s;
    const QString tissues = QStringLiteral("api/sys/getUserTissueList");
    const QString login = QStringLiteral("api/sys/login");
    const QString office = s.newOffice.baseUrl();
    const QString closed = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
    // Takes the connection (the kernel completes it) and never answers.
    int silentPort = 0;
    const int silent = ListenOnLoopback(silentPort);
    ASSERT_GE(silent, 0);
    const QString hanging = QStringLiteral("http://127.0.0.1:%1/").arg(silentPort);
    struct Case {
        const char *name;
        QString address;
        std::function<void()> script;
        bool organisations; // 获取组织, else 下一步
        QString said;       // the start of what the box says
    };
    auto once = [&s](const QString &path, FakeReply reply) { return [&s, path, reply] { s.newOffice.replyOnce(path, reply); }; };
    const auto none = [] {};
    const QString notService = QStringLiteral(" 的应答不是后台服务的数据（请核对地址和端口）");
    const std::vector<Case> cases = {
        {"nothing listens, organisations", closed, none, true, QStringLiteral("后台地址 ") + closed + QStringLiteral(" 无法连接：")},
        {"nothing listens, next", closed, none, false, QStringLiteral("后台地址 ") + closed + QStringLiteral(" 无法连接：")},
        {"a web page, organisations", office, once(tissues, FakeReply::garbage()), true,
         QStringLiteral("后台地址 ") + office + notService},
        {"a web page, next", office, once(login, FakeReply::garbage()), false,
         QStringLiteral("后台地址 ") + office + notService},
        {"JSON that is not the service's, next", office,
         once(login, FakeReply::json(QByteArray(R"({"status":"up"})"))), false,
         QStringLiteral("后台地址 ") + office + notService},
        {"HTTP 404, next", office, once(login, FakeReply::httpStatus(404)), false,
         QStringLiteral("后台地址 ") + office + QStringLiteral(" 应答 HTTP 404：")},
        {"the connection closes unanswered, organisations", office, once(tissues, FakeReply::hangUp()), true,
         QStringLiteral("后台地址 ") + office + QStringLiteral(" 连接中断：")},
        {"the password refused", office, once(login, refusal("密码错误")), false,
         QStringLiteral("登录错误，账号或密码错误")},
        {"no organisation rights", office, once(tissues, refusal("无权限")), true,
         QStringLiteral("获取登录组织失败？ 或 未设置组织权限")},
        {"connected, never answered, next", hanging, none, false,
         QStringLiteral("后台地址 ") + hanging + QStringLiteral(" 连接超时：")},
    };
    Wizard wiz;
    wiz.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        s.boxes.texts.clear();
        wiz.edt_serverIp->setText(c.address);
        wiz.edt_loginUser->setText(QStringLiteral("op"));
        wiz.edt_loginPwd->setText(QStringLiteral("123"));
        (c.organisations ? wiz.BtnLoginTissue : wiz.Btn5)->click();
        ASSERT_EQ(s.boxes.texts.size(), 1) << s.boxes.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(s.boxes.texts.first().startsWith(c.said)) << s.boxes.texts.first().toStdString();
        EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);
        EXPECT_EQ(PWBaseUrl, s.oldOffice.baseUrl());
        EXPECT_EQ(wiz.edt_loginTissue->currentText(), QStringLiteral("7-旧厂")) << "the list is left as it was";
        if (c.said.startsWith(QStringLiteral("后台地址 "))) {
            EXPECT_EQ(wiz.focusWidget(), wiz.edt_serverIp);
        }
    }
    ::close(silent);
}

// An address typed without a scheme is the back office's http address: the wizard puts
// "http://" before it, shows it so and reaches the back office there. An address it cannot use
// is refused in words that name the address, and nothing is sent.
TEST(BackOfficeWizard, AddressWithoutSchemeGetsHttpOrIsRefusedByName)
{
    TwoOffices s;
    const QString bare = QStringLiteral("127.0.0.1:%1/").arg(s.newOffice.port());
    const QString full = QStringLiteral("http://") + bare;
    Wizard wiz;
    wiz.show();
    wiz.edt_serverIp->setText(QStringLiteral(" ") + bare);
    wiz.edt_loginUser->setText(QStringLiteral("op"));
    wiz.BtnLoginTissue->click();
    EXPECT_EQ(wiz.edt_serverIp->text(), full);
    EXPECT_EQ(s.newOffice.count(QStringLiteral("api/sys/getUserTissueList")), 1);
    wiz.edt_loginTissue->setCurrentIndex(1);
    wiz.edt_loginPwd->setText(QStringLiteral("123"));
    wiz.edt_serverIp->setText(bare);
    wiz.Btn5->click();
    EXPECT_EQ(s.boxes.texts, QStringList{QStringLiteral("登录成功")});
    EXPECT_EQ(s.newOffice.count(QStringLiteral("api/sys/login")), 1);
    EXPECT_EQ(PWBaseUrl, full);
    EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetDevice);

    Wizard again;
    again.show();
    again.edt_loginUser->setText(QStringLiteral("op"));
    again.edt_loginPwd->setText(QStringLiteral("123"));
    s.newOffice.clearRequests();
    for (const QString &unusable : {QStringLiteral("ftp://") + bare, QStringLiteral("http://"),
                                    QStringLiteral("http://127.0.0.1 :%1/").arg(s.newOffice.port()),
                                    QStringLiteral("127.0.0.1 :%1/").arg(s.newOffice.port())}) {
        SCOPED_TRACE(unusable.toStdString());
        for (QPushButton *button : {again.BtnLoginTissue, again.BtnLoginTest, again.Btn5}) {
            s.boxes.texts.clear();
            again.edt_serverIp->setText(unusable);
            button->click();
            ASSERT_EQ(s.boxes.texts.size(), 1);
            EXPECT_TRUE(s.boxes.texts.first().startsWith(QStringLiteral("后台地址 %1 不是可用的地址：").arg(unusable)))
                << s.boxes.texts.first().toStdString();
            EXPECT_TRUE(s.boxes.texts.first().endsWith(QStringLiteral("（应为 http://地址:端口/ 或 https://地址:端口/）")));
            EXPECT_EQ(again.focusWidget(), again.edt_serverIp);
            EXPECT_EQ(again.edt_serverIp->text(), unusable) << "left as typed";
        }
    }
    EXPECT_TRUE(s.newOffice.requests().isEmpty());
    EXPECT_EQ(again.PageControl1->currentWidget(), again.TabSheetLogin);
}

// The wizard sends the new operator password as MD5 once; the next fetch hands back whatever the
// back office keeps. Whether it keeps the value as sent or MD5 of it, the same digits open the
// settings afterwards through the real password window, and other digits do not.
TEST(BackOfficeWizard, NewOperatorPasswordOpensTheSettingsAfterTheFetch)
{
    const struct {
        const char *name;
        QString (*kept)(const QString &sent);
    } offices[] = {
        {"back office keeps the value as sent", [](const QString &sent) { return sent; }},
        {"back office keeps MD5 of it", [](const QString &sent) { return Md5HexLower(sent); }},
    };
    const QString save = QStringLiteral("api/sys/base/saveBaseLoadometerDevice");
    const QString fetch = QStringLiteral("api/sys/base/getBaseLoadometerDeliver");
    for (const auto &office : offices) {
        SCOPED_TRACE(office.name);
        TwoOffices s;
        TFrmMain_publicWeight &w = *s.f.window;
        const QString address = s.newOffice.baseUrl();
        QString kept;
        OnNextModal<Wizard>([&](Wizard &wiz) {
            TwoOffices::next(wiz, address);
            wiz.edt_loadometerNo->setText(QStringLiteral("DB02"));
            wiz.edt_loadometerName->setText(QStringLiteral("二号地磅"));
            // What the password window's keypad cannot type is refused in words, and nothing
            // reaches the back office.
            for (const char *untypeable : {"site88", "２４６８", "24 68", "2468.", "-2468"}) {
                SCOPED_TRACE(untypeable);
                s.boxes.texts.clear();
                wiz.edt_reprintPassword->setText(QString::fromUtf8(untypeable));
                wiz.BtnThree->click();
                EXPECT_EQ(s.boxes.texts,
                          QStringList{QStringLiteral("操作密码 只能是数字0-9（输入操作密码的键盘只有数字），未保存")});
                EXPECT_EQ(s.newOffice.count(save), 0);
                EXPECT_TRUE(wiz.isVisible());
                EXPECT_EQ(wiz.focusWidget(), wiz.edt_reprintPassword);
            }
            s.boxes.texts.clear();
            wiz.edt_reprintPassword->setText(QStringLiteral(" 2468 "));
            wiz.BtnThree->click();
            // What the back office received is what it hands back at the next fetch, in its form.
            ASSERT_EQ(s.newOffice.count(save), 1);
            kept = office.kept(s.newOffice.requestsTo(save).last().json().value(QStringLiteral("reprintPassword")).toString());
            s.newOffice.reply(fetch, FakeReply::ok(QJsonObject{{QStringLiteral("loadometerNo"), QStringLiteral("DB02")},
                                                               {QStringLiteral("reprintPassword"), kept}}));
        });
        w.ShowSettingsDialog(2);
        ASSERT_GE(s.newOffice.count(fetch), 1);
        EXPECT_EQ(PWOperatePassword, kept) << "the fetch took the back office's value";

        // Now the real password window before the station settings.
        w.passwordDialogHook = nullptr;
        int opened = 0;
        w.settingsWindowHook = [&opened](int) {
            ++opened;
            return false;
        };
        const struct {
            const char *digits;
            bool opens;
        } tries[] = {{"2468", true}, {"2469", false}, {"123", false}};
        for (const auto &t : tries) {
            SCOPED_TRACE(t.digits);
            s.boxes.texts.clear();
            opened = 0;
            OnNextModal<TFrmPasswordUpdate>([&t](TFrmPasswordUpdate &dialog) {
                for (const char *d = t.digits; *d; ++d)
                    dialog.btn_digit[*d - '0']->click();
                dialog.btn_confirm->click();
                if (dialog.isVisible())
                    dialog.reject();
            });
            w.ShowSettingsDialog(1);
            EXPECT_EQ(opened, t.opens ? 1 : 0);
            EXPECT_EQ(s.boxes.texts, t.opens ? QStringList() : QStringList{QStringLiteral("操作密码 错误！")});
        }
    }
}

TEST(AddressSwitch, ItemsCarryTheirOwnAddressAndTheLoginDecides)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    const QString byName = QStringLiteral("http://localhost:%1/").arg(s.newOffice.port());
    const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
    WriteFileBytes(s.f.folder.file(QStringLiteral("bin/Installation.ini")),
                   QStringLiteral("[INSTALLATION]\r\nBACKOFFICEURL1=%1\r\nBACKOFFICEURL2=\r\nBACKOFFICEURL3=%2\r\n"
                                  "BACKOFFICEURL5=%3\r\n")
                       .arg(s.oldOffice.baseUrl(), byName, dead)
                       .toUtf8());
    QStringList items;
    OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
        EXPECT_EQ(sw.edt_serverIp->text(), s.oldOffice.baseUrl());
        EXPECT_EQ(sw.Lbl_serverIp->text(), QStringLiteral("内网地址"));
        for (QAbstractButton *b : sw.radioItems->buttons())
            items << b->text();
        sw.BtnThree->click(); // nothing chosen yet
        sw.radioItems->button(2)->click();
        sw.BtnThree->click(); // nothing answers there: told as such, not as a wrong password
        EXPECT_TRUE(sw.isVisible());
        sw.radioItems->button(1)->click();
        EXPECT_EQ(sw.edt_newIp->text(), byName);
        EXPECT_EQ(sw.Lbl_newIp->text(), QStringLiteral("外网地址"));
        s.newOffice.replyOnce(QStringLiteral("api/sys/login"), refusal("用户不存在"));
        sw.BtnThree->click();
        EXPECT_TRUE(sw.isVisible());
        EXPECT_EQ(PWBaseUrl, s.oldOffice.baseUrl());
        sw.BtnThree->click();
    });
    w.ShowSettingsDialog(4);

    EXPECT_EQ(items, (QStringList{QStringLiteral("内网地址 ") + s.oldOffice.baseUrl(),
                                  QStringLiteral("外网地址 ") + byName, QStringLiteral("内网地址 ") + dead}));
    ASSERT_EQ(s.boxes.texts.size(), 4) << s.boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(s.boxes.texts.takeAt(1).startsWith(QStringLiteral("所选 BACKOFFICEURL5：后台地址 ") + dead + QStringLiteral(" 无法连接：")));
    EXPECT_EQ(s.boxes.texts,
              (QStringList{QStringLiteral("选择 新的网址？"), QStringLiteral("登录错误，账号或密码错误【或网络不通】"),
                           QStringLiteral("登录成功")}));
    // Logged in there with the station's login, then made the address of the login state.
    const QJsonObject body = s.newOffice.requestsTo(QStringLiteral("api/sys/login")).first().json();
    EXPECT_EQ(body.value(QStringLiteral("username")).toString(), QStringLiteral("op"));
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QLatin1String(kStoredDigest));
    EXPECT_EQ(body.value(QStringLiteral("loginTissueId")).toString(), QStringLiteral("7"));
    EXPECT_EQ(PWBaseUrl, byName);
    EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), byName);
    EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_LOGINTISSUENAME")), QStringLiteral("旧厂"));

    // From the wizard: no login, the wizard's address edit takes the choice.
    s.newOffice.clearRequests();
    Wizard wiz;
    wiz.show();
    OnNextModal<TFrmWeightUrl>([](TFrmWeightUrl &sw) {
        sw.radioItems->button(0)->click();
        sw.BtnThree->click();
    });
    wiz.BtnNet->click();
    EXPECT_EQ(wiz.edt_serverIp->text(), s.oldOffice.baseUrl());
    EXPECT_EQ(s.newOffice.count(QStringLiteral("api/sys/login")), 0);
    EXPECT_EQ(s.oldOffice.count(QStringLiteral("api/sys/login")), 0);
}

// A failed save after the switch logged in is told once, by its cause, with no "登录成功" before
// it; the running station keeps its address and the switch stays open.
TEST(AddressSwitch, AFailedSaveIsToldAloneByItsCause)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    WriteFileBytes(s.f.folder.file(QStringLiteral("bin/Installation.ini")),
                   QStringLiteral("[INSTALLATION]\r\nBACKOFFICEURL1=%1\r\n").arg(s.newOffice.baseUrl()).toUtf8());
    const QByteArray before = ReadFileBytes(s.f.iniPath());
    bool stayedOpen = false;
    OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
        sw.radioItems->button(0)->click();
        {
            ScopedFileSizeLimit full(64);
            sw.BtnThree->click();
        }
        stayedOpen = sw.isVisible();
        EXPECT_EQ(PWBaseUrl, s.oldOffice.baseUrl());
        sw.Btn7->click();
    });
    w.ShowSettingsDialog(4);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(s.boxes.texts.size(), 1) << s.boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(s.boxes.texts.first().startsWith(QStringLiteral("设置未保存：无法写入 ") + s.f.iniPath()))
        << s.boxes.texts.first().toStdString();
    EXPECT_EQ(PWBaseUrl, s.oldOffice.baseUrl());
    EXPECT_EQ(ReadFileBytes(s.f.iniPath()), before);
}

// A login user and an organisation whose GBK bytes are also UTF-8 (谢强, 砂石), made the station's
// by the wizard: the file the next start reads gives them back as typed, so the next login works.
TEST(BackOfficeWizard, ALoginOfLookalikeHanziIsWhatTheNextStartReads)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    s.newOffice.reply(QStringLiteral("api/sys/getUserTissueList"),
                      FakeReply::json(QJsonObject{{QStringLiteral("code"), 0},
                                                  {QStringLiteral("msg"), QStringLiteral("谢强")},
                                                  {QStringLiteral("data"),
                                                   QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("8")},
                                                                          {QStringLiteral("tissueName"), QStringLiteral("砂石")}}}}}));
    s.newOffice.reply(QStringLiteral("api/sys/login"),
                      FakeReply::ok(QJsonObject{
                          {QStringLiteral("token"), QStringLiteral("T9")},
                          {QStringLiteral("user"), QJsonObject{{QStringLiteral("nickName"), QStringLiteral("谢强")},
                                                               {QStringLiteral("loginTissueId"), QStringLiteral("8")},
                                                               {QStringLiteral("loginTissueName"), QStringLiteral("砂石")}}}}));
    const QString address = s.newOffice.baseUrl();
    OnNextModal<Wizard>([&](Wizard &wiz) {
        wiz.edt_serverIp->setText(address);
        wiz.edt_loginUser->setText(QStringLiteral("谢强"));
        wiz.BtnLoginTissue->click();
        wiz.edt_loginTissue->setCurrentIndex(0);
        wiz.edt_loginPwd->setText(QStringLiteral("123"));
        wiz.Btn5->click();
        wiz.Btn7->click();
    });
    w.ShowSettingsDialog(2);
    ASSERT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), address);
    // The next start.
    PWLoginUser.clear();
    PWLoginTissueName.clear();
    w.SetSettingDefaults();
    w.LoadSaveSettings(0);
    EXPECT_EQ(PWLoginUser, QStringLiteral("谢强"));
    EXPECT_EQ(PWLoginTissueName, QStringLiteral("砂石"));
    EXPECT_EQ(IniFileReadNotice(s.f.iniPath()), QString());
    const int logins = s.newOffice.count(QStringLiteral("api/sys/login"));
    PWTokenExpiry = QDateTime();
    PWToken.clear();
    EXPECT_TRUE(PublicWeight_Login(PWBaseUrl, PWLoginUser, PWLoginTissueId, true, PWLoginPassword));
    ASSERT_EQ(s.newOffice.count(QStringLiteral("api/sys/login")), logins + 1);
    EXPECT_EQ(s.newOffice.requestsTo(QStringLiteral("api/sys/login")).last().json().value(QStringLiteral("username")).toString(),
              QStringLiteral("谢强"));
}

// An address-switch entry written without a scheme is the back office's http address, as in the
// wizard: the switch logs in there and makes it the station's address, and from the wizard it
// hands it back so. An entry the transport cannot use is told as such, by name. A password
// written into an entry or a typed address, with or without a scheme, shows nowhere: not in the
// list, the boxes or any log file of the run.
TEST(AddressSwitch, EntryWithoutSchemeLogsInAndAddressPasswordsShowNowhere)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    const QString bare = QStringLiteral("127.0.0.1:%1").arg(s.newOffice.port());
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort());
    const QString secret = QStringLiteral("Pw7731");
    WriteFileBytes(s.f.folder.file(QStringLiteral("bin/Installation.ini")),
                   QStringLiteral("[INSTALLATION]\r\nBACKOFFICEURL1=op:%1@%2\r\nBACKOFFICEURL2=http://op:%1@%2/\r\n"
                                  "BACKOFFICEURL3=ftp://%3/\r\nBACKOFFICEURL4=%3\r\n")
                       .arg(secret, dead, bare)
                       .toUtf8());
    QStringList shown;
    OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
        for (QAbstractButton *b : sw.radioItems->buttons())
            shown << b->text();
        for (int i : {0, 1, 2}) {
            sw.radioItems->button(i)->click();
            shown << sw.edt_newIp->text();
            sw.BtnThree->click();
            EXPECT_TRUE(sw.isVisible()) << i;
        }
        sw.radioItems->button(3)->click();
        sw.BtnThree->click();
    });
    w.ShowSettingsDialog(4);

    const QString http = QStringLiteral("http://") + bare;
    ASSERT_EQ(s.boxes.texts.size(), 4) << s.boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(s.boxes.texts[0].startsWith(QStringLiteral("所选 BACKOFFICEURL1：后台地址 http://***@%1 无法连接：").arg(dead))) << s.boxes.texts[0].toStdString();
    EXPECT_TRUE(s.boxes.texts[1].startsWith(QStringLiteral("所选 BACKOFFICEURL2：后台地址 http://***@%1/ 无法连接：").arg(dead))) << s.boxes.texts[1].toStdString();
    EXPECT_EQ(s.boxes.texts[2], QStringLiteral("所选 BACKOFFICEURL3：后台地址 ftp://%1/ 不是可用的地址：只支持 http 或 https 地址"
                                               "（应为 http://地址:端口/ 或 https://地址:端口/）")
                                    .arg(bare));
    EXPECT_EQ(s.boxes.texts[3], QStringLiteral("登录成功"));
    EXPECT_GE(s.newOffice.count(QStringLiteral("api/sys/login")), 1);
    EXPECT_EQ(PWBaseUrl, http);
    EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), http);
    ASSERT_EQ(shown.size(), 7);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" ***@") + dead)) << shown[0].toStdString();
    EXPECT_EQ(shown[4], QStringLiteral("***@") + dead);

    // From the wizard: the entry comes back with its scheme; a typed address with a password is
    // told without it.
    Wizard wiz;
    wiz.show();
    OnNextModal<TFrmWeightUrl>([](TFrmWeightUrl &sw) {
        sw.radioItems->button(3)->click();
        sw.BtnThree->click();
    });
    wiz.BtnNet->click();
    EXPECT_EQ(wiz.edt_serverIp->text(), http);
    s.boxes.texts.clear();
    wiz.edt_serverIp->setText(QStringLiteral("op:%1@%2").arg(secret, dead));
    wiz.edt_loginPwd->setText(QStringLiteral("123"));
    for (QPushButton *button : {wiz.BtnLoginTissue, wiz.Btn5})
        button->click();
    ASSERT_EQ(s.boxes.texts.size(), 2) << s.boxes.texts.join(QLatin1Char('|')).toStdString();
    for (const QString &text : s.boxes.texts)
        EXPECT_TRUE(text.startsWith(QStringLiteral("后台地址 http://***@%1 无法连接：").arg(dead))) << text.toStdString();

    for (const QString &text : shown + s.boxes.texts)
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    EXPECT_FALSE(logText().contains(secret));
}

// A back-office address is read as its digits say: "127.0.0.010" is 127.0.0.10 (the fake back
// office there answers; a listener on 127.0.0.8, where octal would lead, gets nothing),
// "http:/host" is refused rather than made a host "http", and the forms that the wizard and the
// transport once judged apart get one answer from both: refused, and nothing is sent.
TEST(BackOfficeWizard, AnAddressIsReadAsItsDigitsSay)
{
    TwoOffices s;
    FakeBackOffice office("127.0.0.10");
    office.reply(QStringLiteral("api/sys/login"), loginAnswer());
    office.reply(QStringLiteral("api/sys/getUserTissueList"),
                 FakeReply::json(QJsonObject{{QStringLiteral("code"), 0},
                                             {QStringLiteral("msg"), QStringLiteral("张三")},
                                             {QStringLiteral("data"),
                                              QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("8")},
                                                                     {QStringLiteral("tissueName"), QStringLiteral("二厂")}}}}}));
    const QString P = QString::number(office.port());
    int unused = 0;
    const int octal = ListenOnLoopback(unused, 16, "127.0.0.8", office.port());
    ASSERT_GE(octal, 0);

    Wizard wiz;
    wiz.show();
    wiz.edt_serverIp->setText(QStringLiteral("http://127.0.0.010:%1/").arg(P));
    wiz.edt_loginUser->setText(QStringLiteral("op"));
    wiz.BtnLoginTissue->click();
    wiz.edt_loginPwd->setText(QStringLiteral("123"));
    wiz.Btn5->click();
    EXPECT_EQ(s.boxes.texts, QStringList{QStringLiteral("登录成功")});
    EXPECT_EQ(office.count(QStringLiteral("api/sys/getUserTissueList")), 1);
    EXPECT_EQ(office.count(QStringLiteral("api/sys/login")), 1);
    EXPECT_FALSE(ConnectionWaiting(octal));
    EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetDevice);

    const QString host = QStringLiteral("127.0.0.10");
    const QString forms[] = {
        QStringLiteral("http:/%1:%2/").arg(host, P),         QStringLiteral("http://%1:99999/").arg(host),
        QStringLiteral("http://%1:%2/pa th").arg(host, P),   QStringLiteral("http://%41/"),
        QStringLiteral("http://%1:+%2/").arg(host, P),       QStringLiteral("http://%1:0x%2/").arg(host, QString::number(office.port(), 16)),
        QStringLiteral("http:%1:%2/").arg(host, P),          QStringLiteral("http://%1:%2/%zz").arg(host, P),
        QStringLiteral("http://127.0.0.0x10:%1/").arg(P),    QStringLiteral("http://2130706442:%1/").arg(P),
    };
    office.clearRequests();
    for (const QString &form : forms) {
        SCOPED_TRACE(form.toStdString());
        Wizard again;
        again.show();
        s.boxes.texts.clear();
        again.edt_serverIp->setText(form);
        again.edt_loginUser->setText(QStringLiteral("op"));
        again.edt_loginTissue->addItem(QStringLiteral("8-二厂"));
        again.Btn5->click();
        ASSERT_EQ(s.boxes.texts.size(), 1);
        EXPECT_TRUE(s.boxes.texts.first().startsWith(QStringLiteral("后台地址 ") + form + QStringLiteral(" 不是可用的地址：")))
            << s.boxes.texts.first().toStdString();
        HttpRequest direct;
        direct.url = form;
        const HttpResponse res = HttpExchange(direct);
        EXPECT_TRUE(res.unusableAddress) << res.error.toStdString();
        EXPECT_FALSE(res.transportOk);
    }
    EXPECT_TRUE(office.requests().isEmpty());
    EXPECT_FALSE(ConnectionWaiting(octal));
    ::close(octal);
}

// Address-switch entries with a password, written with "http://", without a scheme or with a
// full-width "＠": picked from the wizard and used in login mode, no secret shows in the
// wizard's field (also when it opens after a switch), the list, the new-address field, a box or
// any log file; the login itself keeps the user part. Each is labelled by its host alone. The
// log search finds the port of the entry where nothing answers, which it names.
TEST(AddressSwitch, PasswordsInEntriesShowNowhere)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    const QString live = QStringLiteral("127.0.0.1:%1").arg(s.newOffice.port());
    const int deadPort = UnusedLoopbackPort();
    WriteFileBytes(s.f.folder.file(QStringLiteral("bin/Installation.ini")),
                   Gbk::encode(QStringLiteral("[INSTALLATION]\r\nBACKOFFICEURL1=http://op:Sec1et@%1/\r\n"
                                              "BACKOFFICEURL2=op:Sec2et@%1/\r\nBACKOFFICEURL3=http://op:Sec3et＠%1/\r\n"
                                              "BACKOFFICEURL4=http://op:Sec4et@127.0.0.1:%2/\r\n")
                                   .arg(live)
                                   .arg(deadPort)));
    const QString shownLive = QStringLiteral("http://***@%1/").arg(live);
    QStringList shown;
    auto look = [&](TFrmWeightUrl &sw) {
        for (QAbstractButton *b : sw.radioItems->buttons()) {
            shown << b->text();
            // The entry with the full-width "＠" cannot be used and says so.
            EXPECT_TRUE(b->text().startsWith(sw.radioItems->id(b) == 2 ? QStringLiteral("不可用地址 ") : QStringLiteral("内网地址 ")))
                << b->text().toStdString();
        }
        shown << sw.edt_serverIp->text() << sw.edt_newIp->text();
    };

    // Picked from the wizard: the field names the host, the login goes with the user part.
    for (int item : {0, 1}) {
        Wizard wiz;
        wiz.show();
        OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
            sw.radioItems->button(item)->click();
            look(sw);
            EXPECT_EQ(sw.Lbl_newIp->text(), QStringLiteral("内网地址"));
            sw.BtnThree->click();
        });
        wiz.BtnNet->click();
        shown << wiz.edt_serverIp->text();
        EXPECT_EQ(wiz.edt_serverIp->text(), shownLive) << item;
        s.newOffice.clearRequests();
        wiz.edt_loginUser->setText(QStringLiteral("op"));
        wiz.edt_loginPwd->setText(QStringLiteral("123"));
        wiz.Btn5->click();
        ASSERT_EQ(s.newOffice.count(QStringLiteral("api/sys/login")), 1) << s.boxes.texts.join('|').toStdString();
        const QByteArray login = QByteArray("op:Sec") + QByteArray::number(item + 1) + "et";
        EXPECT_EQ(s.newOffice.requestsTo(QStringLiteral("api/sys/login")).first().header("Authorization"),
                  "Basic " + login.toBase64());
        shown << wiz.edt_serverIp->text();
    }
    // The full-width "＠" is refused, named, and its password is not shown.
    {
        Wizard wiz;
        wiz.show();
        s.boxes.texts.clear();
        OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
            sw.radioItems->button(2)->click();
            look(sw);
            sw.BtnThree->click();
            EXPECT_TRUE(sw.isVisible());
            sw.Btn7->click();
        });
        wiz.BtnNet->click();
        ASSERT_EQ(s.boxes.texts.size(), 1);
        EXPECT_TRUE(s.boxes.texts.first().startsWith(QStringLiteral("所选 BACKOFFICEURL3：后台地址 ") + shownLive + QStringLiteral(" 不是可用的地址：用户名与主机之间是全角“＠”")))
            << s.boxes.texts.first().toStdString();
        shown << s.boxes.texts;
    }

    // In login mode (Ctrl+T, 保存更新), then the wizard opens on the switched address.
    for (int item : {3, 0, 1}) {
        s.boxes.texts.clear();
        OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
            sw.radioItems->button(item)->click();
            look(sw);
            sw.BtnThree->click();
            if (sw.isVisible())
                sw.Btn7->click();
        });
        w.ShowSettingsDialog(4);
        shown << s.boxes.texts;
        Wizard wiz;
        wiz.show();
        shown << wiz.edt_serverIp->text();
        if (item != 3)
            EXPECT_EQ(wiz.edt_serverIp->text(), shownLive);
    }
    EXPECT_EQ(PWBaseUrl, QStringLiteral("http://op:Sec2et@%1/").arg(live)) << "the station logs in with it";

    const QString logs = logText();
    EXPECT_TRUE(logs.contains(QString::number(deadPort))) << "the log search finds the address it names";
    for (const QString &secret : {QStringLiteral("Sec1et"), QStringLiteral("Sec2et"), QStringLiteral("Sec3et"),
                                  QStringLiteral("Sec4et")}) {
        for (const QString &text : shown)
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
    }
}

namespace
{

// Every text the open windows show: titles, fields, labels, buttons, list items, memos.
QStringList shownTexts()
{
    QStringList out;
    for (QWidget *w : QApplication::allWidgets()) {
        out << w->windowTitle() << w->toolTip();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            out << edit->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            out << plain->toPlainText();
        else if (auto *rich = qobject_cast<QTextEdit *>(w))
            out << rich->toPlainText();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                out << combo->itemText(i);
    }
    return out;
}

} // namespace

// Every form in which a site writes a password into a back-office address (ASCII and full-width
// "@", "@", "/", "?", "#" and "%" in the password, an escape, no scheme, mistyped schemes), as
// the switch's entry through the pick, Ctrl+T with its save, the wizard's switch and 下一步, and
// stored as PW_PLATFORMURL through a restart and a reload where the login fails: none of the
// password's characters shows in a window, a box, the memo or a log (curl's failure texts
// included). An address that can be used logs in with its user part; one that cannot is never
// dialled and is told naming the entry, and the log search finds its port.
TEST(AddressSwitch, EveryFormOfAPasswordShowsNowhere)
{
    TwoOffices s;
    const QString live = QStringLiteral("127.0.0.1:%1").arg(s.newOffice.port());
    const struct {
        const char *user; // before the host; "%1" stands for the port of an entry never dialled
        const char *secrets[2];
        const char *login; // empty: the address cannot be used
    } forms[] = {
        {"http://op:Ka1Kb1@", {"Ka1", "Kb1"}, "op:Ka1Kb1"},
        {"http://op:Ka2Kb2＠", {"Ka2", "Kb2"}, ""},
        {"http://op:Ka3@Kb3@", {"Ka3", "Kb3"}, "op:Ka3@Kb3"},
        {"http://op:Ka4/Kb4@", {"Ka4", "Kb4"}, ""},
        {"http://op:Ka5?Kb5@", {"Ka5", "Kb5"}, ""},
        {"http://op:Ka6#Kb6@", {"Ka6", "Kb6"}, ""},
        {"http://op:Ka7%Kb7@", {"Ka7", "Kb7"}, "op:Ka7%Kb7"},
        {"http://op:Ka8%2FKb8@", {"Ka8", "Kb8"}, "op:Ka8/Kb8"},
        {"op:Ka9Kb9@", {"Ka9", "Kb9"}, "op:Ka9Kb9"},
        {"http//op:KaAKbA@", {"KaA", "KbA"}, ""},
        {"http:/op:KaBKbB@", {"KaB", "KbB"}, ""},
        {"htp://op:KaCKbC@", {"KaC", "KbC"}, ""},
        {"http://op:20246/KaD@", {"20246", "KaD"}, ""},
    };
    TFrmMain_publicWeight *w = s.f.window.get();
    QStringList shown;
    QList<int> unusablePorts;
    for (const auto &form : forms) {
        const bool usable = *form.login != 0;
        // An entry that cannot be used gets a port of its own, where nothing listens.
        const QString hostPort = usable ? live : QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort());
        const QString entry = QString::fromUtf8(form.user) + hostPort + QLatin1Char('/');
        SCOPED_TRACE(entry.toStdString());
        if (!usable)
            unusablePorts << hostPort.mid(10).toInt();
        WriteFileBytes(s.f.folder.file(QStringLiteral("bin/Installation.ini")),
                       Gbk::encode(QStringLiteral("[INSTALLATION]\r\nBACKOFFICEURL2=%1\r\n").arg(entry)));
        s.newOffice.clearRequests();

        // Ctrl+T: picked and saved in login mode.
        s.boxes.texts.clear();
        OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
            sw.radioItems->button(0)->click();
            EXPECT_EQ(sw.Lbl_newIp->text(), usable ? QStringLiteral("内网地址") : QStringLiteral("不可用地址"));
            shown << shownTexts();
            sw.BtnThree->click();
            shown << shownTexts();
            if (sw.isVisible())
                sw.Btn7->click();
        });
        w->ShowSettingsDialog(4);
        shown << s.boxes.texts;
        if (usable) {
            EXPECT_EQ(s.boxes.texts, QStringList{QStringLiteral("登录成功")});
            EXPECT_EQ(PWBaseUrl, WithHttpScheme(entry));
            EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), WithHttpScheme(entry)) << "saved";
            ASSERT_GE(s.newOffice.count(QStringLiteral("api/sys/login")), 1);
            EXPECT_EQ(s.newOffice.requestsTo(QStringLiteral("api/sys/login")).first().header("Authorization"),
                      "Basic " + QByteArray(form.login).toBase64());
        } else {
            ASSERT_EQ(s.boxes.texts.size(), 1);
            EXPECT_TRUE(s.boxes.texts.first().startsWith(QStringLiteral("所选 BACKOFFICEURL2：后台地址 ")))
                << s.boxes.texts.first().toStdString();
            EXPECT_TRUE(s.boxes.texts.first().contains(QStringLiteral(" 不是可用的地址：")));
        }

        // The wizard: the switch hands the entry back, the field shows it, 下一步 logs in there;
        // the entry typed into the field is judged the same way.
        for (bool typed : {false, true}) {
            s.boxes.texts.clear();
            s.newOffice.clearRequests();
            Wizard wiz;
            wiz.show();
            if (typed) {
                wiz.edt_serverIp->setText(entry);
            } else {
                OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
                    sw.radioItems->button(0)->click();
                    sw.BtnThree->click();
                    shown << shownTexts();
                    if (sw.isVisible())
                        sw.Btn7->click();
                });
                wiz.BtnNet->click();
                shown << shownTexts();
            }
            wiz.edt_loginUser->setText(QStringLiteral("op"));
            wiz.edt_loginTissue->addItem(QStringLiteral("8-二厂"));
            wiz.edt_loginPwd->setText(QStringLiteral("123"));
            wiz.Btn5->click();
            shown << s.boxes.texts;
            if (usable) {
                shown << shownTexts();
                EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetDevice) << s.boxes.texts.join('|').toStdString();
                EXPECT_EQ(s.newOffice.requestsTo(QStringLiteral("api/sys/login")).value(0).header("Authorization"),
                          "Basic " + QByteArray(form.login).toBase64());
            } else {
                // Refused by the switch (the wizard keeps its address) or at 下一步, unsent.
                EXPECT_TRUE(s.boxes.texts.join('|').contains(QStringLiteral(" 不是可用的地址："))) << s.boxes.texts.join('|').toStdString();
                if (typed) {
                    EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);
                    EXPECT_TRUE(s.newOffice.requests().isEmpty());
                }
            }
        }

        // Stored, then a restart and a reload where the back office refuses the login.
        s.f.writeIni(Gbk::encode(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nPW_PLATFORMURL=%1\r\n"
                                                "PW_LOGINUSER=op\r\nPW_LOGINPWD=%2\r\n")
                                     .arg(entry, QLatin1String(kStoredDigest))));
        s.newOffice.reply(QStringLiteral("api/sys/login"), refusal("密码错误"));
        s.newOffice.clearRequests();
        w = &s.f.open();
        w->ReloadConfiguration();
        shown << shownTexts() << s.f.memoLines();
        const QString memo = s.f.memoLines().join(QLatin1Char('\n'));
        if (usable) {
            EXPECT_GE(s.newOffice.count(QStringLiteral("api/sys/login")), 1);
        } else {
            EXPECT_TRUE(s.newOffice.requests().isEmpty());
            EXPECT_TRUE(memo.contains(QStringLiteral("后台地址 %1 不是可用的地址：").arg(AddressWithoutUserInfo(entry))))
                << memo.toStdString();
        }
        s.newOffice.reply(QStringLiteral("api/sys/login"), loginAnswer());
    }

    const QString logs = logText();
    for (int port : unusablePorts)
        EXPECT_TRUE(logs.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << "the log search finds the entry's port " << port;
    for (const auto &form : forms)
        for (const char *secret : form.secrets) {
            EXPECT_FALSE(logs.contains(QLatin1String(secret))) << secret;
            for (const QString &text : shown)
                ASSERT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << text.toStdString();
        }
}

// The switch's list reads each entry as what it is: one that cannot be used says so, two that
// differ only in their user part are told apart by their keys, and a refusal names the entry.
TEST(AddressSwitch, EntriesReadAsWhatTheyAre)
{
    TwoOffices s;
    const QString live = QStringLiteral("127.0.0.1:%1").arg(s.newOffice.port());
    WriteFileBytes(s.f.folder.file(QStringLiteral("bin/Installation.ini")),
                   Gbk::encode(QStringLiteral("[INSTALLATION]\r\nBACKOFFICEURL1=http://op:Secr3tPw@%1/\r\n"
                                              "BACKOFFICEURL2=http://op:Secr3tPw＠%1/\r\nBACKOFFICEURL3=http:/%1/\r\n"
                                              "BACKOFFICEURL4=http://ab:Other9@%1/\r\nBACKOFFICEURL5=http://%1/\r\n")
                                   .arg(live)));
    QStringList items;
    OnNextModal<TFrmWeightUrl>([&](TFrmWeightUrl &sw) {
        for (QAbstractButton *b : sw.radioItems->buttons())
            items << b->text();
        sw.radioItems->button(1)->click();
        sw.BtnThree->click();
        sw.Btn7->click();
    });
    s.f.window->ShowSettingsDialog(4);
    const QString at = QStringLiteral("http://***@%1/").arg(live);
    EXPECT_EQ(items, (QStringList{QStringLiteral("内网地址 %1（BACKOFFICEURL1）").arg(at),
                                  QStringLiteral("不可用地址 %1").arg(at),
                                  QStringLiteral("不可用地址 http:/%1/").arg(live),
                                  QStringLiteral("内网地址 %1（BACKOFFICEURL4）").arg(at),
                                  QStringLiteral("内网地址 http://%1/").arg(live)}));
    ASSERT_EQ(s.boxes.texts.size(), 1);
    EXPECT_EQ(s.boxes.texts.first(), QStringLiteral("所选 BACKOFFICEURL2：后台地址 %1 不是可用的地址：用户名与主机之间是全角“＠”"
                                                    "（应为半角“@”）")
                                         .arg(at));
    EXPECT_EQ(PWBaseUrl, s.oldOffice.baseUrl());
    EXPECT_TRUE(s.newOffice.requests().isEmpty());
}

// What the back office sends and the station stores (the organisation's name, from the wizard's
// list and from a login) never makes the settings file unreadable: a NUL or another control
// character is stored as a blank, and a fresh read takes every key, as the running station holds
// them. A user typed with one is refused, naming the field.
TEST(BackOfficeWizard, ControlCharactersFromTheBackOfficeNeverMakeTheFileUnreadable)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    const QString odd = QStringLiteral("二") + QChar(0) + QStringLiteral("厂\x01");
    s.newOffice.reply(QStringLiteral("api/sys/getUserTissueList"),
                      FakeReply::json(QJsonObject{{QStringLiteral("code"), 0},
                                                  {QStringLiteral("msg"), QStringLiteral("张三")},
                                                  {QStringLiteral("data"),
                                                   QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("8")},
                                                                          {QStringLiteral("tissueName"), odd}}}}}));
    s.newOffice.reply(QStringLiteral("api/sys/login"),
                      FakeReply::ok(QJsonObject{
                          {QStringLiteral("token"), QStringLiteral("T9")},
                          {QStringLiteral("user"), QJsonObject{{QStringLiteral("loginTissueId"), QStringLiteral("8")},
                                                               {QStringLiteral("loginTissueName"), QStringLiteral("三\x02厂")}}}}));
    const QString address = s.newOffice.baseUrl();
    OnNextModal<Wizard>([&](Wizard &wiz) {
        wiz.edt_serverIp->setText(address);
        wiz.edt_loginUser->setText(QStringLiteral("o") + QChar(0) + QStringLiteral("p"));
        wiz.BtnLoginTissue->click();
        wiz.edt_loginTissue->setCurrentIndex(0);
        wiz.edt_loginPwd->setText(QStringLiteral("123"));
        wiz.Btn5->click();
        EXPECT_EQ(wiz.PageControl1->currentWidget(), wiz.TabSheetLogin);
        wiz.edt_loginUser->setText(QStringLiteral("op"));
        wiz.Btn5->click();
        wiz.Btn7->click();
    });
    w.ShowSettingsDialog(2);
    EXPECT_TRUE(s.boxes.texts.contains(QStringLiteral("登录账号 不能含有控制字符 U+0000（配置文件存不下）")))
        << s.boxes.texts.join(QLatin1Char('|')).toStdString();
    auto readsWhole = [&](const QString &tissueName) {
        EXPECT_EQ(IniFileProblem(s.f.iniPath()), QString());
        EXPECT_EQ(KtTrim(s.f.iniValue(QStringLiteral("PW_LOGINTISSUENAME"))), tissueName);
        EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), address);
        EXPECT_EQ(s.f.iniValue(QStringLiteral("MACHINECODE")), QStringLiteral("DEV-1"));
    };
    readsWhole(QStringLiteral("二 厂"));
    // The reload logged in and took the back office's name; the next save stores it.
    EXPECT_EQ(PWLoginTissueName, QStringLiteral("三\x02厂"));
    ASSERT_EQ(w.SaveSettingsAfterOk(), QString());
    readsWhole(QStringLiteral("三 厂"));
    EXPECT_EQ(PWLoginTissueName, QStringLiteral("三 厂")) << "the station runs on what the file holds";
}

// The back-office address edited by hand in the file while the station runs: the next OK of the
// station settings window makes the station use it (the configuration reloaded from there).
TEST(BackOfficeWizard, AHandEditedAddressIsUsedAfterTheStationWindowsOk)
{
    TwoOffices s;
    TFrmMain_publicWeight &w = *s.f.window;
    QByteArray text = ReadFileBytes(s.f.iniPath());
    text.replace(s.oldOffice.baseUrl().toUtf8(), s.newOffice.baseUrl().toUtf8());
    s.f.writeIni(text);
    const int oldFetches = s.oldOffice.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver"));
    OnNextModal<TFrmConfig_carCamera>([](TFrmConfig_carCamera &win) {
        win.edt_weight_aInterval->setText(QStringLiteral("12000"));
        win.BtnYes->click();
    });
    w.ShowSettingsDialog(1);
    EXPECT_EQ(PWBaseUrl, s.newOffice.baseUrl());
    EXPECT_EQ(s.newOffice.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver")), 1);
    EXPECT_EQ(s.oldOffice.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver")), oldFetches);
}
