// The stop at any moment, and the faults of the game and the desktop, on a
// fake desktop of two teams of three simulated game windows (and now and then
// a window on the selling map), every window driven by the program's own
// start, workers and stop on the shared fake clock.
//
// A stop comes at a seeded random moment of some phase of the run; after it,
// every thread of the run has ended, every window is handed back (enabled,
// not topmost, on the screen), no key or button is held, the locks are free,
// the lists are empty, the sound is off, and the next start works.
#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "automation/fishing_worker.h"
#include "automation/message_lines.h"
#include "automation/selling_run.h"
#include "automation/start_stop.h"
#include "automation/workers.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/fake/fake_platform.h"
#include "sim/fake_game_host.h"
#include "sim/selling_layers.h"
#include "sim/sim_texts.h"
#include "sim/team_model.h"
#include "sim/team_world.h"
#include "tests/support/journal_digest.h"
#include "tests/support/replay.h"
#include "tests/support/team_slots_stand_in.h"

namespace fr {
namespace {

constexpr std::uint32_t kMbSetForeground = 0x10000;
constexpr std::uint32_t kWmLButtonDown = 0x201, kWmLButtonUp = 0x202;
constexpr std::uint32_t kWmRButtonDown = 0x204, kWmRButtonUp = 0x205;
constexpr int kTop = 22;

// The threads of this process, counted by the kernel.
std::size_t processThreads() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

// A desktop that remembers which keys and mouse buttons are down, and whose
// start refusals are answered at once, as a user who presses OK; the boxes a
// worker shows wait for the user (or the stop) as the fake's boxes do.
class StressPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;

    void showMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                        WindowHandle over) override {
        if ((flags & kMbSetForeground) != 0) {
            std::lock_guard<std::mutex> hold(mutex_);
            refusals_.push_back(text);
            return;
        }
        FakePlatform::showMessageBox(text, caption, flags, over);
    }
    // The stop is about to run on the calling thread: what the workers leave
    // held is noted at that thread's first input, before its own releases.
    void beginStop() {
        std::lock_guard<std::mutex> hold(mutex_);
        stopper_ = std::this_thread::get_id();
        leftByWorkers_.reset();
    }
    // Ends the stop; gives what the workers left held ("" when nothing).
    std::string endStop() {
        noteWhatWorkersLeft();
        std::lock_guard<std::mutex> hold(mutex_);
        stopper_ = std::thread::id();
        return leftByWorkers_.value_or("");
    }

    bool sendMouseMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam) override {
        noteWhatWorkersLeft();
        const bool delivered = FakePlatform::sendMouseMessage(window, message, wParam, lParam);
        // A message that timed out on a hung window still reaches it once its
        // thread answers again, as on a real desktop; only a closed window
        // never sees it.
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (message == kWmLButtonDown || message == kWmLButtonUp) leftDown_[window] = message == kWmLButtonDown;
            if (message == kWmRButtonDown || message == kWmRButtonUp) rightDown_[window] = message == kWmRButtonDown;
        }
        return delivered;
    }
    void keyEvent(int virtualKey, bool up) override {
        noteWhatWorkersLeft();
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (up) {
                keysDown_.erase(virtualKey);
            } else {
                keysDown_.insert(virtualKey);
            }
        }
        FakePlatform::keyEvent(virtualKey, up);
    }

    std::vector<std::string> refusals() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return refusals_;
    }
    std::set<int> keysDown() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return keysDown_;
    }
    // Windows (of those that still exist) with a button down.
    std::vector<WindowHandle> buttonsHeld() {
        std::vector<WindowHandle> out;
        const std::vector<WindowHandle> shown = visibleTopLevelWindows();
        std::lock_guard<std::mutex> hold(mutex_);
        for (WindowHandle w : shown) {
            if (leftDown_[w] || rightDown_[w]) out.push_back(w);
        }
        return out;
    }

