#include "game/packed_pixels.h"

#include <zlib.h>

namespace fr {

namespace {

// The largest unpacked block we accept; the packed pictures are a few KiB, and
// a corrupt length must not make us allocate gigabytes.
constexpr std::uint32_t kMaxUnpackedBytes = 64u * 1024u * 1024u;

std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> unpackPixelData(std::span<const std::uint8_t> data) {
    if (data.size() < 8 || le32(data, 0) != kPackedPixelTag) return {};
    const std::uint32_t stated = le32(data, 4);
    if (stated == 0 || stated > kMaxUnpackedBytes) return {};
    std::vector<std::uint8_t> out(stated);
    uLongf outLength = stated;
    const int rc = uncompress(out.data(), &outLength, data.data() + 8, static_cast<uLong>(data.size() - 8));
    if (rc != Z_OK || outLength != stated) return {};
    return out;
}

}  // namespace fr
