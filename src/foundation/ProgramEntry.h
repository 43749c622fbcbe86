#pragma once
#include <QString>
#include <functional>

class QWidget;

// The station's main block: one copy per machine. The lock "zadiri" (a file lock in the
// temporary folder) plays the named mutex; the running copy listens on the local socket
// "zadiri" and, asked "activate", brings its console forward (minimise, show maximised,
// raise) and logs "activate" under the tag "instance". A second copy asks that, writes
// nothing and ends with 0.
//
// Both the lock file and the socket live in QDir::tempPath(), so a process started with
// TMPDIR pointed at a private folder (the tests do so) never meets a station running beside it.
constexpr const char *kInstanceName = "zadiri";
constexpr const char *kApplicationTitle = "【zadiriV2.0.3】";

// Runs the station: createConsole builds the console window (its whole start-up); the
// function returns the exit code (always 0).
int RunStation(int &argc, char **argv, const std::function<QWidget *()> &createConsole);
// Asks a running copy to come forward; false when none answers.
bool ActivateRunningInstance(int timeoutMs = 1000);
// Masks all six floating-point exceptions (invalid, denormal, zero divide, overflow,
// underflow, precision): a fault anywhere gives an infinity or a NaN, never a signal.
void MaskFloatingPointExceptions();
// The lock file that stands for the named mutex.
QString InstanceLockPath();