private:
    // On the stopping thread, once per stop: the keys and buttons down now.
    void noteWhatWorkersLeft() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (stopper_ != std::this_thread::get_id() || leftByWorkers_) return;
        }
        const std::vector<WindowHandle> held = buttonsHeld();
        std::lock_guard<std::mutex> hold(mutex_);
        std::string left;
        if (!keysDown_.empty()) left = "key " + std::to_string(*keysDown_.begin()) + " held";
        if (left.empty() && !held.empty()) left = "a mouse button held";
        leftByWorkers_ = left;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> refusals_;
    std::set<int> keysDown_;
    std::map<WindowHandle, bool> leftDown_, rightDown_;
    std::thread::id stopper_;                   // the thread running a stop, if any
    std::optional<std::string> leftByWorkers_;  // noted once per stop
};

// The phases a stop can meet, told apart by what the workers and the game show.
enum class Phase {
    Start,            // a worker has not yet begun to fish or sell
    LeaderWalk,       // a window's character walks
    BagDrag,          // a window's bag is open, its item taken or used
    ClickSteering,    // a click thread steers the cursor onto a panel button
    RoundPhase,       // a round is on in the game
    FinishRoundWait,  // a worker waits in finishRound
    RewardBoxAlarm,   // the reward box shows and the alarm sounds
    FlashingFishHelp,
    SellingRun,
    WorkerMessageBox,
};
constexpr int kPhases = 10;
const char* phaseName(Phase p) {
    static constexpr const char* kNames[kPhases] = {
        "the start",       "a leader's walk",       "a bag drag",           "a click thread steering",
        "a round's phase", "finishRound's wait",    "the reward-box alarm", "the flashing-fish help",
        "a selling run",   "a worker's message box"};
    return kNames[static_cast<int>(p)];
}

// Counts of threads inside each watched operation.
struct Inside {
    std::array<std::atomic<int>, kPhases> at{};
    std::atomic<int> begun{0};  // workers that reached their fishing or selling
};

class ScopedInside {
public:
    ScopedInside(Inside& in, Phase p) : n_(in.at[static_cast<std::size_t>(p)]) { n_.fetch_add(1); }
    ~ScopedInside() { n_.fetch_sub(1); }
    ScopedInside(const ScopedInside&) = delete;
    ScopedInside& operator=(const ScopedInside&) = delete;

private:
    std::atomic<int>& n_;
};

// The program's own worker, with its operations watched. A worker that the
// stop ends unwinds through these, so the counts come back down.
class WatchedWorker : public FishingWorker {
public:
    WatchedWorker(const WorkerContext& ctx, Inside& in) : FishingWorker(ctx), in_(in) {}
    void runFishingLoop(std::int32_t index, std::int32_t map) override {
        in_.begun.fetch_add(1);
        FishingWorker::runFishingLoop(index, map);
    }
    std::int32_t finishRound() override {
        ScopedInside s(in_, Phase::FinishRoundWait);
        return FishingWorker::finishRound();
    }
    std::int32_t useItemFromBag() override {
        ScopedInside s(in_, Phase::BagDrag);
        return FishingWorker::useItemFromBag();
    }

private:
    Inside& in_;
};

// Two teams of three on their fishing maps, and the selling window if asked
// for; the main window's slots choose them (1-3, 6-8, the seller in 11).
struct Scene {
    struct Window {
        WindowHandle window = 0;
        std::unique_ptr<FakeDrawPanel> gamePanel;
        sim::TeamWindow layers;
        std::atomic<bool> walking{false}, bagOpen{false};
        std::mutex recentMutex;
        std::deque<std::string> recent;  // the last events, for a failure's message

        std::string lastEvents() {
            std::lock_guard<std::mutex> hold(recentMutex);
            std::string out;
            for (const std::string& e : recent) out += "\n  " + e;
            return out;
        }
        // "<label> <layer>: <event>", from the client's frames.
        void note(const std::string& e) {
            {
                std::lock_guard<std::mutex> hold(recentMutex);
                recent.push_back(e);
                if (recent.size() > 8) recent.pop_front();
            }
            const auto has = [&](const char* text) { return e.find(text) != std::string::npos; };
            if (has(" walk: walk to")) walking = true;
            if (has(" walk: stopped at")) walking = false;
            if (has(" bag: opened at")) bagOpen = true;
            if (has(" bag: closed")) bagOpen = false;
        }
    };

