#include "assetgen/catalog.h"

namespace assetgen {

const std::vector<PictureEntry>& pictureCatalog() {
  static const std::vector<PictureEntry> entries = {
      {"seg.bmp", 132, 40},
      {"borg0.bmp", 320, 360},
      {"borg00.bmp", 320, 360},
      {"borg1.bmp", 640, 400},
      {"borg2.bmp", 480, 360},
      {"borg3.bmp", 320, 400},
      {"borg33.bmp", 280, 720},
      {"borg4.bmp", 320, 440},
      {"wk.bmp", 40, 40},
      {"borg5.bmp", 560, 360},
      {"embedded/splash.bmp", 400, 200},
      {"embedded/glyph_start.bmp", 48, 31},
      {"embedded/glyph_hit.bmp", 48, 31},
      {"embedded/icon.bmp", 32, 32},
  };
  return entries;
}

const std::vector<SoundEntry>& soundCatalog() {
  static const std::vector<SoundEntry> entries = {
      {"s1.wav", 5600, true},  {"s2.wav", 5600, false},  {"s22.wav", 2900, false}, {"ton.wav", 2700, false},
      {"bar.wav", 2200, true}, {"hiko.wav", 4500, true}, {"sai.wav", 3000, false}, {"pin.wav", 2800, false},
  };
  return entries;
}

}  // namespace assetgen
