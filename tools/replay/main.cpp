// picotam_replay: replays a recorded game on the headless backend, the
// reference for the other backends' replays.
//
//   picotam_replay RECORDING [--assets DIR] [--log OUT] [--picture N OUT.png]
//       writes the replay's log (a line for every present and sound), and
//       the picture the window showed at present number N (from 1)
//   picotam_replay --compare EXPECTED GOT RECORDING [--assets DIR] [--pictures DIR] [--backend NAME]
//       exit 0 when the two logs are the same; otherwise says where they
//       first part (the frame, the time, what the game had just been
//       handed) and writes the headless picture of that frame as
//       DIR/headless-frame-N.png (DIR: the current folder)
//
// The assets default to the repository's assets/. Exit status 2 for a
// recording that cannot be read or a replay that goes another way.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recording.h"
#include "tools/replay/headless_replay.h"

namespace {

namespace fs = std::filesystem;
namespace recording = platform::recording;

std::optional<std::string> readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int usage()
{
    std::fprintf(stderr, "usage: picotam_replay RECORDING [--assets DIR] [--log OUT] [--picture N OUT.png]\n"
                         "       picotam_replay --compare EXPECTED GOT RECORDING [--assets DIR] [--pictures DIR] "
                         "[--backend NAME]\n");
    return 2;
}

bool savePicture(const QImage& picture, const fs::path& file)
{
    if (!picture.isNull() && picture.save(QString::fromStdString(file.string()), "PNG"))
        return true;
    std::fprintf(stderr, "picotam_replay: cannot write %s%s\n", file.c_str(),
                 picture.isNull() ? " (the replay never showed that frame)" : "");
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    fs::path assets = PICOTAM_DEFAULT_ASSETS;
    std::optional<fs::path> logOut;
    std::optional<int> pictureFrame;
    fs::path pictureOut;
    fs::path pictures = ".";
    std::string backend = "this backend";
    bool compare = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--compare")
            compare = true;
        else if (a == "--assets" && more)
            assets = argv[++i];
        else if (a == "--log" && more)
            logOut = argv[++i];
        else if (a == "--pictures" && more)
            pictures = argv[++i];
        else if (a == "--backend" && more)
            backend = argv[++i];
        else if (a == "--picture" && i + 2 < argc) {
            pictureFrame = std::atoi(argv[++i]);
            pictureOut = argv[++i];
        } else if (a.starts_with("--"))
            return usage();
        else
            files.push_back(a);
    }
    if (files.size() != (compare ? 3u : 1u))
        return usage();
    const fs::path recordingPath = files.back();
    const std::optional<std::string> text = readText(recordingPath);
    if (!text) {
        std::fprintf(stderr, "picotam_replay: cannot read %s\n", recordingPath.c_str());
        return 2;
    }
    assets = fs::absolute(assets);

    try {
        if (!compare) {
            const tools::HeadlessReplay replay = tools::replayOnHeadless(*text, assets, pictureFrame);
            if (logOut) {
                std::ofstream out(*logOut, std::ios::binary);
                for (const std::string& line : replay.log)
                    out << line << '\n';
                if (!out) {
                    std::fprintf(stderr, "picotam_replay: cannot write %s\n", logOut->c_str());
                    return 1;
                }
            }
            return pictureFrame && !savePicture(replay.picture, pictureOut) ? 1 : 0;
        }

        const std::optional<std::string> want = readText(files[0]), got = readText(files[1]);
        if (!want || !got) {
            std::fprintf(stderr, "picotam_replay: cannot read %s\n", (!want ? files[0] : files[1]).c_str());
            return 2;
        }
        const std::optional<recording::Difference> difference =
            recording::firstDifference(recording::lines(*got), recording::lines(*want), recording::read(*text));
        if (!difference)
            return 0;
        std::printf("%s\n", recording::describe(*difference, backend, recordingPath.filename().string()).c_str());
        const tools::HeadlessReplay reference = tools::replayOnHeadless(*text, assets, difference->frame);
        const fs::path file = fs::absolute(pictures).lexically_normal() /
                              ("headless-frame-" + std::to_string(difference->frame) + ".png");
        if (savePicture(reference.picture, file))
            std::printf("the headless backend's picture of that frame: %s\n", file.c_str());
        return 1;
    } catch (const recording::FormatError& error) {
        std::fprintf(stderr, "picotam_replay: %s: %s\n", recordingPath.c_str(), error.what());
    } catch (const recording::Diverged& error) {
        std::fprintf(stderr, "picotam_replay: %s: the replay went another way: %s\n", recordingPath.c_str(),
                     error.what());
    }
    return 2;
}
