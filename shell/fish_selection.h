// The fish selection: four buyers times ten fish kinds, one byte each; 2 means
// the buyer gets that fish kind, any other byte keep. The main window moves one
// buyer's row between these bytes and its ten check boxes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/worker_settings.h"

namespace fr {

inline constexpr int kBuyerCount = 4;
inline constexpr int kFishKindCount = 10;
inline constexpr std::uint8_t kFishSell = 2;
inline constexpr std::uint8_t kFishKeep = 1;

using FishSelectionBytes = std::array<std::uint8_t, kFishSelectionSize>;
using FishRow = std::array<bool, kFishKindCount>;  // box k-1 is fish kind k

// Whether buyer (0 to 3) gets fish kind (1 to 10); false outside those ranges.
bool buyerGetsFish(const FishSelection& selection, int buyer, int fishKind);

// The ticks of the ten boxes for a buyer; nothing when no buyer is chosen
// (a position outside 0 to 3), so no byte outside the selection is read.
std::optional<FishRow> showNpcFishSelection(const FishSelection& selection, int buyer);

// Stores the ten boxes into the buyer's row: 2 for a tick, 1 otherwise. A
// position outside 0 to 3 stores nothing.
void storeNpcFishSelection(FishSelection& selection, int buyer, const FishRow& ticks);

// The selection from the stored value of "鱼": the value's first 40 bytes; an
// empty value gives the default (all 1); a shorter value leaves the missing
// entries at 1, since a 0 byte written back would end the file for every later
// read.
FishSelectionBytes fishSelectionFromValue(std::string_view value);
// The 40 bytes as the value of "鱼".
std::string fishSelectionValue(const FishSelection& selection);

void setFishSelection(FishSelection& selection, const FishSelectionBytes& bytes);

}  // namespace fr
