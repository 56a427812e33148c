// Starting and stopping the automation on a fake desktop of simulated game
// windows: the checks of every chosen window and their refusals, the tiles,
// the lists and beeps of a start, the workers' own ends and the slots they
// give back, and the stop that hands every window back to the user.
#include "automation/start_stop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/item_bag.h"
#include "automation/message_lines.h"
#include "automation/tile_placement.h"
#include "automation/workers.h"
#include "game/input.h"
#include "game/window_keys.h"
#include "platform/fake/fake_draw_panel.h"
#include "sim/fake_game_host.h"
#include "sim/recognition_layers.h"
#include "sim/sim_texts.h"
#include "sim/team_model.h"
#include "sim/team_world.h"
#include "sim/world_layers.h"
#include "tests/support/box_over_window.h"
#include "tests/support/driven_window.h"
#include "tests/support/gbk.h"
#include "tests/support/key_chords.h"
#include "tests/support/pixels_layer.h"
#include "tests/support/team_slots_stand_in.h"

namespace fr {
namespace {

using testing::gbk;

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};
const ColorRef kPromptWhite = rgb(248, 252, 248);

// A desktop whose boxes are answered at once, as a user who presses OK, and
// whose device contexts are counted per window.
class DesktopPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;

    struct Box {
        std::string text, caption;
        std::uint32_t flags;
        std::uint32_t at = 0;   // the tick it came up
        WindowHandle over = 0;  // the window it was asked to come up over
        Rect overRect;          // that window's rectangle then
        Rect rect;              // where it came up
    };

    // Runs inside a box on the user-interface thread, as a hotkey that the
    // box's message loop hands on.
    std::function<void()> whileBoxShows;

    // Keeps each box up until answerMessageBoxes() (or the caller's stop), as
    // a user who takes their time: the fake desktop's own box, which gives up
    // the lock it was asked to once it is up.
    std::atomic<bool> keepBoxesUp{false};

    // Runs once, on the calling thread, right after the next stop of all sound.
    std::function<void()> afterSoundStops;

    // Fake ms a window's thread takes to answer a change of band; the
    // activation lands when it answers (0: at once).
    std::atomic<int> bandChangeAnswerMs{0};

    // Pins every random number at the low or the high end of the range asked for.
    enum class RandomPin { None, Low, High };
    std::atomic<RandomPin> randomPin{RandomPin::None};

    // A change of band, a window shown or hidden, a screen capture: when it was asked for.
    struct BandChange {
        WindowHandle window;
        bool topmost;
        std::uint32_t at;
    };
    struct Shown {
        WindowHandle window;
        bool show;
        std::uint32_t at;
    };
    struct Captured {
        Rect rect;
        std::uint32_t at;
    };

    void showMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                        WindowHandle over) override {
        const Rect overRect = rectUnderBox(over);
        const Rect rect = boxRectOver(over);
        {
            std::lock_guard<std::mutex> hold(mutex_);
            boxes_.push_back(Box{text, caption, flags, tickCount(), over, overRect, rect});
        }
        if (keepBoxesUp) {
            FakePlatform::showMessageBox(text, caption, flags, over);
            return;
        }
        if (whileBoxShows) std::exchange(whileBoxShows, nullptr)();
    }
    void stopAllSound() override {
        FakePlatform::stopAllSound();
        if (afterSoundStops) std::exchange(afterSoundStops, nullptr)();
    }
    void keyEvent(int virtualKey, bool up) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            keys_.emplace_back(virtualKey, up);
        }
        FakePlatform::keyEvent(virtualKey, up);
    }
    // Every key event, (virtual key, up), in order.
    std::vector<std::pair<int, bool>> keys() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return keys_;
    }
    std::vector<Box> boxes() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return boxes_;
    }
    void setTopmost(WindowHandle window, bool topmost) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            bandChanges_.push_back({window, topmost, tickCount()});
        }
        if (bandChangeAnswerMs > 0) sleep(bandChangeAnswerMs);
        FakePlatform::setTopmost(window, topmost);
    }
    void showWindow(WindowHandle window, bool show) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            shown_.push_back({window, show, tickCount()});
        }
        FakePlatform::showWindow(window, show);
    }
    bool captureScreen(const Rect& r, RawPixels& out) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            captured_.push_back({r, tickCount()});
        }
        return FakePlatform::captureScreen(r, out);
    }
    int randomBetween(int lo, int hi) override {
        switch (randomPin.load()) {
            case RandomPin::Low:
                return lo;
            case RandomPin::High:
                return hi;
            case RandomPin::None:
                break;
        }
        return FakePlatform::randomBetween(lo, hi);
    }
    std::vector<BandChange> bandChanges() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return bandChanges_;
    }
    std::vector<Shown> shown() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return shown_;
    }
    std::vector<Captured> captured() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return captured_;
    }
    DeviceContext getWindowDc(WindowHandle window) override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++gets_[window];
        return FakePlatform::getWindowDc(window);
    }
    void releaseWindowDc(WindowHandle window, DeviceContext dc) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ++releases_[window];
        }
        FakePlatform::releaseWindowDc(window, dc);
    }
    int dcsGot(WindowHandle w) const {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = gets_.find(w);
        return it == gets_.end() ? 0 : it->second;
    }
    int dcsReleased(WindowHandle w) const {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = releases_.find(w);
        return it == releases_.end() ? 0 : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
    std::vector<std::pair<int, bool>> keys_;
    std::map<WindowHandle, int> gets_, releases_;
    std::vector<BandChange> bandChanges_;
    std::vector<Shown> shown_;
    std::vector<Captured> captured_;
};

// The game's white prompt marks at the given points; a left click with the
// cursor in the box around (23, 442) closes them, unless they are stuck.
class PromptMarksLayer : public sim::Layer {
public:
    PromptMarksLayer(std::vector<Point> marks, bool stuck) : marks_(std::move(marks)), stuck_(stuck) {}
    void draw(sim::Canvas& canvas, const sim::ClientState&) const override {
        if (!shown_) return;
        for (const Point& at : marks_) canvas.set(at.x, at.y, kPromptWhite);
    }
    bool mouse(sim::ClientState&, const sim::MouseInput& input) override {
        if (input.action != sim::MouseAction::LeftUp || stuck_) return false;
        if (input.at.x < 20 || input.at.x > 26 || input.at.y < 439 || input.at.y > 445) return false;
        shown_ = false;
        changed_ = true;
        return true;
    }
    bool step(sim::ClientState&) override { return changed_.exchange(false); }
    bool shown() const { return shown_; }

private:
    std::vector<Point> marks_;
    bool stuck_;
    std::atomic<bool> shown_{true};
    std::atomic<bool> changed_{false};
};

// The map strip until the cursor first comes down to the lower edge, where a
// worker's first mouse move sends it: the start sees the map, the worker none.
class MapUntilWorkerLayer : public sim::MapLayer {
public:
    using MapLayer::MapLayer;
    bool step(sim::ClientState& state) override {
        if (!gone_ && state.cursor.y >= 420) {
            gone_ = true;
            setMap(0, 1);
        }
        return MapLayer::step(state);
    }

private:
    bool gone_ = false;
};

// What a game window shows when the start looks at it.
struct Look {
    std::optional<int> map = 9;  // the map-name strip
    bool mapGoesForTheWorker = false;
    bool teamMarks = true;
    bool fishingPanel = false;
    bool mapAPixel = false;                                 // (286, 2) in the colour that means map 9
    std::optional<bool> prompts = std::nullopt;             // shown; true: stuck
    std::vector<Point> promptMarks = {{2, 314}, {0, 317}};  // where the prompts' marks show
    std::optional<int> lowerPanelIgnores = std::nullopt;    // shown, closing after this many Alt+C
    bool cursorHidden = false;
};

void addMap(sim::GameClient& game, int map, bool goesForTheWorker = false) {
    if (goesForTheWorker) {
        game.addLayer(std::make_unique<MapUntilWorkerLayer>(map, 1, sim::CoordinateStyle::A, Point{20, 5}));
    } else {
        game.addLayer(std::make_unique<sim::MapLayer>(map, 1, sim::CoordinateStyle::A, Point{20, 5}));
    }
}

// The team's five marks, as the game draws them (blue, green, red).
void addTeamMarks(sim::GameClient& game) {
    auto pixels = std::make_unique<test::PixelsLayer>();
    const std::array<std::array<int, 5>, 5> marks{{{366, 45, 224, 252, 248},
                                                   {367, 45, 48, 120, 56},
                                                   {390, 49, 224, 252, 248},
                                                   {412, 45, 48, 120, 56},
                                                   {413, 45, 224, 252, 248}}};
    for (const auto& [x, y, b, g, r] : marks) pixels->set(x, y, rgb(r, g, b));
    game.addLayer(std::move(pixels));
}

