// What the generator writes: every picture with its size, every sound with the
// most bytes the game's sound bank keeps of it.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct PictureEntry {
    const char* file;  // relative to the output folder
    int width;
    int height;
};

struct SoundEntry {
    const char* file;
    int cap;     // the whole file, header included, must fit in this many bytes
    bool loops;  // played over and over: must wrap around without a click
};

const std::vector<PictureEntry>& pictureCatalog();
const std::vector<SoundEntry>& soundCatalog();

}  // namespace assetgen
