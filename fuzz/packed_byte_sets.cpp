// Packed byte sets as any bytes: unpacking stays inside them, takes no more
// elements than stated or than the bytes can hold, and what it gives packs
// and unpacks to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/packed_byte_sets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<fr::Bytes> list;
    const std::int32_t stated = fr::unpackByteSetArray(bytes, list);
    if (list.size() > static_cast<std::size_t>(stated < 0 ? 0 : stated)) std::abort();
    std::size_t total = 0;
    for (const fr::Bytes& element : list) total += 4 + element.size();
    if (total > (size < 4 ? 0 : size - 4) + 3) std::abort();  // the last length field may be cut short

    const fr::Bytes packed = fr::packByteSetArray(list);
    std::vector<fr::Bytes> again;
    if (fr::unpackByteSetArray(packed, again) != static_cast<std::int32_t>(list.size()) || again != list) std::abort();

    if (size <= 4) fr::elementToInt32(bytes);
    return 0;
}