void dress(sim::GameClient& game, const Look& look) {
    if (look.map) addMap(game, *look.map, look.mapGoesForTheWorker);
    if (look.teamMarks) addTeamMarks(game);
    if (look.mapAPixel) {
        auto pixel = std::make_unique<test::PixelsLayer>();
        pixel->set(286, 2, rgb(240, 248, 240));
        game.addLayer(std::move(pixel));
    }
    if (look.fishingPanel) game.addLayer(std::make_unique<sim::FishingPanelIconLayer>(Point{570, 30}));
    if (look.prompts) game.addLayer(std::make_unique<PromptMarksLayer>(look.promptMarks, *look.prompts));
    if (look.lowerPanelIgnores) game.addLayer(std::make_unique<sim::LowerPanelLayer>(true, *look.lowerPanelIgnores));
    if (look.cursorHidden) game.hideCursorForFrames(1 << 30);
}

// A worker whose fishing is whatever the test gives it.
class TestWorker : public FishingWorker {
public:
    TestWorker(const WorkerContext& ctx, std::function<void(TestWorker&, std::int32_t, std::int32_t)> fish)
        : FishingWorker(ctx), fish_(std::move(fish)) {}
    void runFishingLoop(std::int32_t index, std::int32_t map) override { fish_(*this, index, map); }
    Platform& platformOf() const { return platform(); }

private:
    std::function<void(TestWorker&, std::int32_t, std::int32_t)> fish_;
};

class StartStop : public ::testing::Test {
protected:
    // Client origins on the six tiles of a wide screen, then beside them.
    static constexpr std::array<Point, 8> kPlaces{
        {{0, 0}, {640, 0}, {1280, 0}, {0, 484}, {640, 484}, {1280, 484}, {1940, 0}, {1940, 490}}};

    StartStop() { state.cursorSignature.set(kSignature); }
    ~StartStop() override { stopWorkerThreads(platform, state); }

    // At the next of kPlaces, unless placed elsewhere.
    WindowHandle addGame(const std::string& name, const Look& look = {}, std::optional<Point> at = std::nullopt) {
        const WindowHandle w = host.addGame(at.value_or(kPlaces[games_]), "s", gbk(name), std::to_string(games_ + 1));
        ++games_;
        dress(host.game(w), look);
        platform.advance(20);
        return w;
    }
    void choose(int slot, WindowHandle w) { slots.chosen[static_cast<std::size_t>(slot - 1)] = w; }

    std::string title(WindowHandle w) { return platform.windowTitle(w); }
    bool placedAndHeld(WindowHandle w) { return !platform.isWindowEnabled(w) && platform.isTopmost(w); }
    bool chatHidden(WindowHandle w) { return !platform.window(host.chatWindow(w)).visible; }
    int mouseMessages(WindowHandle w, std::uint32_t message) {
        int n = 0;
        for (const auto& e : host.game(w).journal())
            n += e.kind == sim::JournalEntry::Kind::Mouse && e.message == message ? 1 : 0;
        return n;
    }
    std::vector<std::uint32_t> mouseLParams(WindowHandle w, std::uint32_t message) {
        std::vector<std::uint32_t> out;
        for (const auto& e : host.game(w).journal())
            if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == message) out.push_back(e.lParam);
        return out;
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (std::size_t i = 1; i <= state.teamTitleList.size(); ++i) out.push_back(state.teamTitleList.at(i));
        return out;
    }
    std::vector<WindowHandle> drivenList() {
        std::vector<WindowHandle> out;
        for (std::size_t i = 1; i <= state.gameWindowList.size(); ++i) out.push_back(state.gameWindowList.at(i).load());
        return out;
    }
    std::size_t beeps() { return platform.beeps().size(); }
    int keyEntries(WindowHandle w) {
        int n = 0;
        for (const auto& e : host.game(w).journal()) n += e.kind == sim::JournalEntry::Kind::Key ? 1 : 0;
        return n;
    }
    // The fake time that work takes on the user-interface thread, run as one
    // of the clock's threads: no fake time passes while it works, only while
    // it waits (the workers' sleeps would move it on otherwise).
    std::uint32_t fakeMsOnUiThread(const std::function<void()>& work) {
        std::uint32_t spent = 0;
        std::thread ui = platform.startThread([&] {
            const std::uint32_t t0 = platform.tickCount();
            work();
            spent = platform.tickCount() - t0;
        });
        platform.joinThread(ui);
        return spent;
    }
    std::vector<WindowHandle> sold() {
        std::lock_guard<std::mutex> hold(mutex_);
        return sold_;
    }

    // Lets the workers run on the fake clock, up to five fake seconds, until pred holds.
    template <typename Pred>
    bool waitUntil(Pred pred) {
        for (int i = 0; i < 5000; ++i) {
            if (pred()) return true;
            platform.sleep(1);
        }
        return pred();
    }
    // The (worker index, map) each worker was started with, once count have started.
    std::map<std::int32_t, std::int32_t> fishingMaps(std::size_t count) {
        waitUntil([&] {
            std::lock_guard<std::mutex> hold(mutex_);
            return maps_.size() >= count;
        });
        std::lock_guard<std::mutex> hold(mutex_);
        return maps_;
    }

    DesktopPlatform platform{Size{2600, 1000}};
    sim::FakeGameHost host{platform};
    AutomationState state;
    FakeDrawPanel panel;
    MessageMasks masks;
    test::TeamSlots slots;
    // Each worker notes its map and fishes until the stop, unless told otherwise.
    std::function<void(TestWorker&)> fishing = [](TestWorker& w) {
        for (;;) w.platformOf().sleep(100);
    };
    AutomationServices services{WorkerContext{platform, state, masks, panel}, slots,
                                [this](const WorkerContext& ctx) {
                                    return std::make_unique<TestWorker>(
                                        ctx, [this](TestWorker& w, std::int32_t index, std::int32_t map) {
                                            {
                                                std::lock_guard<std::mutex> hold(mutex_);
                                                maps_[index] = map;
                                            }
                                            w.workerIndex = index;
                                            fishing(w);
                                        });
                                },
                                [this](const WorkerContext&, WindowHandle w, DeviceContext) {
                                    std::lock_guard<std::mutex> hold(mutex_);
                                    sold_.push_back(w);
                                }};

private:
    std::size_t games_ = 0;
    std::mutex mutex_;
    std::map<std::int32_t, std::int32_t> maps_;
    std::vector<WindowHandle> sold_;
};

// --- Stage 1: the checks and their refusals ---------------------------------

TEST_F(StartStop, EachRefusalReleasesItsWindowShowsWhyAndStartsNothing) {
    struct Case {
        const char* what;
        Look look;
        bool emptySignature;
        std::string ending;      // after "错误游戏角色【" + name
        std::uint32_t waitedMs;  // what the refusal waits for at least (fake time)
    } cases[] = {
        {"cursor never seen", Look{.cursorHidden = true}, true,
         "】\r\n无法识别游戏鼠标，请让游戏窗口完整显示后再启动。", 3000},
        {"prompts stuck", Look{.prompts = true}, false, "】\r\n游戏窗口中有提示未能关闭，请关闭后再启动。", 10000},
        {"fishing map without team marks", Look{.teamMarks = false}, false,
         "】\r\n请组好队伍后再启动，如果单开钓，请自己做队长后再启动。", 0},
        {"on no start map", Look{.map = std::nullopt}, false,
         "】\r\n钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）", 0},
        {"lower panel stays", Look{.lowerPanelIgnores = 1000}, false,
         "】\r\n无法关闭游戏窗口下方的面板，请关闭后再启动。", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A desktop of its own per case: the cursor's signature is measured
        // once per program run, and one case needs it unmeasured.
        DesktopPlatform p{Size{2600, 1000}};
        sim::FakeGameHost h{p};
        AutomationState s;
        if (!c.emptySignature) s.cursorSignature.set(kSignature);
        test::TeamSlots sl;
        AutomationServices sv{WorkerContext{p, s, masks, panel}, sl, nullptr, nullptr};
        const WindowHandle good = h.addGame(Point{0, 0}, "s", gbk("甲"), "1");
        dress(h.game(good), Look{.map = 1});
        const WindowHandle bad = h.addGame(Point{640, 0}, "s", gbk("乙"), "2");
        dress(h.game(bad), c.look);
        p.advance(20);
        // The good window in the higher slot is checked first and stays placed.
        sl.chosen[10 - 1] = good;
        sl.chosen[3 - 1] = bad;
        if (c.emptySignature) {
            // The first window measures the cursor; here the refused one must
            // be the one it fails on, so it is checked alone.
            sl.chosen[10 - 1] = 0;
        }
        const std::uint32_t began = p.tickCount();
        startAutomation(sv);

        const auto boxes = p.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, gbk("错误游戏角色【乙" + c.ending));
        EXPECT_EQ(boxes[0].caption, gbk("信息："));
        EXPECT_EQ(boxes[0].flags, 0x2000u | 0x10000u) << "task-modal, brought to the foreground";
        EXPECT_TRUE(test::cameUpOver(boxes[0], bad));
        EXPECT_TRUE(p.isWindowEnabled(bad));
        EXPECT_TRUE(p.isTopmost(bad)) << "topmost until the stop";
        EXPECT_EQ(p.dcsGot(bad), p.dcsReleased(bad)) << "its DC given back";
        if (!c.emptySignature) {
            EXPECT_FALSE(p.isWindowEnabled(good)) << "checked before the refusal: stays placed";
            EXPECT_TRUE(p.isTopmost(good));
            EXPECT_FALSE(p.window(h.chatWindow(good)).visible);
        }
        EXPECT_TRUE(p.beeps().empty()) << "nothing started";
        EXPECT_EQ(s.gameWindowList.size() + s.teamTitleList.size() + s.windowDcList.size(), 0u);
        EXPECT_TRUE(sl.enabled[3 - 1]);
        // Every wait of the user-interface thread has its bound, and not much more.
        const std::uint32_t spent = p.tickCount() - began;
        EXPECT_GE(spent, c.waitedMs);
        EXPECT_LT(spent, c.waitedMs + 4000);
    }
}

