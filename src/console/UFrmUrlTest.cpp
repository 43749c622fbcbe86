// Web test page: an embedded browser on one address.
#include "UFrmUrlTest.h"

#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

#include "NumberText.h"
#include "ketraLogUnit.h"

namespace
{

// The browser's sandbox cannot start in a process run by root; only then is it switched off.
// Must happen before the first browser exists.
void PrepareBrowserSandbox()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    LogTag(QStringLiteral("程序以root身份运行，网页测试浏览器不使用沙箱"), DefaultLogTag());
}

} // namespace

bool TFrmUrlTest::IsWebAddress(const QString &address)
{
    const QUrl url(KtTrim(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

TFrmUrlTest::TFrmUrlTest(QWidget *parent) : TFrmModalBase(parent)
{
    setObjectName(QStringLiteral("FrmUrlTest"));
    setWindowTitle(QStringLiteral("网页测试"));
    resize(1000, 700);
    PrepareBrowserSandbox();
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    RzPanel1 = new QPushButton(QStringLiteral("点击关闭"), this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setAutoDefault(false);
    RzPanel1->setFlat(true);
    RzPanel1->setMinimumHeight(40);
    connect(RzPanel1, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1, 1);
    layout->addWidget(RzPanel1);
}

void TFrmUrlTest::showEvent(QShowEvent *event)
{
    TFrmModalBase::showEvent(event);
    if (!TitleText.isEmpty())
        setWindowTitle(TitleText);
    if (IsWebAddress(UrlText))
        WebBrowser1->load(QUrl(KtTrim(UrlText)));
}
