// Test programs run with a QApplication on the offscreen platform and a private program
// folder, so that nothing a test writes lands beside the real station; the web test page finds
// its browser in the build.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "OrphanReaper.h"
#include "ProgramFolder.h"
#include "WebBrowser.h"

int main(int argc, char **argv)
{
    StartOrphanReaper();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The web test page's browser plug-in is built beside the station program.
    SetWebBrowserPluginPath(QStringLiteral(STATION_BINARY_DIR "/station/") + WebBrowserPluginFileName());
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    return RUN_ALL_TESTS();
}
