// Another window's worker that types chord after chord, as the workers of
// several windows do: each chord holds the input lock from its foreground
// switch to its last key up, and the lock is taken again the moment it is let
// go. Whatever else takes the lock (a placement, a box) gets it between two
// chords; whatever takes the foreground without it does so inside one. Each
// chord notes what it met, so a test can tell the two apart whatever the
// timings of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game/input.h"
#include "game/window_keys.h"
#include "platform/lock.h"
#include "platform/platform.h"

namespace fr::test {

class ChordTypist {
public:
    struct Chord {
        std::uint32_t began = 0;      // fake tick of its foreground switch
        std::uint32_t ended = 0;      // fake tick of its last key up
        std::size_t boxesBefore = 0;  // boxes shown when it began
        std::size_t boxesAfter = 0;   // boxes shown when it ended
        WindowHandle lostTo = 0;      // the window that took the foreground inside it; 0: none did
    };

    // boxesShown: how many boxes the desktop has shown so far.
    ChordTypist(Platform& platform, Lock& inputLock, std::function<std::size_t()> boxesShown)
        : p_(platform), inputLock_(inputLock), boxesShown_(std::move(boxesShown)) {}

    // Alt held kHoldMs a chord, into `own`, until the calling thread's run is
    // stopped (RunStopped, with Alt released).
    [[noreturn]] void type(WindowHandle own) {
        for (;;) {
            std::lock_guard<Lock> hold(inputLock_);
            if (!bringToForegroundForKeys(p_, own)) continue;
            Chord chord;
            chord.began = p_.tickCount();
            chord.boxesBefore = boxesShown_();
            inChord_ = true;
            struct AltUp {
                Platform& p;
                ~AltUp() { keyUp(p, kVkAlt); }
            };
            {
                keyDown(p_, kVkAlt);
                AltUp up{p_};
                for (int waited = 0; waited < kHoldMs; waited += kLookMs) {
                    p_.sleep(kLookMs);
                    const WindowHandle now = p_.foregroundWindow();
                    if (now != own && chord.lostTo == 0) chord.lostTo = now;
                }
            }
            chord.ended = p_.tickCount();
            chord.boxesAfter = boxesShown_();
            inChord_ = false;
            std::lock_guard<std::mutex> note(mutex_);
            chords_.push_back(chord);
        }
    }

    // Inside a chord now.
    bool inChord() const { return inChord_; }
    // The chords typed to their end, in order.
    std::vector<Chord> chords() const {
        std::lock_guard<std::mutex> note(mutex_);
        return chords_;
    }

private:
    static constexpr int kHoldMs = 40;
    static constexpr int kLookMs = 10;

    Platform& p_;
    Lock& inputLock_;
    std::function<std::size_t()> boxesShown_;
    std::atomic<bool> inChord_{false};
    mutable std::mutex mutex_;
    std::vector<Chord> chords_;
};

inline std::string describe(const ChordTypist::Chord& c) {
    return "the chord from " + std::to_string(c.began) + " to " + std::to_string(c.ended) + " ms";
}

// Box `index` (counted from 0 in the order shown), which came up at fake tick
// `at`, came up between two chords, and right after the chord that held the
// lock when it was asked for.
inline ::testing::AssertionResult cameUpBetweenChords(const std::vector<ChordTypist::Chord>& chords, std::size_t index,
                                                      std::uint32_t at) {
    const ChordTypist::Chord* before = nullptr;
    for (const ChordTypist::Chord& c : chords) {
        if (c.boxesBefore <= index && index < c.boxesAfter)
            return ::testing::AssertionFailure() << "the box came up inside " << describe(c);
        if (c.boxesAfter <= index) before = &c;
    }
    if (before == nullptr) return ::testing::AssertionFailure() << "no chord ended before the box came up";
    if (at - before->ended >= 100)
        return ::testing::AssertionFailure()
               << "the box came up at " << at << " ms, not right after " << describe(*before);
    return ::testing::AssertionSuccess();
}

// How many chords ran wholly within [from, to] of fake time.
inline std::size_t chordsWithin(const std::vector<ChordTypist::Chord>& chords, std::uint32_t from, std::uint32_t to) {
    std::size_t n = 0;
    for (const ChordTypist::Chord& c : chords) n += c.began >= from && c.ended <= to ? 1 : 0;
    return n;
}

// No window took the foreground inside a chord.
inline ::testing::AssertionResult noChordLostTheForeground(const std::vector<ChordTypist::Chord>& chords) {
    for (const ChordTypist::Chord& c : chords) {
        if (c.lostTo != 0)
            return ::testing::AssertionFailure()
                   << "window " << c.lostTo << " took the foreground inside " << describe(c);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace fr::test