TEST_F(StartStop, TheSizeCheckAllowsAtMost640By480AndTouchesNothingItRefuses) {
    const std::string sizeText = gbk("游戏窗口必须为经典版默认大小640*480，请调整好再启动。");
    struct Case {
        Size size;
        bool refusedForSize;
    } cases[] = {{{640, 480}, false}, {{600, 400}, false}, {{641, 480}, true}, {{640, 481}, true}};
    std::uint32_t thread = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        // A plain window of the game's kind on no start map: past the size
        // check it is refused for its map instead.
        const WindowHandle w =
            platform.addTitledWindow("WSGAME", gbk("梦幻西游ONLINE - s - 丙[9]"), ++thread, Point{1940, 0}, c.size);
        choose(1, w);
        const std::size_t before = platform.boxes().size();
        startAutomation(services);
        ASSERT_EQ(platform.boxes().size(), before + 1);
        const std::string text = platform.boxes().back().text;
        EXPECT_EQ(text == sizeText, c.refusedForSize) << text;
        EXPECT_TRUE(test::cameUpOver(platform.boxes().back(), w));
        if (c.refusedForSize) {
            EXPECT_EQ(platform.dcsGot(w), 0) << "not touched";
            EXPECT_FALSE(platform.isTopmost(w));
        }
        platform.destroyWindow(w);
    }
}

TEST_F(StartStop, SlotsAreCheckedFromTwentyDownSoTheHigherSlotIsRefused) {
    const WindowHandle low = addGame("低", Look{.map = std::nullopt});
    const WindowHandle high = addGame("高", Look{.map = std::nullopt});
    choose(3, low);
    choose(12, high);
    startAutomation(services);
    ASSERT_EQ(platform.boxes().size(), 1u);
    EXPECT_NE(platform.boxes()[0].text.find(gbk("【高】")), std::string::npos);
    EXPECT_EQ(platform.dcsGot(low), 0) << "never reached";
}

TEST_F(StartStop, EitherPairOfPromptMarksIsClickedAwayButOneMarkOfEachIsNoPrompt) {
    struct Case {
        const char* what;
        std::vector<Point> marks;
        bool clicked;
    } cases[] = {
        {"the left pair", {{2, 314}, {0, 317}}, true},
        {"the right pair", {{320, 314}, {322, 317}}, true},
        {"one mark of each pair", {{2, 314}, {322, 317}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowHandle w = addGame(c.what, Look{.prompts = false, .promptMarks = c.marks});
        choose(1, w);
        startAutomation(services);
        EXPECT_TRUE(platform.boxes().empty());
        EXPECT_EQ(mouseMessages(w, kWmLButtonUp) > 0, c.clicked);
        EXPECT_EQ(drivenList(), std::vector<WindowHandle>{w});
        stopAutomation(services);
    }
}

TEST_F(StartStop, AShowingFishingPanelSkipsTheMapAndTeamChecksAndTheMapComesFromOnePixel) {
    // The strip says the other map: the pixel decides.
    const WindowHandle nine =
        addGame("九", Look{.map = 5, .teamMarks = false, .fishingPanel = true, .mapAPixel = true});
    const WindowHandle five = addGame("五", Look{.map = 9, .teamMarks = false, .fishingPanel = true});
    const WindowHandle plain = addGame("平", Look{.map = 5});
    choose(1, nine);
    choose(2, five);
    choose(3, plain);
    startAutomation(services);
    EXPECT_TRUE(platform.boxes().empty());
    const auto maps = fishingMaps(3);
    EXPECT_EQ(maps, (std::map<std::int32_t, std::int32_t>{{1, 9}, {2, 5}, {3, 5}}));
}

TEST_F(StartStop, OnlyMemberSlotsAreAllCheckedAndPlacedThenTheStartIsRefused) {
    const WindowHandle a = addGame("甲");
    const WindowHandle b = addGame("乙");
    const WindowHandle c = addGame("丙");
    choose(2, a);
    choose(3, b);
    choose(7, c);
    startAutomation(services);
    ASSERT_EQ(platform.boxes().size(), 1u);
    EXPECT_EQ(platform.boxes()[0].text, gbk("至少应该在[设置队长]那里设置1个队长，组好队伍再启动。"));
    for (WindowHandle w : {a, b, c}) {
        EXPECT_TRUE(placedAndHeld(w));
        EXPECT_TRUE(chatHidden(w));
        EXPECT_EQ(platform.dcsGot(w), platform.dcsReleased(w));
    }
    EXPECT_TRUE(platform.beeps().empty());
    EXPECT_EQ(state.gameWindowList.size(), 0u);
}

TEST_F(StartStop, AnyOneLeaderSlotChosenAloneLetsTheStartRun) {
    const WindowHandle leader = addGame("甲");
    const WindowHandle member = addGame("乙");
    for (int slot : {1, 6, 11, 16}) {
        SCOPED_TRACE(slot);
        slots.chosen.fill(0);
        choose(slot, leader);
        choose(slot + 4, member);
        const std::size_t boxes = platform.boxes().size();
        startAutomation(services);
        EXPECT_EQ(platform.boxes().size(), boxes) << "no refusal";
        EXPECT_EQ(drivenList(), (std::vector<WindowHandle>{leader, member}));
        EXPECT_EQ(titles(), (std::vector<std::string>{title(leader), title(member), ""}));
        stopAutomation(services);
    }
}

// --- Stage 3: workers, lists, beeps ------------------------------------------

TEST_F(StartStop, SevenWindowsBeepSevenTimesAreListedTeamByTeamAndFillTheTilesInThatOrder) {
    // Each window a little off a tile (client origins), the seventh beside them.
    const Point apart[] = {{8, 6}, {648, 6}, {1288, 6}, {8, 490}, {648, 490}, {1288, 490}, {1948, 6}};
    std::vector<WindowHandle> w;
    for (const char* name : {"一", "二", "三", "四", "五", "六", "七"}) w.push_back(addGame(name, {}, apart[w.size()]));
    // Team 1 full; team 2 without its leader slot; team 4 its leader alone.
    const int slotOf[] = {1, 2, 3, 4, 5, 7, 16};
    for (std::size_t k = 0; k < w.size(); ++k) choose(slotOf[k], w[k]);
    startAutomation(services);
    EXPECT_TRUE(platform.boxes().empty());

    ASSERT_EQ(beeps(), 7u);
    for (const FakeBeep& b : platform.beeps()) EXPECT_EQ((std::pair{b.frequency, b.durationMs}), (std::pair{555, 150}));
    EXPECT_EQ(titles(), (std::vector<std::string>{title(w[0]), title(w[1]), title(w[2]), title(w[3]), title(w[4]), "",
                                                  title(w[5]), "", title(w[6]), ""}))
        << "slot 7 is its team's first title and so its leader";
    EXPECT_EQ(drivenList(), w);
    EXPECT_EQ(state.windowDcList.size(), 7u);
    EXPECT_EQ(state.teamReadyFlags.size(), 10u);
    for (int slot : slotOf) EXPECT_FALSE(slots.isEnabled(slot)) << slot;
    // On a screen 1920 or more wide: three tiles a row, the first row's client
    // areas at y 0, the second row's window tops at y 480 (a 4-pixel frame
    // puts their client areas at 484). Filled in the order the windows are
    // started; the seventh finds none free and stays.
    const Point tiled[] = {{0, 0}, {640, 0}, {1280, 0}, {0, 484}, {640, 484}, {1280, 484}, {1948, 6}};
    for (std::size_t k = 0; k < w.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(placedAndHeld(w[k]));
        Point o;
        platform.dcOrigin(platform.dcOf(w[k]), o);
        EXPECT_EQ(o, tiled[k]);
    }
    EXPECT_EQ(fishingMaps(7).size(), 7u);
}

// The start's fixed waits and the worker's first steps, each the fake time
// between two things the game or the desktop saw: a wait 10 ms longer or
// shorter fails its row.
TEST_F(StartStop, TheStartsWaitsAndTheWorkersFirstStepsTakeTheirTimes) {
    const WindowHandle w = addGame("甲", Look{.prompts = false});
    choose(1, w);
    startAutomation(services);
    ASSERT_EQ(fishingMaps(1).size(), 1u);

    const WindowHandle chat = host.chatWindow(w);
    std::uint32_t chatHidden = 0;
    for (const auto& e : platform.shown())
        if (e.window == chat && !e.show && chatHidden == 0) chatHidden = e.at;
    ASSERT_NE(chatHidden, 0u);
    std::uint32_t promptClickUp = 0;  // the last button-up before it
    for (const auto& e : host.game(w).journal())
        if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == kWmLButtonUp && e.time <= chatHidden)
            promptClickUp = e.time;
    ASSERT_NE(promptClickUp, 0u);
    ASSERT_EQ(platform.beeps().size(), 1u);
    const std::uint32_t beep = platform.beeps()[0].at;
    std::uint32_t workerMove = 0;  // the first move after the start beep
    for (const auto& e : host.game(w).journal())
        if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == kWmMouseMove && e.time >= beep && workerMove == 0)
            workerMove = e.time;
    ASSERT_NE(workerMove, 0u);
    // Looks for the fishing panel: captures of the client rectangle
    // (560, 0)-(585, 150), the window's client area at the screen's (0, 0).
    std::vector<std::uint32_t> panelLooks;
    for (const auto& c : platform.captured())
        if (c.rect == (Rect{560, 0, 585, 150})) panelLooks.push_back(c.at);
    const auto firstLookFrom = [&](std::uint32_t from) {
        for (std::uint32_t at : panelLooks)
            if (at >= from) return at;
        return std::uint32_t{0};
    };
    const std::uint32_t startLooks = firstLookFrom(chatHidden);
    const std::uint32_t workerLooks = firstLookFrom(workerMove);
    ASSERT_NE(startLooks, 0u);
    ASSERT_NE(workerLooks, 0u);

    struct Row {
        const char* step;
        const char* after;
        std::uint32_t stepAt, afterAt;
        std::uint32_t ms;
    } rows[] = {
        // The click returns 120 ms after its button-up; then the prompt loop's wait.
        {"prompts looked at again, gone: chat window hidden", "the prompt click's button-up", chatHidden, promptClickUp,
         120 + 500},
        {"the start looks for the fishing panel", "the chat window hidden", startLooks, chatHidden, 500},
        // The worker's thread starts once its start beep has sounded, and moves at once.
        {"the worker's first move", "its start beep", workerMove, beep, 150},
        {"the worker looks for the fishing panel", "its first move", workerLooks, workerMove, 100},
    };
    for (const Row& r : rows) EXPECT_EQ(r.stepAt - r.afterAt, r.ms) << r.step << ", after " << r.after;
}