    // seed: the scene's own; every window's inputs and events go to digest.
    Scene(const MessageMasks& masks, FakeDrawPanel& programPanel, bool fishing, bool seller, std::uint32_t seed,
          test::JournalDigest& digest) {
        platform.seedRandom(seed);
        state.cursorSignature.set({152, 240, 224, 176, 156, 88});
        state.settings.flashFishHelp.store(1);
        state.settings.alarmMethod.store(AlarmMethod::SoundAndSpeaker);
        for (int team = 0; team < 2; ++team) {
            sim::TeamModel& model = *models[static_cast<std::size_t>(team)];
            std::vector<std::string> names;
            for (int k = 0; k < 3; ++k) names.push_back(sim_texts::kDefaultNames[k]);
            for (int k = 0; k < 3; ++k) {
                const int n = team * 3 + k;
                auto w = std::make_unique<Window>();
                // Off the tiles, names differing by the title's id: the start places them.
                w->window = host.addGame(Point{640 * k + 8, 490 * team + 6}, "s", names[static_cast<std::size_t>(k)],
                                         std::to_string(n + 1));
                w->gamePanel = std::make_unique<FakeDrawPanel>();
                sim::TeamWindowOptions o;
                o.map = team == 0 ? 9 : 5;
                o.routePair = team == 0 ? 1 : 2;
                o.names = names;
                o.column = k;
                o.panel = w->gamePanel.get();
                o.viewTop = kTop;
                o.panelTop = kTop;
                o.seed = static_cast<std::uint32_t>(n * 7919 + 17) + seed;
                o.label = "w" + std::to_string(n + 1);
                Window* self = w.get();
                auto digested = digest.newWindow();
                test::JournalDigest::watchInputs(host.game(w->window), digested);
                o.sink = [self, digested](const std::string& e) {
                    self->note(e);
                    digested(e);
                };
                w->layers = sim::addTeamWindowLayers(host.game(w->window), model, o);
                slots.chosen[static_cast<std::size_t>(team * 5 + k)] = w->window;
                windows.push_back(std::move(w));
            }
            if (fishing) model.openFishing();
        }
        if (seller) {
            sellerWindow = host.addGame(Point{1940, 10}, "s", sim_texts::kDefaultNames[3], "7");
            sim::GameClient& client = host.game(sellerWindow);
            test::JournalDigest::watchInputs(client, digest.newWindow());
            sim::SellingScene scene;
            scene.items = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};
            selling = sim::addSellingLayers(client, scene);
            slots.chosen[11 - 1] = sellerWindow;
        }
        platform.advance(20);
        services = std::make_unique<AutomationServices>(AutomationServices{
            WorkerContext{platform, state, masks, programPanel}, slots,
            [this](const WorkerContext& ctx) { return std::make_unique<WatchedWorker>(ctx, inside); },
            [this](const WorkerContext& ctx, WindowHandle w, DeviceContext dc) {
                inside.begun.fetch_add(1);
                ScopedInside s(inside, Phase::SellingRun);
                sellFish(ctx, w, dc);
            }});
    }
    ~Scene() { stopAutomation(*services); }

    sim::FishingGameLayer& game(int k) { return *windows[static_cast<std::size_t>(k)]->layers.game; }
    int workers() const { return sellerWindow != 0 ? 7 : 6; }

    // Starts through the start hotkey's callback; the test thread is the
    // user-interface thread.
    void start() {
        inside.begun.store(0);
        startAutomation(*services);
    }
    void stop() {
        platform.beginStop();
        stopAutomation(*services);
        leftByWorkers = platform.endStop();
        slots.runPosted();
    }
    // Lets the clock run until done() holds or limitMs have passed, in steps of stepMs.
    bool runUntil(const std::function<bool()>& done, std::uint32_t limitMs, int stepMs = 50) {
        const std::uint32_t end = platform.tickCount() + limitMs;
        while (!done()) {
            if (static_cast<std::int32_t>(platform.tickCount() - end) >= 0) return false;
            platform.sleep(stepMs);
            slots.runPosted();
        }
        return true;
    }
    int caught() const {
        int n = 0;
        for (const auto& w : windows) n += w->layers.game->tally().caught;
        return n;
    }
    int missed() const {
        int n = 0;
        for (const auto& w : windows) n += w->layers.game->tally().missed;
        return n;
    }

    // Every phase this moment belongs to.
    std::vector<Phase> phasesNow() {
        std::vector<Phase> out;
        const auto in = [&](Phase p) { return inside.at[static_cast<std::size_t>(p)].load() > 0; };
        if (inside.begun.load() < workers()) out.push_back(Phase::Start);
        bool walking = false, bag = false, round = false, box = false, flash = false;
        for (const auto& w : windows) {
            walking = walking || w->walking.load();
            bag = bag || w->bagOpen.load();
            round = round || w->layers.game->roundOn();
            box = box || w->layers.game->rewardBoxShown();
            flash = flash || w->layers.game->flashingFishShown();
        }
        if (walking) out.push_back(Phase::LeaderWalk);
        if (bag || in(Phase::BagDrag)) out.push_back(Phase::BagDrag);
        for (std::size_t i = 1; i <= state.cursorBusyFlags.size(); ++i) {
            if (state.cursorBusyFlags.at(i).load() != 0) {
                out.push_back(Phase::ClickSteering);
                break;
            }
        }
        if (round) out.push_back(Phase::RoundPhase);
        if (in(Phase::FinishRoundWait)) out.push_back(Phase::FinishRoundWait);
        if (box && platform.soundPlaying()) out.push_back(Phase::RewardBoxAlarm);
        if (flash) out.push_back(Phase::FlashingFishHelp);
        if (in(Phase::SellingRun)) out.push_back(Phase::SellingRun);
        for (const FakeMessageBox& b : platform.messageBoxes()) {
            if (b.open && !b.async) {
                out.push_back(Phase::WorkerMessageBox);
                break;
            }
        }
        return out;
    }

    // Declared first, destroyed last: the clients' layers report to the models.
    std::array<std::unique_ptr<sim::TeamModel>, 2> models{std::make_unique<sim::TeamModel>(9),
                                                          std::make_unique<sim::TeamModel>(5)};
    StressPlatform platform{Size{2600, 1000}};
    sim::FakeGameHost host{platform};
    AutomationState state;
    test::TeamSlots slots;
    Inside inside;
    std::vector<std::unique_ptr<Window>> windows;
    WindowHandle sellerWindow = 0;
    sim::SellingLayers selling;
    std::unique_ptr<AutomationServices> services;
    int resultDialogsClosed = 0;
    std::string leftByWorkers;  // held keys or buttons the last stop found before its own releases
};

