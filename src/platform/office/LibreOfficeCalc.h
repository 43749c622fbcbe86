#pragma once
#include "OfficeAutomation.h"

// The office instance on LibreOffice Calc: a private soffice process per instance, reached over a
// named pipe (never a TCP port), with a user profile folder of its own.
struct LibreOfficeOptions {
    // Folder of the office's user profile; empty: a new temporary folder, removed after quit.
    QString profileDir;
    // Ends offices still running on profileDir before this one starts (a long-lived office on a
    // persistent profile that a crashed station left behind).
    bool endStaleOffices = false;
    // Start without any window (no display, offscreen tests); by default when no display exists.
    bool headless = false;
    // When set, printOut writes the sheet as a PDF file of this path instead of spooling it to a
    // printer (machines without a print system, tests, benchmarks).
    QString printToPdfFile;
    // How long the office may take to start and answer on its pipe.
    int startTimeoutMs = 60000;
    // How long one call may take before the office counts as hung and is ended (printing
    // included: the call returns once the page is spooled).
    int callTimeoutMs = 120000;
};

// Default options for this machine (headless when there is no display).
LibreOfficeOptions DefaultLibreOfficeOptions();
// True when the soffice program is installed.
bool LibreOfficeInstalled();
// Starts a private office; null when it is not installed or does not start (the reason is logged).
std::unique_ptr<OfficeApplication> StartLibreOffice(const LibreOfficeOptions &options);
