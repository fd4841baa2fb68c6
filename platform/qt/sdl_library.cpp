/*
 * Opens SDL at run time with dlopen and fills one table of function pointers through dlsym. The
 * outcome, a full table or none, is settled once per process and shared by every caller.
 */
#include "platform/qt/sdl_library.h"

#include <dlfcn.h>

#include <optional>

namespace platform::qt {

namespace {

// Function is deduced from the table's member, so the cast follows SDL's own declaration; nothing
// checks that the name given belongs to that member.
template <typename Function> bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<SdlLibrary> load()
{
    // Kept for the rest of the program: the library's threads may outlive
    // the player.
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::nullopt;
    SdlLibrary l;
    const bool all =
        find(library, "SDL_InitSubSystem", l.InitSubSystem) && find(library, "SDL_QuitSubSystem", l.QuitSubSystem) &&
        find(library, "SDL_OpenAudioDevice", l.OpenAudioDevice) &&
        find(library, "SDL_CloseAudioDevice", l.CloseAudioDevice) &&
        find(library, "SDL_PauseAudioDevice", l.PauseAudioDevice) &&
        find(library, "SDL_LockAudioDevice", l.LockAudioDevice) &&
        find(library, "SDL_UnlockAudioDevice", l.UnlockAudioDevice) &&
        find(library, "SDL_GetAudioDeviceStatus", l.GetAudioDeviceStatus) &&
        find(library, "SDL_ClearError", l.ClearError) && find(library, "SDL_GetHint", l.GetHint) &&
        find(library, "SDL_SetHint", l.SetHint) && find(library, "SDL_SetHintWithPriority", l.SetHintWithPriority) &&
        find(library, "SDL_TLSCleanup", l.TLSCleanup);
    // One absent function rejects the whole table, so callers test a single pointer rather than
    // each member.
    if (!all)
        return std::nullopt;
    return l;
}

}  // namespace

const SdlLibrary* sdlLibrary()
{
    // Threads calling together wait for one load; a failure is kept too, and later calls do not
    // retry.
    static const std::optional<SdlLibrary> library = load();
    return library ? &*library : nullptr;
}

}  // namespace platform::qt
