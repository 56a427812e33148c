#include "automation/start_stop.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "automation/async_message.h"
#include "automation/automation_texts.h"
#include "automation/selling_run.h"
#include "automation/tile_placement.h"
#include "automation/workers.h"
#include "game/bitmap_search.h"
#include "game/cursor_steering.h"
#include "game/game_panels.h"
#include "game/game_windows.h"
#include "game/input.h"
#include "game/maps.h"
#include "game/screen_reading.h"

namespace fr {

namespace {

constexpr std::uint32_t kMbSetForeground = 0x10000;
constexpr std::uint32_t kStartBoxFlags = kMbTaskModal | kMbSetForeground;
constexpr int kMaxClientWidth = 640;
constexpr int kMaxClientHeight = 480;
constexpr std::array<int, 4> kLeaderSlots{1, 6, 11, 16};

// The game's white prompt marks, either pair; a click at the lower left closes them.
constexpr SignaturePoint kLeftPromptMarks[] = {{2, 314, 248, 252, 248}, {0, 317, 248, 252, 248}};
constexpr SignaturePoint kRightPromptMarks[] = {{320, 314, 248, 252, 248}, {322, 317, 248, 252, 248}};
constexpr Point kPromptClick{23, 442};

// The pixel that tells the two fishing maps apart while the fishing panel shows.
constexpr SignaturePoint kFishingMapAMark[] = {{286, 2, 240, 248, 240}};

// Marks what the user-interface thread is in the middle of for a scope.
class PhaseScope {
public:
    PhaseScope(AutomationState& state, StartStopPhase phase) : state_(state) { state_.startStopPhase = phase; }
    ~PhaseScope() { state_.startStopPhase = StartStopPhase::Idle; }
    PhaseScope(const PhaseScope&) = delete;
    PhaseScope& operator=(const PhaseScope&) = delete;

private:
    AutomationState& state_;
};

bool isDriven(AutomationState& state, WindowHandle window) {
    const std::size_t n = state.gameWindowList.size();
    for (std::size_t i = 1; i <= n; ++i) {
        if (state.gameWindowList.at(i).load() == window) return true;
    }
    return false;
}

// The window chosen in the slot, unless a worker of an earlier start still drives it.
WindowHandle startableWindow(AutomationServices& s, int slot) {
    const WindowHandle w = s.slots.chosenWindow(slot);
    if (w == 0 || isDriven(s.worker.state, w)) return 0;
    return w;
}

// A refusal box takes the foreground as it comes up, and workers of an earlier
// start may be typing (a member started again while its team fishes): it
// comes up between their key chords, under inputLock, which it gives up once
// it is up, as the workers' own boxes do. A box about one window comes up
// over that window, not over another that may be fishing.
void showStartBox(Platform& p, Lock& inputLock, const std::string& text, WindowHandle over = 0) {
    inputLock.lock();
    p.showMessageBoxUnlocking(text, automation_texts::kInfoCaption, kStartBoxFlags, inputLock, over);
}

std::string aboutRole(Platform& p, WindowHandle window, const char* after) {
    return automation_texts::kWrongRoleBefore + roleNameFromTitle(p, window) + after;
}

bool promptMarksShown(Platform& p, DeviceContext dc) {
    return signatureMatches(p, dc, kLeftPromptMarks) || signatureMatches(p, dc, kRightPromptMarks);
}

// Clicks the game's prompts away; false when they still show after the bound.
bool closePrompts(Platform& p, const CursorSignature& signature, WindowHandle window, DeviceContext dc) {
    const std::uint32_t began = p.tickCount();
    while (promptMarksShown(p, dc)) {
        const auto spent = static_cast<std::int32_t>(p.tickCount() - began);
        if (spent >= kPromptMarksLimitMs) return false;
        if (moveCursorIntoBox(p, signature.bytes(), window, dc, kPromptClick.x, kPromptClick.y, 3, 3,
                              kPromptMarksLimitMs - spent))
            clickAtCursor(p, window, MouseMessageKind::LeftClick);
        p.sleep(500);
    }
    return true;
}

// Stage 1 for one window: true when it may be started. A refused window is
// released (its DC given back, the window enabled) and the refusal shown.
bool checkWindow(AutomationServices& s, WindowHandle window) {
    Platform& p = s.worker.platform;
    AutomationState& state = s.worker.state;
    const Size client = getClientSize(p, window);
    if (client.width > kMaxClientWidth || client.height > kMaxClientHeight) {
        showStartBox(p, state.inputLock, automation_texts::kWindowSizeRefused, window);
        return false;
    }
    const DeviceContext dc = p.getWindowDc(window);
    const auto refuse = [&](const char* after) {
        p.releaseWindowDc(window, dc);
        p.enableWindow(window, true);
        showStartBox(p, state.inputLock, aboutRole(p, window, after), window);
        return false;
    };
    // Without the cursor's signature no click can be steered: never driven.
    // Placing activates the window: not inside a running worker's key chord.
    bool placed = false;
    {
        std::lock_guard<Lock> input(state.inputLock);
        placed = placeGameWindow(p, state.cursorSignature, window, dc, 0);
    }
    if (!placed) return refuse(automation_texts::kCursorUnseenAfter);
    if (!closePrompts(p, state.cursorSignature, window, dc)) return refuse(automation_texts::kPromptsLeftAfter);
    setChatWindowVisible(p, window, true);
    p.sleep(500);
    std::int32_t viewTop = 0;
    std::int32_t panelTop = 0;
    if (!findFishingPanel(p, dc, viewTop, panelTop)) {
        if (isOnMap(p, dc, kFishingMapA) || isOnMap(p, dc, kFishingMapB)) {
            if (!signatureMatches(p, dc, kTeamMarkSignature)) return refuse(automation_texts::kNoTeamAfter);
        } else if (!isOnMap(p, dc, kSellingMap)) {
            return refuse(automation_texts::kNoStartMapAfter);
        }
    }
    if (!closePanel(p, state, window, dc, kClosePanelPressesOnUiThread))
        return refuse(automation_texts::kLowerPanelLeftAfter);
    p.releaseWindowDc(window, dc);
    return true;
}

// Stage 3 for one window already placed on its tile: entered on the lists, started.
void startPlaced(AutomationServices& s, int slot, WindowHandle window, DeviceContext dc) {
    Platform& p = s.worker.platform;
    AutomationState& state = s.worker.state;
    state.windowDcList.appendWith([&](auto& e) { e.store(dc); });
    state.actionDoneCounters.appendWith([](auto& e) { e.store(0); });
    state.cursorBusyFlags.appendWith([](auto& e) { e.store(0); });
    state.actionOrders.appendWith([](auto& e) {
        e.nextTicket.store(0);
        e.serving.store(0);
        e.round.store(0);
    });
    const std::string title = p.windowTitle(window);
    state.teamTitleList.appendWith([&](std::string& e) { e = title; });
    state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    startWindowWorker(s, window);
    s.slots.setSlotEnabled(slot, false);
}

// The three stages of the start; returns early on a refusal.
void startStages(AutomationServices& s) {
    AutomationState& state = s.worker.state;
    Platform& p = s.worker.platform;

    // Stage 1: every chosen window, slot 20 down to 1.
    for (int slot = kTeamSlotCount; slot >= 1; --slot) {
        const WindowHandle w = startableWindow(s, slot);
        if (w != 0 && !checkWindow(s, w)) return;
    }

    // Stage 2: at least one team has its leader slot chosen. A driven
    // window's slot keeps its choice, so a leader that still fishes counts:
    // its members can be started again while it runs.
    bool leaderChosen = false;
    for (int slot : kLeaderSlots) leaderChosen = leaderChosen || s.slots.chosenWindow(slot) != 0;
    if (!leaderChosen) {
        showStartBox(p, state.inputLock, automation_texts::kNoLeaderChosen);
        return;
    }

    // Stage 3: the workers, team by team, in slot order within a team. A
    // window started again while the run goes on is entered on the team list
    // once more, but its worker takes the first entry of its title: its place
    // from the earlier start, behind the leader it had then.
    //
    // Every window is placed on its tile, in that order, before the first
    // worker starts: the placement activates the window, so it waits for the
    // key chord of any worker already typing, and this start's own workers
    // then find their windows placed and type at once.
    struct Starting {
        int slot;
        WindowHandle window;
        DeviceContext dc;
    };
    std::vector<std::vector<Starting>> teams;
    constexpr std::size_t kCapacity = decltype(state.gameWindowList)::kCapacity;
    std::size_t windows = state.gameWindowList.size();
    std::size_t dcs = state.windowDcList.size();
    std::size_t titles = state.teamTitleList.size();
    for (int first = 1; first <= kTeamSlotCount; first += kSlotsPerTeam) {
        std::vector<Starting> team;
        for (int slot = first; slot < first + kSlotsPerTeam; ++slot) {
            const WindowHandle w = startableWindow(s, slot);
            // Room on the lists for this window and its team's closing entry.
            if (w == 0 || windows >= kCapacity || dcs >= kCapacity || titles + 2 > kCapacity) continue;
            const DeviceContext dc = p.getWindowDc(w);
            // The cursor was measured in stage 1, so the placement cannot fail on it.
            placeOnTile(s.worker, w, dc);
            team.push_back({slot, w, dc});
            ++windows;
            ++dcs;
            ++titles;
        }
        if (!team.empty()) {
            ++titles;
            teams.push_back(std::move(team));
        }
    }
    for (const std::vector<Starting>& team : teams) {
        for (const Starting& w : team) startPlaced(s, w.slot, w.window, w.dc);
        state.teamTitleList.appendWith([](std::string& e) { e.clear(); });
        state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
    }
}

}  // namespace

void startAutomation(AutomationServices& s) {
    AutomationState& state = s.worker.state;
    if (state.startStopPhase != StartStopPhase::Idle) return;
    {
        PhaseScope scope(state, StartStopPhase::Starting);
        startStages(s);
    }
    // End pressed while a refusal box of this start was open.
    if (std::exchange(state.stopAskedDuringStart, false)) stopAutomation(s);
}

std::int32_t startWindowWorker(AutomationServices& s, WindowHandle window) {
    Platform& p = s.worker.platform;
    AutomationState& state = s.worker.state;
    p.beep(555, 150);
    std::lock_guard<Lock> hold(state.workerListLock);
    const auto index = static_cast<std::int32_t>(state.gameWindowList.size() + 1);
    if (!state.run) state.run = std::make_unique<AutomationRun>(p);
    // The thread reads its entries under workerListLock, so only once they exist.
    const bool running = state.run->startWorker(index, [&s, index] { runWindowWorker(s, index); });
    state.workerThreadList.appendWith([&](auto& e) { e.store(running ? kWorkerRunning : 0); });
    state.gameWindowList.appendWith([&](auto& e) { e.store(window); });
    if (!running) {
        // No worker will use the DC, and the stop releases only those of the
        // workers it ends: give it back now. The window stays placed and its
        // slot disabled until the stop.
        const auto i = static_cast<std::size_t>(index);
        if (i <= state.windowDcList.size()) {
            const DeviceContext dc = state.windowDcList.at(i).exchange(0);
            if (dc != 0) p.releaseWindowDc(window, dc);
        }
    }
    return index;
}

void runWindowWorker(AutomationServices& s, std::int32_t workerIndex) {
    Platform& p = s.worker.platform;
    AutomationState& state = s.worker.state;
    std::unique_ptr<FishingWorker> worker =
        s.makeFishingWorker ? s.makeFishingWorker(s.worker) : std::make_unique<FishingWorker>(s.worker);
    WindowHandle window = 0;
    DeviceContext dc = 0;
    {
        std::lock_guard<Lock> hold(state.workerListLock);
        const auto i = static_cast<std::size_t>(workerIndex);
        window = state.gameWindowList.at(i).load();
        dc = state.windowDcList.at(i).load();
    }
    sendMouseMessage(p, window, p.randomBetween(0, 620), p.randomBetween(420, 460), MouseMessageKind::Move);
    p.sleep(100);

    std::int32_t viewTop = 0;
    std::int32_t panelTop = 0;
    if (findFishingPanel(p, dc, viewTop, panelTop)) {
        worker->runFishingLoop(workerIndex, signatureMatches(p, dc, kFishingMapAMark) ? kFishingMapA : kFishingMapB);
    } else {
        const MapId map = detectStartMap(p, dc);
        if (map == kFishingMapA || map == kFishingMapB) {
            worker->runFishingLoop(workerIndex, map);
        } else if (map == kSellingMap) {
            if (s.sell) {
                s.sell(s.worker, window, dc);
            } else {
                sellFish(s.worker, window, dc);
            }
        } else {
            // Up between two of the other workers' key chords, not in one, and
            // over its own window, which it still holds.
            state.inputLock.lock();
            p.showMessageBoxUnlocking(automation_texts::kWorkerOnNoStartMap, automation_texts::kInfoCaption,
                                      kMbTaskModal, state.inputLock, window);
        }
    }

    WindowHandle released = 0;
    finishWorkerOnItsOwn(p, state, workerIndex, [&](WindowHandle w) { released = w; });
    // Posted only once the worker's entries are 0, so the handler counts the
    // window as driven only when a later start drives it again.
    if (released != 0) s.slots.postToUiThread([&s, released] { enableSlotsOfReleasedWindow(s, released); });
}

void enableSlotsOfReleasedWindow(AutomationServices& s, WindowHandle window) {
    if (isDriven(s.worker.state, window)) return;
    for (int slot = 1; slot <= kTeamSlotCount; ++slot) {
        if (s.slots.chosenWindow(slot) == window) s.slots.setSlotEnabled(slot, true);
    }
}

void stopAutomation(AutomationServices& s) {
    AutomationState& state = s.worker.state;
    if (state.startStopPhase == StartStopPhase::Starting) {
        state.stopAskedDuringStart = true;  // runs as soon as the start returns
        return;
    }
    if (state.startStopPhase != StartStopPhase::Idle) return;
    PhaseScope scope(state, StartStopPhase::Stopping);
    Platform& p = s.worker.platform;

    p.stopAllSound();
    std::vector<WindowHandle> driven;
    {
        std::lock_guard<Lock> hold(state.workerListLock);
        const std::size_t n = state.gameWindowList.size();
        for (std::size_t i = 1; i <= n; ++i) {
            const WindowHandle w = state.gameWindowList.at(i).load();
            if (w != 0) driven.push_back(w);
        }
    }
    if (stopWorkerThreads(p, state)) {
        // A worker between two waits when the sound was stopped may have
        // started an alarm before it saw the stop; none is left to start one now.
        p.stopAllSound();
    }

    for (WindowHandle w : p.visibleTopLevelWindows()) {
        if (!isGameWindow(p, w)) continue;
        bringWindowOnScreen(p, w);
        p.enableWindow(w, true);
        if (std::find(driven.begin(), driven.end(), w) != driven.end()) {
            // A worker ended in the middle of a click may have left the button held.
            sendMouseMessage(p, w, 0, 0, MouseMessageKind::LeftUp);
            setChatWindowVisible(p, w, false);
        }
    }
    for (int slot = 1; slot <= kTeamSlotCount; ++slot) s.slots.setSlotEnabled(slot, true);
    state.clearRunLists();

    // Every thread of the run has been joined and has unwound, so the two locks
    // are free; they are made anew all the same, so nothing of the ended run
    // (a waiter's bookkeeping) lives on in them.
    for (Lock* lock : {&state.inputLock, &state.drawPanelLock}) {
        if (!lock->try_lock()) continue;  // held outside the run: left as it is
        lock->unlock();
        std::destroy_at(lock);
        std::construct_at(lock);
    }
    keyUp(p, kVkAlt);
}

}  // namespace fr
