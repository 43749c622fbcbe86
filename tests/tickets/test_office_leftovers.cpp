// A test that ends an office it started (killing it) leaves nothing of it on the machine: no
// scratch folder in the temporary folder, no socket file of its pipes.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "OfficeTestSupport.h"
#include "TestFolder.h"

TEST(OfficeLeftovers, AnOfficeEndedByATestLeavesNoScratchFolderOrSocket)
{
    ASSERT_TRUE(LibreOfficeInstalled());
    OfficeTestBench bench;
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    struct Restore {
        QByteArray saved;
        ~Restore()
        {
            if (saved.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", saved);
        }
    } restore{savedTmp};

    std::unique_ptr<OfficeApplication> app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    const QList<qint64> pids = bench.officePids();
    ASSERT_FALSE(pids.isEmpty());
    QStringList sockets;
    for (qint64 pid : pids)
        sockets << ListeningSocketFiles({pid});
    EXPECT_FALSE(sockets.isEmpty()) << "the office listens on its pipes";
    // The office keeps its temporary files (lu*.tmp among them) in a scratch folder of its own.
    EXPECT_FALSE(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "the office's scratch folder";

    EndProcessesUsing(QUrl::fromLocalFile(bench.path("profile")).toEncoded());
    app.reset();
    EXPECT_EQ(bench.officesRunning(), 0);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
    for (const QString &socket : sockets)
        EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
}
