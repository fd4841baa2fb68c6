// What the generator writes: every picture with its size, every icon, every
// sound with the most bytes the game's sound bank keeps of it.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct PictureEntry {
    const char* file;  // relative to the output folder
    int width;
    int height;
    int bits = 24;  // a pixel: 24, or 8 or 4 with a palette
};

// The icon as PNG, square: for the desktop's icon theme (and the window icon),
// and for the browser version's web app manifest.
struct IconEntry {
    const char* file;  // relative to the output folder
    int size;
    // For masks of any shape: the picture kept inside the middle circle, a
    // fifth of the size in from each edge, on one colour out to the edges.
    bool maskable;
};

struct SoundEntry {
    const char* file;
    int cap;     // the whole file, header included, must fit in this many bytes
    bool loops;  // played over and over: must wrap around without a click
};

const std::vector<PictureEntry>& pictureCatalog();
const std::vector<IconEntry>& iconCatalog();
const std::vector<SoundEntry>& soundCatalog();

}  // namespace assetgen
