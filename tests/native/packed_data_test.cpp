/*
 * Checks two packed formats the game reads. Byte-set arrays hold a little-endian 32-bit count,
 * then each element as a 32-bit length and its bytes. Pixel blocks hold a 32-bit tag and a stated
 * plain length ahead of a zlib stream. The array tests pin exact bytes, round trips and reads of
 * cut or malformed blocks. The pixel tests build blocks with zlib's own compress and expect either
 * the plain bytes back or an empty result.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "game/packed_byte_sets.h"
#include "game/packed_pixels.h"

namespace fr {
namespace {

TEST(PackedByteSets, ThreeNumbersPackToTheKnown28Bytes) {
    const Bytes packed = packByteSetArray({int32Element(5), int32Element(2), int32Element(139)});
    // After the count 3, each number takes a 4-byte length (4) and its 4 little-endian bytes, so 4
    // + 3 × 8 = 28 bytes, with 139 stored as 0x8B.
    const Bytes expected = {3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0x8B, 0, 0, 0};
    EXPECT_EQ(packed, expected);
}

TEST(PackedByteSets, RoundTripsKeepElementsAndOrder) {
    const std::vector<std::vector<Bytes>> lists = {
        {},
        {{}},
        {{1, 2, 3}, {}, {4}},
        {{9}, {8, 7}, {}},
        {{}, {}, {}},
    };
    for (const auto& list : lists) {
        std::vector<Bytes> out = {{0xEE}, {0xDD}};  // replaced, not appended to
        EXPECT_EQ(unpackByteSetArray(packByteSetArray(list), out), static_cast<std::int32_t>(list.size()));
        EXPECT_EQ(out, list);
    }
}

TEST(PackedByteSets, ReadsStayWithinTheBytesGiven) {
    struct Case {
        const char* what;
        Bytes block;
        std::int32_t count;
        std::vector<Bytes> elements;
    } cases[] = {
        {"element cut short", {1, 0, 0, 0, 5, 0, 0, 0, 7, 8}, 1, {{7, 8}}},
        {"count with missing bytes", {2, 0}, 2, {}},
        {"huge count on a short block", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 9}, 0x7FFFFFFF, {{9}}},
        {"negative length counts as 0", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 6}, 2, {{}, {6}}},
        {"huge length", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, 1, {{1, 2}}},
        {"length field cut short", {2, 0, 0, 0, 1, 0, 0, 0, 5, 1, 0}, 2, {{5}, {}}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 5}, -1, {}},
        {"empty block", {}, 0, {}},
    };
    // The returned count is the stored one even when fewer elements fit, as with 0x7FFFFFFF. An
    // element cut short keeps only the bytes that remain, and a negative length reads as 0. A
    // partial length field yields an empty element.
    for (const Case& c : cases) {
        std::vector<Bytes> out = {{1}};
        EXPECT_EQ(unpackByteSetArray(c.block, out), c.count) << c.what;
        EXPECT_EQ(out, c.elements) << c.what;
    }
}

// Block layout is the tag, then the stated length, both little-endian, then the zlib stream.
// statedDelta moves the stated length off the true size, so 500 plain bytes with +1 state 501.
Bytes packPixels(const Bytes& plain, std::uint32_t tag = kPackedPixelTag, long statedDelta = 0) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes z(size);
    EXPECT_EQ(compress(z.data(), &size, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    z.resize(size);
    const auto stated = static_cast<std::uint32_t>(static_cast<long>(plain.size()) + statedDelta);
    Bytes out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(stated >> (8 * i)));
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

TEST(PackedPixels, UnpacksWhatZlibPacked) {
    Bytes plain(3000);
    // Varied bytes keep the compressed stream from being trivially short.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 % 251);
    EXPECT_EQ(unpackPixelData(packPixels(plain)), plain);
}

TEST(PackedPixels, BadBlocksGiveAnEmptyResult) {
    Bytes plain(500, 0x5A);
    Bytes corrupt = packPixels(plain);
    // The zlib stream starts after the 8-byte header, so bytes 12 and 13 lie inside it.
    corrupt[12] ^= 0xFF;
    corrupt[13] ^= 0x55;
    Bytes truncated = packPixels(plain);
    truncated.resize(truncated.size() - 6);
    Bytes absurd = packPixels(plain);
    // The stated length becomes 0xFFFFFFFF.
    absurd[4] = absurd[5] = absurd[6] = absurd[7] = 0xFF;
    struct Case {
        const char* what;
        Bytes block;
    } cases[] = {
        {"wrong tag", packPixels(plain, 0x033E0F0C)},
        {"stated length too long", packPixels(plain, kPackedPixelTag, +1)},
        {"stated length too short", packPixels(plain, kPackedPixelTag, -1)},
        {"corrupt stream", corrupt},
        {"truncated stream", truncated},
        {"absurd length", absurd},
        {"header only", Bytes{0x0D, 0x0F, 0x3E, 0x03, 1, 0, 0, 0}},
        {"shorter than a header", Bytes{0x0D, 0x0F, 0x3E}},
        {"nothing", Bytes{}},
    };
    // Each fault must give an empty result, never partial pixels.
    for (const Case& c : cases) EXPECT_TRUE(unpackPixelData(c.block).empty()) << c.what;
}

}  // namespace
}  // namespace fr
