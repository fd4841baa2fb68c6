#include "platform/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/bmp.h"
#include "platform/file.h"
#include "platform/platform.h"

namespace platform {

Surface::Surface(int width, int height, Pixel fill)
{
    resize(width, height);
    std::fill(pixels_.begin(), pixels_.end(), fill);
}

void Surface::setWidth(int width) { resize(width, height_); }
void Surface::setHeight(int height) { resize(width_, height); }

void Surface::resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    Pixels next(std::size_t(width) * std::size_t(height), 0);
    const int keepW = std::min(width, width_);
    const int keepH = std::min(height, height_);
    for (int y = 0; y < keepH; ++y)
        std::copy_n(row(y), keepW, next.data() + std::size_t(y) * std::size_t(width));
    pixels_ = std::move(next);
    width_ = width;
    height_ = height;
}

void Surface::release()
{
    pixels_ = {};
    width_ = 0;
    height_ = 0;
}

Pixel Surface::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return row(y)[x];
}

void Surface::setPixel(int x, int y, Pixel p)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    row(y)[x] = p;
}

std::uint64_t Surface::hash() const
{
    // Size, then the pixels two at a time in four independent lanes (so the
    // multiplications overlap), each word mixed in FNV fashion with a fold of
    // the high half into the low half; the lanes are folded together at the
    // end. Several times faster than one FNV-1a chain over the pixels, which
    // mattered for recording every frame of a headless game.
    constexpr std::uint64_t kPrime = 1099511628211ull;
    auto mix = [](std::uint64_t h, std::uint64_t v) {
        h = (h ^ v) * kPrime;
        return h ^ (h >> 32);
    };
    std::uint64_t lane[4] = {1469598103934665603ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full,
                             0x165667b19e3779f9ull};
    lane[0] = mix(lane[0], std::uint64_t(width_));
    lane[1] = mix(lane[1], std::uint64_t(height_));
    const Pixel* p = pixels_.data();
    const std::size_t n = pixels_.size();
    std::size_t i = 0;
    auto word = [p](std::size_t at) { return std::uint64_t(p[at]) | (std::uint64_t(p[at + 1]) << 32); };
    for (; i + 8 <= n; i += 8) {
        lane[0] = mix(lane[0], word(i));
        lane[1] = mix(lane[1], word(i + 2));
        lane[2] = mix(lane[2], word(i + 4));
        lane[3] = mix(lane[3], word(i + 6));
    }
    for (; i < n; ++i)
        lane[0] = mix(lane[0], std::uint64_t(p[i]) | (std::uint64_t(1) << 40));  // tail pixels, tagged
    std::uint64_t h = lane[0];
    for (int k = 1; k < 4; ++k)
        h = mix(h, lane[k]);
    return mix(h, std::uint64_t(n));
}

namespace {

// The part of a w x h copy from (sx, sy) of src to (dx, dy) of dst that lies
// inside both surfaces. Works in 64 bits so no rectangle can overflow.
struct Span {
    std::int64_t sx, sy, dx, dy, w, h;
};

bool clip(Span& s, const Surface& dst, const Surface& src)
{
    if (s.sx < 0) {
        s.dx -= s.sx;
        s.w += s.sx;
        s.sx = 0;
    }
    if (s.sy < 0) {
        s.dy -= s.sy;
        s.h += s.sy;
        s.sy = 0;
    }
    if (s.dx < 0) {
        s.sx -= s.dx;
        s.w += s.dx;
        s.dx = 0;
    }
    if (s.dy < 0) {
        s.sy -= s.dy;
        s.h += s.dy;
        s.dy = 0;
    }
    s.w = std::min({s.w, std::int64_t(src.width()) - s.sx, std::int64_t(dst.width()) - s.dx});
    s.h = std::min({s.h, std::int64_t(src.height()) - s.sy, std::int64_t(dst.height()) - s.dy});
    return s.w > 0 && s.h > 0;
}

}  // namespace

