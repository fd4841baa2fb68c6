// Preloaded into the real program: a system without the audio library (no
// libsdl2 installed), where opening it by name fails as dlopen then does.
// Says so on standard error, so that a test sees the game asked for it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

extern "C" void* dlopen(const char* file, int mode)
{
    if (file != nullptr && std::strstr(file, "libSDL2") != nullptr) {
        constexpr char kSaid[] = "no_audio_library: refused libSDL2\n";
        (void)!::write(2, kSaid, sizeof kSaid - 1);
        return nullptr;
    }
    using Open = void* (*)(const char*, int);
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    return real(file, mode);
}
