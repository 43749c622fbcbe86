// Alt+P on a grid shows the grid layout file in the desktop's file manager. The file manager
// here is a stand-in on a private session bus (its own dbus-daemon), answering from its own
// thread as a real one answers from its own process.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "UMyUtils.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QThread>
#include <QUrl>

namespace {
class FileManagerStandIn : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.FileManager1")
            || message.member() != QLatin1String("ShowItems"))
            return false;
        {
            QMutexLocker lock(&m_mutex);
            m_calls << message.arguments().value(0).toStringList().join(QLatin1Char(' ')) + QLatin1Char('|')
                    + message.arguments().value(1).toString();
        }
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
    QStringList calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    QMutex m_mutex;
    QStringList m_calls;
};
} // namespace

TEST(GridHotKey, AltPShowsTheLayoutFileInTheFileManager)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted(5000));
    for (int i = 0; i < 50 && !bus.canReadLine(); ++i)
        bus.waitForReadyRead(100);
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Read by the station's first use of the session bus, which is this test's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QThread serviceThread;
    FileManagerStandIn fileManager;
    fileManager.moveToThread(&serviceThread);
    serviceThread.start();
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("fm"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    ScopedProgramFolder folder;
    QTableWidget grid(2, 2);
    int key = 0x50;
    GridHotKey(&grid, key, Qt::AltModifier, QStringLiteral("g"));
    EXPECT_EQ(fileManager.calls(),
              QStringList{QUrl::fromLocalFile(UserPath().gridFile).toString() + QLatin1Char('|')});
    EXPECT_EQ(key, 0x50) << "the key goes on to the grid's other keys";

    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    serviceThread.quit();
    serviceThread.wait();
    bus.kill();
    bus.waitForFinished(5000);
}