// The worker's first move goes to a random point of x 0 to 620 and y 420 to
// 460, both ends included: pinned at either end of the ranges it asks for,
// it lands on the corners; from the seeded generator, inside them.
TEST_F(StartStop, TheWorkersFirstMoveReachesBothEndsOfItsRangeAndNothingOutside) {
    const WindowHandle w = addGame("甲");
    choose(1, w);
    using Pin = DesktopPlatform::RandomPin;
    struct Case {
        Pin pin;
        std::optional<Point> at;  // pinned: exactly here
    } cases[] = {{Pin::Low, Point{0, 420}}, {Pin::High, Point{620, 460}},
                 {Pin::None, {}},           {Pin::None, {}},
                 {Pin::None, {}},           {Pin::None, {}},
                 {Pin::None, {}},           {Pin::None, {}}};
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pin));
        platform.seedRandom(++seed);
        platform.randomPin = c.pin;
        const std::size_t before = host.game(w).journal().size();
        startAutomation(services);
        ASSERT_TRUE(waitUntil([&] { return host.game(w).journal().size() > before; }));
        const sim::JournalEntry move = host.game(w).journal()[before];
        ASSERT_EQ(move.message, kWmMouseMove);
        const Point to{static_cast<int>(move.lParam & 0xFFFF), static_cast<int>(move.lParam >> 16)};
        if (c.at) {
            EXPECT_EQ((std::pair{to.x, to.y}), (std::pair{c.at->x, c.at->y}));
        } else {
            EXPECT_TRUE(to.x >= 0 && to.x <= 620 && to.y >= 420 && to.y <= 460) << to.x << ", " << to.y;
        }
        stopAutomation(services);
        platform.randomPin = Pin::None;
    }
}

// The run's lists hold 4096 entries each. A start skips each window for which
// there is no room left for its entry and its team's closing empty title,
// and starts no worker without its entries.
TEST_F(StartStop, AStartNearTheListsBoundStartsOnlyTheWindowsThatStillFitWithTheirTeamsEnd) {
    // Earlier starts of one window each, their workers ended: 2046 windows
    // and 4092 titles.
    constexpr std::size_t kEarlier = 2046;
    for (std::size_t k = 0; k < kEarlier; ++k) {
        test::addDrivenWindow(state, 0, 0);
        state.workerThreadList.appendWith([](auto& e) { e.store(0); });
        for (const char* t : {"earlier", ""}) {
            state.teamTitleList.appendWith([&](std::string& e) { e = t; });
            state.teamReadyFlags.appendWith([](auto& e) { e.store(0); });
        }
    }
    // Team 1 of four, team 2 its leader alone: three of team 1 fit with
    // their team's end (4092 + 3 + 1 = 4096); nothing else does.
    std::vector<WindowHandle> w;
    for (const char* name : {"一", "二", "三", "四", "五"}) w.push_back(addGame(name));
    const int slotOf[] = {1, 2, 3, 4, 6};
    for (std::size_t k = 0; k < w.size(); ++k) choose(slotOf[k], w[k]);
    startAutomation(services);
    EXPECT_TRUE(platform.boxes().empty());

    EXPECT_EQ(beeps(), 3u);
    EXPECT_EQ(state.teamTitleList.size(), 4096u);
    EXPECT_EQ(state.teamReadyFlags.size(), 4096u);
    EXPECT_EQ(titles().back(), "") << "the team's end is on the list";
    const std::vector<std::string> all = titles();
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
              (std::vector<std::string>{title(w[0]), title(w[1]), title(w[2]), ""}));
    // Every started worker has its entry on each per-window list.
    const std::vector<WindowHandle> driven = drivenList();
    ASSERT_EQ(driven.size(), kEarlier + 3);
    EXPECT_EQ(std::vector<WindowHandle>(driven.end() - 3, driven.end()), (std::vector<WindowHandle>{w[0], w[1], w[2]}));
    for (std::size_t n : {state.workerThreadList.size(), state.windowDcList.size(), state.actionDoneCounters.size(),
                          state.cursorBusyFlags.size(), state.actionOrders.size()})
        EXPECT_EQ(n, kEarlier + 3);
    for (std::size_t i = kEarlier + 1; i <= kEarlier + 3; ++i) {
        EXPECT_NE(state.windowDcList.at(i).load(), 0u) << i;
        EXPECT_EQ(state.workerThreadList.at(i).load(), kWorkerRunning) << i;
    }
    const auto maps = fishingMaps(3);
    EXPECT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps.begin()->first, static_cast<std::int32_t>(kEarlier + 1));
    for (std::size_t k : {3u, 4u}) {
        SCOPED_TRACE(slotOf[k]);
        EXPECT_TRUE(slots.isEnabled(slotOf[k])) << "not started";
        EXPECT_EQ(platform.dcsGot(w[k]), platform.dcsReleased(w[k])) << "no DC held for it";
    }
}

