// The toolkit's keys as the game's (the key table in platform/keys.h), and
// the keys held down, so that a key counts once from its press to its
// release whatever the toolkit calls a repeat. The window's use of them (the
// input gate, the focus) is in qt_keyboard.cpp too.
#pragma once

#include <QEvent>
#include <QKeyEvent>

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/keys.h"
#include "platform/platform.h"

namespace platform::qt {

// The row of the key table a key event is, if any: the toolkit's keys for
// ours (Return and the keypad's Enter are Enter, the top row's digits and
// the keypad's alike), with no modifier the row refuses.
const KeyRow* tableKey(const QKeyEvent& event);
// The key the game takes for a key event, if any.
std::optional<Key> gameKey(const QKeyEvent& event);
// F10 alone: into the menu bar, and out of it again.
bool isMenuKey(const QKeyEvent& event);
// The keys a push button would press itself with (Select is Space on some
// keypads), with or without modifiers: the picture buttons never take them.
bool pressesAButton(int key);
// A press, release, key or touch of the player's (not a paint, a move).
bool isPlayerInput(QEvent::Type type);

// Which keys are down.
class HeldKeys {
public:
    // Notes a press or a release; true for a press that starts a hold.
    bool note(const QKeyEvent& event);
    // Every key counts as released (the focus left the window).
    void releaseAll();

private:
    // A key by its native scan code, or by the toolkit's key where the
    // event has none (an event made by a program).
    using Id = std::pair<bool, int>;
    static Id idOf(const QKeyEvent& event);

    std::set<Id> down_;
    std::map<Id, quint64> releasedAt_;
};

}  // namespace platform::qt
