// picotam_screenshots: plays the game on the headless backend (virtual clock,
// scripted input and draws) and saves what the board shows at each stage as
// PNG pictures, one picture pixel for each board pixel.
//
//   picotam_screenshots [ASSETS_DIR [OUT_DIR]]
//
// Defaults: the repository's assets/ and docs/pictures/. Exits non-zero if a
// stage is not reached or a picture cannot be written.
#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;
using picotam::TForm1;
using platform::Millis;
using platform::headless::HeadlessApplication;

constexpr Millis kStart = 100;

// A picture taken while the game runs on, when the one at the end will not do.
platform::Surface taken;

QImage toImage(const platform::Surface& s)
{
    QImage image(s.width(), s.height(), QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            image.setPixel(x, y, 0xff000000u | s.pixel(x, y));
    return image;
}

// Clicks the start button with a dealt column and runs until the meter runs.
// Returns the time the spin stopped.
Millis startAndSpin(HeadlessApplication& app, TForm1& form, std::vector<int> deal)
{
    app.scriptRandom(picotam::DrawDeal, std::move(deal));
    app.clickAt(kStart, *form.BitBtn1);
    app.runUntil([&] { return form.Timer3->enabled(); }, kStart + 5000);
    return app.now();
}

struct Shot {
    const char* file;
    const char* what;
    // Drives a freshly started game to the picture; false if it did not get there.
    std::function<bool(HeadlessApplication&, TForm1&)> drive;
};

// A practice entry from the menu, chosen while the meter runs.
Shot practice(const char* file, const char* what, void (TForm1::*entry)(), int game)
{
    return {file, what, [entry, game](HeadlessApplication& app, TForm1& form) {
                const Millis stop = startAndSpin(app, form, {1, 2, 3, 4, 5, 0});
                app.at(stop + 75, [&form, entry] { (form.*entry)(); });
                app.runUntil(stop + 100);
                return form.mode == 20 + game;
            }};
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path assets = fs::absolute(argc > 1 ? argv[1] : PICOTAM_DEFAULT_ASSETS);
    const fs::path out = fs::absolute(argc > 2 ? argv[2] : PICOTAM_DEFAULT_PICTURES);
    std::error_code ec;
    fs::create_directories(out, ec);
    fs::current_path(assets, ec);
    if (ec) {
        std::fprintf(stderr, "picotam_screenshots: cannot enter %s\n", assets.c_str());
        return 1;
    }

    const std::vector<Shot> shots{
        {"board.png", "the hammer board at start-up",
         [](HeadlessApplication&, TForm1& form) { return form.mode == 1; }},
        {"lit-slot.png", "a strike at power 3 has lit slot 4 (high-low cards)",
         [](HeadlessApplication& app, TForm1& form) {
             const Millis stop = startAndSpin(app, form, {1, 2, 3, 5, 4, 6});
             const Millis strike = stop + 50 * 3 + 25;  // meter frame 3 shown
             app.clickAt(strike, *form.BitBtn2);
             // The turn goes on inside the click: take the picture during the
             // pause after the landing and end the game there.
             bool lit = false;
             app.at(strike + 600, [&] {
                 const platform::Rect slot4{27, 174, 187, 214};
                 const platform::Rect litHighLow{160, 240, 320, 280};
                 lit = form.mode == 1;
                 for (int y = 0; y < slot4.height() && lit; ++y)
                     for (int x = 0; x < slot4.width() && lit; ++x)
                         lit = form.screen.pixel(slot4.Left + x, slot4.Top + y) ==
                               form.borg00.pixel(litHighLow.Left + x, litHighLow.Top + y);
                 taken = form.screen;
                 app.terminate();
             });
             app.runUntil(strike + 600);
             return lit;
         }},
        practice("ring-roulette.png", "ring roulette", &TForm1::N2Click, 1),
        practice("janken.png", "rock-paper-scissors", &TForm1::N3Click, 2),
        practice("picture-reel.png", "picture reel", &TForm1::N4Click, 3),
        practice("plane-launch.png", "plane launch", &TForm1::N5Click, 4),
        practice("high-low.png", "high-low cards", &TForm1::N6Click, 5),
        practice("dice-track.png", "dice track", &TForm1::N7Click, 6),
    };

    int failed = 0;
    for (const Shot& shot : shots) {
        HeadlessApplication app;
        app.setTitle("ピコタム");
        TForm1 form(app);
        platform::Surface picture;
        try {
            form.FormCreate();
            if (!shot.drive(app, form)) {
                std::fprintf(stderr, "picotam_screenshots: %s: stage not reached (mode %d)\n", shot.file,
                             int(form.mode));
                ++failed;
                continue;
            }
            picture = taken.width() > 0 ? taken : form.screen;
            taken = platform::Surface();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "picotam_screenshots: %s: %s\n", shot.file, e.what());
            ++failed;
            continue;
        }
        const fs::path file = out / shot.file;
        if (!toImage(picture).save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "picotam_screenshots: cannot write %s\n", file.c_str());
            ++failed;
            continue;
        }
        std::printf("%-18s %s\n", shot.file, shot.what);
    }
    return failed == 0 ? 0 : 1;
}
