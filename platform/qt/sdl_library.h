// The audio library, loaded when the sound device first opens rather than
// with the program. It brings some thirty libraries of its own (the sound
// servers' clients and their codecs, Wayland, DRM): loaded with the program
// they held up the first paint by about 8 ms, for a device that opens just
// after it.
#pragma once

#include <SDL.h>

namespace platform::qt {

// What the sound player calls, looked up by name in the loaded library.
struct SdlLibrary {
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&::SDL_LockAudioDevice) LockAudioDevice = nullptr;
    decltype(&::SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
    decltype(&::SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
    decltype(&::SDL_ClearError) ClearError = nullptr;
    decltype(&::SDL_GetHint) GetHint = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_SetHintWithPriority) SetHintWithPriority = nullptr;
    // Lets go of what the library keeps for the calling thread (its error
    // message), as it does by itself only for threads it started.
    decltype(&::SDL_TLSCleanup) TLSCleanup = nullptr;
};

// The library (SDL 2.0.16 or later, by its soname), loaded on the first
// call, from any thread; nullptr if it cannot be loaded or lacks a function,
// and then the game is silent.
const SdlLibrary* sdlLibrary();

}  // namespace platform::qt
