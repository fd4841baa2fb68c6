// How the game's sound shows in a desktop mixer, checked against a real sound
// server: a PulseAudio daemon of the test's own (a null sink, a socket in a
// temporary folder), the real backend's player in a child process playing a
// loop on it, and pactl reading what the server knows of the stream. A
// server that does not start fails the test; the daemon and the player are
// always ended and the folder removed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using testsupport::readFile;
// The test's environment with the given entries replaced or added, and every
// variable that names a sound server, a driver or a stream removed first.
std::vector<std::string> environment(const std::vector<std::string>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        bool dropped = key.rfind("PULSE_", 0) == 0 || key.rfind("SDL_AUDIO", 0) == 0;
        for (const std::string& s : set)
            dropped = dropped || s.rfind(key + "=", 0) == 0;
        if (!dropped)
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// A child process; killed and reaped on destruction if still running. Its
// standard input and output are pipes to the test when asked for, else
// /dev/null; its standard error goes to a file. It dies with the test.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& errFile,
          bool pipeIn, bool pipeOut)
    {
        std::vector<std::string> a = argv, e = env;
        std::vector<char*> args, envp;
        for (auto& s : a)
            args.push_back(s.data());
        args.push_back(nullptr);
        for (auto& s : e)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if ((pipeIn && ::pipe2(in, O_CLOEXEC) != 0) || (pipeOut && ::pipe2(out, O_CLOEXEC) != 0))
            throw std::runtime_error("pipe");
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::setpgid(0, 0);  // stopped by a test: see testsupport::OwnProcessGroup
            ::dup2(pipeIn ? in[0] : null, 0);
            ::dup2(pipeOut ? out[1] : null, 1);
            ::dup2(err >= 0 ? err : null, 2);
            ::execvpe(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        for (int fd : {in[0], out[1], err, null})
            if (fd >= 0)
                ::close(fd);
        in_ = in[1];
        out_ = out[0];
        if (pid_ < 0) {
            closeInput();
            if (out_ >= 0)
                ::close(out_);
            throw std::runtime_error("fork");
        }
    }
    ~Child()
    {
        closeInput();
        if (out_ >= 0)
            ::close(out_);
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running() { return poll(0ms); }
    void closeInput()
    {
        if (in_ >= 0)
            ::close(in_);
        in_ = -1;
    }

    // Writes a line to its standard input.
    bool writeLine(const std::string& line)
    {
        const std::string text = line + "\n";
        return in_ >= 0 && ::write(in_, text.data(), text.size()) == ssize_t(text.size());
    }

    // A line of its output, or nothing if none came within the limit.
    std::optional<std::string> readLine(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + testsupport::stretched(limit);
        for (;;) {
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(int(left)))
                return std::nullopt;
        }
    }
    // All of its output up to its end.
    std::string readAll(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + testsupport::stretched(limit);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(int(left)))
                return std::exchange(buffer_, {});
        }
    }

    // Waits for the end; kills it after the limit (stretched as the test run
    // asks). The wait status, or nothing if it had to be killed.
    std::optional<int> wait(std::chrono::milliseconds limit)
    {
        return waitUntil(Clock::now() + testsupport::stretched(limit));
    }
    std::optional<int> waitUntil(Clock::time_point end)
    {
        if (status_)
            return status_;
        while (Clock::now() < end)
            if (!poll(20ms))
                return status_;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        status_ = -1;
        return std::nullopt;
    }

