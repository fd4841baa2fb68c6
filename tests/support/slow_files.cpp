// Preloaded into the real program: every game file (a name ending in .bmp or
// .wav) comes 1.5 s after it is asked for, as from a slow disk or a network
// share. With SLOW_FILES_UNTIL naming a file, game files come only once that
// file exists (it says so on standard error when the first waits): a
// start-up stalled for as long as a test wants. The waits go
// on through the signals that cut them short.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kDelayMs = 1500;

bool gameFile(const char* path)
{
    const std::size_t n = path != nullptr ? std::strlen(path) : 0;
    return n > 4 && (std::strcmp(path + n - 4, ".bmp") == 0 || std::strcmp(path + n - 4, ".wav") == 0);
}

void slowly(const char* path)
{
    if (!gameFile(path))
        return;
    if (const char* until = std::getenv("SLOW_FILES_UNTIL")) {
        static bool said = false;
        if (!said) {
            said = true;
            constexpr char kSaid[] = "slow_files: the game's files wait\n";
            (void)!::write(2, kSaid, sizeof kSaid - 1);
        }
        while (::access(until, F_OK) != 0) {
            timespec pause{0, 50'000'000};
            ::nanosleep(&pause, nullptr);
        }
        return;
    }
    timespec left{kDelayMs / 1000, (kDelayMs % 1000) * 1'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

template <typename Open> Open next(const char* name) { return reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name)); }

mode_t modeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode_t(va_arg(args, int)) : 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    slowly(path);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    slowly(path);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    slowly(path);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

}  // extern "C"
