// A game on the headless backend, started in a folder of its own that holds
// a copy of the game's pictures and sounds. Tests change or remove files
// there before start() to see how the game copes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "media/soundbank.h"
#include "platform/headless/headless.h"
#include "tests/support/printers.h"

namespace testsupport {

namespace fs = std::filesystem;

// The bytes of a file (empty if it cannot be read), and a file made to hold
// exactly bytes.
std::string readFile(const fs::path& p);
void writeFile(const fs::path& p, const std::string& bytes);

// Makes a fresh temporary folder (its name starts with prefix) holding a copy
// of the game's pictures and sounds, and returns its path.
fs::path makeAssetFolder(const std::string& prefix);

// A fresh folder holding a copy of the game's files, removed at the end.
// Unlike GameFolder it leaves the current directory alone: for the real
// program run as a child process in it.
class AssetCopy {
public:
    explicit AssetCopy(const std::string& prefix = "picotam-child") : path_(makeAssetFolder(prefix)) { }
    ~AssetCopy()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    AssetCopy(const AssetCopy&) = delete;
    AssetCopy& operator=(const AssetCopy&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A fresh folder holding the game's files, current while it lives.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    void remove(const std::string& name) const;

private:
    fs::path path_;
    fs::path previous_;
};

class GameTest : public ::testing::Test {
protected:
    // Runs start-up (the files as they are in folder now). Fails the test if a
    // picture cannot be read.
    void start();
    // Start-up that is expected to fail: returns the message.
    std::string startExpectingError();

    // The start of sound s in the bank.
    const std::uint8_t* sound(picotam::Sound s) const
    {
        return form->wavbuf.data() + picotam::kSoundRegions[static_cast<std::size_t>(s)].first;
    }
    // Requests of the voice from index `from` on that started (once or loop) sound s.
    int plays(picotam::Sound s, std::size_t from = 0) const;
    platform::headless::HeadlessForm& window() { return app.form(); }
    const platform::Surface& shown() { return app.form().shown(); }
    // Runs the game to virtual time t.
    void runTo(platform::Millis t) { app.runUntil(t); }

    GameFolder folder;
    platform::headless::HeadlessApplication app;
    std::unique_ptr<picotam::TForm1> form = std::make_unique<picotam::TForm1>(app);
};

// True when region r of a equals region r of b (the same place on both).
bool sameRegion(const platform::Surface& a, const platform::Surface& b, const platform::Rect& r);
// True when a's rectangle ra holds exactly b's rectangle rb.
bool holds(const platform::Surface& a, const platform::Rect& ra, const platform::Surface& b, const platform::Rect& rb);

// Glyph d of the digit sheet, top row or (negative) bottom row.
platform::Rect glyph(int digit, bool negative);
// The digits a window shows, read back from the sheet: d for a top-row
// glyph, d + 10 for a bottom-row (negative) one, -1 for a place that holds
// no glyph.
std::vector<int> digitsAt(const platform::Surface& s, const platform::Surface& seg, const std::vector<int>& lefts,
                          int top);
std::vector<int> scoreShown(const platform::Surface& s, const platform::Surface& seg);
// The digits of magnitude in `places` places, as digitsAt reads them.
std::vector<int> digitsOf(int magnitude, int places, bool negative);
std::vector<int> hitsShown(const platform::Surface& s, const platform::Surface& seg);

}  // namespace testsupport
