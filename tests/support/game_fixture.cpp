/*
 * Gives a test its own temporary copy of the game's files and reads what the game draws back into
 * numbers. GameFolder makes the copy the current directory, and start() or startExpectingError()
 * then runs FormCreate on whatever the test has left there. The picture checks rest on holds(), a
 * pixel by pixel comparison: digitsAt() uses it to match places in the window against the digit
 * sheet, and scoreShown() and hitsShown() supply the places.
 */
#include "tests/support/game_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

fs::path makeAssetFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real name only after this
    // call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    const fs::path path = pattern;
    // Only regular files directly in the assets folder are copied, not subfolders.
    for (const auto& entry : fs::directory_iterator(PICOTAM_ASSETS_DIR))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), path / entry.path().filename());
    return path;
}

// The old directory is remembered before the switch, so the destructor can go back to it.
GameFolder::GameFolder() : path_(makeAssetFolder("picotam")), previous_(fs::current_path()) { fs::current_path(path_); }

GameFolder::~GameFolder()
{
    // Errors go into ec because a destructor must not throw. The folder is left before it is
    // deleted.
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void GameFolder::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string GameFolder::read(const std::string& name) const
{
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// remove_all does not complain when the name does not exist, and it takes a folder with its
// contents.
void GameFolder::remove(const std::string& name) const { fs::remove_all(path_ / name); }

void GameTest::start()
{
    try {
        form->FormCreate();
    } catch (const platform::FileError& e) {
        // FAIL returns from start() only; the calling test runs on unless it checks for a fatal
        // failure.
        FAIL() << "start-up failed: " << e.what();
    }
}

std::string GameTest::startExpectingError()
{
    try {
        form->FormCreate();
    } catch (const platform::FileError& e) {
        return e.what();
    }
    // FAIL cannot be used in a function that returns a value, so the failure is recorded and an
    // empty message returned.
    ADD_FAILURE() << "start-up did not fail";
    return {};
}

// A sound is recognised by its address inside the bank, not by comparing its bytes. Passing an
// earlier request count as from counts only what was requested since.
int GameTest::plays(picotam::Sound s, std::size_t from) const
{
    int count = 0;
    const auto& requests = const_cast<platform::headless::HeadlessApplication&>(app).headlessSound().requests();
    for (std::size_t i = from; i < requests.size(); ++i)
        if (requests[i].image == sound(s) && requests[i].kind != platform::headless::HeadlessSound::Kind::Stop)
            ++count;
    return count;
}

bool holds(const platform::Surface& a, const platform::Rect& ra, const platform::Surface& b, const platform::Rect& rb)
{
    // Rectangles of different size never match, so no pixel is read outside the smaller one.
    if (ra.width() != rb.width() || ra.height() != rb.height())
        return false;
    for (int y = 0; y < ra.height(); ++y)
        for (int x = 0; x < ra.width(); ++x)
            if (a.pixel(ra.Left + x, ra.Top + y) != b.pixel(rb.Left + x, rb.Top + y))
                return false;
    return true;
}

bool sameRegion(const platform::Surface& a, const platform::Surface& b, const platform::Rect& r)
{
    return holds(a, r, b, r);
}

// Cells are 12 wide and 20 high: a negative 3 is the rectangle 36, 20, 48, 40.
platform::Rect glyph(int digit, bool negative)
{
    const int top = negative ? 20 : 0;
    return {12 * digit, top, 12 * digit + 12, top + 20};
}

std::vector<int> digitsAt(const platform::Surface& s, const platform::Surface& seg, const std::vector<int>& lefts,
                          int top)
{
    std::vector<int> digits;
    for (int x : lefts) {
        int found = -1;
        // The top row is tried first, and the search ends at the first match.
        for (int row = 0; row < 2 && found < 0; ++row)
            for (int d = 0; d <= 9 && found < 0; ++d)
                if (holds(s, platform::Rect{x, top, x + 12, top + 20}, seg, glyph(d, row == 1)))
                    found = d + 10 * row;
        digits.push_back(found);
    }
    return digits;
}

std::vector<int> scoreShown(const platform::Surface& s, const platform::Surface& seg)
{
    return digitsAt(s, seg, {119, 133, 147, 161, 175, 189}, 11);
}

// Fills from the right, pads with zeros and drops digits that do not fit: 7 in two negative places
// gives 10, 17, and 1234 in three plain places gives 2, 3, 4.
std::vector<int> digitsOf(int magnitude, int places, bool negative)
{
    std::vector<int> digits(std::size_t(places), 0);
    for (int i = places - 1; i >= 0; --i, magnitude /= 10)
        digits[std::size_t(i)] = magnitude % 10 + (negative ? 10 : 0);
    return digits;
}

std::vector<int> hitsShown(const platform::Surface& s, const platform::Surface& seg)
{
    return digitsAt(s, seg, {269, 283}, 61);
}

}  // namespace testsupport
