// The start-up watchdog. Start-up can stall where nothing in the program can
// notice: a display that accepts the connection and then never answers, a
// sound server that hangs while the device opens. The watchdog needs no
// thread (it is a timer signal to the main thread, once a second): when
// start-up has made no progress for kStartupStallSeconds of those seconds it
// writes why on standard error, naming the step it waited on, and ends the
// program with status 1.
//
// Progress is a step of start-up done, or the process at work: its processor
// time or the bytes it has read growing. A font cache built from nothing is
// one long call that takes a processor; files that come slowly come in
// bytes. A process stuck on a server does neither.
//
// Time spent stopped (Ctrl+Z, SIGSTOP) does not count: the seconds that pass
// while the process is stopped reach it as one when it goes on.
#pragma once

namespace platform::qt {

inline constexpr unsigned kStartupStallSeconds = 20;

// Starts the watch; before Qt starts, on the main thread.
void armStartupWatchdog();
// A step of start-up is done: done names it, next the step that follows
// (the one a stall would then be waiting on).
void startupStep(const char* done, const char* next);
// Start-up is over: the event loop runs, or an error box waits for the player.
void disarmStartupWatchdog();

}  // namespace platform::qt
