// Readers of the embedded data that the game itself draws: the map-name
// signatures, the fishing panel's icon, the selling panel's title strip, the
// fish items of that panel and the item bag's title strip and item.
// Bytes only: where the game shows them and how they are searched belong to
// their readers. The game simulator draws from this same data, so it is the
// one header of game/ the simulator may include.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fr::embedded {

// The map-name strip of a map (ids 1 to 19 and 100), alternative 1 or 2: 43
// colour triples (blue, green, red); empty for any other id or alternative.
std::span<const std::uint8_t> mapNameSignature(int mapId, int alternative);

// The fishing panel's icon as a 24-bit BMP file (8 x 10 pixels).
std::span<const std::uint8_t> fishingPanelIconBmp();

// The selling panel's title strip: 137 colour triples (blue, green, red).
std::span<const std::uint8_t> panelTitleStrip();

// The fishing panel's strip as embedded, packed (tag 0x033E0F0D, the unpacked
// length, a zlib stream), and unpacked: 104 colour triples, or empty when the
// packed data does not unpack.
std::span<const std::uint8_t> fishingPanelStripPacked();
std::vector<std::uint8_t> fishingPanelStrip();

// Fish k's item (k = 1 to 10, the order of the main window's fish check boxes)
// as the selling panel shows it, a 24-bit BMP file; empty for any other k.
inline constexpr int kFishKinds = 10;
std::span<const std::uint8_t> fishItemBmp(int fish);

// The item bag's title strip: 73 colour triples (blue, green, red).
std::span<const std::uint8_t> bagTitleStrip();

// The bag item as the bag shows it, a 24-bit BMP file (4 x 5 pixels).
std::span<const std::uint8_t> bagItemBmp();

}  // namespace fr::embedded
