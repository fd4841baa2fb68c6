/*
 * Keeps one table of keys and renders it as four texts, so the lists cannot disagree about what a
 * key does. For the help, manual and page lists, runs picks the lines that belong there and
 * gathers neighbours with equal keys into one entry; the README table takes every line, one row
 * each. Key names are then joined, in English or Japanese, and the wording is laid out for its
 * format. Nothing is written to disk here: each function returns its text as a string.
 */
#include "game/key_help.h"

#include <cctype>
#include <cstddef>

namespace picotam {

const std::vector<KeyHelp>& keyHelp()
{
    // Built once, on the first call, and never changed afterwards, so the pointers that runs hands
    // out stay valid. The views in it refer to string literals, which live as long as the program.
    static const std::vector<KeyHelp> lines = {
        {{"Space", "Enter"}, "the hammer board", "the button in view (start, then hit)", "ボタン", true, true},
        {{"Space", "Enter"},
         "ring roulette, picture reel, dice track",
         "START, the reel's start, the die",
         "スタート・サイコロ",
         true,
         true},
        {{"1", "2", "3"}, "rock-paper-scissors", "your hands, left to right", "じゃんけん", true, true},
        {{"1", "2", "3"}, "high-low cards", "higher, same, lower", "ハイ＆ロー", true, true},
        {{"1", "2", "3", "4", "5", "6", "7"}, "plane launch", "the planes, left to right", "ひこうき", true, true},
        {{"F10"}, "anywhere", "the menu bar (the arrows move, Enter chooses, Escape leaves)", "メニュー", true, true},
        {{"M"}, "in the browser", "mute, and again sound", "音を消す", false, true},
        {{"?"}, "in the browser", "the list of keys", "この説明 (Esc で閉じる)", false, true},
    };
    return lines;
}

namespace {

// The cast matters because std::isdigit is undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
bool isDigit(std::string_view key) { return key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0])); }

// Four digits or more in a row read as a range: "1 to 7", "1〜7".
bool isLongRun(const std::vector<std::string_view>& keys)
{
    if (keys.size() < 4)
        return false;
    // Each key must be a single digit and one more than the key before it. The seven plane keys
    // become "1 to 7", while "1", "2", "3" are too few and stay a list.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!isDigit(keys[i]) || (i > 0 && keys[i][0] != keys[i - 1][0] + 1))
            return false;
    return true;
}

std::string joined(const std::vector<std::string_view>& parts, std::string_view between)
{
    std::string text;
    for (const std::string_view part : parts)
        text += (text.empty() ? "" : std::string(between)) + std::string(part);
    return text;
}

std::string keysInEnglish(const std::vector<std::string_view>& keys)
{
    if (isLongRun(keys))
        return std::string(keys.front()) + " to " + std::string(keys.back());
    return joined(keys, ", ");
}

// The page writes a run of digits as a range, and Space and Enter in
// Japanese.
std::string keysInJapanese(const std::vector<std::string_view>& keys)
{
    // Looser than the English rule: two keys are enough and only the ends are checked, so "1",
    // "2", "3" becomes "1〜3". A row that starts and ends with a digit must therefore hold an
    // unbroken run.
    if (keys.size() > 1 && isDigit(keys.front()) && isDigit(keys.back()))
        return std::string(keys.front()) + "〜" + std::string(keys.back());
    std::vector<std::string_view> names;
    names.reserve(keys.size());
    for (const std::string_view key : keys)
        names.push_back(key == "Space" ? "スペース" : key == "Enter" ? "エンター" : key);
    return joined(names, "／");
}

// The lines for which keep holds, in runs of lines with the same keys.
template <typename Keep> std::vector<std::vector<const KeyHelp*>> runs(Keep keep)
{
    std::vector<std::vector<const KeyHelp*>> out;
    for (const KeyHelp& line : keyHelp()) {
        if (!keep(line))
            continue;
        // Compares only with the latest run, so lines with equal keys are merged only if no kept
        // line with other keys stands between them. The two Space and Enter lines become one run.
        if (out.empty() || out.back().front()->keys != line.keys)
            out.emplace_back();
        out.back().push_back(&line);
    }
    return out;
}

// words filled into lines of at most width columns, the first after
// `first`, the rest after `indent`.
std::string filled(const std::string& words, const std::string& first, std::size_t indent, std::size_t width)
{
    std::string text = first;
    // Columns are counted in bytes, which matches what is displayed only for ASCII text such as
    // the English wording.
    std::size_t column = first.size();
    std::size_t at = 0;
    bool lineStart = true;
    while (at < words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(at, end - at);
        // The 1 is the space before the word. At column 70 with a width of 75, a word of 4 still
        // fits and one of 5 moves down. A word too long for any line is never split, as lineStart
        // prevents a second break before it.
        if (!lineStart && column + 1 + word.size() > width) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        text += (lineStart ? "" : " ") + word;
        column += (lineStart ? 0 : 1) + word.size();
        lineStart = false;
        at = end + 1;
    }
    return text + "\n";
}

std::string capitalised(std::string_view text)
{
    std::string out(text);
    if (!out.empty())
        out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

}  // namespace

std::string keysForHelp()
{
    constexpr std::size_t kKeyColumn = 17;
    constexpr std::size_t kWidth = 75;
    std::string text;
    for (const auto& run : runs([](const KeyHelp& line) { return line.desktop; })) {
        std::string says;
        // Lines sharing their keys are told apart by place, as "place: press; place: press".
        for (const KeyHelp* line : run)
            says += (says.empty() ? "" : "; ") + std::string(line->where) + ": " + std::string(line->press);
        std::string first = "  " + keysInEnglish(run.front()->keys);
        // Pads the keys so the text starts at column 17: "  Space, Enter" is 14 long and gets 3
        // spaces. Keys reaching 16 or more get a single space, so they never touch the text.
        first += std::string(first.size() < kKeyColumn - 1 ? kKeyColumn - first.size() : 1, ' ');
        text += filled(says, first, kKeyColumn, kWidth);
    }
    return text;
}

std::string keysForReadme()
{
    std::string text = "| keys | where | press |\n|---|---|---|\n";
    // No filter and no grouping here, so the browser-only keys are listed too and shared keys are
    // repeated on each row.
    for (const KeyHelp& line : keyHelp())
        text += "| " + keysInEnglish(line.keys) + " | " + std::string(line.where) + " | " + std::string(line.press) +
                " |\n";
    return text;
}

std::string keysForManual()
{
    std::string text;
    for (const auto& run : runs([](const KeyHelp& line) { return line.desktop; })) {
        // In man markup .TP takes the next line as the tag of an indented paragraph, so the bold
        // keys must come directly after it.
        text += ".TP\n.B " + keysInEnglish(run.front()->keys) + "\n";
        for (const KeyHelp* line : run)
            text += capitalised(line->where) + ": " + std::string(line->press) + ".\n";
    }
    return text;
}

std::string keysForPage()
{
    std::string text;
    for (const auto& run : runs([](const KeyHelp& line) { return line.page; })) {
        std::vector<std::string_view> says;
        says.reserve(run.size());
        for (const KeyHelp* line : run)
            says.push_back(line->pageSays);
        // One entry per run: the Space and Enter lines give "スペース／エンター" with "ボタン・スタート・サイコロ". The
        // text goes in unescaped, so the table's Japanese wording must not contain HTML special
        // characters.
        text += "    <dt>" + keysInJapanese(run.front()->keys) + "</dt><dd>" + joined(says, "・") + "</dd>\n";
    }
    return text;
}

}  // namespace picotam
