#include "WebBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#include <unistd.h>

#include "ketraLogUnit.h"

namespace
{

QString &pluginPath()
{
    static QString path;
    return path;
}

// The browser's sandbox cannot start in a process run by root; only then is it switched off.
// Must happen before the web engine starts.
void PrepareBrowserSandbox()
{
    if (geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    LogTag(QStringLiteral("程序以root身份运行，网页测试浏览器不使用沙箱"), DefaultLogTag());
}

} // namespace

QString WebBrowserPluginFileName()
{
    return QStringLiteral("libstation_webbrowser.so");
}

void SetWebBrowserPluginPath(const QString &path)
{
    pluginPath() = path;
}

KtWebBrowser *WebBrowserEngine(QString *error)
{
    // Loaded once per path; a path that failed is tried again on the next page (the operator
    // may have mended the installation meanwhile).
    static QString loadedPath;
    static KtWebBrowser *engine = nullptr;
    const QString path = pluginPath().isEmpty()
                             ? QDir(QCoreApplication::applicationDirPath()).filePath(WebBrowserPluginFileName())
                             : pluginPath();
    if (engine && path == loadedPath)
        return engine;
    PrepareBrowserSandbox();
    QPluginLoader loader(path);
    QObject *plugin = loader.instance();
    auto *loaded = qobject_cast<KtWebBrowser *>(plugin);
    if (loaded) {
        engine = loaded;
        loadedPath = path;
    } else {
        const QString reason = plugin ? QStringLiteral("not the station's web browser plug-in") : loader.errorString();
        ErrorLog(QStringLiteral("网页浏览组件未能加载: ") + path + QStringLiteral(" ") + reason);
        if (error)
            *error = reason;
    }
    return loaded;
}
