#pragma once
#include <QString>
#include <QUrl>
#include <QtPlugin>

class QWidget;

// The embedded web browser of the web test page. The web engine maps a whole browser core and a
// software OpenGL stack (about 100 MB per process), and the page is opened rarely, so the engine
// lives in a plug-in library (station_webbrowser) that is loaded the first time a page is opened;
// a station that never opens one never maps it.
class KtWebBrowser
{
public:
    virtual ~KtWebBrowser() = default;
    // A browser widget already holding its first, empty page. It must be made before the window
    // it sits in is shown (see the plug-in).
    virtual QWidget *createBrowser(QWidget *parent) = 0;
    // Opens the address in a browser made by createBrowser.
    virtual void open(QWidget *browser, const QUrl &address) = 0;
};

#define KtWebBrowser_iid "weighstation.KtWebBrowser/1"
Q_DECLARE_INTERFACE(KtWebBrowser, KtWebBrowser_iid)

// The browser, loaded on first use from the program's own folder; null when it cannot be loaded,
// with the reason in error (also written to the error log). Once loaded it stays for the life of
// the process (the web engine cannot be unloaded).
KtWebBrowser *WebBrowserEngine(QString *error = nullptr);
// The plug-in's file name beside the program.
QString WebBrowserPluginFileName();
// Where the plug-in is looked for; an empty path restores the program's folder. Tests point at
// the build's copy.
void SetWebBrowserPluginPath(const QString &path);
