// Configuration reload against a fake main back office on loopback: the device record, the
// configuration slots, the site services' addresses, the buttons, the timers and the logo.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "ConsoleFixture.h"
#include "FakeBackOffice.h"
#include "LoopbackSocket.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

namespace {

// The stored login password the stations write as PW_LOGINPWD. The tests only need it not to be
// blank, since a blank one keeps the reload from asking the back office anything.
const char *kDigest = "e10adc3949ba59abbe56e057f20f883e";

// Builds one configuration slot as the back office lists it. Arguments left out are null strings,
// which QJsonObject holds as empty strings, so the keys are present in every slot and a test with
// fewer arguments covers an empty value, not a missing key.
QJsonObject entry(const QString &key, const QString &name, const QString &v2 = QString(),
                  const QString &v3 = QString(), const QString &note = QString())
{
    return QJsonObject{{QStringLiteral("configNo"), key},     {QStringLiteral("configName"), name},
                       {QStringLiteral("configValue2"), v2}, {QStringLiteral("configValue3"), v3},
                       {QStringLiteral("note"), note}};
}

// A console fixture joined to a fake back office that already answers the login, the device record
// and the configuration list, with an ini file pointing at it. A test replaces the answers or the
// ini it cares about, then calls reload(). Members are destroyed in reverse order, so the fake
// office goes before the fixture that owns the window.
struct BackOfficeStation {
    // byName: the station reaches the back office by a host name (not a LAN address).
    explicit BackOfficeStation(bool byName = false)
    {
        office.reply(QStringLiteral("api/sys/login"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("token"), QStringLiteral("T1")},
                                               {QStringLiteral("user"), QJsonObject{{QStringLiteral("nickName"), QStringLiteral("管理员")}}}}));
        setDevice(QJsonObject{{QStringLiteral("loadometerNo"), QStringLiteral("DB01")},
                              {QStringLiteral("loadometerName"), QStringLiteral("一号地磅")}});
        // No slots by default. A later setConfig() or setDevice() answers the same path again, and
        // the tests rely on the newest answer being the one served.
        setConfig(QJsonArray{});
        // Both forms lead to the same port on this machine; only the spelling of the host differs,
        // and that is what the choice between inside and External addresses depends on.
        const QString url =
            byName ? QStringLiteral("http://localhost:%1/").arg(office.port()) : office.baseUrl();
        // The two-argument arg() fills both places in one pass, so text inside the address is not
        // taken for a place marker.
        f.writeIni(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nPW_PLATFORMURL=%1\r\nPW_LOGINPWD=%2\r\n")
                       .arg(url, QLatin1String(kDigest))
                       .toUtf8());
    }
    void setDevice(const QJsonObject &data)
    {
        office.reply(QStringLiteral("api/sys/base/getBaseLoadometerDeliver"), FakeReply::ok(data));
    }
    void setConfig(const QJsonArray &list)
    {
        office.reply(QStringLiteral("api/sys/base/getBaseConfigPage"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("list"), list}}));
    }
    // Opens the window on the first call and uses the same one afterwards, so a test can change
    // the fake's answers and reload a running station. A test that needs another ini writes it
    // before this first call.
    TFrmMain_publicWeight &reload()
    {
        TFrmMain_publicWeight &w = f.window ? *f.window : f.open();
        w.ReloadConfiguration();
        return w;
    }
    ConsoleFixture f;
    FakeBackOffice office;
};

} // namespace

