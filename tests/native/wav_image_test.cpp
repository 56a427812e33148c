// The WAV reader that sound playback relies on: the embedded alarm, and
// images that must play nothing rather than garbage or a read past the end.
#include "platform/wav_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"

namespace fr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes little-endian, low byte first. The narrowing casts drop any bits above 16.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Splits the value into two 16-bit halves, low half first.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putTag(Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// The defaults form a consistent 8 kHz stereo 8-bit PCM format: blockAlign is 2 * 8 / 8 = 2 and
// byteRate is 8000 * 2 = 16000. Each malformed case changes a single field to break one of these
// relations.
struct Format {
    std::uint32_t tag = 1, channels = 2, rate = 8000, byteRate = 16000, blockAlign = 2, bits = 8;
};

// resize pads with zeros when size exceeds 16. When size is 14, it truncates the payload to 14
// bytes and cuts off the bits field, giving a short format chunk.
Bytes fmtChunk(const Format& f, std::uint32_t size = 16) {
    Bytes b;
    putTag(b, "fmt ");
    put32(b, size);
    put16(b, f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    put32(b, f.byteRate);
    put16(b, f.blockAlign);
    put16(b, f.bits);
    b.resize(8 + size, 0);
    return b;
}

// The declared size may differ from the bytes actually written, which builds lying or truncated
// chunks. The payload runs 0x80, 0x81 and so on, so the data's first byte can be checked.
Bytes chunk(const char* tag, std::uint32_t declared, std::size_t actual) {
    Bytes b;
    putTag(b, tag);
    put32(b, declared);
    for (std::size_t i = 0; i < actual; ++i) b.push_back(static_cast<std::uint8_t>(0x80 + i));
    return b;
}

// The RIFF size counts everything after the 8-byte RIFF header, including the "WAVE" tag.
Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    putTag(body, "WAVE");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    putTag(b, "RIFF");
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(WavImage, TheEmbeddedAlarmIsEightKilohertzStereoEightBit) {
    const auto image = embeddedResource("ALARM_WAV");
    const auto wav = parseWav(image);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->samplesPerSecond, 8000u);
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->bitsPerSample, 8);
    EXPECT_EQ(wav->blockAlign, 2);
    // The data chunk is the rest of the file after the 44-byte header.
    EXPECT_EQ(wav->data.data(), image.data() + 44);
    EXPECT_EQ(wav->data.size(), image.size() - 44);
}

TEST(WavImage, ChunksBeforeTheDataAreSkippedWithTheirPadding) {
    // An odd-sized chunk carries one pad byte; a half sample frame at the end is dropped.
    const Bytes image = riff({fmtChunk({}), chunk("LIST", 3, 4), chunk("data", 7, 7)});
    const auto wav = parseWav(image);
    ASSERT_TRUE(wav.has_value());
    EXPECT_EQ(wav->data.size(), 6u);
    EXPECT_EQ(wav->data[0], 0x80);
    EXPECT_EQ(wav->data.data(), image.data() + image.size() - 7);
}

TEST(WavImage, MalformedImagesPlayNothing) {
    Format sixteenBit;
    sixteenBit.bits = 16;  // blockAlign and byte rate still say 8 bits
    Format compressed;
    compressed.tag = 2;
    Format silent;
    silent.channels = 0;
    Format wrongRate;
    wrongRate.byteRate = 8000;
    Bytes badRiff = riff({fmtChunk({}), chunk("data", 4, 4)});
    // Offset 0 holds the RIFF tag and offset 8 holds the WAVE tag.
    badRiff[0] = 'X';
    Bytes badWave = riff({fmtChunk({}), chunk("data", 4, 4)});
    badWave[8] = 'X';
    // A declared data size of 0xFFFFFFFF must be refused, like any size running past the image.
    // One data byte is less than the 2-byte block, so it holds no whole frame.
    const struct Case {
        std::string name;
        Bytes image;
    } cases[] = {
        {"empty", {}},
        {"header only", riff({})},
        {"not RIFF", badRiff},
        {"not WAVE", badWave},
        {"no format chunk", riff({chunk("data", 4, 4)})},
        {"data before format", riff({chunk("data", 4, 4), fmtChunk({})})},
        {"no data chunk", riff({fmtChunk({})})},
        {"data longer than the image", riff({fmtChunk({}), chunk("data", 400, 4)})},
        {"data size near 4 GiB", riff({fmtChunk({}), chunk("data", 0xFFFFFFFFu, 4)})},
        {"chunk past the end", riff({fmtChunk({}), chunk("LIST", 100, 2)})},
        {"short format chunk", riff({fmtChunk({}, 14), chunk("data", 4, 4)})},
        {"not PCM", riff({fmtChunk(compressed), chunk("data", 4, 4)})},
        {"no channels", riff({fmtChunk(silent), chunk("data", 4, 4)})},
        {"bits disagree with block", riff({fmtChunk(sixteenBit), chunk("data", 4, 4)})},
        {"byte rate disagrees", riff({fmtChunk(wrongRate), chunk("data", 4, 4)})},
        {"less than one frame", riff({fmtChunk({}), chunk("data", 1, 1)})},
    };
    for (const Case& c : cases) EXPECT_FALSE(parseWav(c.image).has_value()) << c.name;
}

}  // namespace
}  // namespace fr
