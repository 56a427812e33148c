/*
 * Maps between the flat fish selection, one atomic byte per buyer and fish kind, and one buyer's
 * row of ten check-box ticks, and converts the whole selection to and from its stored string
 * value.
 */
#include "shell/fish_selection.h"

#include <algorithm>

namespace fr {
namespace {

bool validBuyer(int buyer) {
    return buyer >= 0 && buyer < kBuyerCount;
}

// Callers check buyer and kind first; e.g. buyer 2 and kind 3 give index 2 * 10 + 3 - 1 = 23.
std::size_t entryIndex(int buyer, int fishKind) {
    // Entry 10 b + k counted from 1.
    return static_cast<std::size_t>(buyer * kFishKindCount + fishKind - 1);
}

}  // namespace

bool buyerGetsFish(const FishSelection& selection, int buyer, int fishKind) {
    if (!validBuyer(buyer) || fishKind < 1 || fishKind > kFishKindCount) return false;
    return selection[entryIndex(buyer, fishKind)].load(std::memory_order_relaxed) == kFishSell;
}

std::optional<FishRow> showNpcFishSelection(const FishSelection& selection, int buyer) {
    if (!validBuyer(buyer)) return std::nullopt;
    FishRow row{};
    for (int k = 1; k <= kFishKindCount; ++k) row[k - 1] = buyerGetsFish(selection, buyer, k);
    return row;
}

void storeNpcFishSelection(FishSelection& selection, int buyer, const FishRow& ticks) {
    if (!validBuyer(buyer)) return;
    for (int k = 1; k <= kFishKindCount; ++k) {
        selection[entryIndex(buyer, k)].store(ticks[k - 1] ? kFishSell : kFishKeep, std::memory_order_relaxed);
    }
}

FishSelectionBytes fishSelectionFromValue(std::string_view value) {
    FishSelectionBytes bytes;
    bytes.fill(kFishKeep);
    // A value longer than the selection is cut, and bytes past a shorter value's end keep the
    // fill; e.g. a 12-byte value sets entries 0 to 11 only.
    const std::size_t n = std::min(value.size(), bytes.size());
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(value[i]);
    return bytes;
}

std::string fishSelectionValue(const FishSelection& selection) {
    std::string value;
    value.reserve(selection.size());
    // Each byte is loaded on its own, so a byte that another thread changes meanwhile may show
    // either state.
    for (const auto& entry : selection) value.push_back(static_cast<char>(entry.load(std::memory_order_relaxed)));
    return value;
}

void setFishSelection(FishSelection& selection, const FishSelectionBytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) selection[i].store(bytes[i], std::memory_order_relaxed);
}

}  // namespace fr
