// Test programs run with a QApplication on the offscreen platform and a private program
// folder, so that nothing a test writes lands beside the real station; the web test page finds
// its browser in the build.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <optional>

#include "OrphanReaper.h"
#include "ProgramFolder.h"
#include "WebBrowser.h"

int main(int argc, char **argv)
{
    // A death test runs this program again and lets it die: that run works in the folder of the
    // run that started it, which removes it, instead of leaving a folder of its own behind.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    StartOrphanReaper();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The web test page's browser plug-in is built beside the station program.
    SetWebBrowserPluginPath(QStringLiteral(STATION_BINARY_DIR "/station/") + WebBrowserPluginFileName());
    std::optional<QTemporaryDir> folder;
    QString path = qEnvironmentVariable("STATION_TEST_PROGRAM_FOLDER");
    if (!deathTestChild || path.isEmpty()) {
        folder.emplace();
        path = folder->path();
        qputenv("STATION_TEST_PROGRAM_FOLDER", path.toLocal8Bit());
    }
    SetProgramFolder(path);
    return RUN_ALL_TESTS();
}
