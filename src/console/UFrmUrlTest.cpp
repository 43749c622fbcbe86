// Web test page: an embedded browser on one address.
#include "UFrmUrlTest.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include "NumberText.h"
#include "WebBrowser.h"

bool TFrmUrlTest::IsWebAddress(const QString &address)
{
    const QUrl url(KtTrim(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString TFrmUrlTest::NoBrowserText()
{
    return QStringLiteral("网页浏览组件未能加载，无法打开网页。\n请联系维护人员检查程序目录中的 %1 及 Qt WebEngine 组件。")
        .arg(WebBrowserPluginFileName());
}

TFrmUrlTest::TFrmUrlTest(QWidget *parent) : TFrmModalBase(parent)
{
    setObjectName(QStringLiteral("FrmUrlTest"));
    setWindowTitle(QStringLiteral("网页测试"));
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The browser is made here, before the window is shown: see KtWebBrowser::createBrowser.
    m_engine = WebBrowserEngine();
    if (m_engine) {
        WebBrowser1 = m_engine->createBrowser(this);
        WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
        layout->addWidget(WebBrowser1, 1);
    } else {
        lblNoBrowser = new QLabel(NoBrowserText(), this);
        lblNoBrowser->setObjectName(QStringLiteral("lblNoBrowser"));
        lblNoBrowser->setAlignment(Qt::AlignCenter);
        lblNoBrowser->setWordWrap(true);
        lblNoBrowser->setFont(PixelFont(24));
        layout->addWidget(lblNoBrowser, 1);
    }
    RzPanel1 = new QPushButton(QStringLiteral("点击关闭"), this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setAutoDefault(false);
    RzPanel1->setFlat(true);
    RzPanel1->setMinimumHeight(40);
    connect(RzPanel1, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(RzPanel1);
    // Esc closes the window wherever the focus is: the browser keeps the keys it is given (Esc
    // never reached the window from a page), so the window takes Esc before it.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);
}

void TFrmUrlTest::showEvent(QShowEvent *event)
{
    TFrmModalBase::showEvent(event);
    if (!TitleText.isEmpty())
        setWindowTitle(TitleText);
    if (m_engine && IsWebAddress(UrlText))
        m_engine->open(WebBrowser1, QUrl(KtTrim(UrlText)));
}
