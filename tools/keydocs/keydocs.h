// The lists of keys in the repository's files, made from the key table
// (platform/keys.h) and the lines of help (game/key_help.cpp): what
// scripts/keydocs writes and the KeyTable tests check.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace keydocs {

// A file that holds a list, and the list it should hold.
struct Made {
    std::string path;  // from the repository's root
    std::string list;
};

// Every such file with its list.
std::vector<Made> lists();

// The page's copy of the key table: keytable.js's rows.
std::string pageKeyRows();

// The lines between text's two markers (below), or nothing if it has none.
std::optional<std::string> listIn(const std::string& text);

// text with the lines between its two markers (a line that holds "keys made
// by scripts/keydocs" and, after it, one that holds "end of the keys made by
// scripts/keydocs") replaced by list; nothing if the markers are not there.
std::optional<std::string> withList(const std::string& text, const std::string& list);

}  // namespace keydocs
