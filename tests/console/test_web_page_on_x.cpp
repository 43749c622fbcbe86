// The web test page on a real X display (Xvfb, no window manager): while it is open it stays the
// one modal window, so the settings window behind it takes no click and Esc closes the page, not
// the settings window. The offscreen platform has no native windows to lose that, so the test
// program runs itself again on the display for the part inside X.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "LoopbackHttpServer.h"
#include "SettingsWindowsSupport.h"
#include "TestFolder.h"
#include "UFrmConfig_carCamera.h"
#include "UFrmUrlTest.h"
#include "XvfbDisplay.h"

namespace
{

const char *const kInsideX = "WebTestPageOnX.DISABLED_InsideX";

// Runs action once on the first shown window of type W, found among the top-level windows
// (not as the modal window: that is what is tested).
template <class W> void OnNextShown(std::function<void(W &)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *w = qobject_cast<W *>(widget);
            if (w && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(*w);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

TEST(WebTestPageOnX, StaysTheModalWindowOverTheSettingsWindow)
{
    XvfbDisplay x;
    ASSERT_TRUE(x.start(QStringLiteral("2600x1400x24"))) << x.error().toStdString();
    QProcess inside;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    inside.setProcessEnvironment(env);
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + kInsideX});
    ASSERT_TRUE(inside.waitForStarted(10000));
    if (!inside.waitForFinished(240000)) {
        inside.kill();
        inside.waitForFinished(10000);
        FAIL() << "the part inside X did not end";
    }
    const QString out = QString::fromLocal8Bit(inside.readAll());
    EXPECT_EQ(inside.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(inside.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
}

// Run only by the test above, on its display.
TEST(WebTestPageOnX, DISABLED_InsideX)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");
    LoopbackHttpServer server;
    server.setAnswer("/", {200, QByteArray("<html><body style=\"background:#ff0000\"></body></html>"),
                           "text/html; charset=utf-8"});
    ScopedProgramFolder folder;
    MessageBoxAnswerer boxes;

    struct Seen {
        bool pageOpened = false;
        bool pageDrew = false;
        bool pageModal = false;
        bool clickOnCancel = false;
        bool settingsAfterClick = false;
        bool pageAfterClick = false;
        bool pageClosedByEsc = false;
        bool settingsAfterEsc = false;
    } seen;

    TFrmConfig_carCamera settings;
    settings.LogoUrl = server.baseUrl() + QStringLiteral("/");
    settings.move(0, 0);
    OnNextModal<TFrmConfig_carCamera>([&](TFrmConfig_carCamera &w) {
        OnNextShown<TFrmUrlTest>([&](TFrmUrlTest &page) {
                seen.pageOpened = true;
                // Beside the settings window, so that its 取消 lies bare.
                page.move(w.frameGeometry().right() + 40, 0);
                seen.pageDrew = page.WebBrowser1 && WaitUntil([&] { return CentreColour(page.WebBrowser1) == QColor(Qt::red); }, 60000);
                PumpEventsFor(500);
                seen.pageModal = QGuiApplication::modalWindow() == page.windowHandle();

                const QPoint at = w.BtnCancle->mapToGlobal(w.BtnCancle->rect().center());
                seen.clickOnCancel = QApplication::widgetAt(at) == w.BtnCancle;
                Xdotool(display, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")});
                PumpEventsFor(1000);
                seen.settingsAfterClick = w.isVisible();
                seen.pageAfterClick = page.isVisible();

                Xdotool(display, {QStringLiteral("key"), QStringLiteral("Escape")});
                seen.pageClosedByEsc = WaitUntil([&] { return !page.isVisible(); }, 5000);
                seen.settingsAfterEsc = w.isVisible();
                if (page.isVisible())
                    page.reject();
            });
        w.BtnServerIp->click();
        w.reject();
    });
    settings.exec();

    EXPECT_TRUE(seen.pageOpened);
    EXPECT_TRUE(seen.pageDrew) << "the page never showed the served colour";
    EXPECT_TRUE(seen.pageModal) << "the settings window became the modal window again";
    EXPECT_TRUE(seen.clickOnCancel) << "the click would not have met 取消";
    EXPECT_TRUE(seen.settingsAfterClick) << "a click on the settings window behind the page closed it";
    EXPECT_TRUE(seen.pageAfterClick);
    EXPECT_TRUE(seen.pageClosedByEsc) << "Esc did not close the page";
    EXPECT_TRUE(seen.settingsAfterEsc) << "Esc closed the settings window";
    EXPECT_TRUE(boxes.texts.isEmpty());
}
