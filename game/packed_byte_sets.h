// A list of byte strings packed into one: a 32-bit count, then each element's
// 32-bit length and bytes, all little-endian. Used to hand several values to a
// thread through one parameter.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fr {

using Bytes = std::vector<std::uint8_t>;

Bytes packByteSetArray(const std::vector<Bytes>& list);

// Replaces list's contents with the elements read from bytes and gives the
// count stated in the first four bytes. Reads never leave the bytes given: an
// element cut short gets the bytes up to the end, a negative length counts as
// 0, and unpacking ends once a length field lies beyond the end, so a huge
// count on a short block neither allocates nor loops beyond it.
std::int32_t unpackByteSetArray(std::span<const std::uint8_t> bytes, std::vector<Bytes>& list);

// A whole number as an element: its four little-endian bytes.
Bytes int32Element(std::int32_t value);
std::int32_t elementToInt32(std::span<const std::uint8_t> element);

}  // namespace fr
