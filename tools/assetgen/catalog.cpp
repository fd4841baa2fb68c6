#include "assetgen/catalog.h"

#include "app/picture_files.h"

namespace assetgen {

const std::vector<PictureEntry>& pictureCatalog()
{
    static const std::vector<PictureEntry> entries = [] {
        // The ten the game reads, then the four built into the program: the
        // splash and the glyphs in 256 colours, the icon in 16.
        std::vector<PictureEntry> all;
        for (const picotam::PictureFile& f : picotam::kPictureFiles)
            all.push_back({f.name, f.width, f.height});
        all.insert(all.end(), {
                                  {"embedded/splash.bmp", 400, 200, 8},
                                  {"embedded/glyph_start.bmp", 48, 31, 8},
                                  {"embedded/glyph_hit.bmp", 48, 31, 8},
                                  {"embedded/icon.bmp", 32, 32, 4},
                              });
        return all;
    }();
    return entries;
}

const std::vector<IconEntry>& iconCatalog()
{
    static const std::vector<IconEntry> entries = {
        // The icon theme's sizes (PICOTAM_ICON_SIZES in the top CMakeLists.txt).
        {"icons/picotam-32.png", 32, false},
        {"icons/picotam-48.png", 48, false},
        {"icons/picotam-64.png", 64, false},
        {"icons/picotam-128.png", 128, false},
        {"icons/picotam-256.png", 256, false},
        // The web app manifest's: the two sizes browsers ask for, and one
        // for the shapes a phone's home screen cuts icons to.
        {"icons/web-192.png", 192, false},
        {"icons/web-512.png", 512, false},
        {"icons/web-maskable-512.png", 512, true},
    };
    return entries;
}

const std::vector<SoundEntry>& soundCatalog()
{
    static const std::vector<SoundEntry> entries = {
        {"s1.wav", 5600, true},  {"s2.wav", 5600, false},  {"s22.wav", 2900, false}, {"ton.wav", 2700, false},
        {"bar.wav", 2200, true}, {"hiko.wav", 4500, true}, {"sai.wav", 3000, false}, {"pin.wav", 2800, false},
    };
    return entries;
}

}  // namespace assetgen
