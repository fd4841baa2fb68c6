// The command line of the real program: --help and --version answer and end,
// anything else is refused with the reason and a pointer to --help, nothing
// more. None of them may open a window:
// the program runs with no display at all (DISPLAY and WAYLAND_DISPLAY unset,
// the xcb platform asked for), where opening one would abort it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Answer {
    int status = -1;  // exit status, or -1 if the program did not exit
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Answer runWith(const std::string& args)
{
    const fs::path dir = fs::temp_directory_path() / ("picotam-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string command = "cd '" + dir.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" PICOTAM_BINARY "' " +
                                args + " >out 2>err </dev/null";
    const int raw = std::system(command.c_str());
    Answer answer;
    if (raw != -1 && WIFEXITED(raw))
        answer.status = WEXITSTATUS(raw);
    answer.out = slurp(dir / "out");
    answer.err = slurp(dir / "err");
    fs::remove_all(dir);
    return answer;
}

struct Case {
    const char* args;
    int status;
    std::string out;  // what standard output holds ("" for nothing; "usage" for the usage)
    std::string err;  // the same for standard error
};

// A failing case is named by its command line.
void PrintTo(const Case& c, std::ostream* os) { *os << "picotam " << c.args; }

// What a refused command line writes on standard error, all of it.
std::string refused(const std::string& reason) { return "picotam: " + reason + "\nTry 'picotam --help'.\n"; }

class CommandLine : public ::testing::TestWithParam<Case> { };

TEST_P(CommandLine, AnswersWithoutOpeningAWindow)
{
    const Case& c = GetParam();
    const Answer a = runWith(c.args);
    EXPECT_EQ(a.status, c.status) << "stderr: " << a.err;
    const auto check = [](const std::string& stream, const std::string& expected, const char* name) {
        if (expected == "usage")
            EXPECT_EQ(stream.rfind("Usage: picotam [--help | --version]\n", 0), 0u) << name << ": " << stream;
        else
            EXPECT_EQ(stream, expected) << name;
    };
    check(a.out, c.out, "stdout");
    check(a.err, c.err, "stderr");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(Case{"--help", 0, "usage", ""}, Case{"-h", 0, "usage", ""},
                      Case{"--version", 0, "ピコタム 1.2\n", ""},
                      Case{"--bogus", 2, "", refused("unknown option '--bogus'")},
                      Case{"-platform offscreen", 2, "", refused("unknown option '-platform'")},
                      Case{"borg0.bmp", 2, "", refused("unexpected argument 'borg0.bmp'")},
                      Case{"--help --bogus", 2, "", refused("unknown option '--bogus'")},
                      Case{"--record", 2, "", refused("option '--record' needs a file")},
                      Case{"--replay a.rec --record b.rec", 2, "",
                           refused("'--record' and '--replay' cannot be given together")},
                      Case{"--log out.log", 2, "", refused("'--log' goes with '--replay' or '--record'")},
                      Case{"--record a.rec --picture 3 a.png", 2, "", refused("'--picture' goes with '--replay'")},
                      Case{"--replay a.rec --picture 0 a.png", 2, "",
                           refused("option '--picture' needs a picture's number (from 1) and a "
                                   "file")}));

// The usage names every variable of the environment that the program itself
// reads, and the display and scale settings a player may want.
TEST(CommandLineHelp, NamesTheEnvironmentAndTheFiles)
{
    const Answer a = runWith("--help");
    for (const char* word :
         {"QT_SCALE_FACTOR", "QT_QPA_PLATFORM", "SDL_AUDIODRIVER", "PICOTAM_NO_ERROR_BOX", "PICOTAM_REPORT_FIRST_PAINT",
          "PICOTAM_EXIT_AFTER_FIRST_PAINT", "borg33.bmp", "pin.wav", "得点リセット", "current directory",
          "--record FILE", "--replay FILE", "--log OUT", "--picture N OUT.png"})
        EXPECT_NE(a.out.find(word), std::string::npos) << word;
}

}  // namespace
