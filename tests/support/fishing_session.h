// A fishing session on the fake desktop: teams of game windows that play the
// simulated game's rounds, each with its worker running the program's fishing
// loop on a run's thread, all on the shared fake clock. Each window also has
// the visitors' dialog and selling panel, holding two of every fish. The team
// operations are stood in for: the leader's preparation and the team's
// regroup find the panel and the own column, the bag's item is always found.
#pragma once

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_state.h"
#include "automation/fishing_worker.h"
#include "automation/message_lines.h"
#include "automation/run.h"
#include "automation/workers.h"
#include "game/bitmap_search.h"
#include "platform/fake/fake_draw_panel.h"
#include "sim/buyer_scenario.h"
#include "sim/fake_game_host.h"
#include "sim/fishing_game.h"
#include "sim/recognition_layers.h"
#include "tests/support/harness_worker.h"

namespace fr::test {

// What a judge makes of the games' tallies.
struct SessionVerdict {
    int started = 0, answered = 0, missed = 0, caught = 0;
    std::uint32_t reactionMedianMs = 0, reactionP99Ms = 0;
    std::size_t reactions = 0;
};

inline SessionVerdict judge(const std::vector<sim::FishingTally>& tallies) {
    SessionVerdict v;
    std::vector<std::uint32_t> all;
    for (const sim::FishingTally& t : tallies) {
        v.started += t.started;
        v.answered += t.answered;
        v.missed += t.missed;
        v.caught += t.caught;
        all.insert(all.end(), t.reactionsMs.begin(), t.reactionsMs.end());
    }
    std::sort(all.begin(), all.end());
    v.reactions = all.size();
    if (!all.empty()) {
        v.reactionMedianMs = all[all.size() / 2];
        v.reactionP99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return v;
}

inline std::uint64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

struct FishingSession {
    static constexpr int kPanelTop = 22;
    static constexpr int kViewTop = 22;

    struct Window {
        WindowHandle window = 0;
        std::unique_ptr<FakeDrawPanel> gamePanel;  // the game's font, drawn on its client thread
        sim::FishingGameLayer* game = nullptr;
        sim::FishingPanelLayer* panel = nullptr;
        sim::TeamViewLayer* view = nullptr;
        sim::VisitLayers visit;
    };

    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    AutomationState state;
    FakeDrawPanel programPanel;
    MessageMasks masks = buildMessageMasks(programPanel);
    std::vector<Window> windows;
    std::vector<std::unique_ptr<HarnessWorker>> workers;
    std::atomic<std::uint64_t> workerCpuNs{0};
    int map = 9;
    // The session's seed: the workers' random numbers and the games' draws
    // come from it, so one seed gives one session.
    std::uint32_t seed = 0;

    FishingSession() { state.cursorSignature.set({152, 240, 224, 176, 156, 88}); }

    // Seeds the session before its windows are added.
    void reseed(std::uint32_t s) {
        seed = s;
        platform.seedRandom(12345 + s);
    }
    ~FishingSession() { stop(); }

    // A team of windows, one per name, leader first; each window's view shows
    // every name, and each game plays in the window's own column.
    void addTeam(const std::vector<std::string>& names, std::optional<sim::RoundKind> kind = std::nullopt) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            Window w;
            // Side by side, three to a row: the cursor is found on the screen,
            // where a window above another would hide it.
            const int slot = static_cast<int>(windows.size());
            w.window = host.addGame(Point{640 * (slot % 3), 490 * (slot / 3)}, "s", names[k], std::to_string(slot + 1));
            w.gamePanel = std::make_unique<FakeDrawPanel>();
            sim::GameClient& client = host.game(w.window);
            client.addLayer(std::make_unique<sim::FishingViewLayer>(*w.gamePanel, kViewTop));
            auto team = std::make_unique<sim::TeamViewLayer>(*w.gamePanel, kViewTop, names, static_cast<int>(k));
            auto panel = std::make_unique<sim::FishingPanelLayer>(kPanelTop);
            auto game = std::make_unique<sim::FishingGameLayer>(
                *w.gamePanel, kViewTop, 12 + 127 * static_cast<int>(k), *panel, *team,
                static_cast<std::uint32_t>(windows.size() * 7919 + 17 + seed * 104729));
            game->setMap(map);
            game->forceKind(kind);
            game->writeWelcome(4);  // the area is full before fishing starts
            w.game = game.get();
            w.panel = panel.get();
            w.view = team.get();
            client.addLayer(std::move(team));
            client.addLayer(std::make_unique<sim::FishingPanelIconLayer>(Point{570, kPanelTop + 8}));
            client.addLayer(std::move(panel));
            client.addLayer(std::move(game));
            std::vector<int> items;
            for (int n = 0; n < 2; ++n)
                for (int fish = 0; fish < 10; ++fish) items.push_back(fish);
            w.visit = sim::addVisitorLayers(client, items);
            w.game->attachVisitLayers(w.visit);
            const DeviceContext dc = platform.dcOf(w.window);
            state.gameWindowList.appendWith([&](auto& e) { e.store(w.window); });
            state.windowDcList.appendWith([&](auto& e) { e.store(dc); });
            state.cursorBusyFlags.appendWith([](auto& e) { e.store(0); });
            state.actionDoneCounters.appendWith([](auto& e) { e.store(0); });
            state.actionOrders.appendWith([](auto& e) {
                e.nextTicket.store(0);
                e.serving.store(0);
                e.round.store(0);
            });
            state.workerThreadList.appendWith([](auto& e) { e.store(kWorkerRunning); });
            const std::string title = platform.windowTitle(w.window);
            state.teamTitleList.appendWith([&](std::string& e) { e = title; });
            state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
            windows.push_back(std::move(w));
        }
        // An empty entry ends the team.
        state.teamTitleList.appendWith([](std::string& e) { e.clear(); });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    }

