// The page around the game (shell/page.js) as the browser backend sees it:
// every call into JavaScript goes through here. Pictures cross as RGBA
// bytes; captions as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::web::page {

// -------------------------------------------------------------- the window

void setCaption(const std::string& caption);
void setClientSize(int width, int height);
void setEnabled(bool on);
void setHandCursor();
// Draws width x height RGBA pixels onto the board canvas at (0, 0).
void present(const std::uint8_t* rgba, int width, int height);
void showWindow();
void hideWindow();

// The glyph's see-through pixels have alpha 0. Returns nothing: buttons are
// numbered in the order they are added, from 0.
void addButton(int left, int top, int width, int height, const std::uint8_t* glyph, int glyphWidth, int glyphHeight);
void setButton(int index, bool visible, bool enabled, int top);
// What a screen reader calls the button.
void setButtonName(int index, const std::string& name);

// For screen readers: the board's name and description, and a notice the
// page's live region speaks politely.
void describeBoard(const std::string& name, const std::string& description);
void announce(const std::string& text);

// Menu items are numbered in the order they are added, from 0; parent -1
// adds an item of the menu bar.
void addMenuItem(int parent, const std::string& caption);
void setMenuItemEnabled(int index, bool on);

// Shows the picture centred and returns once the browser has painted it.
void showSplash(const std::uint8_t* rgba, int width, int height);
void releaseSplash();

// Opens the error box; errorOpen() holds until the player closes it.
void openError(const std::string& caption, const std::string& text);
bool errorOpen();

// The program has ended: the page says so.
void ended();

// -------------------------------------------------------------- the player

enum class EventKind : int { None = 0, Press = 1, Click = 2, Command = 3, Paint = 4, ErrorClosed = 5, Key = 6 };

// Press: a, b = board pixel, c = 0 left, 1 middle, 2 right. Click: a =
// button. Command: a = menu item. Key: a = the key's row in the key table
// (platform/keys.h; the game's keys come first, as platform::Key counts them).
struct Event {
    EventKind kind = EventKind::None;
    int a = 0;
    int b = 0;
    int c = 0;
};

// The oldest event the page has queued, if any.
bool takeEvent(Event& event);
// Whether the page has queued anything.
bool eventsPending();

// Rests in the browser's event loop until ms have passed (a negative ms:
// for as long as it takes) or the page queues an event. Other JavaScript
// (input, painting, sound) runs meanwhile.
void rest(double ms);
// Rests for 0 ms if the program has run for more than ms since it last
// rested: a long stretch of work comes in slices, and the browser draws and
// takes input between them.
void restAfter(double ms);

// The game's clock, in milliseconds: a monotonic clock that stands still
// while the page is hidden.
double clock();
// Milliseconds of the page's monotonic clock, hidden or not.
double wallClock();

// -------------------------------------------------------------- data files

// The site's pictures and sounds, as the page unpacked them: openFile gives
// a handle (negative: no file of that name), readFile reads at most cap
// bytes from where the last read of the handle ended and returns how many.
int openFile(const std::string& name);
std::uint64_t fileSize(int handle);
std::size_t readFile(int handle, std::uint8_t* into, std::size_t cap);
void closeFile(int handle);

// ------------------------------------------------------------------- sound

// Opens the page's audio output: the sample rate it plays at, or 0 without
// one. The page makes its audio context later (at the player's first press
// or key, or once the board is on the screen), then asks for mono float
// samples through picotam_fill_audio, and lets the output rest once
// picotam_audio_sounding has said no for a second. A context the browser
// refuses leaves the page asking for none.
int openAudio();
// A sound starts: the output runs again if it rested (once the player has
// let it run at all).
void wakeAudio();
// Lets the sound under way play out for ms, then closes the output.
void closeAudio(double ms);

}  // namespace platform::web::page
