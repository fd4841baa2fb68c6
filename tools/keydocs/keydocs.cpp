#include "tools/keydocs/keydocs.h"

#include "game/key_help.h"
#include "platform/keys.h"

namespace keydocs {

std::string pageKeyRows()
{
    std::string rows;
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

std::optional<std::string> withList(const std::string& text, const std::string& list)
{
    const std::size_t begin = text.find("keys made by scripts/keydocs");
    if (begin == std::string::npos)
        return std::nullopt;
    const std::size_t end = text.find("end of the keys made by scripts/keydocs", begin);
    const std::size_t from = text.find('\n', begin);
    if (end == std::string::npos || from == std::string::npos || from > end)
        return std::nullopt;
    const std::size_t to = text.rfind('\n', end);
    return text.substr(0, from + 1) + list + text.substr(to + 1);
}

}  // namespace keydocs
