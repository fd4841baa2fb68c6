#include "assetgen/catalog.h"

#include "app/picture_files.h"

namespace assetgen {

const std::vector<PictureEntry>& pictureCatalog()
{
    static const std::vector<PictureEntry> entries = [] {
        // The ten the game reads, then the four built into the program.
        std::vector<PictureEntry> all;
        for (const picotam::PictureFile& f : picotam::kPictureFiles)
            all.push_back({f.name, f.width, f.height});
        all.insert(all.end(), {
                                  {"embedded/splash.bmp", 400, 200},
                                  {"embedded/glyph_start.bmp", 48, 31},
                                  {"embedded/glyph_hit.bmp", 48, 31},
                                  {"embedded/icon.bmp", 32, 32},
                              });
        return all;
    }();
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