TEST_F(StartStop, AWindowOnTheSellingMapSellsAndOneOnNoStartMapSaysSoThenBothGiveTheirSlotsBack) {
    const WindowHandle fisher = addGame("渔", Look{.map = 9});
    const WindowHandle seller = addGame("卖", Look{.map = 1});
    const WindowHandle lost = addGame("迷", Look{.map = 1, .mapGoesForTheWorker = true});
    choose(1, fisher);
    choose(6, seller);
    choose(11, lost);
    startAutomation(services);
    ASSERT_TRUE(platform.boxes().empty());

    ASSERT_TRUE(waitUntil([&] { return slots.postedCount() == 2; }));
    EXPECT_FALSE(slots.isEnabled(6)) << "enabled by the posted task, not by the worker";
    slots.runPosted();
    EXPECT_TRUE(slots.isEnabled(6));
    EXPECT_TRUE(slots.isEnabled(11));
    EXPECT_FALSE(slots.isEnabled(1)) << "the fishing worker runs on";
    for (WindowHandle w : {seller, lost}) {
        EXPECT_TRUE(platform.isWindowEnabled(w));
        EXPECT_FALSE(platform.isTopmost(w));
        EXPECT_EQ(platform.dcsGot(w), platform.dcsReleased(w));
    }
    EXPECT_EQ(sold(), std::vector<WindowHandle>{seller});
    EXPECT_EQ(drivenList(), (std::vector<WindowHandle>{fisher, 0, 0}));
    EXPECT_EQ(state.workerThreadList.at(1).load(), kWorkerRunning);
    const auto boxes = platform.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, gbk("钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）"));
    EXPECT_EQ(boxes[0].caption, gbk("信息："));
    EXPECT_EQ(boxes[0].flags, 0x2000u);
    EXPECT_TRUE(test::cameUpOver(boxes[0], lost));
}

TEST_F(StartStop, ASecondStartLeavesDrivenWindowsOutAndASlotPostedLateStaysWithItsNewWorker) {
    const WindowHandle a = addGame("甲");
    const WindowHandle b = addGame("乙", Look{.mapGoesForTheWorker = true});
    choose(1, a);
    choose(2, b);
    startAutomation(services);
    // b's worker finds no start map and ends; its posted task waits in the queue.
    ASSERT_TRUE(waitUntil([&] { return slots.postedCount() == 1; }));

    // b now stands on a fishing map again; a third window joins as team 2's leader.
    addMap(host.game(b), 9);
    const WindowHandle c = addGame("丙");
    choose(6, c);
    const auto journalOfA = host.game(a).journal().size();
    const int dcsOfA = platform.dcsGot(a);
    const std::size_t beepsBefore = beeps();
    startAutomation(services);

    EXPECT_EQ(host.game(a).journal().size(), journalOfA) << "a driven window is not checked again";
    EXPECT_EQ(platform.dcsGot(a), dcsOfA);
    EXPECT_EQ(beeps() - beepsBefore, 2u);
    EXPECT_EQ(drivenList(), (std::vector<WindowHandle>{a, 0, b, c}));
    // The second start's entries follow the first's: b's first entry is still its old one.
    EXPECT_EQ(titles(), (std::vector<std::string>{title(a), title(b), "", title(b), "", title(c), ""}));
    // The task b's first worker posted arrives only now: b is driven again.
    slots.runPosted();
    EXPECT_FALSE(slots.isEnabled(2));
    EXPECT_FALSE(slots.isEnabled(1));
}

TEST_F(StartStop, EndDuringARefusalBoxStopsOnceTheStartReturnsAndAStartThereIsIgnored) {
    const WindowHandle lost = addGame("甲", Look{.map = std::nullopt});
    const WindowHandle driven = addGame("乙");
    choose(1, driven);
    startAutomation(services);
    ASSERT_EQ(drivenList(), std::vector<WindowHandle>{driven});
    choose(6, lost);
    bool stoppedInTheBox = true;
    platform.whileBoxShows = [&] {
        stopAutomation(services);
        startAutomation(services);
        // Never nested: nothing of the stop has run while the box is open.
        stoppedInTheBox = !platform.soundStops().empty() || state.workerThreadList.size() != 1;
    };
    startAutomation(services);
    EXPECT_FALSE(stoppedInTheBox);
    EXPECT_EQ(platform.boxes().size(), 1u) << "the start asked for in the box showed nothing";
    // The stop ran as soon as the start returned: the first start's worker
    // has ended and its window is given back.
    EXPECT_FALSE(platform.soundStops().empty());
    EXPECT_EQ(state.run, nullptr);
    EXPECT_TRUE(drivenList().empty());
    EXPECT_TRUE(platform.isWindowEnabled(driven));
    EXPECT_FALSE(platform.isTopmost(driven));
    EXPECT_EQ(mouseMessages(driven, kWmLButtonUp), 1);
    for (int slot = 1; slot <= kTeamSlotCount; ++slot) EXPECT_TRUE(slots.isEnabled(slot)) << slot;

    // Asked for once, it runs once: the next start is not stopped.
    choose(6, 0);
    const std::size_t stops = platform.soundStops().size();
    startAutomation(services);
    EXPECT_EQ(drivenList(), std::vector<WindowHandle>{driven});
    EXPECT_EQ(platform.soundStops().size(), stops);
}

// --- The stop -------------------------------------------------------------

TEST_F(StartStop, AStopWithNothingStartedReleasesEveryGameWindowWithoutABeep) {
    const WindowHandle a = addGame("甲");
    const WindowHandle off = addGame("乙");
    const WindowHandle right = addGame("丙");
    platform.moveClientTo(off, Point{-196, 100});
    platform.moveClientTo(right, Point{2500, 600});
    for (WindowHandle w : {a, off, right}) {
        platform.enableWindow(w, false);
        platform.setTopmost(w, true);
    }
    platform.showWindow(host.chatWindow(a), false);
    stopAutomation(services);

    EXPECT_TRUE(platform.beeps().empty());
    for (WindowHandle w : {a, off, right}) {
        EXPECT_TRUE(platform.isWindowEnabled(w));
        EXPECT_FALSE(platform.isTopmost(w));
        EXPECT_EQ(mouseMessages(w, kWmLButtonUp), 0) << "never driven: no button message";
    }
    EXPECT_TRUE(chatHidden(a)) << "a window never driven keeps its chat window as it was";
    Rect r;
    ASSERT_TRUE(platform.windowRect(off, r));
    EXPECT_EQ((Rect{0, 96, 648, 96 + 488}), r) << "moved to 0, size kept";
    ASSERT_TRUE(platform.windowRect(right, r));
    EXPECT_EQ(r.left, 2496) << "off the right edge is left alone";
    EXPECT_EQ(platform.soundStops().size(), 1u);
    EXPECT_TRUE(state.inputLock.try_lock());
    state.inputLock.unlock();
}

TEST_F(StartStop, AStopAfterEveryWorkerEndedBeepsOnceAndReleasesNoDcTwice) {
    const WindowHandle a = addGame("甲", Look{.mapGoesForTheWorker = true});
    const WindowHandle b = addGame("乙", Look{.mapGoesForTheWorker = true});
    choose(1, a);
    choose(6, b);
    startAutomation(services);
    ASSERT_TRUE(waitUntil([&] { return slots.postedCount() == 2; }));
    const std::size_t before = beeps();
    stopAutomation(services);
    EXPECT_EQ(beeps() - before, 1u);
    for (WindowHandle w : {a, b}) {
        EXPECT_EQ(platform.dcsReleased(w), platform.dcsGot(w)) << "each DC released exactly once";
        EXPECT_EQ(mouseMessages(w, kWmLButtonUp), 0) << "ended by itself: not driven when the stop began";
    }
}

TEST_F(StartStop, AStopOfTwoTeamsBeepsOnceAndGivesEachDrivenWindowOneButtonUpAndItsChatWindow) {
    std::vector<WindowHandle> w;
    for (const char* name : {"一", "二", "三", "四"}) w.push_back(addGame(name));
    const WindowHandle idle = addGame("闲");
    choose(1, w[0]);
    choose(2, w[1]);
    choose(6, w[2]);
    choose(7, w[3]);
    startAutomation(services);
    ASSERT_EQ(fishingMaps(4).size(), 4u);
    platform.playSoundLoop({});
    const std::size_t before = beeps();
    const std::size_t keysBefore = platform.keys().size();
    stopAutomation(services);

    EXPECT_EQ(beeps() - before, 1u);
    EXPECT_FALSE(platform.soundPlaying());
    for (WindowHandle x : w) {
        // One button-up, at the client's (0, 0).
        EXPECT_EQ(mouseLParams(x, kWmLButtonUp), std::vector<std::uint32_t>{0});
        EXPECT_FALSE(chatHidden(x));
        EXPECT_TRUE(platform.isWindowEnabled(x));
        EXPECT_FALSE(platform.isTopmost(x));
        EXPECT_EQ(platform.dcsReleased(x), platform.dcsGot(x));
    }
    EXPECT_EQ(mouseMessages(idle, kWmLButtonUp), 0);
    const auto keys = platform.keys();
    const std::vector<std::pair<int, bool>> keysOfTheStop(keys.begin() + static_cast<std::ptrdiff_t>(keysBefore),
                                                          keys.end());
    EXPECT_EQ(keysOfTheStop, (std::vector<std::pair<int, bool>>{{18, true}})) << "the stop's last step: Alt released";
    for (int slot = 1; slot <= kTeamSlotCount; ++slot) EXPECT_TRUE(slots.isEnabled(slot)) << slot;
    EXPECT_EQ(state.gameWindowList.size() + state.workerThreadList.size() + state.windowDcList.size() +
                  state.actionDoneCounters.size() + state.cursorBusyFlags.size() + state.teamTitleList.size() +
                  state.teamReadyFlags.size(),
              0u);
    EXPECT_EQ(state.run, nullptr);
    startAutomation(services);
    EXPECT_EQ(drivenList(), w) << "the next start runs";
}