    // Starts every window's worker, then lets the fake clock run for ms.
    void runFor(std::uint32_t ms) {
        platform.sleep(20);  // one frame shows the layers
        state.run = std::make_unique<AutomationRun>(platform);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            workers.push_back(std::make_unique<HarnessWorker>(WorkerContext{platform, state, masks, programPanel}));
            HarnessWorker* worker = workers.back().get();
            const auto index = static_cast<std::int32_t>(i + 1);
            state.run->startWorker(index, [this, worker, index] {
                struct Cpu {
                    std::atomic<std::uint64_t>& sum;
                    std::uint64_t start = threadCpuNs();
                    ~Cpu() { sum.fetch_add(threadCpuNs() - start); }
                } cpu{workerCpuNs};
                worker->runFishingLoop(index, map);
            });
        }
        runOn(ms);
    }

    void stop() {
        if (state.run) state.run->stop();
    }

    // The user's choice in the main window: buyer (1 to 4) may have fish (1 to 10).
    void sellTo(sim::Visitor buyer, int fish) {
        state.fishSelection[static_cast<std::size_t>(10 * (static_cast<int>(buyer) - 1) + fish - 1)].store(2);
    }
    bool sellingWanted(const sim::FishingTally::BuyerVisitRecord& v) const {
        return state.fishSelection[static_cast<std::size_t>(10 * (static_cast<int>(v.buyer) - 1) + v.fish - 1)]
                   .load() == 2;
    }
    // Buyers whose visit ended otherwise than the fish selection asks: sold
    // when ticked, declined when not.
    int buyersMishandled() const {
        int wrong = 0;
        for (const Window& w : windows)
            for (const auto& v : w.game->tally().buyerVisits)
                if (v.outcome != (sellingWanted(v) ? sim::FishingTally::Sale::Sold : sim::FishingTally::Sale::Declined))
                    ++wrong;
        return wrong;
    }
    int regroups() const {
        int n = 0;
        for (const auto& w : workers) n += w->regroups.load();
        return n;
    }
    // Lets the fake clock run for ms more, the workers going on.
    void runOn(std::uint32_t ms) {
        const std::uint32_t end = platform.tickCount() + ms;
        while (static_cast<std::int32_t>(platform.tickCount() - end) < 0) platform.sleep(1000);
    }
    // Runs the clock on until done() holds, looking every second; false when
    // it does not within limitMs.
    template <typename Done>
    bool runUntil(Done done, std::uint32_t limitMs) {
        const std::uint32_t end = platform.tickCount() + limitMs;
        while (!done()) {
            if (static_cast<std::int32_t>(platform.tickCount() - end) >= 0) return false;
            platform.sleep(1000);
        }
        return true;
    }

    std::vector<sim::FishingTally> tallies() const {
        std::vector<sim::FishingTally> out;
        for (const Window& w : windows) out.push_back(w.game->tally());
        return out;
    }
};

}  // namespace fr::test