private:
    // Whether it still runs after waiting up to the given time.
    bool poll(std::chrono::milliseconds wait)
    {
        if (status_)
            return false;
        const auto end = Clock::now() + wait;
        for (;;) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = st;
                return false;
            }
            if (Clock::now() >= end)
                return true;
            std::this_thread::sleep_for(5ms);
        }
    }
    bool readSome(int ms)
    {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer_.append(chunk, std::size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::optional<int> status_;
    std::string buffer_;
};

std::string describeStatus(std::optional<int> st)
{
    if (!st)
        return "killed after the time limit";
    if (WIFEXITED(*st))
        return "exit " + std::to_string(WEXITSTATUS(*st));
    return "signal " + std::to_string(WTERMSIG(*st));
}

// A PulseAudio daemon with one null sink, listening on a socket in a
// temporary folder that is also its home and runtime folder. Ended and the
// folder removed on destruction.
class SoundServer {
public:
    SoundServer()
    {
        std::string pattern = (fs::temp_directory_path() / "picotam-pulse-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp");
        dir_ = pattern;
        fs::create_directory(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);  // as a runtime folder must be
        std::ofstream(dir_ / "server.pa")
            << "load-module module-null-sink sink_name=picotam_test\n"
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket().string() << "\n";
    }
    ~SoundServer()
    {
        if (daemon_ && daemon_->running()) {
            ::kill(daemon_->pid(), SIGTERM);
            daemon_->wait(5s);
        }
        daemon_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    const fs::path& dir() const { return dir_; }
    pid_t daemonPid() const { return daemon_ ? daemon_->pid() : -1; }
    fs::path socket() const { return dir_ / "native"; }
    std::string address() const { return "unix:" + socket().string(); }

    // What every process of the test that talks to the server has: its home
    // and runtime folder in the temporary one, so none of them writes
    // anywhere else, and the server's address.
    std::vector<std::string> clientEnvironment(std::vector<std::string> more = {}) const
    {
        more.push_back("HOME=" + dir_.string());
        more.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run").string());
        more.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
        more.push_back("PULSE_SERVER=" + address());
        return environment(more);
    }

    // What `pactl <args>` prints, with an error instead when it fails.
    struct Pactl {
        std::string out, error;
    };
    Pactl pactl(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv{"pactl"};
        argv.insert(argv.end(), args.begin(), args.end());
        const fs::path err = dir_ / "pactl.err";
        Child child(argv, clientEnvironment({"LC_ALL=C.UTF-8"}), err, false, true);
        Pactl result{child.readAll(10s), {}};
        const std::optional<int> st = child.wait(5s);
        if (!st || !WIFEXITED(*st) || WEXITSTATUS(*st) != 0)
            result.error = "pactl: " + describeStatus(st) + "\n" + readFile(err);
        return result;
    }

    // Starts the daemon and waits until its socket answers and its sink is
    // there (a module that fails to load leaves the daemon running without
    // it). An empty string on success, else what went wrong with the
    // daemon's own messages.
    std::string start(std::chrono::milliseconds limit = 15s)
    {
        if (socket().string().size() >= sizeof(sockaddr_un::sun_path))
            return "the socket path " + socket().string() + " is too long";
        const fs::path log = dir_ / "server.log";
        try {
            // As root the daemon only warns that it is meant for system
            // mode, and runs as any user's would.
            daemon_ = std::make_unique<Child>(
                std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                         "--use-pid-file=no", "--realtime=no", "--high-priority=no",
                                         "--log-target=stderr", "-F", (dir_ / "server.pa").string()},
                clientEnvironment(), log, false, false);
        } catch (const std::exception& e) {
            return std::string("cannot start pulseaudio: ") + e.what();
        }
        const auto end = Clock::now() + testsupport::stretched(limit);
        while (Clock::now() < end) {
            if (!daemon_->running()) {
                const std::optional<int> st = daemon_->wait(0ms);
                const bool missing = st && WIFEXITED(*st) && WEXITSTATUS(*st) == 127;
                return "pulseaudio ended before its socket answered (" + describeStatus(st) +
                       (missing ? ": is it installed? scripts/setup test installs it" : "") + "); its messages:\n" +
                       readFile(log);
            }
            if (answers()) {
                const Pactl info = pactl({"info"});
                if (info.error.empty() && info.out.find("Default Sink: picotam_test\n") != std::string::npos)
                    return {};
                return "pulseaudio runs without its sink:\n" + info.out + info.error + "its messages:\n" +
                       readFile(log);
            }
            std::this_thread::sleep_for(20ms);
        }
        return "pulseaudio's socket did not answer within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s; its messages:\n" +
               readFile(log);
    }

private:
    bool answers() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket().c_str(), sizeof addr.sun_path - 1);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    fs::path dir_;
    std::unique_ptr<Child> daemon_;
};

using Properties = std::map<std::string, std::string>;

// The properties of each stream in `pactl list sink-inputs`.
std::vector<Properties> sinkInputs(const std::string& listing)
{
    std::vector<Properties> inputs;
    std::istringstream in(listing);
    std::string line;
    bool inProperties = false;
    while (std::getline(in, line)) {
        if (line.rfind("Sink Input #", 0) == 0) {
            inputs.emplace_back();
            inProperties = false;
        } else if (line == "\tProperties:") {
            inProperties = true;
        } else if (inProperties && !inputs.empty() && line.rfind("\t\t", 0) == 0) {
            const auto eq = line.find(" = \"");
            if (eq != std::string::npos && line.back() == '"')
                inputs.back()[line.substr(2, eq - 2)] = line.substr(eq + 4, line.size() - eq - 5);
        } else {
            inProperties = false;
        }
    }
    return inputs;
}