TEST_F(StartStop, LocksAWorkerHeldWhenStoppedAreFreeForTheNextStart) {
    const WindowHandle a = addGame("甲");
    const WindowHandle b = addGame("乙");
    choose(1, a);
    choose(2, b);
    // One worker holds the drawing panel's lock and makes locked clicks one
    // after the other, so the stop finds it inside one, the input lock held.
    std::atomic<int> claimed{0};
    std::atomic<bool> clicking{false};
    fishing = [&](TestWorker& worker) {
        if (claimed.fetch_add(1) == 0) {
            std::lock_guard<Lock> drawing(state.drawPanelLock);
            const WindowHandle window = state.gameWindowList.at(static_cast<std::size_t>(worker.workerIndex)).load();
            for (;;) {
                lockedClickAtCursor(worker.platformOf(), state.inputLock, window, MouseMessageKind::LeftClick);
                clicking = true;
            }
        }
        for (;;) worker.platformOf().sleep(100);
    };
    startAutomation(services);
    ASSERT_TRUE(waitUntil([&] { return clicking.load(); }));
    stopAutomation(services);

    // The next start's first worker finds both locks free.
    std::atomic<int> tookBoth{-1};
    fishing = [&](TestWorker& worker) {
        int expected = -1;
        if (tookBoth.compare_exchange_strong(expected, -2)) {
            const bool input = state.inputLock.try_lock();
            const bool drawing = state.drawPanelLock.try_lock();
            if (input) state.inputLock.unlock();
            if (drawing) state.drawPanelLock.unlock();
            tookBoth = input && drawing ? 1 : 0;
        }
        for (;;) worker.platformOf().sleep(100);
    };
    startAutomation(services);
    ASSERT_TRUE(waitUntil([&] { return tookBoth.load() >= 0; }));
    EXPECT_EQ(tookBoth.load(), 1);
}

// Placing a window makes it topmost, which activates it: while a worker of an
// earlier start types chord after chord, the next start places its window, in
// both of its stages, only between two chords, whether the window is new to
// the run or a member started again once its first worker ended by itself.
TEST_F(StartStop, AWindowIsPlacedOnlyBetweenTheKeyChordsOfWorkersAlreadyStarted) {
    struct Case {
        const char* placed;
        int slot;
        bool restartedMember;  // else chosen only for the second start
    } cases[] = {
        {"a window of another team", 6, false},
        {"a member started again while its team types", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed);
        const WindowHandle leader = addGame("甲");
        const WindowHandle placed = addGame("乙");
        auto typist =
            std::make_shared<test::ChordTypist>(platform, state.inputLock, [this] { return platform.boxes().size(); });
        auto firstWorkerOfPlaced = std::make_shared<std::atomic<bool>>(true);
        fishing = [this, leader, placed, typist, firstWorkerOfPlaced, c](TestWorker& worker) {
            Platform& p = worker.platformOf();
            const WindowHandle own = state.gameWindowList.at(static_cast<std::size_t>(worker.workerIndex)).load();
            if (own == leader) typist->type(own);
            if (own == placed && c.restartedMember && firstWorkerOfPlaced->exchange(false)) return;
            for (;;) p.sleep(100);
        };
        choose(1, leader);
        if (c.restartedMember) {
            const std::size_t posted = slots.postedCount();
            choose(c.slot, placed);
            startAutomation(services);
            ASSERT_TRUE(waitUntil([&] { return slots.postedCount() == posted + 1; })) << "its first worker ended";
            slots.runPosted();
            ASSERT_FALSE(placedAndHeld(placed)) << "its window given back";
        } else {
            startAutomation(services);
            choose(c.slot, placed);
        }
        ASSERT_TRUE(waitUntil([&] { return typist->inChord(); }));
        startAutomation(services);
        platform.sleep(200);

        EXPECT_TRUE(placedAndHeld(leader));
        EXPECT_TRUE(placedAndHeld(placed));
        EXPECT_EQ(drivenList().back(), placed) << "started";
        const auto chords = typist->chords();
        EXPECT_GT(chords.size(), 10u) << "the leader typed throughout";
        EXPECT_TRUE(test::noChordLostTheForeground(chords));
        stopAutomation(services);
        choose(1, 0);
        choose(c.slot, 0);
        host.close(leader);
        host.close(placed);
    }
}

// A start places all its windows before it starts its first worker, so its
// own workers' chords never wait for its placements, nor these for them.
TEST_F(StartStop, AStartPlacesEveryWindowBeforeItsFirstWorkerTypes) {
    // Each a little off its tile (client origins); the tiles' client origins.
    const WindowHandle a = addGame("甲", {}, Point{8, 6});
    const WindowHandle b = addGame("乙", {}, Point{648, 6});
    const WindowHandle c = addGame("丙", {}, Point{1288, 6});
    const Point tiled[] = {{0, 0}, {640, 0}, {1280, 0}};
    choose(1, a);
    choose(2, b);
    choose(6, c);
    std::atomic<int> placedWhenFirstTyped{-1};
    fishing = [&](TestWorker& worker) {
        int expected = -1;
        int placed = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const WindowHandle w = std::array{a, b, c}[k];
            Point o;
            platform.dcOrigin(platform.dcOf(w), o);
            placed += placedAndHeld(w) && o == tiled[k] ? 1 : 0;
        }
        placedWhenFirstTyped.compare_exchange_strong(expected, placed);
        for (;;) worker.platformOf().sleep(100);
    };
    startAutomation(services);
    ASSERT_TRUE(waitUntil([&] { return placedWhenFirstTyped.load() >= 0; }));
    EXPECT_EQ(placedWhenFirstTyped.load(), 3);
    stopAutomation(services);
}

// A worker on no start map says so in a box, which takes the foreground as it
// comes up: while another worker types chord after chord, the box comes up
// between two chords, right after the one in progress, and while it waits for
// the user the other worker types on.
TEST_F(StartStop, AWorkersBoxComesUpOnlyBetweenTheKeyChordsOfOtherWorkers) {
    const WindowHandle a = addGame("甲");
    const WindowHandle lost = addGame("迷", Look{.mapGoesForTheWorker = true});
    choose(1, a);
    choose(2, lost);
    auto typist =
        std::make_shared<test::ChordTypist>(platform, state.inputLock, [this] { return platform.boxes().size(); });
    fishing = [this, typist](TestWorker& worker) {
        typist->type(state.gameWindowList.at(static_cast<std::size_t>(worker.workerIndex)).load());
    };
    platform.keepBoxesUp = true;
    startAutomation(services);
    ASSERT_TRUE(waitUntil([&] { return platform.boxes().size() == 1; }));
    const auto box = platform.boxes()[0];
    platform.sleep(3000);  // the user takes their time
    const std::uint32_t answeredAt = platform.tickCount();
    EXPECT_EQ(slots.postedCount(), 0u) << "the worker waits for its box";
    EXPECT_EQ(platform.answerMessageBoxes(), 1);
    EXPECT_TRUE(waitUntil([&] { return slots.postedCount() == 1; })) << "answered, it gave its window back";

    const auto chords = typist->chords();
    EXPECT_TRUE(test::cameUpBetweenChords(chords, 0, box.at));
    EXPECT_GE(test::chordsWithin(chords, box.at, answeredAt), 10u)
        << "the other worker's chords stopped while the box waited for its answer";
    stopAutomation(services);
}

// A worker that ends by itself while another types gives its window back
// (out of the topmost band, which activates it) between two of the other's
// chords, in one change of band: keys of a chord never reach the window given
// back. The windows' threads answer a change of band a little late, as
// another process's do, so a release made in two steps leaves room for a
// chord between them.
TEST_F(StartStop, AWorkerThatEndsByItselfGivesItsWindowBackOnlyBetweenTheKeyChordsOfOthers) {
    const WindowHandle typing = addGame("甲");
    const WindowHandle ending = addGame("乙");
    choose(1, typing);
    choose(2, ending);
    platform.bandChangeAnswerMs = 5;
    std::atomic<std::uint32_t> endedAt{0};
    fishing = [&](TestWorker& worker) {
        Platform& p = worker.platformOf();
        const WindowHandle own = state.gameWindowList.at(static_cast<std::size_t>(worker.workerIndex)).load();
        if (own == ending) {
            p.sleep(300);
            endedAt = p.tickCount();
            return;
        }
        // Chord after chord, as the workers of several windows type.
        for (;;) {
            std::lock_guard<Lock> hold(state.inputLock);
            if (bringToForegroundForKeys(p, own)) pressKeyChord(p, kVkAlt, 0x45);  // Alt+E
        }
    };
    startAutomation(services);
    ASSERT_TRUE(waitUntil([&] { return slots.postedCount() == 1; })) << "the ending worker gave its window back";
    platform.sleep(500);

    EXPECT_EQ(keyEntries(ending), 0) << "a chord's keys reached the window given back";
    EXPECT_GT(keyEntries(typing), 0);
    std::vector<bool> bandsAfterTheEnd;
    for (const auto& b : platform.bandChanges())
        if (b.window == ending && b.at >= endedAt.load()) bandsAfterTheEnd.push_back(b.topmost);
    EXPECT_EQ(bandsAfterTheEnd, std::vector<bool>{false}) << "one change of band: out of the topmost band";
    EXPECT_TRUE(platform.isWindowEnabled(ending));
    EXPECT_FALSE(platform.isTopmost(ending));
    stopAutomation(services);
}

