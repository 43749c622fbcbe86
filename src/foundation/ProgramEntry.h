#pragma once
#include <QString>
#include <functional>

class QWidget;

// The station's main block: one copy per user session. The lock "zadiri" (a file lock) plays
// the named mutex; the running copy listens on the local socket "zadiri" and, asked
// "activate", brings its console forward (minimise, show maximised, raise) and logs
// "activate" under the tag "instance". A second copy asks that, writes nothing and ends with 0;
// while the running copy is still starting (no answer yet) it asks again, for up to
// kRunningCopyAnswerMs. When nothing answers by then (a copy that hangs, or a lock held by some
// other process) the station is there but dead to the operator: the second copy says so (log,
// standard error, a message box, with the lock's path) and ends with 1. Should the lock come
// free meanwhile (the running copy ended), the second copy starts as the running one.
//
// Lock and socket live in a folder that only the station's user can enter (InstanceFolder), so
// no other user can take the lock or answer in the station's place. A process started with
// XDG_RUNTIME_DIR (or TMPDIR) pointed at a private folder (the tests do so) never meets a
// station running beside it.
constexpr const char *kInstanceName = "zadiri";
constexpr const char *kApplicationTitle = "【zadiriV2.0.3】";
// How long a second start waits for the running copy to answer: enough for a copy that is still
// starting to open its console.
constexpr int kRunningCopyAnswerMs = 10000;

// The message of a start that cannot go on closes by itself after this many seconds, so that a
// start from an autostart entry or a watchdog ends (with 1) when nobody is at the screen. The
// environment variable STATION_NOTICE_SECONDS (a whole number above 0) sets another time.
constexpr int kStartNoticeSeconds = 60;
int StartNoticeSeconds();

// Runs the station: createConsole builds the console window (its whole start-up); the
// function returns the exit code: 0, also after a stop signal (SIGTERM, SIGHUP, SIGINT end
// the message loop, and the console is destroyed as after its exit button); 1 when there is no
// desktop session, when the lock cannot be taken for another reason than a running copy, or
// when the copy that holds it does not answer (its message closes by itself after
// StartNoticeSeconds(), or at a stop signal; still 1).
int RunStation(int &argc, char **argv, const std::function<QWidget *()> &createConsole);
// Asks a running copy to come forward; true once it answered within timeoutMs, false when
// nothing listens or nothing answers.
bool ActivateRunningInstance(int timeoutMs = 1000);
// Masks all six floating-point exceptions (invalid, denormal, zero divide, overflow,
// underflow, precision): a fault anywhere gives an infinity or a NaN, never a signal.
void MaskFloatingPointExceptions();

// The folder of the lock and the socket: the user's runtime folder ($XDG_RUNTIME_DIR) when it
// is a folder of this user that nobody else may enter, else "zadiri-<uid>" in the temporary
// folder, made (mode 0700) when missing. Empty, with the reason in why, when the latter exists
// but is not such a folder.
QString InstanceFolder(QString *why = nullptr);
// The lock file that stands for the named mutex (in InstanceFolder; empty when there is none).
QString InstanceLockPath();
// True when windows can be shown: a display (DISPLAY or WAYLAND_DISPLAY) or a platform chosen
// explicitly (QT_QPA_PLATFORM, e.g. offscreen).
bool DesktopSessionAvailable();
// The line to print when a Wayland session offers no X display (WAYLAND_DISPLAY set, DISPLAY
// not) and no platform is chosen: the station's Qt has no Wayland platform and shows its
// windows on X (on a Wayland desktop through XWayland). Empty otherwise.
QString WaylandOnlyText();
// The line to print when Qt would show windows on X and the X server of DISPLAY cannot be
// reached; empty when it can, or when windows go elsewhere (another platform chosen).
QString UnreachableDisplayText();
// The line printed when there is no desktop session.
constexpr const char *kNoDesktopText =
    "station: a desktop session is needed to start (neither DISPLAY nor WAYLAND_DISPLAY is set)";
