// The per-thread random generator behind Platform::randomBetween. Each thread
// seeds its own state on first use from the clock, the thread's identity and a
// process-wide counter, so two threads seeded in the same millisecond differ.
#pragma once

#include <cstdint>

namespace fr {

// A number from lo to hi, both included (lo when hi < lo). clockMs is read only
// for the calling thread's first draw.
int threadRandomBetween(int lo, int hi, std::uint32_t clockMs);

// Reseeds the calling thread's generator (worker threads do so when they start).
void reseedThreadRandom(std::uint32_t clockMs);

}  // namespace fr
