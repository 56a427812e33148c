// The parts of a WAV image that playback needs: its PCM format and the bytes
// of its data chunk, found by walking the RIFF chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace fr {

struct WavImage {
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;
    std::uint32_t bytesPerSecond = 0;
    // Inside the image given to parseWav; a whole number of sample frames.
    std::span<const std::uint8_t> data;
};

// The format and data of a PCM WAV image (8 or 16 bits per sample), or
// nothing for an image that is not one or is malformed: truncated chunks,
// a format that disagrees with itself, no data or no whole sample frame.
std::optional<WavImage> parseWav(std::span<const std::uint8_t> image);

}  // namespace fr
