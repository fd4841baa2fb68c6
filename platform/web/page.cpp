/*
 * Carries the program's calls across to the page's JavaScript and the page's answers back. Each
 * wrapper in the namespace hands plain numbers and pointers to an EM_JS function, which turns
 * pointers into strings or byte arrays and calls the global picotamPage. Two of the calls, for the
 * splash picture and for resting, are asynchronous: the C++ stack is suspended until the page's
 * promise settles, and other JavaScript runs meanwhile. Input travels the other way by polling,
 * one queued event for each takeEvent. The only state kept here is the time of the last rest,
 * which rest sets and restAfter reads.
 */
#include "platform/web/page.h"

#include <emscripten.h>

// The page object is a global of shell/page.js, loaded before the program.
// HEAPU8 is read inside these functions: memory may have grown since the
// last call.

// clang-format off
EM_JS(void, picotam_js_set_caption, (const char* caption), { picotamPage.setCaption(UTF8ToString(caption)); });
EM_JS(void, picotam_js_set_client_size, (int width, int height), { picotamPage.setClientSize(width, height); });
// Truth values cross as 0 or 1; `!= 0` makes real JavaScript booleans of them, and answers such as
// errorOpen come back as 0 or 1 in the same way.
EM_JS(void, picotam_js_set_enabled, (int on), { picotamPage.setEnabled(on != 0); });
EM_JS(void, picotam_js_set_hand_cursor, (), { picotamPage.setHandCursor(); });
// subarray is a view of the program's memory, not a copy, so the pixels are good only while the
// caller's buffer lives and the memory does not grow.
EM_JS(void, picotam_js_present, (const std::uint8_t* rgba, int width, int height), {
    picotamPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, picotam_js_show_window, (), { picotamPage.showWindow(); });
EM_JS(void, picotam_js_hide_window, (), { picotamPage.hideWindow(); });
// slice copies the glyph, so the caller may free or reuse its buffer after the call. At 4 bytes a
// pixel, a 16 x 16 glyph takes 1024 bytes.
EM_JS(void, picotam_js_add_button,
      (int left, int top, int width, int height, const std::uint8_t* glyph, int glyphWidth, int glyphHeight), {
    picotamPage.addButton(left, top, width, height, HEAPU8.slice(glyph, glyph + glyphWidth * glyphHeight * 4),
                          glyphWidth, glyphHeight);
});
EM_JS(void, picotam_js_set_button, (int index, int visible, int enabled, int top), {
    picotamPage.setButton(index, visible != 0, enabled != 0, top);
});
EM_JS(void, picotam_js_set_button_name, (int index, const char* name), {
    picotamPage.setButtonName(index, UTF8ToString(name));
});
EM_JS(void, picotam_js_describe_board, (const char* name, const char* description), {
    picotamPage.describeBoard(UTF8ToString(name), UTF8ToString(description));
});
EM_JS(void, picotam_js_announce, (const char* text), { picotamPage.announce(UTF8ToString(text)); });
EM_JS(void, picotam_js_add_menu_item, (int parent, const char* caption), {
    picotamPage.addMenuItem(parent, UTF8ToString(caption));
});
EM_JS(void, picotam_js_set_menu_item_enabled, (int index, int on), { picotamPage.setMenuItemEnabled(index, on != 0); });
// The picture is copied before the await: while the program is suspended other JavaScript runs,
// and a view of the heap would go stale if the memory grew.
EM_ASYNC_JS(void, picotam_js_show_splash, (const std::uint8_t* rgba, int width, int height), {
    await picotamPage.showSplash(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, picotam_js_release_splash, (), { picotamPage.releaseSplash(); });
EM_JS(void, picotam_js_open_error, (const char* caption, const char* text), {
    picotamPage.openError(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(int, picotam_js_error_open, (), { return picotamPage.errorOpen() ? 1 : 0; });
EM_JS(void, picotam_js_ended, (), { picotamPage.ended(); });
// HEAP32 counts in 4-byte integers, hence out >> 2: address 4096 is element 1024. The page's event
// must be a sequence of at most four numbers, since the caller has room for no more. With no
// event, out is left untouched.
EM_JS(int, picotam_js_take_event, (int* out), {
    const event = picotamPage.takeEvent();
    if (!event)
        return 0;
    HEAP32.set(event, out >> 2);
    return 1;
});
EM_JS(int, picotam_js_events_pending, (), { return picotamPage.eventsPending() ? 1 : 0; });
EM_ASYNC_JS(void, picotam_js_rest, (double ms), { await picotamPage.rest(ms); });
EM_JS(double, picotam_js_clock, (), { return picotamPage.clock(); });
EM_JS(double, picotam_js_wall_clock, (), { return performance.now(); });
EM_JS(int, picotam_js_open_audio, (), { return picotamPage.openAudio(); });
EM_JS(void, picotam_js_wake_audio, (), { picotamPage.wakeAudio(); });
EM_JS(void, picotam_js_close_audio, (double ms), { picotamPage.closeAudio(ms); });
EM_JS(int, picotam_js_open_file, (const char* name), { return picotamPage.openFile(UTF8ToString(name)); });
// Sizes cross as doubles, which hold whole numbers exactly up to 2^53, where an int would end at 2
// GiB.
EM_JS(double, picotam_js_file_size, (int handle), { return picotamPage.fileSize(handle); });
// Here the view is wanted: the page writes the bytes straight into the caller's buffer, which must
// have room for cap bytes.
EM_JS(double, picotam_js_read_file, (int handle, std::uint8_t* into, double cap), {
    return picotamPage.readFile(handle, HEAPU8.subarray(into, into + cap));
});
EM_JS(void, picotam_js_close_file, (int handle), { picotamPage.closeFile(handle); });
// clang-format on

namespace platform::web::page {

namespace {

// When the program last gave the browser a turn (the page's clock).
double lastRest = 0;

}  // namespace

void setCaption(const std::string& caption) { picotam_js_set_caption(caption.c_str()); }
void setClientSize(int width, int height) { picotam_js_set_client_size(width, height); }
void setEnabled(bool on) { picotam_js_set_enabled(on ? 1 : 0); }
void setHandCursor() { picotam_js_set_hand_cursor(); }
void present(const std::uint8_t* rgba, int width, int height) { picotam_js_present(rgba, width, height); }
void showWindow() { picotam_js_show_window(); }
void hideWindow() { picotam_js_hide_window(); }

void addButton(int left, int top, int width, int height, const std::uint8_t* glyph, int glyphWidth, int glyphHeight)
{
    picotam_js_add_button(left, top, width, height, glyph, glyphWidth, glyphHeight);
}

void setButton(int index, bool visible, bool enabled, int top)
{
    picotam_js_set_button(index, visible ? 1 : 0, enabled ? 1 : 0, top);
}

void setButtonName(int index, const std::string& name) { picotam_js_set_button_name(index, name.c_str()); }

void describeBoard(const std::string& name, const std::string& description)
{
    picotam_js_describe_board(name.c_str(), description.c_str());
}

void announce(const std::string& text) { picotam_js_announce(text.c_str()); }

void addMenuItem(int parent, const std::string& caption) { picotam_js_add_menu_item(parent, caption.c_str()); }
void setMenuItemEnabled(int index, bool on) { picotam_js_set_menu_item_enabled(index, on ? 1 : 0); }

// Returns only when the page's promise has settled. Unlike rest, it leaves lastRest alone, so a
// restAfter soon afterwards still counts from the rest before.
void showSplash(const std::uint8_t* rgba, int width, int height) { picotam_js_show_splash(rgba, width, height); }
void releaseSplash() { picotam_js_release_splash(); }

void openError(const std::string& caption, const std::string& text)
{
    picotam_js_open_error(caption.c_str(), text.c_str());
}

bool errorOpen() { return picotam_js_error_open() != 0; }
void ended() { picotam_js_ended(); }

// Fields arrive in the order kind, a, b, c: {1, 5, 7, 2} becomes a Press at board pixel (5, 7)
// with the right button. When the queue is empty, event keeps its old value.
bool takeEvent(Event& event)
{
    // Zeroed so that an event of fewer than four numbers reads 0 in the rest.
    int fields[4] = {};
    if (picotam_js_take_event(fields) == 0)
        return false;
    event = Event{EventKind(fields[0]), fields[1], fields[2], fields[3]};
    return true;
}

bool eventsPending() { return picotam_js_events_pending() != 0; }
void rest(double ms)
{
    picotam_js_rest(ms);
    // Taken after the wait, so that time spent resting does not count as work in restAfter.
    lastRest = wallClock();
}

// With ms = 50 and the last rest at 1000, a call at 1050 goes straight on and one at 1051 rests.
// It measures by the wall clock, as the game's clock stands still while the page is hidden.
void restAfter(double ms)
{
    if (wallClock() - lastRest > ms)
        rest(0);
}
double clock() { return picotam_js_clock(); }
double wallClock() { return picotam_js_wall_clock(); }
int openFile(const std::string& name) { return picotam_js_open_file(name.c_str()); }
// Expects a handle that openFile gave and that is not negative, as DataFile checks before asking.
std::uint64_t fileSize(int handle) { return std::uint64_t(picotam_js_file_size(handle)); }
std::size_t readFile(int handle, std::uint8_t* into, std::size_t cap)
{
    return std::size_t(picotam_js_read_file(handle, into, double(cap)));
}
void closeFile(int handle) { picotam_js_close_file(handle); }
int openAudio() { return picotam_js_open_audio(); }
void wakeAudio() { picotam_js_wake_audio(); }
void closeAudio(double ms) { picotam_js_close_audio(ms); }

}  // namespace platform::web::page
