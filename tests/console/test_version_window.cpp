// The version window: the message, the download address, the package download against a
// fake download server on loopback, and the way out of the station for an update.
#include <gtest/gtest.h>

#include <string>

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "ConsoleFixture.h"
#include "FakeBackOffice.h"
#include "ModalWindows.h"
#include "UFrmVersion.h"

// Records what the window hands to the desktop (addresses, folders, files).
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by name, so "open" has to stay a slot with a single QUrl parameter.
    // While the handlers are set, opening an http, https or file address lands in this object
    // instead of starting a browser or file manager.
    DesktopRecorder()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~DesktopRecorder() override
    {
        // The handler table is global to the process and refers to this object, so the entries
        // must go before the object does. Otherwise a later test that opens an address would call
        // into a destroyed recorder.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Kept in the order of opening. Tests compare the whole list, so a missing, extra or reordered
    // address fails them.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

namespace {

const QString kAppKey = QStringLiteral("ketraCementCamera");

// Fills the global download entry for one scope and clears it again, so no address or version
// leaks into the next case. Declare it before the window: the window then finds the values when it
// is built, and is destroyed before they are cleared.
struct DownloadSlot {
    DownloadSlot(const QString &main, const QString &newest, const QString &external = QString())
    {
        TPWBaseConfig &slot = PWBaseConfigs[TPWConfigKey::Download];
        slot.configName = main;
        slot.configValue2 = external;
        slot.configValue3 = newest;
    }
    ~DownloadSlot() { BaseConfig_Clear(PWBaseConfigs[TPWConfigKey::Download]); }
};

// Files in the program folder (the package and anything a download left behind).
QStringList programFiles()
{
    // Hidden files are included so that a temporary file with a leading dot is also noticed.
    // Subfolders are not listed.
    return QDir(ExeDir()).entryList(QDir::Files | QDir::Hidden);
}

// Members are destroyed in reverse order: the recorder first, then the server, and the console
// fixture last. The windows are locals of the test bodies, so they are gone before any of these,
// and the main window behind w outlives them.
class VersionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = &f.open();
        w->appKey = kAppKey;
        w->versionText = QStringLiteral("22.01.15.134");
        PWBaseUrl = QStringLiteral("http://192.168.1.5:26000/");
    }
    std::unique_ptr<TFrmVersion> showWindow()
    {
        auto window = std::make_unique<TFrmVersion>(w);
        ShowAndOpen(*window);
        return window;
    }
    // For version 22.02.1 this gives ketraCementCamera22.02.1.zip in the program folder.
    QString packagePath(const QString &version) const { return ExePath(kAppKey + version + QStringLiteral(".zip")); }

    ConsoleFixture f;
    TFrmMain_publicWeight *w = nullptr;
    FakeBackOffice server;
    DesktopRecorder desktop;
};

} // namespace

TEST_F(VersionWindowTest, MessageAndAddressFollowTheAnnouncedVersion)
{
    struct Case {
        const char *announced;
        const char *message;
        const char *fileVersion;
    };
    const Case cases[] = {
        {"", " 已经是 最新版！ ", "22.01.15.134"},
        {"22.01.15.134", " 已经是 最新版！ ", "22.01.15.134"},
        {"22.01.15.133", " 已经是 最新版！ ", "22.01.15.133"},
        {"22.01.16", " 有新版可以更新！ v1.22.01.16", "22.01.16"},
        {"22.01.2", " 有新版可以更新！ v1.22.01.2", "22.01.2"}, // compared as text
    };
    for (const Case &c : cases) {
        DownloadSlot slot(QStringLiteral("http://192.168.1.5/down/"), QString::fromUtf8(c.announced));
        auto window = showWindow();
        EXPECT_EQ(window->lbl_msg->text(), QString::fromUtf8(c.message)) << c.announced;
        EXPECT_EQ(window->edt_version->text(), QStringLiteral("v1.22.01.15.134"));
        EXPECT_EQ(window->edt_exeUrl->text(),
                  QStringLiteral("http://192.168.1.5/down/") + kAppKey + QString::fromUtf8(c.fileVersion) + ".zip")
            << c.announced;
        // Showing the window must not request an update by itself, not even when a newer version
        // is announced.
        EXPECT_FALSE(window->UpdateFlag);
        EXPECT_TRUE(window->BtnTestComm->isHidden());
        EXPECT_TRUE(window->edt_softwareUrl->isHidden());
    }
}

