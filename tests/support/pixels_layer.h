// Single pixels a test puts on a simulated game's screen, shown from the
// client's next frame.
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "sim/layer.h"

namespace fr::test {

// Pixels sit in a map keyed by (x, y), so setting a spot again replaces its colour; the mutex lets
// a test thread set pixels while the simulator draws them.
class PixelsLayer : public sim::Layer {
public:
    void set(int x, int y, ColorRef c) {
        std::lock_guard<std::mutex> hold(mutex_);
        pixels_[{x, y}] = c;
        changed_ = true;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(mutex_);
        pixels_.clear();
        changed_ = true;
    }
    void draw(sim::Canvas& canvas, const sim::ClientState&) const override {
        std::lock_guard<std::mutex> hold(mutex_);
        for (const auto& [at, c] : pixels_) canvas.set(at.first, at.second, c);
    }
    // Reports one change for any number of sets or clears since the last step: exchange resets the
    // flag, so later steps report none until the pixels change again.
    bool step(sim::ClientState&) override {
        std::lock_guard<std::mutex> hold(mutex_);
        return std::exchange(changed_, false);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::pair<int, int>, ColorRef> pixels_;
    bool changed_ = false;
};

}  // namespace fr::test