struct Case {
    const char* name;
    std::vector<std::string> userEnvironment;  // what the player's user has set
    const char* application;
    const char* stream;
    const char* role;
};

TEST(SoundStream, ShowsInTheMixerUnderTheGamesNamesUnlessTheUserChoseOthers)
{
    const Case cases[] = {
        {"the game's own names", {}, "ピコタム", "効果音", "game"},
        {"the user's names win",
         {"SDL_AUDIO_DEVICE_APP_NAME=My Picotam", "SDL_AUDIO_DEVICE_STREAM_NAME=Beeps",
          "SDL_AUDIO_DEVICE_STREAM_ROLE=music"},
         "My Picotam",
         "Beeps",
         "music"},
        {"the user's application name and role the other ways",
         {"SDL_APP_NAME=Picotam Arcade", "PULSE_PROP_media.role=production"},
         "Picotam Arcade",
         "効果音",
         "production"},
    };

    SoundServer server;
    const std::string failure = server.start();
    ASSERT_TRUE(failure.empty()) << "no sound server for the mixer check: " << failure;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = c.userEnvironment;
        env.push_back("SDL_AUDIODRIVER=pulseaudio");
        const fs::path playerErr = server.dir() / "player.err";
        Child player({PICOTAM_SOUND_PLAYER}, server.clientEnvironment(env), playerErr, true, true);
        const std::optional<std::string> ready = player.readLine(20s);
        ASSERT_EQ(ready.value_or("(nothing)"), "playing")
            << "the player did not play on the server ("
            << (player.running() ? "still running" : describeStatus(player.wait(0ms))) << "); its messages:\n"
            << readFile(playerErr);

        const auto [listing, error] = server.pactl({"list", "sink-inputs"});
        ASSERT_TRUE(error.empty()) << error;

        const std::vector<Properties> inputs = sinkInputs(listing);
        ASSERT_EQ(inputs.size(), 1u) << listing;
        Properties p = inputs[0];
        EXPECT_EQ(p["application.process.id"], std::to_string(player.pid())) << listing;
        EXPECT_EQ(p["application.name"], c.application) << listing;
        EXPECT_EQ(p["media.name"], c.stream) << listing;
        EXPECT_EQ(p["media.role"], c.role) << listing;

        // The player ends cleanly once told to (under the sanitizers, this
        // is also where a finding in it shows).
        player.closeInput();
        const std::optional<int> playerStatus = player.wait(20s);
        EXPECT_TRUE(playerStatus && WIFEXITED(*playerStatus) && WEXITSTATUS(*playerStatus) == 0)
            << "player: " << describeStatus(playerStatus) << "; its messages:\n"
            << readFile(playerErr);
    }
}

// On a quiet stage the game's stream leaves the sound server, so nothing
// keeps the sound card busy, and the next sound brings it back at once: the
// player, told to close its device after 400 ms of silence, stops its loop;
// the stream goes; each of three sounds then reopens it and is heard. The
// delays from request to sound are printed (scripts/bench measures them).
TEST(SoundStream, OnAQuietStageTheStreamGoesAndTheNextSoundBringsItBack)
{
    SoundServer server;
    const std::string failure = server.start();
    ASSERT_TRUE(failure.empty()) << "no sound server: " << failure;
    const fs::path playerErr = server.dir() / "player.err";
    Child player({PICOTAM_SOUND_PLAYER, "--idle-ms", "400"}, server.clientEnvironment({"SDL_AUDIODRIVER=pulseaudio"}),
                 playerErr, true, true);
    ASSERT_EQ(player.readLine(20s).value_or("(nothing)"), "playing") << readFile(playerErr);
    auto streams = [&] {
        const auto [listing, error] = server.pactl({"list", "sink-inputs"});
        EXPECT_TRUE(error.empty()) << error;
        return sinkInputs(listing).size();
    };
    EXPECT_EQ(streams(), 1u);

    ASSERT_TRUE(player.writeLine("stop"));
    ASSERT_EQ(player.readLine(20s).value_or("(nothing)"), "idle") << readFile(playerErr);
    EXPECT_EQ(streams(), 0u) << "the closed device's stream is still on the server";

    std::string delays;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(player.writeLine("play"));
        const std::string answer = player.readLine(20s).value_or("(nothing)");
        ASSERT_EQ(answer.rfind("started ", 0), 0u) << answer << "; its messages:\n" << readFile(playerErr);
        const long long us = std::stoll(answer.substr(8));
        // A null sink renders in clocked blocks of up to 2 s while no stream
        // asks for less, and a new stream's first period may wait for the
        // block under way to end; nothing on the game's side waits longer.
        EXPECT_LT(std::chrono::microseconds(us), testsupport::stretched(2500ms))
            << "the sound waited for something other than the device";
        EXPECT_EQ(streams(), 1u);
        char ms[32];
        std::snprintf(ms, sizeof ms, "%s%.1f ms", delays.empty() ? "" : ", ", double(us) / 1000);
        delays += ms;
        // The stream goes 400 ms after the tone ends (a null sink plays the
        // first moments of a new stream in one block of up to 2 s).
        ASSERT_TRUE(player.writeLine("stop"));
        ASSERT_EQ(player.readLine(20s).value_or("(nothing)"), "idle") << readFile(playerErr);
        EXPECT_EQ(streams(), 0u);
    }
    std::printf("request to first sound after a reopen: %s\n", delays.c_str());

    player.closeInput();
    const std::optional<int> status = player.wait(20s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "player: " << describeStatus(status) << "; its messages:\n"
        << readFile(playerErr);
}

