// The picture viewer against a picture server on loopback, and the live-video viewer opened
// from a screen panel of the console with the camera SDK fakes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "ConsoleFixture.h"
#include "FakeBackOffice.h"
#include "ModalWindows.h"
#include "TestFolder.h"
#include "UFrmShowImageUrl3.h"
#include "UFrmShowVideo.h"
#include "ktCamera.h"

namespace {

// The image is encoded in memory, so no picture file is needed on disk. PNG is lossless and the
// format has no alpha, which lets a test compare a pixel with the exact colour it asked for.
QByteArray pngBytes(QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeReply picture(QColor colour)
{
    FakeReply r;
    r.body = pngBytes(colour);
    r.contentType = "image/png";
    return r;
}

bool hasPicture(const QLabel *image) { return !image->pixmap().isNull(); }

// Sets the main and second address of the global image entry and empties just these two again at
// the end of the scope.
struct ImageSlot {
    explicit ImageSlot(const QString &main, const QString &second = QString())
    {
        PWBaseConfigs[TPWConfigKey::Image].configName = main;
        PWBaseConfigs[TPWConfigKey::Image].configValue2 = second;
    }
    ~ImageSlot()
    {
        PWBaseConfigs[TPWConfigKey::Image].configName.clear();
        PWBaseConfigs[TPWConfigKey::Image].configValue2.clear();
    }
};

} // namespace

TEST(PictureViewer, OneEntryPictureFillsImageOneOnly)
{
    ScopedProgramFolder folder;
    FakeBackOffice office;
    office.reply(QStringLiteral("upload/2022/a.png"), picture(Qt::red));
    PWBaseUrl = office.baseUrl(); // 127.0.0.1: a LAN address
    // The blanks around the address are deliberate: the viewer has to trim them, as the check of
    // imageBaseUrl shows.
    ImageSlot slot(QStringLiteral(" ") + office.baseUrl() + QStringLiteral(" "));

    TFrmShowImageUrl3 viewer;
    viewer.imageUrls[0] = QStringLiteral("upload/2022/a.png");
    ShowAndOpen(viewer);
    EXPECT_EQ(viewer.imageBaseUrl, office.baseUrl());
    EXPECT_TRUE(hasPicture(viewer.images[0]));
    for (int n = 1; n < 6; ++n)
        EXPECT_FALSE(hasPicture(viewer.images[n])) << n + 1;
    EXPECT_EQ(office.count(QStringLiteral("upload/2022/a.png")), 1);

    // Copy: the picture reaches the clipboard and the pane says which one; an empty image
    // copies nothing and leaves the pane as it was.
    EXPECT_EQ(viewer.lbl_copyResult->text(), QStringLiteral("复制结果"));
    // MenuItemClick() counts from 1 while images[] counts from 0: 1 stands for images[0], the
    // loaded picture, and 5 for images[4], which is empty here.
    viewer.MenuItemClick(1);
    EXPECT_EQ(viewer.lbl_copyResult->text(), QStringLiteral("复制图片1到剪切板！"));
    EXPECT_EQ(QApplication::clipboard()->image().pixelColor(0, 0), QColor(Qt::red));
    viewer.MenuItemClick(5);
    EXPECT_EQ(viewer.lbl_copyResult->text(), QStringLiteral("复制图片1到剪切板！"));
    // Each image has its own menu with the copy item.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(viewer.menus[n]->actions().value(0)->text(), QStringLiteral("复制图片"));
}

TEST(PictureViewer, ExternalBackOfficeTakesTheSecondValueOnlyWhenSet)
{
    struct Case {
        bool secondSet;
        bool fromSecond;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        ScopedProgramFolder folder;
        FakeBackOffice mainImages, externalImages;
        // Both servers offer the same picture, so the viewer succeeds with either one. Only the
        // request counts below tell which address was used.
        for (FakeBackOffice *o : {&mainImages, &externalImages})
            o->reply(QStringLiteral("img/b.png"), picture(Qt::blue));
        PWBaseUrl = QStringLiteral("http://203.0.113.7:26000/"); // outside the LAN
        ImageSlot slot(mainImages.baseUrl(), c.secondSet ? externalImages.baseUrl() : QString());

        TFrmShowImageUrl3 viewer;
        // The leading slash is part of the test: joined to a base that already ends in one, the
        // request must still arrive as img/b.png.
        viewer.imageUrls[4] = QStringLiteral("/img/b.png");
        ShowAndOpen(viewer);
        EXPECT_TRUE(hasPicture(viewer.images[4])) << c.secondSet;
        EXPECT_EQ(mainImages.count(QStringLiteral("img/b.png")), c.fromSecond ? 0 : 1) << c.secondSet;
        EXPECT_EQ(externalImages.count(QStringLiteral("img/b.png")), c.fromSecond ? 1 : 0) << c.secondSet;
    }
}

TEST(PictureViewer, RowsSplitTheWindow)
{
    ScopedProgramFolder folder;
    TFrmShowImageUrl3 viewer;
    ShowAndOpen(viewer);
    viewer.resize(1001, 601);
    EXPECT_EQ(viewer.leavePanel->height(), 300); // half the client height, truncated
    // 1001 / 3 truncates to 333 for the first two columns, and the last takes the rest: 1001 - 666
    // = 335. The widths thus add up to the full window with no gap at the right edge.
    const QList<int> expected{333, 333, 335};
    for (int row = 0; row < 2; ++row) {
        QList<int> widths;
        for (int i = 0; i < 3; ++i)
            widths << viewer.images[row * 3 + i]->parentWidget()->width();
        EXPECT_EQ(widths, expected) << row;
    }
    EXPECT_FALSE(hasPicture(viewer.images[0])); // nothing to show, nothing fetched
}

namespace {
// Lane A's monitor camera (a network camera) shows in the first monitor panel.
QByteArray monitorIni()
{
    // The address is the one a test looks for in the login request, and screen 1 matches
    // monitorPanels[0], the panel that gets the double-click.
    return QByteArray("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\n"
                      "AMIDIP=192.168.1.41\r\nAMIDSCREEN=1\r\nAMIDENABLED=1\r\nAMIDPWD=cam-secret\r\n");
}

// Holds what was read while the viewer was open, because the checks run after it has closed.
struct ViewerSeen {
    QString status;
    WId panel = 0;
    bool loggedIn = false;
};
} // namespace

TEST(LiveVideoViewer, EachOpeningLogsTheVideoCameraInAndOut)
{
    ConsoleFixture f;
    f.writeIni(monitorIni());
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);
    TKTCamera *video = FindCameraById(cidVideo);
    ASSERT_TRUE(video);
    // ConnectDevices() may already have logged cameras in, so the viewer's logins are counted from
    // here: one more after the first opening, two more after the second.
    const size_t loginsBefore = f.sdks.net.logins.size();

