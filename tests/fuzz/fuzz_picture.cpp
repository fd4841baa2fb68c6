// Bytes as one of the game's picture files: decoded by the same code that
// reads borg*.bmp, seg.bmp and wk.bmp at start-up, then every region the game
// ever takes from a picture is blitted onto a 320 x 360 screen, and the 88
// plane-game tiles are cut as FormCreate cuts them. The decoded surface has
// whatever size the file says, so each blit also checks the clipping.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/board.h"
#include "minigames/tiles.h"
#include "platform/surface.h"

using platform::Rect;
using platform::Surface;

namespace {

// Source rectangles of the mini-games and the displays (their own files keep
// them in unnamed namespaces; these are copies of the same numbers).
std::vector<Rect> gameRegions()
{
    std::vector<Rect> r;
    using namespace picotam;
    // Board: slot faces, meter frames, puck (media/board.h).
    for (int f = 0; f <= 6; ++f) {
        r.push_back(plainFace(f));
        r.push_back(litFace(f));
    }
    for (int k = 1; k <= 6; ++k)
        r.push_back(meterFrame(k));
    r.push_back(kPuckBackground);
    r.push_back(kPuck);
    // Digit glyphs 0..9 in both rows (media/displays.cpp).
    for (int row = 0; row < 2; ++row)
        for (int d = 0; d < 10; ++d)
            r.push_back(Rect{12 * d, 20 * row, 12 * d + 12, 20 * row + 20});
    // Stage backgrounds: every stage, and the dice track's (minigames/*.cpp).
    r.push_back(kStage);
    r.push_back(Rect{320, 0, 640, 360});
    // Ring and track tiles, prize faces, goal and start pictures.
    r.push_back(kMarkerTile);
    r.push_back(kPlainTile);
    for (int f = 0; f < 6; ++f)
        r.push_back(prizeFacePicture(f));
    r.push_back(Rect{320, 360, 400, 400});
    r.push_back(Rect{400, 360, 480, 400});
    // Die faces 0..6 (minigames/dice_track.cpp).
    for (int v = 0; v <= 6; ++v)
        r.push_back(Rect{40 * v, 360, 40 * v + 40, 400});
    // Cards and the high-low buttons (minigames/high_low.cpp).
    for (int v = 0; v < 6; ++v) {
        const int left = 320 + 80 * (v % 3), top = 120 * (v / 3);
        r.push_back(Rect{left, top, left + 80, top + 120});
    }
    for (int k = 0; k < 3; ++k) {
        r.push_back(Rect{400, 240 + 40 * k, 480, 280 + 40 * k});
        r.push_back(Rect{480, 240 + 40 * k, 560, 280 + 40 * k});
    }
    // Hands, plain and beaten (minigames/janken.cpp).
    for (int h = 0; h < 3; ++h) {
        r.push_back(Rect{320, 80 * h, 400, 80 * h + 80});
        r.push_back(Rect{400, 80 * h, 480, 80 * h + 80});
    }
    // Reel pictures (minigames/picture_reel.cpp).
    for (int a = 0; a < 9; ++a)
        r.push_back(Rect{0, 80 * a, 280, 80 * a + 80});
    return r;
}

const std::vector<Rect>& regions()
{
    static const std::vector<Rect> all = gameRegions();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Surface picture;
    if (!picture.loadFromMemory(data, size))
        return 0;
    if (picture.width() <= 0 || picture.height() <= 0 ||
        picture.pixels().size() != std::size_t(picture.width()) * std::size_t(picture.height()))
        __builtin_trap();

    Surface screen(320, 360);
    for (const Rect& from : regions()) {
        // At the top-left and at the far corner, so both clip edges are hit.
        const Rect atOrigin{0, 0, from.Right - from.Left, from.Bottom - from.Top};
        const Rect atCorner{320 - atOrigin.Right, 360 - atOrigin.Bottom, 320, 360};
        platform::blit(screen, atOrigin, picture, from);
        platform::blit(screen, atCorner, picture, from);
    }
    platform::drawWhole(screen, 0, 0, picture);

    // The plane game's tiles: 11 rows of 8, through the 40 x 40 work surface.
    constexpr int t = platform::ImageList::kTileSize;
    Surface wk(t, t);
    platform::ImageList tiles;
    for (int row = 0; row < 11; ++row) {
        for (int col = 0; col < 8; ++col) {
            platform::blit(wk, Rect{0, 0, t, t}, picture, Rect{t * col, t * row, t * col + t, t * row + t});
            tiles.addMasked(wk);
        }
    }
    for (int i = 0; i < tiles.count(); ++i)
        tiles.draw(screen, (i % 8) * t, (i / 8) * t, i);
    return 0;
}
