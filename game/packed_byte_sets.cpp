/*
 * Turns a list of byte strings into one little-endian block and back, and wraps a 32-bit number as
 * a four-byte element. Unpacking trusts no length: every read is limited to the bytes given.
 */
#include "game/packed_byte_sets.h"

#include <algorithm>

#include "game/le_bytes.h"

namespace fr {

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
    // The stated count is returned even when fewer elements were found. A count of 5 on a block
    // holding two elements leaves two in list and returns 5.
    const std::int32_t n = readLe32(bytes, 0);
    std::size_t pos = 4;
    for (std::int32_t i = 0; i < n; ++i) {
        if (pos >= bytes.size()) break;  // the length field lies beyond the end
        std::int32_t length = readLe32(bytes, pos);
        pos += 4;
        if (length < 0) length = 0;
        // pos can pass the end once a length field has been read, and then the element is empty.
        const std::size_t available = pos < bytes.size() ? bytes.size() - pos : 0;
        const std::size_t take = std::min(static_cast<std::size_t>(length), available);
        // Both iterators are clamped to the end of bytes, so a cut-short element keeps only the
        // bytes that exist.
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

std::int32_t elementToInt32(std::span<const std::uint8_t> element) { return readLe32(element, 0); }

}  // namespace fr
