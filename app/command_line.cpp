/*
 * Reads the command line once from left to right, filling the session and noting requests for help
 * or the version. It then ends in one of three ways: a refusal with status 2, a printed answer
 * with status 0, or no status, which lets the game start. A bad word is refused at once, even
 * beside --help, while the rules on which options go together wait until the loop is done. The
 * session counts only when no status comes back, since a refusal can leave it half filled.
 */
#include "app/command_line.h"

#include <charconv>
#include <string_view>

#include "game/key_help.h"

namespace picotam {

namespace {

// A raw string, printed with its line breaks and spaces as typed. The numbers are typed in too:
// the cost of 50, the score of 200 and the one-second spin repeat kMissCost, kStartScore and
// kSpinLength in app/form1.h and have to change with them.
constexpr std::string_view kUsage = R"(Usage: picotam [--help | --version]
       picotam --record FILE [--log OUT]
       picotam --replay FILE [--log OUT] [--picture N OUT.png]

ピコタム (Picotam): a hammer strength tester with six mini-games, in one
320 x 360 window played with the mouse.

  Hammer     press the start button: the column of six slots spins for a
             second, then the power meter runs; press the hit button to
             strike. The puck lights the slot it stops beside: a miss costs
             50 points, every other face opens a mini-game.
  1 ring roulette        press START in the middle of the ring
  2 rock-paper-scissors  press one of your three hands (stakes 10, 20, 30)
  3 picture reel         press the start button; the reel stops by itself
  4 plane launch         press one of the seven planes
  5 high-low cards       press higher, same or lower for the second card
  6 dice track           press the die until the piece reaches the goal
  The menu entry 得点リセット sets the score back to 200 and the hits to 0.

)";

// After the keys (game/key_help.cpp).
constexpr std::string_view kOptions = R"(Options:
  -h, --help     show this help and exit
  --version      show the version and exit
  --record FILE  take the game down as it is played, and write it to FILE
                 when the game ends (the window closed)
  --replay FILE  play a recorded game back in the window at its own speed;
                 the player's input is ignored, and at the recording's end
                 the window shows the last picture until it is closed
  --log OUT      with --replay: play back as fast as the clock can jump and
                 write a line for every picture shown and every sound to
                 OUT; with --record: the same log of the game as played
  --picture N OUT.png
                 with --replay: play back as fast as it can and write the
                 window's picture at its Nth picture shown to OUT.png

Files:
  The ten pictures (seg.bmp, borg0.bmp, borg00.bmp, borg1.bmp, borg2.bmp,
  borg3.bmp, borg33.bmp, borg4.bmp, wk.bmp, borg5.bmp) and eight sounds
  (s1.wav, s2.wav, s22.wav, ton.wav, bar.wav, hiko.wav, sai.wav, pin.wav)
  are read at start-up by name from the current directory. The installed
  launcher starts the game in the folder that holds them (share/games/picotam
  or share/picotam under the install prefix).

Environment:
  QT_SCALE_FACTOR=2        a larger window on a high-resolution screen; the
                           board stays sharp
  QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY
                           the display to open (xcb for X11, wayland)
  SDL_AUDIODRIVER          the sound output (pulseaudio, pipewire, alsa);
                           without one the game plays silently
  PICOTAM_NO_ERROR_BOX=1   report a picture that cannot be read on standard
                           error only, without the error box
  PICOTAM_REPORT_FIRST_PAINT=1
                           write to standard error how long start-up took,
                           phase by phase, at the board's first paint
  PICOTAM_EXIT_AFTER_FIRST_PAINT=1
                           with the former: end right after that paint

Exit status: 0 when the window is closed or the program is asked to end
(SIGINT, SIGTERM, SIGHUP), 1 when a picture cannot be read or start-up
cannot go on (no display, no thread, too little memory, or 20 s without
progress, as with a display that never answers), when a recording cannot
be read or written or a replay parts from its recording, 2 for a bad
command line.
)";

// One line with the reason and one with where to look, as command-line
// programs answer: the usage itself would bury the reason.
int refuse(std::ostream& err, const std::string& reason)
{
    err << "picotam: " << reason << "\nTry 'picotam --help'.\n";
    err.flush();
    // main returns this as the exit status, so a caller can return the result of refuse directly.
    return 2;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     Session& session)
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The value after an option, or nothing at the end of the line.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // Lets the three options that take one file share a branch; null leaves the word to the
        // other tests. A repeated option overwrites the earlier name: --log a --log b leaves b.
        std::string* file = arg == "--record"   ? &session.record
                            : arg == "--replay" ? &session.replay
                            : arg == "--log"    ? &session.log
                                                : nullptr;
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (file != nullptr) {
            // value moves i on to the word it returns, so it is called only once an option that
            // takes a file is known. The loop's ++i then steps past the name.
            const char* name = value();
            // An empty name is refused because an empty string in the session means that the
            // option was not given, both in the checks below and in main.
            if (name == nullptr || *name == '\0')
                return refuse(err, "option '" + std::string(arg) + "' needs a file");
            *file = name;
        } else if (arg == "--picture") {
            const std::string_view frame = i + 1 < argc ? argv[i + 1] : "";
            const char* name = i + 2 < argc ? argv[i + 2] : nullptr;
            // With a word missing, i may pass argc here, but name is then null and the refusal
            // below returns before i is used again.
            i += 2;
            int n = 0;
            const auto [end, error] = std::from_chars(frame.data(), frame.data() + frame.size(), n);
            // The number has to fill the whole word: 12x parses as 12 but stops before the x, so
            // end differs and it is refused. An empty word or a number too large for int sets
            // error; 0 and -3 parse and fail n < 1.
            if (error != std::errc() || end != frame.data() + frame.size() || n < 1 || name == nullptr || *name == '\0')
                return refuse(err, "option '--picture' needs a picture's number (from 1) and a file");
            session.pictureFrame = n;
            session.picture = name;
        } else {
            return refuse(err, std::string(arg.starts_with('-') ? "unknown option" : "unexpected argument") + " '" +
                                   std::string(arg) + "'");
        }
    }
    // Checked after the loop so that the order of options does not matter: --log a --replay b
    // passes. A request for help or the version skips these checks, as no game will run.
    if (!help && !version) {
        if (!session.record.empty() && !session.replay.empty())
            return refuse(err, "'--record' and '--replay' cannot be given together");
        if (!session.picture.empty() && session.replay.empty())
            return refuse(err, "'--picture' goes with '--replay'");
        if (!session.log.empty() && session.record.empty() && session.replay.empty())
            return refuse(err, "'--log' goes with '--replay' or '--record'");
    }
    // Help wins when both are asked for.
    if (help)
        out << kUsage << "Keys (a second way to press, wherever the keyboard focus is):\n"
            << keysForHelp() << "\n"
            << kOptions;
    else if (version)
        out << "ピコタム " << PICOTAM_VERSION << "\n";
    else
        return std::nullopt;
    out.flush();
    return 0;
}

}  // namespace picotam
