// The browser of the web test page on Qt WebEngine, as a plug-in (see WebBrowser.h).
#include <QObject>
#include <QWebEngineView>

#include "WebBrowser.h"

// Qt's own set-up of the web engine: the OpenGL context that the browser's compositor shares with
// the windows. A program linked with the engine runs it when its application object is made; the
// engine loaded later needs it run before its first page, or the first frame crashes. It is the
// routine Qt registers for that start, exported by the engine's core library.
namespace QtWebEngineCore
{
Q_DECL_IMPORT void initialize();
}

namespace
{

class WebEngineBrowser final : public QObject, public KtWebBrowser
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KtWebBrowser_iid)
    Q_INTERFACES(KtWebBrowser)

public:
    QWidget *createBrowser(QWidget *parent) override
    {
        static const bool started = [] {
            QtWebEngineCore::initialize();
            return true;
        }();
        Q_UNUSED(started);
        auto *view = new QWebEngineView(parent);
        // The view draws into a texture-based child widget that its first page creates. Added
        // to a window that is already on the screen, that child makes Qt replace the window's
        // native window with an OpenGL one, and the replacement never becomes the application's
        // modal window: under X the window behind a modal page took clicks and keys again. With
        // the first page made here, before the window is shown, its native window is created
        // once, with the right surface.
        view->setUrl(QUrl(QStringLiteral("about:blank")));
        return view;
    }

    void open(QWidget *browser, const QUrl &address) override
    {
        if (auto *view = qobject_cast<QWebEngineView *>(browser))
            view->load(address);
    }
};

} // namespace

#include "WebEngineBrowser.moc"
