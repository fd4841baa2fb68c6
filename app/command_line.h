// What the program makes of its command line. The game itself takes no
// arguments; --help and --version answer and end before any window opens.
#pragma once

#include <optional>
#include <ostream>

namespace picotam {

// Answers --help (-h) and --version on out and returns 0; for anything else
// on the command line writes what is wrong, and a pointer to --help, on err
// and returns 2.
// With no arguments returns nothing: the game is to start.
std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace picotam
