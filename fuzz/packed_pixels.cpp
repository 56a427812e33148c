// Packed pixel data as any bytes: unpacking never reads outside them and
// gives either nothing or exactly the stated length; a packing of the input's
// own bytes unpacks to them, and cut short or with a wrong length to nothing.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/packed_pixels.h"

namespace {

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::vector<std::uint8_t> out = fr::unpackPixelData(bytes);
    if (!out.empty()) {
        const std::uint32_t stated = static_cast<std::uint32_t>(data[4]) | static_cast<std::uint32_t>(data[5]) << 8 |
                                     static_cast<std::uint32_t>(data[6]) << 16 |
                                     static_cast<std::uint32_t>(data[7]) << 24;
        if (out.size() != stated) std::abort();
    }

    if (size == 0) return 0;
    uLongf packedLength = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> block;
    putLe32(block, fr::kPackedPixelTag);
    putLe32(block, static_cast<std::uint32_t>(size));
    block.resize(8 + packedLength);
    if (compress(block.data() + 8, &packedLength, data, static_cast<uLong>(size)) != Z_OK) std::abort();
    block.resize(8 + packedLength);
    if (fr::unpackPixelData(block) != std::vector<std::uint8_t>(data, data + size)) std::abort();

    const std::vector<std::uint8_t> cut(block.begin(), block.end() - 1);
    if (!fr::unpackPixelData(cut).empty()) std::abort();
    std::vector<std::uint8_t> longer = block;
    longer[4] = static_cast<std::uint8_t>(longer[4] + 1);
    if (!fr::unpackPixelData(longer).empty()) std::abort();
    return 0;
}
