// The lists of keys a player reads: one line of help per place a key
// works, and the lists made from those lines for --help, the README, the
// manual page and the page's own list of keys.
//
// --help is made from these lines as it is printed. The README, the manual
// page and the page's list are files: `scripts/keydocs` writes their lists
// between the markers they carry, with the page's copy of the key table
// (keytable.js), and the KeyTable tests fail while a file differs. A new key
// is a row of the key table (platform/keys.h), its line here, the backends'
// translations, and `scripts/keydocs`.
//
// Plain C++, no toolkit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace picotam {

struct KeyHelp {
    // The keys, by the names the key table gives them ("Space", "1", "F10").
    std::vector<std::string_view> keys;
    std::string_view where;     // "the hammer board"
    std::string_view press;     // "the button in view (start, then hit)"
    std::string_view pageSays;  // the page's list, in Japanese: "ボタン"
    bool desktop;               // a key of the desktop window's (in --help and the manual page)
    bool page;                  // a key of the page's (in its list)
};

// Every line, in the order the lists show them; lines with the same keys
// stand together.
const std::vector<KeyHelp>& keyHelp();

// The lists, each as its file or --help holds it.
std::string keysForHelp();    // --help's lines, after its "Keys" heading
std::string keysForReadme();  // the README's table, heading rows and all
std::string keysForManual();  // the manual page's .TP entries
std::string keysForPage();    // the page's <dt>/<dd> lines

}  // namespace picotam