TEST_F(VersionWindowTest, HiddenPackageAddressTakesItsLabelAlong)
{
    DownloadSlot slot(QStringLiteral("http://192.168.1.5/down/"), QString());
    auto window = showWindow();
    QStringList shown;
    // isVisibleTo() tells whether a label would show together with the window, so a label inside a
    // hidden container is left out as well.
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisibleTo(window.get()) && !label->text().isEmpty())
            shown << label->text();
    // These two labels must be found first. Without them an empty list would let the check for the
    // missing label pass for the wrong reason.
    EXPECT_TRUE(shown.contains(QStringLiteral("当前版本"))) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("单软件 下载地址")));
    EXPECT_FALSE(shown.contains(QStringLiteral("安装包地址"))) << "the label of a hidden edit";
    EXPECT_TRUE(window->edt_softwareUrl->isHidden());
    EXPECT_TRUE(window->btnSoftware->isHidden());
}

TEST_F(VersionWindowTest, ExternalAddressOnlyFromOutsideTheLan)
{
    struct Case {
        const char *office;
        const char *external;
        const char *base;
    };
    // The external address is used only when both conditions hold: the office lies outside the LAN
    // and an external address is set. The first case fails the one condition, the third fails the
    // other, and both stay with 10.0.0.9.
    const Case cases[] = {
        {"http://192.168.1.5:26000/", "http://files.example.com/", "http://10.0.0.9/down/"},
        {"http://203.0.113.7:26000/", "http://files.example.com/", "http://files.example.com/"},
        {"http://203.0.113.7:26000/", "", "http://10.0.0.9/down/"},
    };
    for (const Case &c : cases) {
        PWBaseUrl = QString::fromUtf8(c.office);
        DownloadSlot slot(QStringLiteral("http://10.0.0.9/down/"), QStringLiteral("22.02.1"), QString::fromUtf8(c.external));
        auto window = showWindow();
        EXPECT_EQ(window->DownloadUrl, QString::fromUtf8(c.base) + kAppKey + "22.02.1.zip") << c.office << c.external;
    }
}

TEST_F(VersionWindowTest, WholeDownloadBecomesThePackageAndAsks)
{
    const QByteArray package(200000, 'Z');
    server.reply(QStringLiteral("down/") + kAppKey + "22.02.1.zip", FakeReply::httpStatus(200, package));
    DownloadSlot slot(server.baseUrl() + QStringLiteral("down/"), QStringLiteral("22.02.1"));
    // Has to be set before the click, because the question is asked and answered while the click
    // is still being handled. The checks below rely on the same thing: the click returns only when
    // download and question are over.
    f.confirmAnswer = false;
    auto window = showWindow();
    QTest::mouseClick(window->BtnExeSave, Qt::LeftButton);

    EXPECT_EQ(ReadFileBytes(packagePath(QStringLiteral("22.02.1"))), package);
    EXPECT_EQ(programFiles(), QStringList{kAppKey + "22.02.1.zip"}) << "no temporary file stays behind";
    EXPECT_EQ(f.questions, QStringList{QStringLiteral(
                               " 是否立即关闭软件! 手动选择ketraPublicWeight.zip 右键解压到当前文件夹！提示覆盖 选择确定！")});
    // "No": the station runs on, the window stays, and the package is shown in its folder.
    EXPECT_FALSE(window->UpdateFlag);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(ExeDir())});

    // A second click finds the package and asks without downloading again.
    f.confirmAnswer = true;
    // "Yes" differs from "No" in two ways: UpdateFlag is set, and the window closes itself. The
    // request count stays at 1 because the package saved by the first click is found on disk.
    QTest::mouseClick(window->BtnExeSave, Qt::LeftButton);
    EXPECT_EQ(server.count(QStringLiteral("down/") + kAppKey + "22.02.1.zip"), 1);
    EXPECT_EQ(f.questions.size(), 2);
    EXPECT_TRUE(window->UpdateFlag);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(VersionWindowTest, FailedDownloadLeavesNoFileAndTriesAgainNextTime)
{
    const QString path = QStringLiteral("down/") + kAppKey + "22.02.1.zip";
    struct Case {
        const char *name;
        FakeReply reply;
    };
    // The first two answers carry a body with an error status, the last two break off on the way.
    // Neither an error page nor half a package may end up under the package's name.
    const Case cases[] = {
        {"404 page", FakeReply::httpStatus(404, "<html>not found</html>")},
        {"server error", FakeReply::httpStatus(500, "oops")},
        {"cut transfer", FakeReply::cutOff(QByteArray(5000, 'P'), 100000)},
        {"hang-up", FakeReply::hangUp()},
    };
    DownloadSlot slot(server.baseUrl() + QStringLiteral("down/"), QStringLiteral("22.02.1"));
    int requests = 0;
    for (const Case &c : cases) {
        server.replyOnce(path, c.reply);
        auto window = showWindow();
        QTest::mouseClick(window->BtnExeSave, Qt::LeftButton);
        // The server lives through all cases, so the count runs 1, 2, 3, 4. It would stop rising
        // if a failed attempt left something behind that the next window took for the finished
        // package.
        EXPECT_EQ(server.count(path), ++requests) << c.name;
        EXPECT_TRUE(programFiles().isEmpty()) << c.name << ": " << programFiles().join(' ').toStdString();
        EXPECT_TRUE(f.questions.isEmpty()) << c.name;
        EXPECT_TRUE(desktop.opened.isEmpty()) << c.name;
        EXPECT_FALSE(window->UpdateFlag) << c.name;
    }
    EXPECT_TRUE(ReadLogText(QStringLiteral("publicWeight_version")).contains(QStringLiteral("下载失败")));
}

