// The key table (platform/keys.h) is the one home of the game's keys: the
// game's enum follows it (a static_assert), the recordings name keys by it,
// and every list of keys a player reads (the README, the manual page,
// --help, the page's own list) and the page's copy of the table name
// exactly the keys it says, where it says. The lists in files are what
// scripts/keydocs writes from the table and the lines of help.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "app/command_line.h"
#include "app/form1.h"
#include "platform/keys.h"
#include "platform/recording.h"
#include "tests/support/game_fixture.h"
#include "tools/keydocs/keydocs.h"

namespace {

using platform::Key;
using platform::KeyRow;
using platform::kKeyTable;
using Names = std::set<std::string>;

// The lists are read from the source tree, one level above the assets directory.
const testsupport::fs::path kRoot = testsupport::fs::path(PICOTAM_ASSETS_DIR) / "..";

// The keys a list's key column names: "Space, Enter", "1, 2, 3", "1 to 7",
// "1〜3", the page's "スペース／エンター".
Names keysNamed(const std::string& column)
{
    // A std::regex over char works byte by byte, so 、 and ／, several bytes long in UTF-8, stand as
    // alternatives in a group; in a bracket class their bytes would match one at a time and cut
    // names apart. The same goes for 〜 in the range.
    static const std::regex separator(R"(\s*(,|、|／)\s*)");
    static const std::regex range(R"((\d)\s*(?:to|〜)\s*(\d))");
    Names names;
    // The -1 asks for the text between the separators instead of the separators themselves, so
    // "Space, Enter" gives "Space" and "Enter".
    for (std::sregex_token_iterator it(column.begin(), column.end(), separator, -1), end; it != end; ++it) {
        std::string name = std::regex_replace(it->str(), std::regex(R"(^\s+|\s+$)"), "");
        std::smatch m;
        // The range must fill the whole piece and its ends are single digits: "1 to 3" inserts 1,
        // 2 and 3, while "10 to 12" would not match and would be kept as one name.
        if (std::regex_match(name, m, range)) {
            for (int d = std::stoi(m[1]); d <= std::stoi(m[2]); ++d)
                names.insert(std::to_string(d));
        } else if (name == "スペース") {
            // The page's Japanese names are turned into the table's, so that all lists can be
            // compared with the same set.
            names.insert("Space");
        } else if (name == "エンター") {
            names.insert("Enter");
        } else if (!name.empty()) {
            names.insert(name);
        }
    }
    return names;
}

// The key column of each line of text that matches line (its first group).
Names keysOfLines(const std::string& text, const std::regex& line)
{
    Names names;
    // The result is a set, so neither the order of the lines nor a repeated key counts.
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
        names.merge(keysNamed((*it)[1].str()));
    return names;
}

// text from the line that holds `from` up to the first line that holds `to`.
std::string section(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t start = text.find(from);
    if (start == std::string::npos)
        return "";
    // The search starts past `from`, so that a `to` occurring within it does not end the section
    // at once. Without a `to` the section runs to the end of the text; without a `from` it is
    // empty and names no keys.
    const std::size_t stop = text.find(to, start + from.size());
    return text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
}

// What a list must name: every key some stage takes, and the window's own
// keys of the backends it is about.
Names wanted(bool desktop, bool page)
{
    Names names;
    // The stages' keys come from keysInUse and not from the table, so a game row that no stage
    // takes is not asked for. The loop below adds just the rows with game false: wanted(true,
    // false) is the stages' keys plus the desktop window's own.
    for (const Key key : picotam::TForm1::keysInUse())
        names.insert(std::string(platform::keyRow(key).name));
    for (const KeyRow& row : kKeyTable)
        if (!row.game && ((desktop && row.desktop) || (page && row.page)))
            names.insert(std::string(row.name));
    return names;
}

std::string listed(const Names& names)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : " ") + n;
    return text;
}

TEST(KeyTable, EveryListOfKeysNamesTheKeysOfTheTable)
{
    std::ostringstream help, none;
    const char* const argv[] = {"picotam", "--help"};
    ASSERT_EQ(picotam::answerCommandLine(2, argv, help, none), 0);
    const std::string readme = testsupport::readFile(kRoot / "README.md");
    const std::string manual = testsupport::readFile(kRoot / "packaging" / "picotam.6.in");
    const std::string page = testsupport::readFile(kRoot / "platform" / "web" / "shell" / "index.html");

    struct List {
        const char* where;
        Names names;
        Names want;
    };
    // The first group of each pattern is the key column. The README's section starts at the
    // table's header and the pattern needs a newline before the bar, so the header is not read as
    // a key. In --help the column ends at the first two spaces in a row, so the single space in
    // "Space, Enter" does not cut it.
    const std::vector<List> lists{
        {"the README's table of keys",
         keysOfLines(section(readme, "| keys | where | press |", "\n\n"), std::regex(R"(\n\| ([^|]+?) \|)")),
         wanted(true, true)},
        {"--help's keys", keysOfLines(section(help.str(), "\nKeys (", "\n\n"), std::regex(R"(\n  (\S.*?)  )")),
         wanted(true, false)},
        {"the manual page's keys", keysOfLines(section(manual, ".SS Keys", ".SH"), std::regex(R"(\n\.B (.+))")),
         wanted(true, false)},
        {"the page's list of keys", keysOfLines(section(page, "id=\"help\"", "</dl>"), std::regex(R"(<dt>(.+?)</dt>)")),
         wanted(false, true)},
    };
    for (const List& list : lists)
        EXPECT_EQ(list.names, list.want)
            << list.where << " names the keys " << listed(list.names)
            << "; the key table (platform/keys.h) and the stages' keys (game/keys.cpp) say " << listed(list.want);
}

