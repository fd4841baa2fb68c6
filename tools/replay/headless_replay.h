// A recorded game replayed on the headless backend, the reference that every
// other backend's replay is compared with: its log, and on request the
// picture the window showed at one present.
#pragma once

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct HeadlessReplay {
    std::vector<std::string> log;
    QImage picture;  // the present asked for (null if the replay never got there)
};

// Replays the recording's text with the game reading its files from assets
// (the current folder is changed for the replay and put back after).
// Throws platform::recording::FormatError for a text that is no recording
// and platform::recording::Diverged where the game goes another way.
HeadlessReplay replayOnHeadless(std::string_view text, const std::filesystem::path& assets,
                                std::optional<int> pictureFrame = std::nullopt);

}  // namespace tools