TEST_F(VersionWindowTest, OutsideVersionTextNamesNoPathAndOnlyWebAddressesAreUsed)
{
    struct Case {
        const char *base;
        const char *announced;
        const char *file;  // expected package file name, "" none
        bool requested;
        const char *sent = nullptr; // the version in the address, when it differs from the file's
    };
    // A version text too long for a file name: the address keeps it whole, the package's name is
    // cut to the 255 bytes a file name may hold (".zip" included).
    const std::string longVersion = "22." + std::string(297, '7');
    // With the 17 bytes of the app key and 4 for ".zip", 234 of the 300 characters remain: "22."
    // and 231 sevens. Both strings must outlive the table below, which keeps only pointers into
    // them.
    const std::string longFile = longVersion.substr(0, 255 - kAppKey.toUtf8().size() - 4);
    const Case cases[] = {
        {"down/", "../../etc/22.02.1", ".etc22.02.1", true},
        {"down/", "22.02 1#x", "22.02 1#x", true}, // encoded in the address, kept in the name
        {"down/", "/../", "", false},              // nothing left: no download
        {"file:///tmp/", "22.02.1", "", false},    // not a web address
        {"down/", longVersion.c_str(), longFile.c_str(), true, longVersion.c_str()},
    };
    for (const Case &c : cases) {
        // A base with a colon is a complete address and is used as it stands; the others are put
        // behind the fake server's address.
        const QString base = QString::fromUtf8(c.base).contains(':') ? QString::fromUtf8(c.base)
                                                                    : server.baseUrl() + QString::fromUtf8(c.base);
        DownloadSlot slot(base, QString::fromUtf8(c.announced));
        // The server is shared by all cases. Without clearing, requests of earlier cases would be
        // counted again, and an old scripted reply could still answer.
        server.clearRequests();
        server.clearScript();
        // The reply is filed under the encoded path: "22.02 1#x" becomes "22.02%201%23x". A bare
        // '#' would start a fragment and cut the rest of the name, ".zip" included, off the
        // request.
        if (*c.file)
            server.reply(QStringLiteral("down/")
                             + QString::fromUtf8(QUrl::toPercentEncoding(kAppKey + QString::fromUtf8(c.sent ? c.sent : c.file)))
                             + ".zip",
                         FakeReply::httpStatus(200, "PK"));
        auto window = showWindow();
        QTest::mouseClick(window->BtnExeSave, Qt::LeftButton);
        QTest::mouseClick(window->BtnExe, Qt::LeftButton);
        const QList<RecordedRequest> sent = server.requests();
        EXPECT_EQ(sent.size(), c.requested ? 1 : 0) << c.announced;
        // Two slashes are those of "/down/" before the file name. A third one, or "..", would mean
        // that the version text had added a path step of its own.
        for (const RecordedRequest &r : sent)
            EXPECT_FALSE(r.rawPath.contains("..") || r.rawPath.count('/') != 2) << r.rawPath.toStdString();
        if (*c.file) {
            EXPECT_EQ(programFiles(), QStringList{kAppKey + QString::fromUtf8(c.file) + ".zip"}) << c.announced;
            // The next case must start without a package, since the program folder is compared as
            // a whole.
            QFile::remove(packagePath(QString::fromUtf8(c.file)));
        } else {
            EXPECT_TRUE(programFiles().isEmpty()) << c.announced;
            for (const QUrl &u : desktop.opened)
                EXPECT_NE(u.scheme(), QStringLiteral("file")) << "no address, no folder shown either";
            EXPECT_TRUE(desktop.opened.isEmpty()) << c.announced;
        }
        desktop.opened.clear();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(ExeDir()).absoluteFilePath(QStringLiteral("../etc"))));
}

