#pragma once
#include <functional>

// "Pump the window messages": the blocking calls of the GUI thread (HTTP exchanges, waits)
// let pending events run before and after they block. The default hook processes Qt events
// when called on the GUI thread and does nothing elsewhere; tests may install their own.
void PumpMessages();
// Installs a hook (an empty function restores the default).
void SetMessagePumpHook(std::function<void()> hook);
// Waits ms milliseconds while the window messages keep flowing.
void PauseWithMessages(int ms);
