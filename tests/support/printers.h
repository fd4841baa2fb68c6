// How failures print the platform's values: by their fields, not as a dump
// of their bytes. Included by the tests that compare them.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>

#include "platform/recording.h"
#include "platform/surface.h"
#include "platform/wave.h"

namespace platform {

inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

// Its size and its pixels' hash: a differing picture shows as a differing
// hash.
inline void PrintTo(const Surface& s, std::ostream* os)
{
    *os << "{" << s.width() << " x " << s.height() << ", hash " << std::hex << s.hash() << std::dec << "}";
}

namespace recording {
// As the recording's line says it: "412 press 160 200 left".
inline void PrintTo(const Event& e, std::ostream* os) { *os << "{" << describe(e) << "}"; }
}  // namespace recording

namespace wave {
inline void PrintTo(const Format& f, std::ostream* os)
{
    static constexpr std::array<const char*, 6> kSamples{"U8", "S8", "U16", "S16", "S32", "F32"};
    *os << "{" << kSamples.at(std::size_t(f.sample)) << (f.bigEndian ? " big-endian" : "") << ", " << f.channels
        << " channels, " << f.rate << " Hz}";
}
}  // namespace wave

}  // namespace platform
