#pragma once
// What a benchmark program starts with: the offscreen platform unless one is set, the
// application object and a private program folder (nothing lands beside a real station).
#include <QApplication>

#include "TestFolder.h"

struct OffscreenPlatformByDefault {
    OffscreenPlatformByDefault()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

class BenchApplication : OffscreenPlatformByDefault {
public:
    BenchApplication(int &argc, char **argv) : m_app(argc, argv) {}

private:
    QApplication m_app;
    ScopedProgramFolder m_folder;
};
