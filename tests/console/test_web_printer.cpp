// The printer picker over a fixed printer list, and the web test page's browser against pages
// served on loopback.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTableWidget>

#include "LoopbackHttpServer.h"
#include "LoopbackSocket.h"
#include "PrintersFake.h"
#include "SettingsWindowsSupport.h"
#include "../services/ServiceTestSupport.h"
#include "TestFolder.h"
#include "UFrmLocalPrinter.h"
#include "UFrmUrlTest.h"
#include "WebBrowser.h"

namespace
{

struct Picker {
    explicit Picker(const QStringList &printers, const QString &current = QString())
    {
        SetPrinterList(std::make_shared<FixedPrinterList>(printers));
        win = std::make_unique<TFrmLocalPrinter>();
        win->PrinterName = current;
        win->show();
    }
    ~Picker() { SetPrinterList(nullptr); }
    QStringList ticks() const
    {
        QStringList out;
        for (int r = 0; r < win->AdvGrid1->rowCount(); ++r)
            out << win->AdvGrid1->item(r, TFrmLocalPrinter::colChosen)->text();
        return out;
    }
    std::unique_ptr<TFrmLocalPrinter> win;
    MessageBoxAnswerer boxes;
};

const QString tick = TFrmLocalPrinter::TickText();

// The browser as the page's user sees it: its address and title (the engine's view is reached
// through the plug-in only, as the station reaches it).
QUrl BrowserUrl(const TFrmUrlTest &page)
{
    return page.WebBrowser1->property("url").toUrl();
}

QString BrowserTitle(const TFrmUrlTest &page)
{
    return page.WebBrowser1->property("title").toString();
}

// Shows the page and waits until the browser has finished loading the page's own address (not
// its first, empty page); false when that never happened.
bool ShowAndLoad(TFrmUrlTest &page, bool *ok = nullptr)
{
    QSignalSpy finished(page.WebBrowser1, SIGNAL(loadFinished(bool)));
    page.show();
    const QUrl wanted(page.UrlText);
    int seen = 0;
    return WaitUntil(
        [&] {
            for (; seen < finished.size(); ++seen) {
                if (BrowserUrl(page) == wanted) {
                    if (ok)
                        *ok = finished.at(seen).at(0).toBool();
                    return true;
                }
            }
            return false;
        },
        30000);
}

} // namespace