// The start's refusal boxes take the foreground as they come up: while a
// worker of an earlier start types chord after chord, a box comes up between
// two chords, right after the one in progress when it was asked for, and while
// it waits for the user the worker types on. For a window refused before
// anything of it is placed, and for a member started again and refused once
// the start has placed it.
TEST_F(StartStop, AStartsRefusalBoxComesUpOnlyAfterTheKeyChordOfARunningWorker) {
    struct Case {
        const char* what;
        bool restartedMember;  // else a window too large, chosen while the leader types
        std::string text;
    } cases[] = {
        {"a window too large", false, gbk("游戏窗口必须为经典版默认大小640*480，请调整好再启动。")},
        {"a member started again on no start map", true,
         gbk("错误游戏角色【乙】\r\n钓鱼启动地点（长寿村 傲来国）\r\n卖鱼启动地点（长安城）")},
    };
    std::uint32_t thread = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowHandle leader = addGame("甲");
        WindowHandle member = 0;
        auto typist =
            std::make_shared<test::ChordTypist>(platform, state.inputLock, [this] { return platform.boxes().size(); });
        fishing = [this, leader, typist](TestWorker& worker) {
            Platform& p = worker.platformOf();
            const WindowHandle own = state.gameWindowList.at(static_cast<std::size_t>(worker.workerIndex)).load();
            if (own == leader) typist->type(own);
            for (;;) p.sleep(100);
        };
        choose(1, leader);
        if (c.restartedMember) {
            // Its first worker finds no start map, says so and ends; its window is given back.
            member = addGame("乙", Look{.mapGoesForTheWorker = true});
            choose(2, member);
        }
        const std::size_t posted = slots.postedCount();
        startAutomation(services);
        if (c.restartedMember) {
            ASSERT_TRUE(waitUntil([&] { return slots.postedCount() == posted + 1; }));
            slots.runPosted();
            ASSERT_FALSE(platform.isTopmost(member));
        } else {
            member = platform.addTitledWindow("WSGAME", gbk("梦幻西游ONLINE - s - 乙[9]"), ++thread, Point{1940, 0},
                                              Size{641, 480});
            choose(2, member);
        }
        ASSERT_TRUE(waitUntil([&] { return typist->inChord(); }));

        // The start on a thread of its own, as on the user-interface thread,
        // its box kept up for three seconds.
        const std::size_t shown = platform.boxes().size();
        platform.keepBoxesUp = true;
        std::thread ui = platform.startThread([this] { startAutomation(services); });
        EXPECT_TRUE(waitUntil([&] { return platform.boxes().size() > shown; })) << "no box came up";
        platform.sleep(3000);
        const std::uint32_t answeredAt = platform.tickCount();
        platform.answerMessageBoxes();
        platform.joinThread(ui);
        platform.keepBoxesUp = false;

        const auto boxes = platform.boxes();
        ASSERT_EQ(boxes.size(), shown + 1);
        EXPECT_EQ(boxes.back().text, c.text);
        const auto chords = typist->chords();
        EXPECT_TRUE(test::cameUpBetweenChords(chords, shown, boxes.back().at));
        EXPECT_GE(test::chordsWithin(chords, boxes.back().at, answeredAt), 10u)
            << "the worker's chords stopped while the box waited for its answer";
        stopAutomation(services);
        choose(1, 0);
        choose(2, 0);
        host.close(leader);
        if (c.restartedMember) {
            host.close(member);
        } else {
            platform.destroyWindow(member);
        }
    }
}

TEST_F(StartStop, AWorkerStoppedInTheMiddleOfADragReleasesTheButtonItselfWhereTheStopSendsNone) {
    const WindowHandle a = addGame("甲");
    auto boxes = std::make_unique<sim::MessageBoxLayer>();
    auto bag = std::make_unique<sim::ItemBagLayer>(boxes.get());
    bag->openNextAt(Point{168, 26});  // 40 right of and 10 below its home: dragged
    host.game(a).addLayer(std::move(bag));
    host.game(a).addLayer(std::move(boxes));
    // The stop comes the moment the drag presses the button.
    FakeWindow& fw = platform.window(a);
    fw.onMouseMessage = [this, inner = fw.onMouseMessage](std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        inner(m, wp, lp);
        if (m == kWmLButtonDown) state.run->stopSource().requestStop();
    };
    choose(1, a);
    fishing = [&](TestWorker& worker) {
        const WindowHandle window = state.gameWindowList.at(static_cast<std::size_t>(worker.workerIndex)).load();
        openItemBagAtHome(worker.platformOf(), state, window, platform.dcOf(window));
        for (;;) worker.platformOf().sleep(100);
    };
    startAutomation(services);
    ASSERT_TRUE(waitUntil([&] { return mouseMessages(a, kWmLButtonDown) > 0; }));
    // As at the program's exit: the workers are ended, and no button-up follows.
    stopWorkerThreads(platform, state);
    EXPECT_EQ(mouseMessages(a, kWmLButtonDown), 1);
    EXPECT_EQ(mouseMessages(a, kWmLButtonUp), 1);
}

TEST_F(StartStop, AnAlarmAWorkerStartsJustAfterTheStopSilencedTheSoundIsSilencedToo) {
    const WindowHandle a = addGame("甲");
    choose(1, a);
    // The worker is between two waits when the stop silences the sound: it
    // starts its alarm, and learns of the stop only at its next wait.
    Lock between;
    between.lock();
    std::atomic<bool> alarmed{false};
    fishing = [&](TestWorker& worker) {
        between.lock();
        worker.platformOf().playSoundLoop({});
        alarmed = true;
        between.unlock();
        for (;;) worker.platformOf().sleep(100);
    };
    platform.afterSoundStops = [&] { between.unlock(); };
    startAutomation(services);
    EXPECT_EQ(fishingMaps(1).size(), 1u) << "the worker fishes: nothing waits between it and the alarm";
    stopAutomation(services);
    EXPECT_TRUE(alarmed.load());
    EXPECT_FALSE(platform.soundPlaying());
}

// --- A game window whose thread hangs -------------------------------------

// Placing, enabling and the chat window wait for the window's thread: the
// start waits for a hung one once, for the bound, and goes on; the window
// is placed as soon as it answers again.
TEST_F(StartStop, AStartWithAHungWindowWaitsOneBoundMoreAndPlacesItWhenItAnswers) {
    const WindowHandle w = addGame("甲");
    choose(1, w);
    const std::uint32_t answering = fakeMsOnUiThread([&] { startAutomation(services); });
    ASSERT_EQ(drivenList(), std::vector<WindowHandle>{w});
    stopAutomation(services);

    platform.setHung(w, true);
    const std::uint32_t hung = fakeMsOnUiThread([&] { startAutomation(services); });
    EXPECT_EQ(drivenList(), std::vector<WindowHandle>{w}) << "its worker started";
    EXPECT_GE(hung, answering + 1000);
    EXPECT_LE(hung, answering + 1100);
    EXPECT_TRUE(platform.isWindowEnabled(w) && !platform.isTopmost(w) && !chatHidden(w)) << "nothing answered yet";

    platform.setHung(w, false);
    EXPECT_TRUE(placedAndHeld(w));
    EXPECT_TRUE(chatHidden(w));
}

