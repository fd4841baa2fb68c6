// What the program makes of its command line. --help and --version answer
// and end before any window opens; --record and --replay say how the game
// is to run.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace picotam {

// A game taken down or played back (docs/recording.md).
struct Session {
    std::string record;  // --record FILE: the game is taken down into FILE
    std::string replay;  // --replay FILE: the recorded game is played back
    std::string log;     // --log OUT: the replay's log, written to OUT
    int pictureFrame = 0;
    std::string picture;  // --picture N OUT.png: the window at present number N
    // A replay for a log or a picture runs as fast as it can; one to watch
    // runs at the recording's own speed.
    bool paced() const { return log.empty() && picture.empty(); }
};

// Answers --help (-h) and --version on out and returns 0; for anything else
// it cannot take writes what is wrong, and a pointer to --help, on err and
// returns 2.
// Otherwise returns nothing: the game is to start, as session says.
std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     Session& session);
// The same where only the answers count.
inline std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    Session unused;
    return answerCommandLine(argc, argv, out, err, unused);
}

}  // namespace picotam
