// The ten picture files the game reads at start-up, by bare name from the
// current directory, with the size each surface is given before its file is
// read (the regions the game takes from them assume these sizes). The list
// everything else works from: start-up, the tests, the benchmarks and the
// picture generator.
#pragma once

#include <array>
#include <cstddef>

namespace picotam {

struct PictureFile {
    const char* name;
    int width;
    int height;
};

inline constexpr std::array<PictureFile, 10> kPictureFiles{{
    {"seg.bmp", 132, 40},      // the digit sheet
    {"borg0.bmp", 320, 360},   // the hammer board (read twice: screen and borg0)
    {"borg00.bmp", 320, 360},  // the hammer game's pieces
    {"borg1.bmp", 640, 400},   // ring roulette and dice track
    {"borg2.bmp", 480, 360},   // rock-paper-scissors
    {"borg3.bmp", 320, 400},   // picture reel and die faces
    {"borg33.bmp", 280, 720},  // the reel pictures
    {"borg4.bmp", 320, 440},   // plane launch and the tiles
    {"wk.bmp", 40, 40},        // the work surface
    {"borg5.bmp", 560, 360},   // high-low cards
}};

// Their names alone, in the same order.
inline constexpr auto kPictureNames = [] {
    std::array<const char*, kPictureFiles.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kPictureFiles[i].name;
    return names;
}();

// The entry of kPictureFiles named `name`.
constexpr const PictureFile& pictureFile(const char* name)
{
    for (const PictureFile& f : kPictureFiles) {
        const char* a = f.name;
        const char* b = name;
        while (*a != '\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b)
            return f;
    }
    throw "no such picture file";  // a compile-time error where it is used in a constant
}

}  // namespace picotam
