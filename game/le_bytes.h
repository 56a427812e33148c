// Little-endian 32-bit fields of the byte layouts the program reads and
// writes (BMP headers, packed byte sets). Reads never leave the bytes given:
// missing bytes read as zero.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fr {

inline std::int32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        v = (v << 8) | (at < bytes.size() ? bytes[at] : 0u);
    }
    return static_cast<std::int32_t>(v);
}

// Writes over four existing bytes at offset.
inline void writeLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void appendLe32(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace fr
