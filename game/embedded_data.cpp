/*
 * Hands out embedded resources by name as byte spans, unpacking only where the data is stored
 * packed. The map-name signatures come from a single resource, unpacked once into a list that
 * holds two entries per map id in the order of kSignatureOrder.
 */
#include "game/embedded_data.h"

#include <iterator>
#include <vector>

#include "game/packed_byte_sets.h"
#include "game/packed_pixels.h"
#include "platform/resources.h"

namespace fr::embedded {

namespace {

// The order of the signatures in the embedded list, two per id.
constexpr int kSignatureOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100};

const std::vector<Bytes>& signatureList() {
    // Initialised once, on the first call, with thread-safe static initialisation; the reference
    // stays valid for the rest of the run.
    static const std::vector<Bytes> list = [] {
        std::vector<Bytes> l;
        unpackByteSetArray(embeddedResource("MAP_SIGNATURES"), l);
        return l;
    }();
    return list;
}

}  // namespace

std::span<const std::uint8_t> mapNameSignature(int mapId, int alternative) {
    if (alternative != 1 && alternative != 2) return {};
    const auto& list = signatureList();
    for (std::size_t i = 0; i < std::size(kSignatureOrder); ++i) {
        if (kSignatureOrder[i] != mapId) continue;
        // Map 100 is the twentieth id (i = 19), so its alternative 2 sits at 19 * 2 + 1 = 39.
        const std::size_t at = i * 2 + static_cast<std::size_t>(alternative - 1);
        // A list shorter than expected gives an empty span instead of an index past its end.
        if (at < list.size()) return list[at];
    }
    return {};
}

std::span<const std::uint8_t> fishingPanelIconBmp() {
    return embeddedResource("FISHING_PANEL_ICON");
}

std::span<const std::uint8_t> panelTitleStrip() {
    return embeddedResource("PANEL_TITLE_PATTERN");
}

std::span<const std::uint8_t> fishingPanelStripPacked() {
    return embeddedResource("FISHING_PANEL_STRIP");
}

std::vector<std::uint8_t> fishingPanelStrip() {
    return unpackPixelData(fishingPanelStripPacked());
}

std::span<const std::uint8_t> fishItemBmp(int fish) {
    static constexpr const char* kNames[kFishKinds] = {"FISH_ITEM_1", "FISH_ITEM_2", "FISH_ITEM_3", "FISH_ITEM_4",
                                                       "FISH_ITEM_5", "FISH_ITEM_6", "FISH_ITEM_7", "FISH_ITEM_8",
                                                       "FISH_ITEM_9", "FISH_ITEM_10"};
    // Also guards the kNames index: fish 1 is kNames[0] and fish 10 is kNames[9].
    if (fish < 1 || fish > kFishKinds) return {};
    return embeddedResource(kNames[fish - 1]);
}

std::span<const std::uint8_t> bagTitleStrip() {
    return embeddedResource("BAG_TITLE_STRIP");
}

std::span<const std::uint8_t> bagItemBmp() {
    return embeddedResource("BAG_ITEM_PICTURE");
}

}  // namespace fr::embedded