TEST_F(VersionWindowTest, DesktopOpensAddressFolderAndManual)
{
    DownloadSlot slot(QStringLiteral("https://files.example.com/down/"), QStringLiteral("22.02.1"));
    auto window = showWindow();
    QTest::mouseClick(window->BtnExe, Qt::LeftButton);
    QTest::mouseClick(window->BtnHelp, Qt::LeftButton);
    // Two clicks give three entries, and their order counts: the package address, the program
    // folder, then the manual.
    EXPECT_EQ(desktop.opened,
              (QList<QUrl>{QUrl(QStringLiteral("https://files.example.com/down/") + kAppKey + "22.02.1.zip"),
                           QUrl::fromLocalFile(ExeDir()),
                           QUrl::fromLocalFile(ExePath(QStringLiteral("无人地磅软件操作.doc")))}));
    EXPECT_TRUE(server.requests().isEmpty());

    // The hidden "打开" hands over its own address the same way, and only a web address.
    desktop.opened.clear();
    window->edt_softwareUrl->setText(QStringLiteral("ftp://files.example.com/setup.zip"));
    // Called directly because the button is hidden and cannot be clicked like the others.
    window->btnSoftwareClick();
    EXPECT_TRUE(desktop.opened.isEmpty());
    window->edt_softwareUrl->setText(QStringLiteral("http://files.example.com/setup.zip"));
    window->btnSoftwareClick();
    EXPECT_EQ(desktop.opened.value(0), QUrl(QStringLiteral("http://files.example.com/setup.zip")));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->UpdateFlag);
}

namespace {
// Double-clicks the device number with the real version window and answers its question;
// true when the station ended its event loops for the update.
bool UpdateFromDeviceNumber(TFrmMain_publicWeight &w, ConsoleFixture &f, bool answer)
{
    f.confirmAnswer = answer;
    // Must be armed before the double-click, which does not return while the version window is
    // open. After "Yes" the window has closed itself; after "No" it stays, and without the close()
    // here the double-click would never come back.
    auto closing = WhenModal<TFrmVersion>([](TFrmVersion *window) {
        QTest::mouseClick(window->BtnExeSave, Qt::LeftButton);
        if (window->isVisible())
            window->close();
    });
    QEventLoop loop;
    bool ended = false;
    // Posted through a timer so that it runs inside loop.exec(). The loop then stands in for the
    // station's own: if it is no longer running after the double-click, the station has ended it.
    QTimer::singleShot(0, &loop, [&] {
        QTest::mouseDClick(w.edt_MachineCode, Qt::LeftButton);
        ended = !loop.isRunning();
        // After "No" the loop is still running and would go on forever without this.
        loop.exit(0);
    });
    loop.exec();
    return ended;
}
} // namespace

// Both answers in one test: ending the station ends every event loop of this test program.
TEST_F(VersionWindowTest, YesEndsTheStationNoKeepsIt)
{
    DownloadSlot slot(server.baseUrl(), QStringLiteral("22.02.1"));
    // The package is in place before either run, so both go straight to the question. Its content
    // is not checked, so two bytes will do.
    WriteFileBytes(packagePath(QStringLiteral("22.02.1")), "PK");
    EXPECT_FALSE(UpdateFromDeviceNumber(*w, f, false));
    EXPECT_EQ(f.questions.size(), 1);
    EXPECT_TRUE(UpdateFromDeviceNumber(*w, f, true));
    EXPECT_EQ(f.questions.size(), 2);
    EXPECT_TRUE(server.requests().isEmpty()) << "the package was there: nothing downloaded";
}

#include "test_version_window.moc"
