/*
 * Copies out the cursor signature and stores it at most once; set's mutex and release store pair
 * with empty()'s acquire load, so a reader that sees it set sees all six bytes.
 */
#include "game/game_shared.h"

namespace fr {

std::vector<std::uint8_t> CursorSignature::bytes() const {
    if (empty()) return {};
    return std::vector<std::uint8_t>(bytes_.begin(), bytes_.end());
}

void CursorSignature::set(const std::array<std::uint8_t, 6>& bytes) {
    std::lock_guard<std::mutex> lock(writeLock_);
    if (set_.load(std::memory_order_relaxed)) return;
    bytes_ = bytes;
    set_.store(true, std::memory_order_release);
}

}  // namespace fr
