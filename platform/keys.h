// Every key the game or its window answers to, on every backend, one row
// each: the game's keys (platform::Key, in the enum's order) and the
// window's own. Each backend translates its toolkit's keys to these rows and
// obeys what a row accepts: Ctrl, Alt and Meta never go with a key of the
// game's (they are the desktop's and the browser's), Shift only where the
// row says so (a digit that needs Shift on the player's layout, the ?
// itself). The recordings name keys by `word`. The lists of keys a player
// reads (--help, the manual page, the README, the page's list) are made
// from these rows and the lines of help in game/key_help.cpp, and so is the
// page's copy in platform/web/shell/page/keytable.js: scripts/keydocs
// writes the files, tests/headless/key_table_test.cpp checks them.
//
// Plain C++, no toolkit.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/controls.h"

namespace platform {

struct KeyRow {
    std::string_view name;  // as the documentation and the page write it: "Space", "1", "F10"
    std::string_view word;  // in a recording: "space", "1"
    std::optional<Key> game;
    bool shift;    // Shift with it is still this key
    bool desktop;  // the desktop window answers to it
    bool page;     // the page answers to it
};

inline constexpr std::array<KeyRow, 14> kKeyTable{{
    {"Space", "space", Key::Space, false, true, true},
    {"Enter", "enter", Key::Enter, false, true, true},
    {"1", "1", Key::Digit1, true, true, true},
    {"2", "2", Key::Digit2, true, true, true},
    {"3", "3", Key::Digit3, true, true, true},
    {"4", "4", Key::Digit4, true, true, true},
    {"5", "5", Key::Digit5, true, true, true},
    {"6", "6", Key::Digit6, true, true, true},
    {"7", "7", Key::Digit7, true, true, true},
    {"8", "8", Key::Digit8, true, true, true},
    {"9", "9", Key::Digit9, true, true, true},
    // The window's own: the menu bar; on the page, the mute and the help.
    {"F10", "f10", std::nullopt, false, true, true},
    {"M", "m", std::nullopt, true, false, true},
    {"?", "?", std::nullopt, true, false, true},
}};

// The game's keys: the first rows, in the enum's order.
inline constexpr int kGameKeyCount = int(Key::Digit9) + 1;

constexpr const KeyRow& keyRow(Key key) { return kKeyTable[std::size_t(key)]; }

// The row named name, if any.
constexpr const KeyRow* keyNamed(std::string_view name)
{
    for (const KeyRow& row : kKeyTable)
        if (row.name == name)
            return &row;
    return nullptr;
}

namespace key_table_checks {
constexpr bool gameKeysInEnumOrder()
{
    for (int i = 0; i < int(kKeyTable.size()); ++i)
        if (kKeyTable[std::size_t(i)].game.has_value() != (i < kGameKeyCount) ||
            (i < kGameKeyCount && int(*kKeyTable[std::size_t(i)].game) != i))
            return false;
    return true;
}
static_assert(gameKeysInEnumOrder(), "the game's keys are the table's first rows, in platform::Key's order");
}  // namespace key_table_checks

}  // namespace platform