TEST(ConsoleReload, DeviceRecordShownAndThresholdFromCommParity)
{
    // Empty or non-numeric text falls back to 0.002, a plain number is kept as it is, and a longer
    // one is rounded to four decimals: 0.123456 becomes 0.1235.
    const struct {
        const char *commParity;
        const char *threshold;
    } cases[] = {{"", "0.002"}, {"0.05", "0.05"}, {"abc", "0.002"}, {"0.123456", "0.1235"}};
    for (const auto &c : cases) {
        // A new station for each case, so the request count of 1 and the first memo line below
        // belong to this case alone.
        BackOfficeStation s;
        s.setDevice(QJsonObject{{QStringLiteral("loadometerNo"), QStringLiteral("DB01")},
                                {QStringLiteral("loadometerName"), QStringLiteral("一号地磅")},
                                {QStringLiteral("loadometerPhone"), QStringLiteral("138")},
                                {QStringLiteral("commParity"), QLatin1String(c.commParity)}});
        TFrmMain_publicWeight &w = s.reload();
        EXPECT_EQ(w.zeroThreshold, QLatin1String(c.threshold)) << c.commParity;
        EXPECT_EQ(w.edt_MachineCode->text(), QStringLiteral("设备编号: DB01 (138)"));
        // Only the end of the line is compared, so whatever the log puts before the message does
        // not matter.
        EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("加载配置完成 设备编号:DB01一号地磅")));
        // This has to be an ASSERT: the next check calls first() on the request list, which is not
        // allowed when the list is empty.
        ASSERT_EQ(s.office.count(QStringLiteral("api/sys/base/getBaseLoadometerDeliver")), 1);
        // The request identifies the station by MACHINECODE from the ini, not by the loadometerNo
        // that comes back in the answer.
        EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/base/getBaseLoadometerDeliver"))
                      .first()
                      .json()
                      .value(QStringLiteral("code"))
                      .toString(),
                  QStringLiteral("DEV-1"));
        EXPECT_TRUE(w.msgPanel->isHidden());
    }
}

// A back-office address stored without its scheme (written by hand) is the back office's http
// address, as the wizard and the address switch take it: the reload reaches it, and a save of
// the settings leaves the file's line as it was.
TEST(ConsoleReload, StoredBackOfficeAddressWithoutSchemeIsItsHttpAddress)
{
    BackOfficeStation s;
    const QString bare = QStringLiteral("127.0.0.1:%1/").arg(s.office.port());
    // Replaces the ini the constructor wrote; the window is not open yet at this point.
    s.f.writeIni(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nPW_PLATFORMURL=%1\r\nPW_LOGINPWD=%2\r\n")
                     .arg(bare, QLatin1String(kDigest))
                     .toUtf8());
    TFrmMain_publicWeight &w = s.reload();
    EXPECT_EQ(PWBaseUrl, QStringLiteral("http://") + bare);
    EXPECT_TRUE(s.f.memoLines().first().endsWith(QStringLiteral("加载配置完成 设备编号:DB01一号地磅")))
        << s.f.memoLines().join(QLatin1Char('\n')).toStdString();
    // Changes one setting so the save has something new to write. An empty string returned from
    // the save is its success result here.
    w.aInterval = QStringLiteral("12000");
    ASSERT_EQ(w.SaveSettingsAfterOk(), QString());
    // The completed address lives only in PWBaseUrl; the file must keep the bare text.
    EXPECT_EQ(s.f.iniValue(QStringLiteral("PW_PLATFORMURL")), bare);
}

TEST(ConsoleReload, NoStoredPasswordAsksNothing)
{
    ConsoleFixture f;
    FakeBackOffice office;
    // The password is two blanks, which counts as none. The address is a working one, so the empty
    // request list below shows that the missing password alone stops even the login.
    f.writeIni(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nPW_PLATFORMURL=%1\r\nPW_LOGINPWD=  \r\n")
                   .arg(office.baseUrl())
                   .toUtf8());
    TFrmMain_publicWeight &w = f.open();
    w.ReloadConfiguration();
    EXPECT_TRUE(office.requests().isEmpty());
    EXPECT_EQ(w.edt_MachineCode->text(), QStringLiteral("设备编号:"));
    EXPECT_TRUE(f.memoLines().first().endsWith(QStringLiteral("未配置注册或加载失败(服务断开)")));
    // The timers run all the same.
    EXPECT_TRUE(w.weightTimer->isActive());
    EXPECT_TRUE(w.rasterTimer->isActive());
    EXPECT_TRUE(w.cameraTimer->isActive());
}