TEST(PrinterPicker, GridAndChoices)
{
    Picker p({QStringLiteral(" Office-A "), QStringLiteral("Kitchen"), QStringLiteral("Dock")},
             QStringLiteral(" kitchen "));
    QTableWidget *grid = p.win->AdvGrid1;
    ASSERT_EQ(grid->columnCount(), 9);
    for (int c : {0, 2, 4, 5, 6, 7})
        EXPECT_TRUE(grid->isColumnHidden(c)) << c;
    EXPECT_EQ(grid->horizontalHeaderItem(8)->text(), QStringLiteral("指定打印机"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("Office-A"));
    EXPECT_TRUE(p.win->sidePanel->isHidden());
    // The setting differs only in case: that row is ticked.
    EXPECT_EQ(p.ticks(), (QStringList{QString(), tick, QString()}));

    // A second tick removes the first; a tick clicked again goes; other columns do nothing.
    p.win->AdvGrid1DblClickCell(2, TFrmLocalPrinter::colChosen);
    EXPECT_EQ(p.ticks(), (QStringList{QString(), QString(), tick}));
    p.win->AdvGrid1DblClickCell(0, TFrmLocalPrinter::colName);
    EXPECT_EQ(p.ticks(), (QStringList{QString(), QString(), tick}));

    // No typing into a cell; Enter and the hidden "向下" move to the next row.
    grid->setCurrentCell(0, TFrmLocalPrinter::colName);
    PressKey(grid, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("Office-A"));
    PressKey(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentRow(), 1);
    p.win->BtnDown->click();
    EXPECT_EQ(grid->currentRow(), 2);

    p.win->btn1->click();
    EXPECT_TRUE(p.win->Confirmed);
    EXPECT_EQ(p.win->PrinterName, QStringLiteral("Dock"));
}

TEST(PrinterPicker, ResultCases)
{
    struct Case {
        const char *name;
        QStringList printers;
        QString current;
        std::function<void(TFrmLocalPrinter &)> act;
        bool confirmed;
        QString result;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"no printer installed",
         {},
         QStringLiteral("Kitchen"),
         [](TFrmLocalPrinter &w) { w.btn1->click(); },
         true,
         QString(),
         {}},
        {"setting no longer installed",
         {QStringLiteral("Dock")},
         QStringLiteral("Gone"),
         [](TFrmLocalPrinter &w) { w.btn1->click(); },
         true,
         QString(),
         {}},
        {"default printer",
         {QStringLiteral("Dock")},
         QStringLiteral("Dock"),
         [](TFrmLocalPrinter &w) { w.btnDefault->click(); },
         true,
         QString(),
         {}},
        {"cancel",
         {QStringLiteral("Dock")},
         QStringLiteral("Dock"),
         [](TFrmLocalPrinter &w) { w.btn2->click(); },
         false,
         QStringLiteral("Dock"),
         {}},
        // The ticket finds its printer by the queue's exact name: the picker gives that name,
        // whatever the setting's case or blanks, and whatever the grid shows.
        {"setting differs from the queue in case and blanks",
         {QStringLiteral("Dock"), QStringLiteral("Office-A")},
         QStringLiteral(" office-a "),
         [](TFrmLocalPrinter &w) { w.btn1->click(); },
         true,
         QStringLiteral("Office-A"),
         {}},
        {"a queue whose name the grid shows trimmed",
         {QStringLiteral("Dock"), QStringLiteral("Office-A ")},
         QString(),
         [](TFrmLocalPrinter &w) {
             w.AdvGrid1DblClickCell(1, TFrmLocalPrinter::colChosen);
             w.btn1->click();
         },
         true,
         QStringLiteral("Office-A "),
         {}},
        {"a printer without a name",
         {QStringLiteral("Dock"), QStringLiteral("  ")},
         QString(),
         [](TFrmLocalPrinter &w) { w.btn1->click(); },
         false,
         QString(),
         {QStringLiteral("打印机名称 不能为空！")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Picker p(c.printers, c.current);
        EXPECT_EQ(p.win->AdvGrid1->rowCount(), c.printers.size());
        c.act(*p.win);
        EXPECT_EQ(p.win->Confirmed, c.confirmed);
        EXPECT_EQ(p.win->PrinterName, c.confirmed ? c.result : c.current);
        EXPECT_EQ(p.boxes.texts, c.messages);
    }
}

TEST(WebTestPage, ShowsLoopbackPagesAndOpensOnlyWebAddresses)
{
    LoopbackHttpServer server;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.setAnswer("/logo.png", {200, png, "image/png"});
    server.setAnswer(
        "/index.html",
        {200,
         QStringLiteral("<html><head><title>站点首页</title></head>"
                        "<body style=\"background:#0080ff\">称重服务正常</body></html>")
             .toUtf8(),
         "text/html; charset=utf-8"});

    {
        TFrmUrlTest page;
        page.TitleText = QStringLiteral("测试打开 - 百度一下");
        page.UrlText = server.baseUrl() + QStringLiteral("/index.html");
        ASSERT_TRUE(ShowAndLoad(page));
        EXPECT_EQ(page.windowTitle(), QStringLiteral("测试打开 - 百度一下"));
        EXPECT_EQ(BrowserTitle(page), QStringLiteral("站点首页"));
        // The engine, loaded after the application started, really draws the page.
        EXPECT_TRUE(WaitUntil([&] { return CentreColour(page.WebBrowser1) == QColor(0x00, 0x80, 0xff); }, 30000))
            << CentreColour(page.WebBrowser1).name().toStdString();
        // Esc closes the page also while the browser has the keyboard (it keeps the keys it gets).
        QApplication::setActiveWindow(&page);
        QWidget *keyboard = page.WebBrowser1->focusProxy() ? page.WebBrowser1->focusProxy() : page.WebBrowser1;
        keyboard->setFocus();
        QTest::keyClick(keyboard, Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([&] { return !page.isVisible(); }, 5000)) << "Esc did not close the page";
    }
    {
        TFrmUrlTest page;
        page.UrlText = server.baseUrl() + QStringLiteral("/logo.png");
        bool ok = false;
        ASSERT_TRUE(ShowAndLoad(page, &ok));
        EXPECT_TRUE(ok);
        EXPECT_TRUE(BrowserTitle(page).contains(QStringLiteral("logo.png"))) << BrowserTitle(page).toStdString();
    }
    {
        TFrmUrlTest page;
        page.UrlText = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
        bool ok = true;
        ASSERT_TRUE(ShowAndLoad(page, &ok));
        EXPECT_FALSE(ok);
    }
    // An empty title keeps the caption; an empty address, or one that is no web address, opens
    // nothing: the browser stays on its empty page.
    for (const QString &address : {QString(), QStringLiteral("file:///etc/passwd"), QStringLiteral("logo.jpg")}) {
        TFrmUrlTest page;
        page.UrlText = address;
        page.show();
        PumpEventsFor(50);
        EXPECT_EQ(page.windowTitle(), QStringLiteral("网页测试"));
        EXPECT_EQ(BrowserUrl(page), QUrl(QStringLiteral("about:blank"))) << address.toStdString();
    }
    int pagesAsked = 0;
    for (const auto &r : server.requests())
        pagesAsked += r.target != "/favicon.ico";
    EXPECT_EQ(pagesAsked, 2);
}

TEST(WebTestPage, WithoutItsBrowserSaysSoAndStillCloses)
{
    ScopedProgramFolder folder;
    LoopbackHttpServer server;
    const QString garbage = folder.file(QStringLiteral("garbage.so"));
    WriteFileBytes(garbage, "not a library");
    for (const QString &plugin : {folder.file(QStringLiteral("missing/") + WebBrowserPluginFileName()), garbage}) {
        SCOPED_TRACE(plugin.toStdString());
        SetWebBrowserPluginPath(plugin);
        QString error;
        EXPECT_EQ(WebBrowserEngine(&error), nullptr);
        EXPECT_FALSE(error.isEmpty());
        for (const bool byEsc : {false, true}) {
            TFrmUrlTest page;
            page.TitleText = QStringLiteral("测试打开 - logo图片");
            page.UrlText = server.baseUrl() + QStringLiteral("/logo.jpg");
            page.show();
            PumpEventsFor(50);
            EXPECT_EQ(page.WebBrowser1, nullptr);
            ASSERT_NE(page.lblNoBrowser, nullptr);
            EXPECT_TRUE(page.lblNoBrowser->isVisible());
            EXPECT_EQ(page.lblNoBrowser->text(), TFrmUrlTest::NoBrowserText());
            EXPECT_EQ(page.windowTitle(), QStringLiteral("测试打开 - logo图片"));
            if (byEsc)
                PressKey(&page, Qt::Key_Escape);
            else
                page.RzPanel1->click();
            EXPECT_FALSE(page.isVisible());
        }
        EXPECT_TRUE(LogTextOf(QStringLiteral("ErrorLog_")).contains(plugin));
    }
    EXPECT_TRUE(server.requests().empty());
    SetWebBrowserPluginPath(QString());
}
