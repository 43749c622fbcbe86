#pragma once
#include "OfficeAutomation.h"

// The office instance on LibreOffice Calc: a private soffice process per instance, started as our
// child and reached over a named pipe (never a TCP port), with a scratch folder of its own for its
// temporary files (and its profile, unless it has one), removed when it ends. An office that shows
// a workbook has no Start Center: closing its last document window ends it.
struct LibreOfficeOptions {
    // Folder of the office's user profile; empty: one in the scratch folder.
    QString profileDir;
    // Before this one starts, ends offices still running on profileDir (a long-lived office on a
    // persistent profile that a crashed station left behind) and removes the scratch folders that
    // offices of such a station left in the temporary folder.
    bool endStaleOffices = false;
    // Start without any window (no display, offscreen tests); by default when no display exists.
    bool headless = false;
    // When set, printOut writes the sheet as a PDF file of this path instead of spooling it to a
    // printer (machines without a print system, tests, benchmarks).
    QString printToPdfFile;
    // How long the office may take to start and answer on its pipe.
    int startTimeoutMs = 60000;
    // The last resort against a call that never returns when nobody waits for it (the callers'
    // own time limits end a hung office long before; printing included: the call returns once
    // the page is spooled).
    int callTimeoutMs = 120000;
    // Tests: the office's notices that its print preview came on are dropped, as it now and
    // then fails to send them.
    bool dropPreviewOnNotices = false;
};

// What the operator reads when the machine has no UTF-8 locale at all, so that the office can
// open no file whose name is not ASCII (the templates are named in Chinese). The office itself
// runs with a UTF-8 locale whatever the station's own, whenever the machine has one.
inline const char *const kOfficeNoUtf8LocaleText =
    "系统没有UTF-8语言环境(locale)，无法打开中文名称的Excel模板；请管理员安装 C.UTF-8 或 zh_CN.UTF-8 语言环境";

// Default options for this machine (headless when there is no display).
LibreOfficeOptions DefaultLibreOfficeOptions();
// True when the soffice program is installed.
bool LibreOfficeInstalled();
// Starts a private office; null when it is not installed or does not start (the reason is logged).
std::unique_ptr<OfficeApplication> StartLibreOffice(const LibreOfficeOptions &options);
// Any thread: ends every office this program started, by its process ids, at once (their owner
// no longer answers, or the station stops), reaps them and removes their scratch folders; an
// office whose start is under way, at whatever step, makes no office (its start fails). Offices
// started afterwards are not touched. On the GUI thread the window's messages run while the
// ended offices are reaped.
void EndOfficesNow();