TEST(ConsoleReload, BackOfficeDownIsToldAndTheStationGoesOn)
{
    ConsoleFixture f;
    // Nothing listens on this port, so the connection fails although address and password are both
    // set.
    f.writeIni(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nPW_PLATFORMURL=http://127.0.0.1:%1/\r\nPW_LOGINPWD=%2\r\n")
                   .arg(UnusedLoopbackPort())
                   .arg(QLatin1String(kDigest))
                   .toUtf8());
    TFrmMain_publicWeight &w = f.open();
    w.ReloadConfiguration();
    // Here the label ends with a space after the colon, while without a password it does not. The
    // comparison is exact, so both texts matter.
    EXPECT_EQ(w.edt_MachineCode->text(), QStringLiteral("设备编号: "));
    EXPECT_EQ(w.zeroThreshold, QStringLiteral("0.002"));
    EXPECT_TRUE(f.memoLines().first().endsWith(QStringLiteral("未配置注册或加载失败(服务断开)")));
    // The failure is told in the memo only; no message panel may be left open over the station.
    EXPECT_TRUE(w.msgPanel->isHidden());
}

TEST(ConsoleReload, SiteServiceAddressesAndLogins)
{
    // In a service slot the name carries the address, value 2 the user, value 3 the password and
    // the note the token lifetime. The Halden2External twin is listed with an empty address, so a
    // station that connects by name must fall back to the inside address.
    const QJsonArray list{
        entry(QStringLiteral("internalTransfer"), QStringLiteral("http://10.0.0.5:22520/"), QStringLiteral("itUser"),
              QStringLiteral("itPwd"), QStringLiteral("45")),
        entry(QStringLiteral("internalTransferExternal"), QStringLiteral("http://it.example.com/")),
        entry(QStringLiteral("Halden2"), QStringLiteral("http://10.0.0.6:22550/"), QStringLiteral("hlUser"),
              QStringLiteral("hlPwd")),
        entry(QStringLiteral("Halden2External"), QString()),
    };
    const QJsonObject deviceLogin{{QStringLiteral("loadometerNo"), QStringLiteral("DB01")},
                                  {QStringLiteral("loginUser"), QStringLiteral("devUser")},
                                  {QStringLiteral("loginPassword"), QStringLiteral("devPwd")}};
    // The first row takes everything from the inside slots, lifetime 45 included. In the second,
    // internalTransfer moves to its External twin, whose note is empty, and the expected lifetime
    // is 30 instead of 45; Halden2 keeps its inside address but takes the device's user.
    const struct {
        // byName: a name (not a LAN address) takes the External twin where it is set. The
        // device record's login, when complete, serves both services.
        bool byName;
        bool deviceLogin;
        const char *itUrl;
        const char *itUser;
        const char *itPassword;
        int itLifetime;
        const char *hlUrl;
        const char *hlUser;
    } cases[] = {
        // A LAN address of the main back office keeps the inside addresses.
        {false, false, "http://10.0.0.5:22520/", "itUser", "itPwd", 45, "http://10.0.0.6:22550/", "hlUser"},
        {true, true, "http://it.example.com/", "devUser", "devPwd", 30, "http://10.0.0.6:22550/", "devUser"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.itUrl);
        BackOfficeStation s(c.byName);
        s.setConfig(list);
        if (c.deviceLogin)
            s.setDevice(deviceLogin);
        s.reload();
        // These values are not members of the window, so the second case also shows that a reload
        // replaces what an earlier station left in them.
        EXPECT_EQ(ITBaseUrl, QLatin1String(c.itUrl));
        EXPECT_EQ(ITLoginUser, QLatin1String(c.itUser));
        EXPECT_EQ(ITLoginPassword, QLatin1String(c.itPassword));
        EXPECT_EQ(ITTokenLifetime, c.itLifetime);
        EXPECT_EQ(HL2BaseUrl, QLatin1String(c.hlUrl));
        EXPECT_EQ(HL2LoginUser, QLatin1String(c.hlUser));
    }
}

TEST(ConsoleReload, ButtonsFollowTheConfiguration)
{
    // The rows pair both outcomes of one setting with both of the other, so neither button group
    // can depend on the wrong one. Marks 3 and 4 show the password button, 0 and empty hide it;
    // only updateWeight 1 shows the test buttons.
    const struct {
        const char *tMark;
        const char *updateWeight;
        bool passwordButton;
        bool testButtons;
    } cases[] = {{"0", "1", false, true}, {"", "0", false, false}, {"3", "", true, false}, {"4", "1", true, true}};
    for (const auto &c : cases) {
        BackOfficeStation s;
        s.setDevice(QJsonObject{{QStringLiteral("loadometerNo"), QStringLiteral("DB01")},
                                {QStringLiteral("tMark"), QLatin1String(c.tMark)}});
        s.setConfig(QJsonArray{entry(QStringLiteral("updateWeight"), QLatin1String(c.updateWeight))});
        TFrmMain_publicWeight &w = s.reload();
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // whenever a parent window is not shown.
        EXPECT_EQ(!w.BtnWeightPasswordA->isHidden(), c.passwordButton) << "tMark " << c.tMark;
        EXPECT_EQ(!w.BtnTestA->isHidden(), c.testButtons) << "updateWeight " << c.updateWeight;
        EXPECT_EQ(!w.BtnG->isHidden(), c.testButtons);
    }
}

