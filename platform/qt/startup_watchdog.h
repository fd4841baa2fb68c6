// The start-up watchdog. Start-up can stall where nothing in the program can
// notice: a display that accepts the connection and then never answers, a
// sound server that hangs while the device opens. The watchdog needs no
// thread (it is a timer signal): when start-up makes no step for
// kStartupStallSeconds it writes why on standard error and ends the program
// with status 1. Time spent stopped (Ctrl+Z, SIGSTOP) does not count: a
// continued start-up gets the whole time again.
#pragma once

namespace platform::qt {

inline constexpr unsigned kStartupStallSeconds = 20;

// Starts the watch; before Qt starts.
void armStartupWatchdog();
// A step of start-up is done; step names it in the message.
void startupStep(const char* step);
// Start-up is over: the event loop runs, or an error box waits for the player.
void disarmStartupWatchdog();

}  // namespace platform::qt
