#pragma once
#include <QString>

#include "UFrmDialogKit.h"

class QLabel;
class QPushButton;
class KtWebBrowser;

// Shows one web address in an embedded browser ("网页测试"), so that the operator sees whether
// the station reaches the back office or the internet. The caller sets TitleText and UrlText,
// runs exec() and deletes the window.
class TFrmUrlTest : public TFrmModalBase
{
    Q_OBJECT
public:
    explicit TFrmUrlTest(QWidget *parent = nullptr);

    QString TitleText;
    QString UrlText;

    // The browser (the web engine's view, loaded with the window); null when the engine could
    // not be loaded, and lblNoBrowser says so in its place.
    QWidget *WebBrowser1 = nullptr;
    QLabel *lblNoBrowser = nullptr;
    QPushButton *RzPanel1 = nullptr; // "点击关闭"

    // Only web addresses are opened in the browser: http and https.
    static bool IsWebAddress(const QString &address);
    // What the page says when the browser cannot be loaded.
    static QString NoBrowserText();

protected:
    void showEvent(QShowEvent *event) override;

private:
    KtWebBrowser *m_engine = nullptr;
};