TEST(ConsoleReload, ResetsLanesFlagsAndStartsTimers)
{
    BackOfficeStation s;
    // This ini has no back-office address and no password, so the resets and timers checked below
    // must work without any answer from there.
    s.f.writeIni(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nWEIGHTIPRATE=1200\r\n"
                                "AINTERVAL=0\r\nIDCARD_AENABLED=1\r\nIDCARD_BENABLED=1\r\nBINTERVAL=4000\r\n")
                     .toUtf8());
    TFrmMain_publicWeight &w = s.f.open();
    // Everything up to the reload is set to a value other than the expected one, so a reset that
    // does not happen cannot pass unnoticed.
    w.edt_carNo_input->setText(QStringLiteral("苏A12345"));
    w.edt_inputPlate->setText(QStringLiteral("苏B00001"));
    w.lbl_inputPlate->setText(QStringLiteral("进场过磅"));
    w.weighedA = true;
    w.testWeightA = QStringLiteral("30000");
    w.Edt_weightValue = QStringLiteral("30");
    w.weightPollBusy = w.rasterTickBusy = w.cameraReconnectBusy = w.outputLikeTimerBusy = true;
    w.weighBusyB = true;
    w.ReloadConfiguration();
    EXPECT_EQ(w.edt_carNo_input->text(), QString());
    EXPECT_EQ(w.edt_inputPlate->text(), QString());
    EXPECT_EQ(w.lbl_inputPlate->text(), QString());
    EXPECT_FALSE(w.weighedA);
    // The test weight goes back to the text 0.00, while the weight value below becomes empty.
    EXPECT_EQ(w.testWeightA, QStringLiteral("0.00"));
    EXPECT_EQ(w.Edt_weightValue, QString());
    EXPECT_FALSE(w.weightPollBusy || w.rasterTickBusy || w.cameraReconnectBusy || w.outputLikeTimerBusy);
    EXPECT_TRUE(w.weighBusyB); // the weigh buttons own it: neither the reload nor lane B's reset clears it
    // 1200 comes from WEIGHTIPRATE. The raster and camera intervals have no key in this ini, so
    // 800 ms and 300000 ms (five minutes) are the values used without one.
    EXPECT_EQ(w.weightTimer->interval(), 1200);
    EXPECT_EQ(w.rasterTimer->interval(), 800);
    EXPECT_EQ(w.cameraTimer->interval(), 300000);
    EXPECT_FALSE(w.inputTimer->isActive()); // interval 0: stopped
    EXPECT_TRUE(w.outputTimer->isActive());
    EXPECT_EQ(w.outputTimer->interval(), 4000);
    EXPECT_FALSE(w.inputLikeTimer->isActive());
}