TEST(KeyTable, EveryFileHoldsTheListTheTableAndTheLinesOfHelpMake)
{
    for (const keydocs::Made& made : keydocs::lists()) {
        const std::optional<std::string> list = keydocs::listIn(testsupport::readFile(kRoot / made.path));
        // An ASSERT and not an EXPECT, since *list below must not be read from an empty optional.
        ASSERT_TRUE(list.has_value()) << made.path << " lacks the markers of its list of keys";
        EXPECT_EQ(*list, made.list) << made.path
                                    << "'s list of keys is not what the key table (platform/keys.h) and the lines of "
                                       "help (game/key_help.cpp) make: run scripts/keydocs";
    }
}

TEST(KeyTable, ScriptsKeydocsReplacesOnlyWhatLiesBetweenTheMarkers)
{
    const std::string stale = "before\n<!-- keys made by scripts/keydocs -->\n| Q | old |\n"
                              "<!-- end of the keys made by scripts/keydocs -->\nafter\n";
    // One old row gives way to two new ones, while the marker lines and the text before and after
    // them stay as they were.
    EXPECT_EQ(keydocs::withList(stale, "| R | new |\n| S | new |\n"),
              "before\n<!-- keys made by scripts/keydocs -->\n| R | new |\n| S | new |\n"
              "<!-- end of the keys made by scripts/keydocs -->\nafter\n");
    EXPECT_EQ(keydocs::listIn(stale), "| Q | old |\n");
    EXPECT_EQ(keydocs::withList("no markers\n", "| R |\n"), std::nullopt) << "a file without markers is refused";
    EXPECT_EQ(
        keydocs::withList("<!-- end of the keys made by scripts/keydocs -->\n<!-- keys made by scripts/keydocs -->\n",
                          "| R |\n"),
        std::nullopt)
        << "markers the wrong way round are refused";
}

TEST(KeyTable, ThePagesCopyHasEveryRowThePageAnswersTo)
{
    const std::string copy = testsupport::readFile(kRoot / "platform" / "web" / "shell" / "page" / "keytable.js");
    std::map<std::string, std::pair<int, bool>> rows;
    const std::regex row(R"(\n  '([^']+)': \[(-?\d+), (true|false)\],)");
    for (std::sregex_iterator it(copy.begin(), copy.end(), row), end; it != end; ++it)
        rows[(*it)[1].str()] = {std::stoi((*it)[2].str()), (*it)[3].str() == "true"};

    std::map<std::string, std::pair<int, bool>> want;
    // A game key's number is its index in the whole table, so a row the page does not answer to is
    // left out but still counts: a game row at index 4 stays 4 even if row 3 is skipped. The
    // window's own keys get -1.
    for (std::size_t i = 0; i < kKeyTable.size(); ++i)
        if (kKeyTable[i].page)
            want[std::string(kKeyTable[i].name)] = {kKeyTable[i].game ? int(i) : -1, kKeyTable[i].shift};
    for (const auto& [name, value] : want) {
        const auto found = rows.find(name);
        if (found == rows.end()) {
            ADD_FAILURE() << "keytable.js has no row for " << name << " (platform/keys.h: the page answers to it)";
            continue;
        }
        EXPECT_EQ(found->second.first, value.first) << "keytable.js numbers " << name << " " << found->second.first
                                                    << "; it is row " << value.first << " of the key table";
        EXPECT_EQ(found->second.second, value.second)
            << "keytable.js says Shift " << (found->second.second ? "goes" : "does not go") << " with " << name
            << "; the key table says otherwise";
    }
    // The loop above finds rows that are missing or differ; this one finds rows too many, so both
    // are needed to show that the copy matches.
    for (const auto& [name, value] : rows)
        EXPECT_TRUE(want.contains(name)) << "keytable.js has a row for " << name << ", which the key table lacks";
}

TEST(KeyTable, RecordingsNameTheGamesKeysByTheTable)
{
    std::vector<platform::recording::Event> events;
    // k is both the event's first field and its key, so event 2 must be written as "2 key ", the
    // word of row 2 and a newline. This ties the game's key numbers to the order of the table's
    // rows.
    for (int k = 0; k < platform::kGameKeyCount; ++k)
        events.push_back({k, platform::recording::Kind::Key, k});
    const std::string text = platform::recording::write(events);
    for (int k = 0; k < platform::kGameKeyCount; ++k)
        EXPECT_NE(text.find(std::to_string(k) + " key " + std::string(kKeyTable[std::size_t(k)].word) + "\n"),
                  std::string::npos)
            << text;
    // The words must also lead back to the same key numbers, so reading the text has to give
    // events equal to those written.
    EXPECT_EQ(platform::recording::read(text), events);
}

}  // namespace
