// picotam_screenshots: plays the game on the headless backend (virtual clock,
// scripted input and draws) and saves what the window shows at each stage as
// PNG pictures, one picture pixel for each board pixel: the board with the
// picture buttons that stand on it.
//
//   picotam_screenshots [ASSETS_DIR [OUT_DIR]]
//   picotam_screenshots --compare DIR_A DIR_B
//
// Defaults: the repository's assets/ and docs/pictures/. Exits non-zero if a
// stage is not reached or a picture cannot be written. --compare checks that
// every picture of the tool is in both folders with the same pixels.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless.h"
#include "tools/common/window_picture.h"

namespace {

namespace fs = std::filesystem;
using picotam::TForm1;
using platform::Millis;
using platform::headless::HeadlessApplication;

constexpr Millis kStart = 100;

// A picture taken while the game runs on, when the one at the end will not do.
QImage taken;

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

std::vector<Shot> allShots()
{
    return {
        {"board.png", "the hammer board at start-up",
         [](HeadlessApplication&, TForm1& form) { return form.mode == 1; }},
        {"power-meter.png", "the column has stopped, the meter runs and the hit button waits",
         [](HeadlessApplication& app, TForm1& form) {
             const Millis stop = startAndSpin(app, form, {1, 2, 3, 5, 4, 6});
             app.runUntil(stop + 50 * 3 + 25);  // meter frame 3 shown
             return form.mode == 1 && form.BitBtn2->visible() && form.BitBtn2->top() < 360 && form.BitBtn2->enabled();
         }},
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
                 taken = tools::windowPicture(form.screen, app.form());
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
}

// Every picture of the tool is in both folders, pixel for pixel the same.
int compare(const fs::path& a, const fs::path& b)
{
    int failed = 0;
    for (const Shot& shot : allShots()) {
        const QImage x = QImage(QString::fromStdString((a / shot.file).string())).convertToFormat(QImage::Format_RGB32);
        const QImage y = QImage(QString::fromStdString((b / shot.file).string())).convertToFormat(QImage::Format_RGB32);
        if (x.isNull() || y.isNull()) {
            std::fprintf(stderr, "picotam_screenshots: %s: missing or unreadable in %s\n", shot.file,
                         (x.isNull() ? a : b).c_str());
            ++failed;
            continue;
        }
        if (x.size() != y.size()) {
            std::fprintf(stderr, "picotam_screenshots: %s: %dx%d in %s, %dx%d in %s\n", shot.file, x.width(),
                         x.height(), a.c_str(), y.width(), y.height(), b.c_str());
            ++failed;
            continue;
        }
        int differ = 0;
        QPoint first;
        for (int py = 0; py < x.height(); ++py)
            for (int px = 0; px < x.width(); ++px)
                if (x.pixel(px, py) != y.pixel(px, py) && differ++ == 0)
                    first = QPoint(px, py);
        if (differ > 0) {
            std::fprintf(stderr, "picotam_screenshots: %s: %d pixels differ, the first at (%d, %d)\n", shot.file,
                         differ, first.x(), first.y());
            ++failed;
        }
    }
    if (failed > 0)
        std::fprintf(stderr, "picotam_screenshots: %s and %s differ in %d picture(s)\n", a.c_str(), b.c_str(), failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--compare")
        return compare(argv[2], argv[3]);
    const fs::path assets = fs::absolute(argc > 1 ? argv[1] : PICOTAM_DEFAULT_ASSETS);
    const fs::path out = fs::absolute(argc > 2 ? argv[2] : PICOTAM_DEFAULT_PICTURES);
    std::error_code ec;
    fs::create_directories(out, ec);
    fs::current_path(assets, ec);
    if (ec) {
        std::fprintf(stderr, "picotam_screenshots: cannot enter %s\n", assets.c_str());
        return 1;
    }

    int failed = 0;
    for (const Shot& shot : allShots()) {
        HeadlessApplication app;
        app.setTitle("ピコタム");
        TForm1 form(app);
        QImage picture;
        taken = QImage();
        try {
            form.FormCreate();
            if (!shot.drive(app, form)) {
                std::fprintf(stderr, "picotam_screenshots: %s: stage not reached (mode %d)\n", shot.file,
                             int(form.mode));
                ++failed;
                continue;
            }
            picture = taken.isNull() ? tools::windowPicture(form.screen, app.form()) : taken;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "picotam_screenshots: %s: %s\n", shot.file, e.what());
            ++failed;
            continue;
        }
        const fs::path file = out / shot.file;
        if (!picture.save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "picotam_screenshots: cannot write %s\n", file.c_str());
            ++failed;
            continue;
        }
        std::printf("%-18s %s\n", shot.file, shot.what);
    }
    return failed == 0 ? 0 : 1;
}