TEST(ConsoleReload, LogoIsStoredOnlyAfterACompleteAnswer)
{
    BackOfficeStation s;
    // The slot holds a folder address ending in a slash; the station appends the logo's file name
    // to it.
    s.setConfig(QJsonArray{entry(QStringLiteral("Download"), s.office.baseUrl() + QStringLiteral("files/"))});
    // The 404 carries a body on purpose: those bytes must not end up as the logo.
    s.office.reply(QStringLiteral("files/ostrelLogo.png"), FakeReply::httpStatus(404, "not here"));
    TFrmMain_publicWeight &w = s.reload();
    EXPECT_EQ(w.logoUrl, s.office.baseUrl() + QStringLiteral("files/ostrelLogo.png"));
    EXPECT_FALSE(QFileInfo::exists(w.logoFile));

    s.office.reply(QStringLiteral("files/ostrelLogo.png"), FakeReply::hangUp());
    w.ReloadConfiguration();
    EXPECT_FALSE(QFileInfo::exists(w.logoFile));

    // The escape ends before the P, which is no hex digit. Byte 0x89 is not valid UTF-8 in this
    // place, so the comparison below would fail if the picture passed through a text conversion.
    FakeReply png = FakeReply::httpStatus(200, "\x89PNG-logo-bytes");
    png.contentType = "image/png";
    s.office.reply(QStringLiteral("files/ostrelLogo.png"), png);
    w.ReloadConfiguration();
    EXPECT_EQ(ReadFileBytes(w.logoFile), QByteArray("\x89PNG-logo-bytes"));
    // The logo must be the only file in its folder, so no partial or temporary file may remain
    // from this fetch or the two failed ones.
    EXPECT_EQ(QDir(QFileInfo(w.logoFile).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("ostrelLogo.png")});

    // Present: never fetched again.
    s.office.clearRequests();
    w.ReloadConfiguration();
    // The record was emptied just before this reload, so the earlier fetches do not count here.
    EXPECT_EQ(s.office.count(QStringLiteral("files/ostrelLogo.png")), 0);
}

TEST(ConsoleReload, LogoIsFetchedOnlyOverHttp)
{
    // The Download slot comes from the back office: an address of another kind must never
    // make the station copy a local or remote file into its template folder.
    BackOfficeStation s;
    const QString source = s.f.folder.file(QStringLiteral("elsewhere/"));
    QDir().mkpath(source);
    // The file really exists, so a station that followed the file address would succeed in copying
    // it and the check below would fail.
    WriteFileBytes(source + QStringLiteral("ostrelLogo.png"), "not from the back office");
    for (const QString &address : {QStringLiteral("file://") + source, QStringLiteral("ftp://127.0.0.1/")}) {
        s.setConfig(QJsonArray{entry(QStringLiteral("Download"), address)});
        TFrmMain_publicWeight &w = s.reload();
        // The address is still put together and kept in logoUrl; it is the fetch that must not
        // happen.
        EXPECT_EQ(w.logoUrl, address + QStringLiteral("ostrelLogo.png"));
        EXPECT_FALSE(QFileInfo::exists(w.logoFile)) << address.toStdString();
    }
}

namespace {

// One HTTP answer on 127.0.0.1 that promises more bytes than it sends and then closes: a
// picture cut off on the way.
class CutOffServer {
public:
    // The socket listens before the thread starts, so baseUrl() has its port as soon as the
    // constructor returns, and an early connection waits in the queue.
    CutOffServer()
    {
        m_listen = ListenOnLoopback(m_port, 1);
        m_thread = std::thread([this] {
            // The limit of ten seconds lets the thread end when nobody connects; without it the
            // join in the destructor would wait forever.
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                return;
            const int c = ::accept(m_listen, nullptr, nullptr);
            char buf[4096];
            // Reads the request before answering. Closing a socket with unread data can reset the
            // connection, and the client might then lose the answer instead of seeing it cut
            // short.
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 5000) == 1)
                (void)::recv(c, buf, sizeof buf, 0);
            // The header promises 1000 bytes, but the body has only 9. The size sent leaves out
            // the literal's closing zero, and MSG_NOSIGNAL keeps a client that has already gone
            // from ending the test process with SIGPIPE.
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 1000\r\n\r\n\x89PNG-half";
            (void)::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
            ::close(c);
        });
    }
    ~CutOffServer()
    {
        // Join first: the thread still uses the listening socket, and destroying a joinable
        // std::thread ends the program.
        m_thread.join();
        ::close(m_listen);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    int m_listen = -1;
    // Filled in by ListenOnLoopback().
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(ConsoleReload, LogoCutOffOnTheWayIsNotStored)
{
    BackOfficeStation s;
    // Serves a single connection, so this test can reload only once.
    CutOffServer picture;
    s.setConfig(QJsonArray{entry(QStringLiteral("Download"), picture.baseUrl())});
    TFrmMain_publicWeight &w = s.reload();
    // The status is 200 here, unlike the 404 case, so the station has to notice the missing bytes
    // and not rely on the status alone.
    EXPECT_FALSE(QFileInfo::exists(w.logoFile));
    EXPECT_TRUE(QDir(QFileInfo(w.logoFile).absolutePath()).entryList(QDir::Files).isEmpty());
}
