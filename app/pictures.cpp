/*
 * Turns picture data linked into the program into surfaces. Each public function passes its own
 * byte array and length to one shared decoder, which returns the surface by value; no result is
 * kept here, so a second call decodes again.
 */
#include "app/pictures.h"

#include <cstddef>
#include <cstdint>

namespace pictures {

// The arrays have no bound here, so sizeof cannot measure them and each length comes as its own
// symbol.
extern const std::uint8_t k_splash[];
extern const std::size_t k_splash_size;
extern const std::uint8_t k_glyph_start[];
extern const std::size_t k_glyph_start_size;
extern const std::uint8_t k_glyph_hit[];
extern const std::size_t k_glyph_hit_size;
extern const std::uint8_t k_icon[];
extern const std::size_t k_icon_size;

namespace {

platform::Surface decode(const std::uint8_t* data, std::size_t size)
{
    platform::Surface picture;
    picture.loadFromMemory(data, size);  // built from our own assets: cannot fail
    return picture;
}

}  // namespace

platform::Surface splash() { return decode(k_splash, k_splash_size); }
platform::Surface glyphStart() { return decode(k_glyph_start, k_glyph_start_size); }
platform::Surface glyphHit() { return decode(k_glyph_hit, k_glyph_hit_size); }
platform::Surface icon() { return decode(k_icon, k_icon_size); }

}  // namespace pictures
