// Off-screen pictures and the 40 x 40 masked tile list.
//
// Plain C++ pixel code shared by every backend. Pixels are 0x00RRGGBB.
// Every copy clips to both surfaces: nothing outside a surface is ever read
// or written, whatever rectangle the caller passes. A released surface is
// 0 x 0, so drawing into it (or from it) touches nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace platform {

using Pixel = std::uint32_t;

constexpr Pixel rgb(unsigned r, unsigned g, unsigned b)
{
    return (Pixel(r & 0xffu) << 16) | (Pixel(g & 0xffu) << 8) | Pixel(b & 0xffu);
}

// Makes the pages of a large block of fresh memory present in one call, so
// that filling it does not fault once every 4 KB: on a virtual machine each
// fault is a trip to the hypervisor, and one by one they were most of the
// time start-up spent reading pictures. Blocks under 256 KB, and systems
// without the call, are left as they are.
void prefault(void* block, std::size_t bytes);

// Pixel storage starts on a cache line. Large blocks from malloc start 16
// bytes past a page boundary, which made every row copy of the slot column
// load across two cache lines; aligned, a 160-pixel row is ten whole lines.
template <typename T> struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};

    CacheLineAllocator() = default;
    template <typename U> CacheLineAllocator(const CacheLineAllocator<U>&) noexcept { }
    T* allocate(std::size_t n)
    {
        T* p = static_cast<T*>(::operator new(n * sizeof(T), kAlign));
        prefault(p, n * sizeof(T));  // every pixel is written at once
        return p;
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlign); }
    template <typename U> friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator<U>&)
    {
        return true;
    }
};

using Pixels = std::vector<Pixel, CacheLineAllocator<Pixel>>;

// Left, Top, Right, Bottom in pixels; Right and Bottom are exclusive.
struct Rect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int64_t width() const { return std::int64_t(Right) - Left; }
    std::int64_t height() const { return std::int64_t(Bottom) - Top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Pixel fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    // Resizing keeps the pixels that still fit; new pixels are black.
    void setWidth(int width);
    void setHeight(int height);
    void resize(int width, int height);
    // Frees the pixels: the surface becomes 0 x 0.
    void release();

    Pixel pixel(int x, int y) const;       // 0 outside the surface
    void setPixel(int x, int y, Pixel p);  // ignored outside the surface
    const Pixel* row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    Pixel* row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const Pixels& pixels() const { return pixels_; }
    Pixels& pixels() { return pixels_; }

    // Reads a BMP file: the surface takes the file's own size and pixels.
    // Throws FileError with the player-facing message when the file cannot be
    // opened or holds no readable bitmap.
    void loadFromFile(const std::string& name);
    // The same for a BMP image held in memory (pictures stored in the program).
    // Returns false, leaving the surface unchanged, if the bytes are no bitmap.
    bool loadFromMemory(const std::uint8_t* data, std::size_t size);

    // A 64-bit hash of size and pixels, for comparing frames cheaply.
    std::uint64_t hash() const;

    friend bool operator==(const Surface&, const Surface&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    Pixels pixels_;
};

// Copies src's rectangle onto dst's rectangle of the same size. Rectangles of
// different sizes copy nothing (the game never scales). Clipped to both.
void blit(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect);
// Draws the whole of src with its top-left corner at (x, y) of dst.
void drawWhole(Surface& dst, int x, int y, const Surface& src);

// Tiles of a fixed size with a mask: a pixel that was pure white (255,255,255)
// when the tile was added leaves the destination unchanged when drawn.
class ImageList {
public:
    static constexpr int kTileSize = 40;
    static constexpr Pixel kMaskColour = rgb(255, 255, 255);

    // Keeps its own copy of the top-left 40 x 40 of picture.
    void addMasked(const Surface& picture);
    void draw(Surface& dst, int x, int y, int index) const;  // unknown index draws nothing
    int count() const { return int(tiles_.size()); }
    const Surface& tile(int index) const { return tiles_.at(std::size_t(index)); }
    void clear() { tiles_.clear(); }

private:
    std::vector<Surface> tiles_;
};

}  // namespace platform
