// The program's packed pixel data: a 4-byte tag 0x033E0F0D, the 4-byte length
// of the unpacked data and a zlib stream, all little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fr {

inline constexpr std::uint32_t kPackedPixelTag = 0x033E0F0Du;

// The unpacked bytes, or an empty vector when the tag is wrong, the stream is
// corrupt or its length differs from the stated one. Never reads past data.
std::vector<std::uint8_t> unpackPixelData(std::span<const std::uint8_t> data);

}  // namespace fr