// What a stop must leave; gives the first thing wrong, or "".
std::string wrongAfterStop(Scene& s, std::size_t threadsBefore) {
    StressPlatform& p = s.platform;
    AutomationState& st = s.state;
    if (st.run != nullptr) return "the run is still recorded";
    // A joined thread may still be listed for a moment while the kernel
    // reaps it; a thread left running stays listed.
    for (int i = 0; i < 100 && processThreads() != threadsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (processThreads() != threadsBefore)
        return "threads: " + std::to_string(processThreads()) + " after, " + std::to_string(threadsBefore) + " before";
    for (WindowHandle w : p.visibleTopLevelWindows()) {
        if (p.windowClassName(w) != sim_texts::kGameWindowClass) continue;
        Rect r;
        p.windowRect(w, r);
        if (!p.isWindowEnabled(w)) return "a window left disabled";
        if (p.isTopmost(w)) return "a window left topmost";
        if (r.left < 0 || r.top < 0) return "a window left off the screen";
    }
    // The workers unwind through their releases; the stop's own key-up and
    // button-up come after, so they cannot hide what a worker left held.
    if (!s.leftByWorkers.empty()) return "the workers left " + s.leftByWorkers;
    if (!p.keysDown().empty()) return "key " + std::to_string(*p.keysDown().begin()) + " held";
    if (!p.buttonsHeld().empty()) return "a mouse button held";
    for (Lock* lock : {&st.inputLock, &st.drawPanelLock, &st.workerListLock, &st.placementLock}) {
        if (!lock->try_lock()) return "a lock left held";
        lock->unlock();
    }
    if (st.gameWindowList.size() + st.workerThreadList.size() + st.windowDcList.size() + st.actionDoneCounters.size() +
            st.cursorBusyFlags.size() + st.actionOrders.size() + st.teamTitleList.size() + st.teamReadyFlags.size() !=
        0)
        return "a list not emptied";
    if (p.openDcCount() != 0) return "a device context not released";
    if (p.soundPlaying()) return "the alarm sound plays on";
    // A warning shown without waiting has a thread of its own, not the run's:
    // it stays until the user closes it.
    for (const FakeMessageBox& b : p.messageBoxes())
        if (b.open && !b.async) return "a worker's message box left open";
    for (bool on : s.slots.enabled)
        if (!on) return "a team slot left disabled";
    return "";
}

// Whether a start drove every chosen window: no refusal, every worker listed
// and running.
std::string wrongStart(Scene& s, std::size_t refusalsBefore) {
    if (s.platform.refusals().size() != refusalsBefore) {
        std::string events;
        for (const auto& w : s.windows) {
            const Point c = s.host.game(w->window).cursor();
            events += "\n w: cursor " + std::to_string(c.x) + "," + std::to_string(c.y) + " drawn " +
                      std::to_string(s.host.game(w->window).cursorDrawn()) + " panel open " +
                      std::to_string(w->layers.panel->open()) + " result " +
                      std::to_string(w->layers.panel->resultDialogShown()) + " team fishing shown " +
                      std::to_string(w->layers.team->fishingShown()) + " box " +
                      std::to_string(w->layers.game->rewardBoxShown()) + " interrupted " +
                      std::to_string(w->layers.game->interrupted()) + " bag " + std::to_string(w->layers.bag->shown());
        }
        for (const auto& m : s.models) events += "\n model fishing " + std::to_string(m->fishing());
        return "refused: " + s.platform.refusals().back() + events;
    }
    if (s.state.gameWindowList.size() != static_cast<std::size_t>(s.workers())) return "not every window started";
    for (std::size_t i = 1; i <= s.state.workerThreadList.size(); ++i)
        if (s.state.workerThreadList.at(i).load() != kWorkerRunning && s.state.gameWindowList.at(i).load() != 0)
            return "a worker not running";
    return "";
}

// The start as the user makes it work: a worker ended with its window's bag
// open leaves the bag over the map's name, and the start then refuses the
// window as standing on no start map until the user closes the bag. Gives
// what is wrong with the start, and counts the starts the user had to repeat.
// A result dialog the stop left standing covers the team's names, where a
// worker finds its own column: the user closes it before the start.
// A game cursor the stop left over the fishing panel's icon hides the icon
// from the start, which then refuses the window as on a fishing map without
// its team: the user moves the mouse over that window and starts again.
std::string startAsTheUser(Scene& s, int& repeated) {
    for (const auto& w : s.windows) {
        if (w->layers.panel->resultDialogShown()) {
            w->layers.panel->showResultDialog(false);
            ++s.resultDialogsClosed;
        }
    }
    s.platform.sleep(20);
    const std::size_t before = s.platform.refusals().size();
    s.start();
    std::string wrong = wrongStart(s, before);
    if (wrong.empty()) return "";
    bool bagOpen = false;
    bool cursorOnIcon = false;
    for (const auto& w : s.windows) {
        bagOpen = bagOpen || w->layers.bag->shown();
        w->layers.bag->setShown(false);
        // The cursor's sprite reaches from 10 to 29 pixels right of its point
        // and 10 to 27 below; the start looks for the icon from (560, 0) to (585, 150).
        const Point c = s.host.game(w->window).cursor();
        if (c.x + 29 >= 560 && c.x + 10 < 600 && c.y + 10 < 165) {
            cursorOnIcon = true;
            s.platform.sendMouseMessage(w->window, 0x0200, 0, static_cast<std::uint32_t>(400 << 16 | 320));
        }
    }
    if (!bagOpen && !cursorOnIcon) return wrong;
    ++repeated;
    s.stop();
    s.platform.sleep(20);
    const std::size_t again = s.platform.refusals().size();
    s.start();
    return wrongStart(s, again);
}

class StopStress : public ::testing::Test {
protected:
    FakeDrawPanel programPanel;
    MessageMasks masks = buildMessageMasks(programPanel);
};

// How the moment of a stop is reached: the scene it needs, what the game is
// made to do, and the condition that brings the clock near the phase; the
// stop then comes at a random moment shortly after.
struct Aim {
    Phase phase;
    bool fishing;  // the teams fish from the start
    bool seller;
};

TEST_F(StopStress, AThousandStopsAtRandomMomentsLeaveNothingBehindAndTheNextStartWorks) {
    constexpr int kStops = 1000;
    // One stop in kSteerEvery is steered into a phase (the phases in turn),
    // the others come at a random moment of a fishing scene.
    constexpr int kSteerEvery = 5;
    const test::SeedTrace seed(test::runSeed(20261214));
    test::JournalDigest digest;
    std::mt19937 random(seed.seed());
    std::array<int, kPhases> hits{};
    double worstRealMs = 0;
    std::uint32_t worstFakeMs = 0;
    std::string worstAt;  // the phases of the slowest stop
    int restarts = 0, freshScenes = 0, repeatedStarts = 0, notReusedAfterAWorkersEnd = 0;
    const auto wallStart = std::chrono::steady_clock::now();

    const Aim aims[] = {
        {Phase::Start, false, false},         {Phase::LeaderWalk, false, false},
        {Phase::BagDrag, false, false},       {Phase::ClickSteering, true, false},
        {Phase::RoundPhase, true, false},     {Phase::FinishRoundWait, true, false},
        {Phase::RewardBoxAlarm, true, false}, {Phase::FlashingFishHelp, true, false},
        {Phase::SellingRun, true, true},      {Phase::WorkerMessageBox, false, false},
    };

    std::unique_ptr<Scene> scene;
    std::map<std::string, int> warnings;  // shown without waiting, by text
    int resultDialogsClosed = 0;
    const auto discard = [&] {
        if (scene) resultDialogsClosed += scene->resultDialogsClosed;
        if (scene)
            for (const FakeMessageBox& b : scene->platform.messageBoxes())
                if (b.async) ++warnings[b.text];
        scene.reset();
    };
    bool reusable = false;
    int stops = 0;
    int steered = 0;
    while (stops < kStops) {
        const bool steer = stops % kSteerEvery == 0;
        const Aim& aim = steer ? aims[static_cast<std::size_t>(steered++) % std::size(aims)] : aims[4];
        SCOPED_TRACE("stop " + std::to_string(stops) + (steer ? " steered to " : " at random in ") +
                     phaseName(aim.phase));
        // A fishing scene without a seller is used again for the random stops
        // while its teams fish; a steered stop has a scene of its own.
        if (!scene || !reusable || steer || scene->sellerWindow != 0) {
            discard();
            scene = std::make_unique<Scene>(masks, programPanel, aim.fishing, aim.seller, seed.seed() + freshScenes,
                                            digest);
            ++freshScenes;
        }
        Scene& s = *scene;
        const std::size_t threadsBefore = processThreads();
        ASSERT_EQ(startAsTheUser(s, repeatedStarts), "");

        const auto shows = [&](Phase p) {
            const auto now = s.phasesNow();
            return std::find(now.begin(), now.end(), p) != now.end();
        };
        std::uniform_int_distribution<int> jitter(0, 400);
        if (!steer) {
            s.runUntil([] { return false; }, std::uniform_int_distribution<std::uint32_t>(0, 6000)(random),
                       1 + static_cast<int>(random() % 40));
        } else
            switch (aim.phase) {
                case Phase::Start:
                    break;
                case Phase::RewardBoxAlarm: {
                    // Raised once the window fishes: its worker looks for the box
                    // only in the fishing loop, after the first message.
                    const int k = static_cast<int>(random() % 6);
                    s.runUntil([&] { return s.game(k).tally().caught > 0; }, 60000);
                    s.game(k).raiseRewardBox();
                    s.runUntil([&] { return shows(aim.phase); }, 60000);
                    break;
                }
                case Phase::FlashingFishHelp: {
                    const int k = static_cast<int>(random() % 6);
                    s.runUntil([&] { return s.game(k).tally().caught > 0; }, 60000);
                    // A mate's column: another of the team's three.
                    s.game(k).raiseFlashingFish(1 + (k % 3 + 1 + static_cast<int>(random() % 2)) % 3);
                    s.runUntil([&] { return shows(aim.phase); }, 60000);
                    break;
                }
                case Phase::WorkerMessageBox:
                    // The members watch for their leader once they have reported.
                    s.runUntil([&] { return s.models[0]->handedIn() == 2; }, 30000);
                    s.models[0]->leaderLeaves();
                    s.runUntil([&] { return shows(aim.phase); }, 30000);
                    break;
                default:
                    s.runUntil([&] { return shows(aim.phase); }, 120000, 1 + static_cast<int>(random() % 30));
                    break;
            }
        if (steer) s.platform.sleep(jitter(random) / (aim.phase == Phase::Start ? 1 : 4) + 1);
        int endedByThemselves = 0;
        for (std::size_t i = 1; i <= s.state.gameWindowList.size(); ++i)
            endedByThemselves += s.state.gameWindowList.at(i).load() == 0 ? 1 : 0;
        const std::size_t boxesBefore = s.platform.messageBoxes().size();

        const std::vector<Phase> at = s.phasesNow();
        for (Phase p : at) ++hits[static_cast<std::size_t>(p)];
        const std::uint32_t fakeBefore = s.platform.tickCount();
        const auto realBefore = std::chrono::steady_clock::now();
        s.stop();
        worstRealMs =
            std::max(worstRealMs,
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realBefore).count());
        if (s.platform.tickCount() - fakeBefore > worstFakeMs) {
            worstFakeMs = s.platform.tickCount() - fakeBefore;
            worstAt.clear();
            for (Phase p : at) worstAt += std::string(" (") + phaseName(p) + ")";
        }
        ++stops;
        const std::string wrong = wrongAfterStop(s, threadsBefore);
        ASSERT_EQ(wrong, "") << "phases at the stop: " << at.size();

        // A reward box the stop left standing, or one the game raises once
        // its round is over, is the user's to answer.
        for (int k = 0; k < 6; ++k) {
            s.runUntil(
                [&] {
                    if (s.game(k).rewardBoxShown()) s.game(k).answerRewardBox();
                    return !s.game(k).interrupted();
                },
                20000);
        }
        // A worker that ended by itself (its own column not found) leaves its
        // window out of the fishing: a scene of its own again.
        reusable = aim.fishing && s.models[0]->fishing() && s.models[1]->fishing() && endedByThemselves == 0 &&
                   s.platform.messageBoxes().size() == boxesBefore;
        notReusedAfterAWorkersEnd += aim.fishing && endedByThemselves > 0 ? 1 : 0;
        if (!reusable && stops < kStops) {
            // The next start on the same desktop: it takes every window again;
            // stopped at once, it too leaves nothing behind.
            const std::string refused = startAsTheUser(s, repeatedStarts);
            s.platform.sleep(1 + jitter(random));
            s.stop();
            ++restarts;
            if (aim.phase != Phase::WorkerMessageBox) {
                ASSERT_EQ(refused, "");
            }
            ASSERT_EQ(wrongAfterStop(s, threadsBefore), "") << "after the next start";
        }
    }
    discard();
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::printf(
        "%d stops (%d scenes, %d more starts stopped at once, %d starts repeated once the user closed a bag or moved "
        "the mouse off the panel) in %.1f "
        "s; "
        "worst stop %.1f ms real, %u ms fake; %d fishing scenes left after a worker had ended by itself\n",
        stops, freshScenes, restarts, repeatedStarts, wallS, worstRealMs, worstFakeMs, notReusedAfterAWorkersEnd);
    for (int k = 0; k < kPhases; ++k) {
        std::printf("  %-24s %4d stops\n", phaseName(static_cast<Phase>(k)), hits[static_cast<std::size_t>(k)]);
        EXPECT_GE(hits[static_cast<std::size_t>(k)], 5) << phaseName(static_cast<Phase>(k));
    }
    std::printf("  the slowest stop came in%s\n", worstAt.c_str());
    std::printf("  result dialogs the user closed before a start: %d\n", resultDialogsClosed);
    std::printf("  journal digest %s\n", digest.text().c_str());
    for (const auto& [text, n] : warnings) std::printf("  warning shown %d times: %s\n", n, text.c_str());
    EXPECT_LT(worstFakeMs, 1000u) << "End stops everything at once";
}

