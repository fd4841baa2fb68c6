// The start-up report: with PICOTAM_REPORT_FIRST_PAINT=1 the board's first
// paint writes to stderr the milliseconds since the process started and the
// phases marked on the way (with the page faults so far); with
// PICOTAM_EXIT_AFTER_FIRST_PAINT=1 as well, the program then ends as an end
// request would. For measuring start-up (scripts/bench).
#pragma once

namespace platform::qt {

// A phase of start-up is done, next is what follows: a step for the
// watchdog, and a note when the report is on.
void markStartupPhase(const char* phase, const char* next);
// Whether the report is on, and whether the program ends after it.
bool reportFirstPaint();
bool exitAfterFirstPaint();
// Writes the report to stderr.
void writeFirstPaintReport();

}  // namespace platform::qt
