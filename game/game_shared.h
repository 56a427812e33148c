// What the game routines share between windows and threads: the input lock
// around every foreground switch followed by simulated keys or buttons, and
// the game cursor's colour signature that steering looks for. The program's
// process-wide state holds one of these.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/lock.h"

namespace fr {

// The game cursor's two-pixel colour signature, measured once per program run
// before any worker exists and only read afterwards.
class CursorSignature {
public:
    bool empty() const { return !set_.load(std::memory_order_acquire); }
    // The six bytes (blue, green, red of two adjacent pixels); empty until set.
    std::vector<std::uint8_t> bytes() const;
    // Only the first call has an effect.
    void set(const std::array<std::uint8_t, 6>& bytes);

private:
    std::mutex writeLock_;
    std::array<std::uint8_t, 6> bytes_{};
    std::atomic<bool> set_{false};
};

struct GameShared {
    // Guards every foreground switch followed by simulated keys or buttons.
    Lock inputLock;
    CursorSignature cursorSignature;
};

}  // namespace fr
