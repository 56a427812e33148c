// A digest of everything the simulated game windows of a run recorded: each
// window's inputs and events, in the order that window recorded them. Two runs
// of one seed give one digest when they were the same session. With
// FR_JOURNAL_DIR set, each window's lines also go to a file of its own there
// (window-N.txt), for tracing a replayed session.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sim/fake_game_host.h"
#include "sim/world_layers.h"

namespace fr::test {

class JournalDigest {
public:
    // A sink for the lines of one more window.
    std::function<void(const std::string&)> newWindow() {
        std::lock_guard<std::mutex> hold(mutex_);
        Window* w = &windows_.emplace_back();
        if (const char* dir = std::getenv("FR_JOURNAL_DIR"))
            w->file.reset(
                std::fopen((std::string(dir) + "/window-" + std::to_string(windows_.size()) + ".txt").c_str(), "w"));
        return [w](const std::string& line) {
            std::lock_guard<std::mutex> hold(w->mutex);
            w->hash = fnv(w->hash, line);
            ++w->lines;
            if (w->file) std::fprintf(w->file.get(), "%s\n", line.c_str());
        };
    }
    // Feeds one more window: the game's journal of inputs and the events of its layers.
    void watch(sim::GameClient& game, std::initializer_list<sim::WorldLayer*> layers) {
        auto sink = newWindow();
        watchInputs(game, sink);
        for (sim::WorldLayer* layer : layers)
            if (layer != nullptr) layer->setEventSink([sink](const std::string& line) { sink(line); });
    }
    static void watchInputs(sim::GameClient& game, const std::function<void(const std::string&)>& sink) {
        game.setJournalSink([sink](const sim::JournalEntry& e) { sink(sim::formatJournalEntry(e)); });
    }

    // Windows in order, each with its own lines in the order they came.
    std::string text() const {
        std::lock_guard<std::mutex> hold(mutex_);
        std::uint64_t all = 14695981039346656037ull;
        std::uint64_t lines = 0;
        for (const Window& w : windows_) {
            std::lock_guard<std::mutex> inner(w.mutex);
            all = fnv(all, std::to_string(w.hash));
            lines += w.lines;
        }
        char out[64];
        std::snprintf(out, sizeof out, "%016llx (%llu lines)", static_cast<unsigned long long>(all),
                      static_cast<unsigned long long>(lines));
        return out;
    }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct Window {
        mutable std::mutex mutex;
        std::uint64_t hash = 14695981039346656037ull;
        std::uint64_t lines = 0;
        std::unique_ptr<std::FILE, Closer> file;
    };
    static std::uint64_t fnv(std::uint64_t h, const std::string& line) {
        for (unsigned char c : line) h = (h ^ c) * 1099511628211ull;
        return (h ^ '\n') * 1099511628211ull;
    }

    mutable std::mutex mutex_;
    std::deque<Window> windows_;  // entries never move
};

}  // namespace fr::test
