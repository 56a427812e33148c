#include "platform/wav_image.h"

#include <cstring>

namespace fr {

namespace {

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

bool tagIs(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

constexpr std::uint32_t kFormatPcm = 1;
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kPcmFormatSize = 16;

}  // namespace

std::optional<WavImage> parseWav(std::span<const std::uint8_t> image) {
    if (image.size() < 12 || !tagIs(image, 0, "RIFF") || !tagIs(image, 8, "WAVE")) return std::nullopt;
    // The RIFF size may claim more than there is; the chunks are only ever
    // read within the image.
    std::optional<WavImage> format;
    std::size_t at = 12;
    while (image.size() - at >= kChunkHeader) {
        const std::uint32_t size = le32(image, at + 4);
        const std::size_t body = at + kChunkHeader;
        if (size > image.size() - body) return std::nullopt;
        if (tagIs(image, at, "fmt ")) {
            if (size < kPcmFormatSize || le16(image, body) != kFormatPcm) return std::nullopt;
            WavImage w;
            w.channels = static_cast<std::uint16_t>(le16(image, body + 2));
            w.samplesPerSecond = le32(image, body + 4);
            w.bytesPerSecond = le32(image, body + 8);
            w.blockAlign = static_cast<std::uint16_t>(le16(image, body + 12));
            w.bitsPerSample = static_cast<std::uint16_t>(le16(image, body + 14));
            const bool consistent = w.channels > 0 && w.samplesPerSecond > 0 &&
                                    (w.bitsPerSample == 8 || w.bitsPerSample == 16) &&
                                    w.blockAlign == w.channels * w.bitsPerSample / 8 &&
                                    w.bytesPerSecond == w.samplesPerSecond * w.blockAlign;
            if (!consistent) return std::nullopt;
            format = w;
        } else if (tagIs(image, at, "data")) {
            // The format chunk comes first in a well-formed image.
            if (!format) return std::nullopt;
            const std::size_t whole = size - size % format->blockAlign;
            if (whole == 0) return std::nullopt;
            format->data = image.subspan(body, whole);
            return format;
        }
        // Chunks are padded to an even length.
        const std::size_t next = body + size + (size & 1u);
        if (next > image.size()) return std::nullopt;
        at = next;
    }
    return std::nullopt;
}

}  // namespace fr