// Faults of the game and the desktop in one window while both teams fish: the
// other windows go on answering their rounds, and the stop still ends
// everything at once.
TEST_F(StopStress, AFaultInOneWindowLetsTheOthersFishAndTheStopStillEndsEverything) {
    enum class Fault { Hung, HungAtTheStop, Closed, CursorHidden, Covered };
    struct Case {
        const char* name;
        Fault fault;
        std::uint32_t stopBoundMs;  // fake time the stop may take
    } cases[] = {
        {"its thread answers nothing for ten seconds", Fault::Hung, 1000},
        // The stop's first call to it waits out the bound once; the others,
        // its button-up too, wait in that call's line and take effect when
        // the window answers again.
        {"its thread answers nothing when the stop comes", Fault::HungAtTheStop, kWindowAnswerTimeoutMs + 1000},
        {"closed while driven", Fault::Closed, 1000},
        {"the cursor hidden for a minute", Fault::CursorHidden, 1000},
        {"its view covered", Fault::Covered, 1000},
    };
    constexpr int kFaulty = 4;  // the second team's first member
    const test::SeedTrace seed(test::runSeed(1));
    test::JournalDigest digest;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(masks, programPanel, true, false, seed.seed(), digest);
        const std::size_t threadsBefore = processThreads();
        s.start();
        ASSERT_EQ(wrongStart(s, 0), "");
        const auto everyOtherCaught = [&](const std::vector<int>& since, int more) {
            for (int k = 0; k < 6; ++k)
                if (k != kFaulty && s.game(k).tally().caught - since[static_cast<std::size_t>(k)] < more) return false;
            return true;
        };
        const std::vector<int> none(6, 0);
        ASSERT_TRUE(s.runUntil([&] { return everyOtherCaught(none, 1); }, 240000)) << "not fishing";

        std::vector<int> caught, missed;
        for (int k = 0; k < 6; ++k) {
            caught.push_back(s.game(k).tally().caught);
            missed.push_back(s.game(k).tally().missed);
        }
        const WindowHandle w = s.windows[kFaulty]->window;
        WindowHandle cover = 0;
        switch (c.fault) {
            case Fault::Hung:
            case Fault::HungAtTheStop:
                s.platform.setHung(w, true);
                // Each of the others lands a round while it hangs.
                s.runUntil([] { return false; }, 10000);
                EXPECT_TRUE(everyOtherCaught(caught, 1)) << "the others wait for the hung window";
                if (c.fault == Fault::Hung) s.platform.setHung(w, false);
                break;
            case Fault::Closed:
                s.host.close(w);
                break;
            case Fault::CursorHidden:
                s.host.game(w).hideCursorFor(60000);
                break;
            case Fault::Covered:
                cover = s.host.cover(w);
                break;
        }
        EXPECT_TRUE(s.runUntil([&] { return everyOtherCaught(caught, 3); }, 240000)) << "the others stopped fishing";
        for (int k = 0; k < 6; ++k) {
            if (k != kFaulty) {
                EXPECT_EQ(s.game(k).tally().missed, missed[static_cast<std::size_t>(k)]) << k;
            }
        }

        const std::uint32_t before = s.platform.tickCount();
        s.stop();
        const std::uint32_t stopMs = s.platform.tickCount() - before;
        EXPECT_LT(stopMs, c.stopBoundMs) << "End stops everything at once";
        if (c.fault == Fault::HungAtTheStop) s.platform.setHung(w, false);
        EXPECT_EQ(wrongAfterStop(s, threadsBefore), "");
        if (cover != 0) s.platform.destroyWindow(cover);
        std::printf("%s: stopped in %u ms fake; the faulty window caught %d rounds more, the others %d\n", c.name,
                    stopMs, s.game(kFaulty).tally().caught - caught[kFaulty],
                    s.caught() - s.game(kFaulty).tally().caught -
                        (std::accumulate(caught.begin(), caught.end(), 0) - caught[kFaulty]));
    }
    std::printf("journal digest %s\n", digest.text().c_str());
}

}  // namespace
}  // namespace fr
