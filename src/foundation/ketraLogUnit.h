#pragma once
#include <QString>

// Daily text logs under <exe dir>/Log/Debug/<YYYY-MM>/<tag>_<YYYYMMDD>.txt, GBK, CRLF.
// Safe to call from any thread: appends to one file never tear or lose a line. A line is
// written whole or not at all (a full disk cuts none in half).

// The logging switch (local setting logDebug); LogTag writes only while it is on.
void SetLogSwitch(bool on);
bool LogSwitch();
// Tag used for a blank tag and by LogDebug: "debugLog".
QString DefaultLogTag();

bool LogFile(const QString &text, const QString &tag, bool enabled);
bool LogTag(const QString &text, const QString &tag);
bool LogDebug(const QString &text);
bool ErrorLog(const QString &text);
bool SuccessLog(const QString &text);
bool FailLog(const QString &text);
// Appends "<yyyy-MM-dd HH:mm:ss> <text>\r\n" to fileName, creating its folders.
bool AppendLogLine(const QString &fileName, const QString &text);

// <exe dir>/Log and <exe dir>/Log/Debug.
QString LogFolder();
QString DebugLogFolder();
// The file a tag writes to today (blank tag -> default tag).
QString LogFileNameForTag(const QString &tag);
// Creates <exe dir>/Log/Debug (and so <exe dir>/Log) when missing; the running station calls
// it once at start. Appends create any folder they miss on their own.
void CreateLogFolders();
