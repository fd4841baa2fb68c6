/*
 * Runs a recording through the real game form on a headless application, from inside the assets
 * folder, and collects the log and perhaps one picture. The events are parsed first, then the
 * folder is entered, the form built and the hooks set, and only then does the game start.
 */
#include "tools/replay/headless_replay.h"

#include <memory>

#include "app/form1.h"
#include "platform/headless/headless.h"
#include "platform/recording.h"
#include "tools/common/window_picture.h"

namespace tools {

namespace {

// Enters a folder for as long as it lives.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder()
    {
        std::error_code ec;
        // The error_code form does not throw; an exception leaving a destructor would end the
        // program.
        std::filesystem::current_path(before_, ec);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path before_;
};

}  // namespace

HeadlessReplay replayOnHeadless(std::string_view text, const std::filesystem::path& assets,
                                std::optional<int> pictureFrame)
{
    std::vector<platform::recording::Event> events = platform::recording::read(text);
    // Declared before app and form, so the old folder returns only after both are destroyed, also
    // when an exception leaves the replay.
    const InFolder in(assets);
    HeadlessReplay out;
    platform::headless::HeadlessApplication app;
    app.setTitle("ピコタム");
    auto form = std::make_unique<picotam::TForm1>(app);
    if (pictureFrame) {
        app.form().afterPresent = [&] {
            if (app.form().presentCount() == *pictureFrame)
                out.picture = windowPicture(app.form().shown(), app.form());
        };
    }
    // Events and log are in place before FormCreate(), so its own work is covered too.
    app.replay(std::move(events));
    app.keepLog();
    form->FormCreate();
    app.runUntil(platform::kForever);
    out.log = app.log();
    return out;
}

}  // namespace tools