void blit(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect)
{
    if (dstRect.width() != srcRect.width() || dstRect.height() != srcRect.height())
        return;
    Span s{srcRect.Left, srcRect.Top, dstRect.Left, dstRect.Top, srcRect.width(), srcRect.height()};
    if (!clip(s, dst, src))
        return;
    const std::size_t bytes = std::size_t(s.w) * sizeof(Pixel);
    std::ptrdiff_t dstStride = dst.width();
    std::ptrdiff_t srcStride = src.width();
    Pixel* to = dst.row(int(s.dy)) + s.dx;
    const Pixel* from = src.row(int(s.sy)) + s.sx;
    if (s.w == dstStride && s.w == srcStride) {  // whole rows of both: one block
        std::memmove(to, from, bytes * std::size_t(s.h));
        return;
    }
    if (&dst == &src && s.dy > s.sy) {  // overlapping copy downwards: bottom row first
        to += (s.h - 1) * dstStride;
        from += (s.h - 1) * srcStride;
        dstStride = -dstStride;
        srcStride = -srcStride;
    }
    for (std::int64_t r = 0; r < s.h; ++r, to += dstStride, from += srcStride)
        std::memmove(to, from, bytes);
}

void drawWhole(Surface& dst, int x, int y, const Surface& src)
{
    blit(dst, Rect{x, y, x + src.width(), y + src.height()}, src, Rect{0, 0, src.width(), src.height()});
}

void ImageList::addMasked(const Surface& picture)
{
    Surface tile(kTileSize, kTileSize);
    blit(tile, Rect{0, 0, kTileSize, kTileSize}, picture, Rect{0, 0, kTileSize, kTileSize});
    tiles_.push_back(std::move(tile));
}

void ImageList::draw(Surface& dst, int x, int y, int index) const
{
    if (index < 0 || index >= count())
        return;
    const Surface& tile = tiles_[std::size_t(index)];
    Span s{0, 0, x, y, kTileSize, kTileSize};
    if (!clip(s, dst, tile))
        return;
    for (std::int64_t r = 0; r < s.h; ++r) {
        const Pixel* from = tile.row(int(s.sy + r)) + s.sx;
        Pixel* to = dst.row(int(s.dy + r)) + s.dx;
        for (std::int64_t c = 0; c < s.w; ++c) {  // written without a branch so it vectorises
            const Pixel p = from[c];
            to[c] = p == kMaskColour ? to[c] : p;
        }
    }
}

void prefault(void* block, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    if (bytes < 64 * kPage)
        return;
    // The whole pages inside the block.
    auto* const start = static_cast<std::uint8_t*>(block);
    std::uint8_t* const from = start + (kPage - reinterpret_cast<std::uintptr_t>(start) % kPage) % kPage;
    std::uint8_t* const to = start + bytes - reinterpret_cast<std::uintptr_t>(start + bytes) % kPage;
    // Memory that is already present, or a kernel without the call (before
    // Linux 5.14): nothing is done, and the pages fault as they are written.
    if (to > from)
        ::madvise(from, std::size_t(to - from), MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

bool Surface::loadFromMemory(const std::uint8_t* data, std::size_t size) { return decodeBmp(data, size, *this); }

void Surface::loadFromFile(const std::string& name)
{
    // The box says what the game always said; the reason goes with it for
    // standard error, so that a starved process is told from a broken file.
    DataFile file(name);
    if (!file.opened())
        throw FileError(cannotOpenMessage(name), name + ": " + file.failure());
    // Refused by its length before a byte is read: a sparse file can claim
    // a terabyte.
    if (file.size() > kMaxPictureFileBytes)
        throw FileError(invalidBitmapMessage(),
                        name + ": " + std::to_string(file.size()) + " bytes, more than any picture may take");
    // One read of the whole file (byte by byte with a growing buffer made
    // start-up slow), into memory that is not cleared first (new[], as
    // make_unique_for_overwrite would: the browser build's C++ library has
    // no make_unique_for_overwrite).
    std::unique_ptr<std::uint8_t[]> bytes;
    try {
        bytes.reset(new std::uint8_t[std::size_t(file.size())]);
        prefault(bytes.get(), std::size_t(file.size()));  // the read fills all of it
    } catch (const std::bad_alloc&) {
        throw FileError(invalidBitmapMessage(), name + ": " + std::strerror(ENOMEM));
    }
    const std::size_t got = file.read(bytes.get(), std::size_t(file.size()));
    if (got < file.size() && !file.failure().empty())
        throw FileError(invalidBitmapMessage(), name + ": " + file.failure());
    switch (decodeBitmap(bytes.get(), got, *this)) {
    case Decoded::Ok: return;
    case Decoded::NoMemory: throw FileError(invalidBitmapMessage(), name + ": " + std::strerror(ENOMEM));
    case Decoded::Unreadable: throw FileError(invalidBitmapMessage(), name + ": not a bitmap the game can read");
    }
}

}  // namespace platform
