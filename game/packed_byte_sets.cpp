#include "game/packed_byte_sets.h"

#include <algorithm>

namespace fr {

namespace {

void appendLe32(Bytes& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Missing bytes past the end read as zero.
std::int32_t readLe32Padded(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        const std::size_t k = at + static_cast<std::size_t>(i);
        v = (v << 8) | (k < bytes.size() ? bytes[k] : 0u);
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace

Bytes packByteSetArray(const std::vector<Bytes>& list) {
    Bytes out;
    appendLe32(out, static_cast<std::int32_t>(list.size()));
    for (const Bytes& element : list) {
        appendLe32(out, static_cast<std::int32_t>(element.size()));
        out.insert(out.end(), element.begin(), element.end());
    }
    return out;
}

std::int32_t unpackByteSetArray(std::span<const std::uint8_t> bytes, std::vector<Bytes>& list) {
    list.clear();
    const std::int32_t n = readLe32Padded(bytes, 0);
    std::size_t pos = 4;
    for (std::int32_t i = 0; i < n; ++i) {
        if (pos >= bytes.size()) break;  // the length field lies beyond the end
        std::int32_t length = readLe32Padded(bytes, pos);
        pos += 4;
        if (length < 0) length = 0;
        const std::size_t available = pos < bytes.size() ? bytes.size() - pos : 0;
        const std::size_t take = std::min(static_cast<std::size_t>(length), available);
        list.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(pos, bytes.size())),
                          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(pos, bytes.size()) + take));
        pos += take;
    }
    return n;
}

Bytes int32Element(std::int32_t value) {
    Bytes out;
    appendLe32(out, value);
    return out;
}

std::int32_t elementToInt32(std::span<const std::uint8_t> element) { return readLe32Padded(element, 0); }

}  // namespace fr
