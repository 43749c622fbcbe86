#pragma once
#include <functional>

// "Pump the window messages": the blocking calls of the GUI thread (HTTP exchanges, PLC
// exchanges, pauses) stay synchronous for their caller but let pending events run while they
// wait, in slices of kPumpSliceMs, so the console's timers and clicks are never held longer.
// The default hook processes Qt events when called on the GUI thread and does nothing
// elsewhere; tests may install their own.
void PumpMessages();
// Installs a hook (an empty function restores the default).
void SetMessagePumpHook(std::function<void()> hook);

// The longest a waiting call goes without pumping.
constexpr int kPumpSliceMs = 10;

// A pause of ms milliseconds during which window messages keep running (the snapshot pauses,
// the PLC's pause between attempts). Off the GUI thread (default hook) it is a plain sleep.
void PumpWait(int ms);

// A stop of the station was asked (a stop signal): the waits that can give up (the office's)
// do so at once, and nothing new is started for a station on its way out. Any thread.
void RequestStationStop();
bool StationStopRequested();
// Tests that asked for a stop go on as a running station again.
void ClearStationStopRequest();