// A sound server that stops answering once the game has its device open (a
// paused or stuck server: here the daemon stopped with SIGSTOP) holds up
// neither the player's end nor the game's: the sound player's close and the
// real program's end request both finish within 2 s (on an idle machine;
// the test run stretches the limit for a loaded one). The audio library's
// thread waits on the server for ever; nothing on the way out may wait on it.
TEST(SoundStream, AStalledServerHoldsUpNeitherThePlayersCloseNorTheGamesEnd)
{
    SoundServer server;
    const std::string failure = server.start();
    ASSERT_TRUE(failure.empty()) << "no sound server: " << failure;
    const std::vector<std::string> env =
        server.clientEnvironment({"SDL_AUDIODRIVER=pulseaudio", "QT_QPA_PLATFORM=offscreen", "PICOTAM_NO_ERROR_BOX=1"});
    testsupport::AssetCopy folder;
    const fs::path playerErr = server.dir() / "player.err";
    const fs::path gameErr = server.dir() / "game.err";
    Child player({PICOTAM_SOUND_PLAYER}, env, playerErr, true, true);
    ASSERT_EQ(player.readLine(20s).value_or("(nothing)"), "playing") << readFile(playerErr);
    Child game({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\"", folder.path().string(), PICOTAM_BINARY}, env, gameErr,
               false, false);
    // Both streams are on the server before it stops.
    const auto end = Clock::now() + 20s;
    std::size_t streams = 0;
    while (Clock::now() < end && (streams = sinkInputs(server.pactl({"list", "sink-inputs"}).out).size()) < 2)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(streams, 2u) << "the game's stream did not show; its messages:\n" << readFile(gameErr);

    ::kill(server.daemonPid(), SIGSTOP);
    std::this_thread::sleep_for(500ms);  // the devices' buffers fill, their threads wait on the server
    const auto closing = Clock::now();
    player.closeInput();
    ::kill(game.pid(), SIGTERM);
    // Both end within 2 s; the address sanitizer's leak check at exit takes
    // a second or more of its own.
#if defined(__SANITIZE_ADDRESS__)
    constexpr auto kEndLimit = 5s;
#else
    constexpr auto kEndLimit = 2s;
#endif
    const auto deadline = closing + testsupport::stretched(kEndLimit);
    const std::optional<int> playerStatus = player.waitUntil(deadline);
    const std::optional<int> gameStatus = game.waitUntil(deadline);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closing).count();
    ::kill(server.daemonPid(), SIGCONT);
    EXPECT_TRUE(playerStatus && WIFEXITED(*playerStatus) && WEXITSTATUS(*playerStatus) == 0)
        << "player: " << describeStatus(playerStatus) << "; its messages:\n"
        << readFile(playerErr);
    EXPECT_TRUE(gameStatus && WIFEXITED(*gameStatus) && WEXITSTATUS(*gameStatus) == 0)
        << "game: " << describeStatus(gameStatus) << "; its messages:\n"
        << readFile(gameErr);
    std::printf("both ended %lld ms after the end requests\n", static_cast<long long>(took));
}

}  // namespace