    for (int opening = 1; opening <= 2; ++opening) {
        ViewerSeen seen;
        // Armed before the double-click, which returns only once the viewer is closed. That makes
        // close() at the end necessary, and it also means the logout can be checked right after
        // the double-click.
        auto answer = WhenModal<TFrmShowVideo>([&](TFrmShowVideo *viewer) {
            seen.status = viewer->lbl_status->text();
            seen.panel = viewer->videoPanel->winId();
            // Being logged in is not enough: the camera must also report to this very viewer.
            seen.loggedIn = video->loginHandle() != 0 && video->msgHandle() == viewer;
            viewer->close();
        });
        QTest::mouseDClick(w.monitorPanels[0], Qt::LeftButton);
        EXPECT_EQ(seen.status, QStringLiteral("打开设备 成功！")) << opening;
        EXPECT_TRUE(seen.loggedIn) << opening;
        // Guards the fake's records while they are read. It is taken after the viewer has closed
        // and released at the end of each round, so it is not held while the next viewer logs in.
        std::lock_guard<std::mutex> lock(f.sdks.net.lock());
        ASSERT_EQ(f.sdks.net.logins.size(), loginsBefore + opening);
        const auto &login = f.sdks.net.logins.back();
        EXPECT_TRUE(login.request.contains("192.168.1.41")) << opening;
        EXPECT_TRUE(login.loggedOut) << "closing logs the viewer's camera out";
        ASSERT_FALSE(f.sdks.net.plays.empty());
        EXPECT_EQ(f.sdks.net.plays.back().window, seen.panel) << "the video goes to the viewer's panel";
        EXPECT_TRUE(f.sdks.net.plays.back().stopped);
    }
    EXPECT_EQ(video->loginHandle(), 0);
}

TEST(LiveVideoViewer, RefusedLoginSaysSoAndStillClosesCleanly)
{
    ConsoleFixture f;
    f.writeIni(monitorIni());
    TFrmMain_publicWeight &w = f.open();
    w.ConnectDevices(0);
    // Switched on only after ConnectDevices(), so the refusal meets the viewer's login and not the
    // console's own start.
    f.sdks.net.loginFails = true;
    ViewerSeen seen;
    auto answer = WhenModal<TFrmShowVideo>([&](TFrmShowVideo *viewer) {
        seen.status = viewer->lbl_status->text();
        QTest::keyClick(viewer, Qt::Key_Escape);
    });
    QTest::mouseDClick(w.monitorPanels[0], Qt::LeftButton);
    EXPECT_EQ(seen.status, QStringLiteral("打开设备 失败！"));
    EXPECT_EQ(FindCameraById(cidVideo)->loginHandle(), 0);
    // The camera outlives the viewer, so it must not keep the viewer as its message receiver after
    // a failed login either.
    EXPECT_EQ(FindCameraById(cidVideo)->msgHandle(), nullptr);
}