// The stop with a hung window: the workers' waits for it end at once, the
// stop itself waits for it no longer than one bound (its first call starts
// the line, or joins a worker's that began earlier), and the other windows are
// released at once. Once the hung window answers, it is released too: enabled,
// not topmost, its chat window shown.
TEST_F(StartStop, AStopWithAHungWindowWaitsAtMostOneBoundAndReleasesItWhenItAnswers) {
    struct Case {
        const char* workers;
        bool enableTheHungWindow;       // as a worker does for the reward box
        std::uint32_t atLeast, atMost;  // fake ms of the stop: its beep, and its wait for the window
    } cases[] = {
        {"fish", false, 150 + 1000, 150 + 1000 + 50},
        {"wait for the hung window", true, 150, 150 + 1000 + 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workers);
        const WindowHandle a = addGame("甲");
        const WindowHandle b = addGame("乙");
        choose(1, a);
        choose(2, b);
        fishing = [a, c](TestWorker& worker) {
            for (;;) {
                if (c.enableTheHungWindow) worker.platformOf().enableWindow(a, false);
                worker.platformOf().sleep(100);
            }
        };
        startAutomation(services);
        ASSERT_EQ(drivenList(), (std::vector<WindowHandle>{a, b}));
        platform.setHung(a, true);
        platform.sleep(300);
        const std::size_t beepsBefore = beeps();
        const std::uint32_t spent = fakeMsOnUiThread([&] { stopAutomation(services); });

        EXPECT_EQ(beeps() - beepsBefore, 1u);
        EXPECT_GE(spent, c.atLeast);
        EXPECT_LE(spent, c.atMost);
        EXPECT_TRUE(platform.isWindowEnabled(b) && !platform.isTopmost(b) && !chatHidden(b));
        EXPECT_TRUE(!platform.isWindowEnabled(a) && platform.isTopmost(a)) << "nothing answered yet";
        EXPECT_EQ(state.run, nullptr);

        platform.setHung(a, false);
        EXPECT_TRUE(platform.isWindowEnabled(a));
        EXPECT_FALSE(platform.isTopmost(a));
        EXPECT_FALSE(chatHidden(a));
        const auto& timedOut = platform.window(a).timedOut;
        EXPECT_EQ(std::count(timedOut.begin(), timedOut.end(), 0x202u), 1) << "its button-up waited in line";
        choose(1, 0);
        choose(2, 0);
        host.close(a);
        host.close(b);
    }
}

// --- Tiles ----------------------------------------------------------------

TEST_F(StartStop, PlacementsFromTwoThreadsTakeTwoTiles) {
    const WindowHandle a = host.addGame(Point{1940, 0}, "s", "a", "1");
    const WindowHandle b = host.addGame(Point{1940, 490}, "s", "b", "2");
    platform.advance(20);
    std::vector<std::thread> placing;
    {
        std::lock_guard<Lock> hold(state.placementLock);
        for (WindowHandle w : {a, b})
            placing.emplace_back([&, w] { placeOnTile(services.worker, w, platform.dcOf(w)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Point o;
        platform.dcOrigin(platform.dcOf(a), o);
        EXPECT_EQ(o, (Point{1940, 0})) << "no tile search while another placement holds the lock";
    }
    for (auto& t : placing) t.join();
    Point oa, ob;
    platform.dcOrigin(platform.dcOf(a), oa);
    platform.dcOrigin(platform.dcOf(b), ob);
    EXPECT_NE(oa, ob);
    EXPECT_LT(oa.x, 1920);
    EXPECT_LT(ob.x, 1920);
}

// --- A window started again while its team fishes ------------------------------

// A team of three on map 9 whose fishing is open, driven from the start on by
// the program's own workers against the simulated game. A window's first
// worker can be made to end at once, as a worker that ends by itself.
class TeamRestart : public ::testing::Test {
protected:
    // Where a worker found itself in its team: worker index, team position,
    // the team position of its leader.
    struct Place {
        std::int32_t worker, team, leader;
        friend bool operator==(const Place&, const Place&) = default;
    };

    class Worker : public FishingWorker {
    public:
        Worker(const WorkerContext& ctx, TeamRestart& test) : FishingWorker(ctx), test_(test) {}
        void runFishingLoop(std::int32_t index, std::int32_t map) override {
            if (index == test_.endsAtOnce.load()) return;
            FishingWorker::runFishingLoop(index, map);
        }
        std::int32_t locateOwnColumn() override {
            {
                std::lock_guard<std::mutex> hold(test_.mutex);
                test_.places.push_back(Place{workerIndex, teamIndex, leaderIndex});
            }
            return FishingWorker::locateOwnColumn();
        }

    private:
        TeamRestart& test_;
    };

    TeamRestart() {
        state.cursorSignature.set(kSignature);
        const std::vector<std::string> names(sim_texts::kDefaultNames, sim_texts::kDefaultNames + 3);
        for (int k = 0; k < 3; ++k) {
            const auto i = static_cast<std::size_t>(k);
            windows[i] = host.addGame(Point{640 * k + 8, 6}, "s", names[i], std::to_string(k + 1));
            gamePanels[i] = std::make_unique<FakeDrawPanel>();
            sim::TeamWindowOptions o;
            o.map = 9;
            o.names = names;
            o.column = k;
            o.panel = gamePanels[i].get();
            o.seed = static_cast<std::uint32_t>(k * 7919 + 17);
            o.label = "w" + std::to_string(k + 1);
            layers[i] = sim::addTeamWindowLayers(host.game(windows[i]), model, o);
            slots.choose(k + 1, windows[i]);
        }
        model.openFishing();
        platform.advance(20);
    }
    ~TeamRestart() override { stopAutomation(services); }

    int caught(int k) const { return layers[static_cast<std::size_t>(k)].game->tally().caught; }
    std::vector<WindowHandle> drivenList() {
        std::vector<WindowHandle> out;
        for (std::size_t i = 1; i <= state.gameWindowList.size(); ++i) out.push_back(state.gameWindowList.at(i).load());
        return out;
    }
    std::string boxTexts() {
        std::string out;
        for (const auto& b : platform.boxes()) out += b.text + "\n";
        return out;
    }
    std::vector<Place> placesOf(std::int32_t worker) {
        std::lock_guard<std::mutex> hold(mutex);
        std::vector<Place> out;
        for (const Place& p : places)
            if (p.worker == worker) out.push_back(p);
        return out;
    }
    // Lets the fake clock run, the user-interface thread taking its turns,
    // until done() holds or limitMs have passed.
    bool runUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
        const std::uint32_t end = platform.tickCount() + limitMs;
        while (!done()) {
            if (static_cast<std::int32_t>(platform.tickCount() - end) >= 0) return false;
            platform.sleep(100);
            slots.runPosted();
        }
        return true;
    }

    // Declared first, destroyed last: the clients' layers report to the model.
    sim::TeamModel model{9};
    DesktopPlatform platform{Size{2600, 1000}};
    sim::FakeGameHost host{platform};
    AutomationState state;
    FakeDrawPanel programPanel;
    MessageMasks masks = buildMessageMasks(programPanel);
    test::TeamSlots slots;
    std::array<WindowHandle, 3> windows{};
    std::array<std::unique_ptr<FakeDrawPanel>, 3> gamePanels;
    std::array<sim::TeamWindow, 3> layers;
    std::atomic<std::int32_t> endsAtOnce{0};
    std::mutex mutex;
    std::vector<Place> places;
    AutomationServices services{WorkerContext{platform, state, masks, programPanel}, slots,
                                [this](const WorkerContext& ctx) { return std::make_unique<Worker>(ctx, *this); },
                                nullptr};
};

TEST_F(TeamRestart, AMemberWhoseWorkerEndedIsStartedAgainAndFishesInItsPlaceWhileItsLeaderFishesOn) {
    endsAtOnce = 3;  // the second member's first worker
    startAutomation(services);
    ASSERT_EQ(boxTexts(), "");
    ASSERT_TRUE(runUntil([&] { return state.gameWindowList.at(3).load() == 0; }, 10000));
    ASSERT_TRUE(runUntil([&] { return slots.isEnabled(3); }, 1000)) << "its slot given back";
    ASSERT_TRUE(runUntil([&] { return caught(0) >= 1 && caught(1) >= 1; }, 300000)) << "the others fish on";
    EXPECT_EQ(caught(2), 0);

    // F11 again: only the member is started; its leader's slot, driven, keeps
    // its choice and counts as the team's leader.
    endsAtOnce = 0;
    const std::size_t beepsBefore = platform.beeps().size();
    startAutomation(services);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(platform.beeps().size() - beepsBefore, 1u);
    EXPECT_EQ(drivenList(), (std::vector<WindowHandle>{windows[0], windows[1], 0, windows[2]}));
    EXPECT_FALSE(slots.isEnabled(3));
    ASSERT_TRUE(runUntil([&] { return caught(2) >= 2; }, 300000)) << "the member fishes again";
    EXPECT_TRUE(!platform.isWindowEnabled(windows[2]) && platform.isTopmost(windows[2])) << "driven again";
    // Its place is the one of the first start, second member behind its
    // leader, though the second start entered it on the team list once more.
    EXPECT_EQ(placesOf(2), (std::vector<Place>{{2, 2, 1}}));
    EXPECT_EQ(placesOf(4), (std::vector<Place>{{4, 3, 1}}));
    const int leaderBefore = caught(0);
    EXPECT_TRUE(runUntil([&] { return caught(0) > leaderBefore; }, 300000)) << "the leader fishes on";
}

}  // namespace
}  // namespace fr
