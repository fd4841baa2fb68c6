/*
 * Pairs the files that hold a generated key list with the list each should have, and finds or
 * replaces such a list within a text. listIn() and withList() both take their bounds from
 * listPlace(), so what one reads is exactly what the other replaces. Everything here works on
 * strings; reading and writing the files is left to the caller.
 */
#include "tools/keydocs/keydocs.h"

#include <utility>

#include "game/key_help.h"
#include "platform/keys.h"

namespace keydocs {

std::string pageKeyRows()
{
    std::string rows;
    // The number written is the row's index in kKeyTable, counting skipped rows too, or -1 when
    // game is unset; reordering the table therefore changes the output.
    for (std::size_t i = 0; i < platform::kKeyTable.size(); ++i) {
        const platform::KeyRow& row = platform::kKeyTable[i];
        if (row.page)
            rows += "  '" + std::string(row.name) + "': [" + std::to_string(row.game ? int(i) : -1) + ", " +
                    (row.shift ? "true" : "false") + "],\n";
    }
    return rows;
}

std::vector<Made> lists()
{
    return {
        {"README.md", picotam::keysForReadme()},
        {"packaging/picotam.6.in", picotam::keysForManual()},
        {"platform/web/shell/index.html", picotam::keysForPage()},
        {"platform/web/shell/page/keytable.js", pageKeyRows()},
    };
}

namespace {

// Where the list in text starts and ends: after the line of the first
// marker, at the start of the line of the second.
std::optional<std::pair<std::size_t, std::size_t>> listPlace(const std::string& text)
{
    const std::size_t begin = text.find("keys made by scripts/keydocs");
    if (begin == std::string::npos)
        return std::nullopt;
    // The second marker contains the first one's words, so a text with only the end marker matches
    // above but finds nothing here.
    const std::size_t end = text.find("end of the keys made by scripts/keydocs", begin);
    const std::size_t from = text.find('\n', begin);
    if (end == std::string::npos || from == std::string::npos || from > end)
        return std::nullopt;
    // With "keys made by scripts/keydocs\nA\nend of the keys...", the newlines are at 28 and 30,
    // giving 29 and 31: the list is "A\n".
    return std::pair{from + 1, text.rfind('\n', end) + 1};
}

}  // namespace

std::optional<std::string> listIn(const std::string& text)
{
    const auto place = listPlace(text);
    if (!place)
        return std::nullopt;
    return text.substr(place->first, place->second - place->first);
}

std::optional<std::string> withList(const std::string& text, const std::string& list)
{
    const auto place = listPlace(text);
    if (!place)
        return std::nullopt;
    // list has to end in a newline, or its last line runs into the end marker's line.
    return text.substr(0, place->first) + list + text.substr(place->second);
}

}  // namespace keydocs
