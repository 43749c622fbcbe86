#pragma once
#include <QString>

#include "UFrmDialogKit.h"

class QPushButton;
class QWebEngineView;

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

    QWebEngineView *WebBrowser1 = nullptr;
    QPushButton *RzPanel1 = nullptr; // "点击关闭"

    // Only web addresses are opened in the browser: http and https.
    static bool IsWebAddress(const QString &address);

protected:
    void showEvent(QShowEvent *event) override;
};
