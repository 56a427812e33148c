// NPC dialogs, the selling panel, the game's message boxes and the lower
// panel against the simulated game world: every routine finds the game's
// window by its pixels and acts through the steered cursor or keys, and the
// simulated window logs what was done to it.
#include "game/game_panels.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "game/input.h"
#include "platform/stop.h"
#include "sim/fake_game_host.h"
#include "sim/world_layers.h"
#include "sim/world_scenario.h"
#include "tests/support/refusing_platform.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};

using testing::RefusingPlatform;

class PanelsTest : public ::testing::Test {
protected:
    PanelsTest() { state.cursorSignature.set(kSignature); }

    template <class L>
    L* add(std::unique_ptr<L> layer) {
        L* raw = layer.get();
        game.addLayer(std::move(layer));
        platform.advance(20);
        return raw;
    }

    RefusingPlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{100, 50}, "s", "n");
    DeviceContext dc = platform.dcOf(window);
    sim::GameClient& game = host.game(window);
    GameShared state;
};

// --- Lower panel -----------------------------------------------------------

TEST_F(PanelsTest, ClosePanelPressesAltCUntilThePanelGoes) {
    auto* lower = add(std::make_unique<sim::LowerPanelLayer>(false));
    EXPECT_TRUE(closePanel(platform, state, window, dc));
    EXPECT_TRUE(game.journal().empty()) << "no panel: nothing pressed";

    lower->setShown(true, 2);
    platform.advance(20);
    ASSERT_TRUE(isLowerPanelShown(platform, dc));
    EXPECT_TRUE(closePanel(platform, state, window, dc));
    EXPECT_FALSE(isLowerPanelShown(platform, dc));
    EXPECT_EQ(lower->events(), (std::vector<std::string>{"Alt+C ignored", "Alt+C ignored", "closed by Alt+C"}));
}

TEST_F(PanelsTest, ClosePanelOnTheUserInterfaceThreadGivesUpAfterItsBound) {
    auto* lower = add(std::make_unique<sim::LowerPanelLayer>(true, 1000));
    EXPECT_FALSE(closePanel(platform, state, window, dc, kClosePanelPressesOnUiThread));
    EXPECT_EQ(lower->events().size(), static_cast<std::size_t>(kClosePanelPressesOnUiThread));
    EXPECT_TRUE(lower->shown());
}

TEST_F(PanelsTest, ClosePanelOnAWorkerWakesAtOnceOnAStop) {
    add(std::make_unique<sim::LowerPanelLayer>(true, 1 << 30));
    StopSource run;
    RunBinding bind(run);
    const std::uint32_t stopAt = platform.tickCount() + 5000;
    platform.onTimeAdvance([&](std::uint32_t now) {
        if (now >= stopAt) run.requestStop();
    });
    EXPECT_THROW(closePanel(platform, state, window, dc), RunStopped);
    EXPECT_LT(platform.tickCount() - stopAt, 250u);
    EXPECT_TRUE(state.inputLock.try_lock()) << "the lock is released on the way out";
    state.inputLock.unlock();
}

TEST_F(PanelsTest, ChordsGoOnlyToTheGameWindow) {
    auto* lower = add(std::make_unique<sim::LowerPanelLayer>(true));
    const WindowHandle other = platform.addWindow(Point{0, 0}, Size{100, 100});
    int othersKeys = 0;
    platform.window(other).onKey = [&](int, bool) { ++othersKeys; };
    platform.setForegroundWindow(other);
    platform.refusals = 2;
    EXPECT_TRUE(closePanel(platform, state, window, dc));
    EXPECT_EQ(othersKeys, 0);
    EXPECT_EQ(lower->events(), (std::vector<std::string>{"closed by Alt+C"}));
}

// --- Option dialogs --------------------------------------------------------

TEST_F(PanelsTest, OptionsAreCountedFromTheLowestMarker) {
    auto* dialog = add(std::make_unique<sim::OptionDialogLayer>());
    struct Case {
        int options, lowest, n;
        bool markLeft;
    } cases[] = {{5, 370, 5, true}, {2, 330, 1, false}, {3, 379, 2, true}};
    for (const Case& c : cases) {
        dialog->open({c.options, c.lowest, 0, c.markLeft});
        platform.advance(20);
        ASSERT_TRUE(isOptionDialogShown(platform, dc));
        EXPECT_EQ(chooseDialogOption(platform, state, window, dc, c.n), 1);
        EXPECT_EQ(dialog->events().back(), "option " + std::to_string(c.n));
        EXPECT_FALSE(isOptionDialogShown(platform, dc));
    }
    // n = 5 with the lowest marker at 370 aims at y 300.
    dialog->open({5, 370, 0, true});
    platform.advance(20);
    chooseDialogOption(platform, state, window, dc, 5);
    EXPECT_LE(std::abs(game.cursor().y - 300), 4);
    EXPECT_LE(std::abs(game.cursor().x - 84), 11);
}

TEST_F(PanelsTest, ADialogWithoutMarkersIsClosedByTheFallbackClick) {
    auto* dialog = add(std::make_unique<sim::OptionDialogLayer>());
    dialog->open({0, 0, 1, true});
    platform.advance(20);
    EXPECT_EQ(chooseDialogOption(platform, state, window, dc, 1), 0);
    EXPECT_EQ(dialog->events(), (std::vector<std::string>{"click ignored at (300,313)", "closed without option"}));
}

TEST_F(PanelsTest, ADialogThatDoesNotCloseAtOnceIsClickedAgainAndAFollowUpEndsTheWait) {
    auto* dialog = add(std::make_unique<sim::OptionDialogLayer>());
    dialog->open({3, 360, 2, true});
    platform.advance(20);
    EXPECT_EQ(chooseDialogOption(platform, state, window, dc, 3), 1);
    const auto ev = dialog->events();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[2], "option 3");

    // A follow-up dialog keeps the dialog shown: the same option is clicked
    // again until the follow-up closes too.
    dialog->open({3, 360, 0, true});
    dialog->queueFollowUp({3, 360, 0, true});
    platform.advance(20);
    EXPECT_EQ(chooseDialogOption(platform, state, window, dc, 1), 1);
    EXPECT_EQ(dialog->events().back(), "option 1");
    EXPECT_FALSE(dialog->shown());
}

// --- Selling panel ---------------------------------------------------------

class SellingTest : public PanelsTest {
protected:
    sim::SellingPanelLayer* panel(Point at, bool low = true) {
        return add(std::make_unique<sim::SellingPanelLayer>(
            at, low,
            std::vector<std::vector<std::uint8_t>>{sim::worldItemPicture(0), sim::worldItemPicture(1),
                                                   sim::worldItemPicture(2)}));
    }
};

TEST_F(SellingTest, ThePanelIsDraggedToTheAnchorFromEverySide) {
    struct Case {
        Point at;
        int result;
    } cases[] = {{{251, 117}, 1}, {{281, 117}, 1}, {{221, 147}, 1}, {{251, 87}, 1}, {{211, 160}, 1}, {{311, 117}, 0}};
    for (const Case& c : cases) {
        auto* p = panel(c.at);
        const std::size_t inputs = game.journal().size();
        EXPECT_EQ(dragPanelToAnchor(platform, state, window, dc), c.result) << c.at.x << "," << c.at.y;
        if (c.result == 1) {
            EXPECT_EQ(p->titleAt(), kPanelAnchor);
        }
        if (c.at == kPanelAnchor || c.result == 0) {
            EXPECT_EQ(game.journal().size(), inputs) << "nothing sent";
        }
        if (c.result == 1) {
            closeAnchoredPanel(platform, state, window, dc);  // leaves the panel shut for the next case
            EXPECT_EQ(p->events().back(), "closed");
        } else {
            p->close();
        }
    }
}

TEST_F(SellingTest, SellsEveryMatchingItemInAllFourRowsAndNothingElse) {
    const std::vector<int> items{1, 0, 2, 0, 0, 1, 1, 0, 2, 2, 0, 1, 0, 2, 1, 2, 1, 1, 2, 0};
    const std::vector<int> sold{1, 2, 1, 1, 2, 2, 1, 2, 1, 2, 1, 1, 2};
    struct Case {
        bool low;
        int shade;  // how far off their colours (every channel) the game draws the pictures
        std::vector<int> left;
    } cases[] = {
        {true, 0, sold},
        {false, 0, sold},
        {true, 3, sold},
        {true, 4, items},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.low ? "low" : "high") + ", " + std::to_string(c.shade) + " off");
        auto* p = panel(kPanelAnchor, c.low);
        p->shadePictures(c.shade);
        p->setItems(items);
        sellMatchingItems(platform, state, window, dc, sim::worldItemPicture(0));
        EXPECT_EQ(p->items(), c.left);
        for (const auto& e : p->events()) {
            if (e.rfind("sold", 0) == 0) {
                EXPECT_NE(e.find("picture 0"), std::string::npos) << e;
            }
            EXPECT_NE(e, "sale control without item");
        }
        closeAnchoredPanel(platform, state, window, dc);
    }
}

// The item that moves up into a sold item's cell shares its corner pixel but
// is another kind: it is not sold.
TEST_F(SellingTest, AnItemThatMovesUpAndDoesNotMatchIsNotSold) {
    auto* p = panel(kPanelAnchor);
    p->setItems({0, 1, 1});
    sellMatchingItems(platform, state, window, dc, sim::worldItemPicture(0));
    EXPECT_EQ(p->items(), (std::vector<int>{1, 1}));
    int sold = 0;
    for (const auto& e : p->events()) sold += e.rfind("sold", 0) == 0;
    EXPECT_EQ(sold, 1);
}

TEST_F(SellingTest, MessageBoxesDuringASaleAreClickedAway) {
    auto* p = panel(kPanelAnchor);
    auto* boxes = add(std::make_unique<sim::MessageBoxLayer>());
    boxes->show(0);
    boxes->show(1);
    p->setItems({0, 0});
    sellMatchingItems(platform, state, window, dc, sim::worldItemPicture(0));
    EXPECT_TRUE(p->items().empty());
    EXPECT_TRUE(boxes->places().empty());
}

// Every click lands in the game's box even where the game shows its cursor at
// a corner of the box steered into: an option (11 x 4 around x 84 and the row
// 6 pixels above its marker), an item (15 x 5 around its picture's top-left
// pixel), the first sale control low or high (20 x 4), the second (15 x 4)
// and the close point (3 x 3). A click beside them takes nothing, and the
// routine would try for ever. The close point lies near the right edge,
// where the steering's first move goes 40 pixels further in: there a cursor
// shown 37 or 43 pixels right of the mouse stops at its box's corners.
TEST_F(SellingTest, EveryClickLandsInTheGamesBoxWithTheCursorAtItsCorner) {
    const Point corners[] = {{11, 4},   {-11, -4}, {15, 5},   {-15, -5}, {20, 4},
                             {-20, -4}, {15, 4},   {-15, -4}, {43, 3},   {37, -3}};
    for (const Point offset : corners) {
        for (const bool low : {true, false}) {
            SCOPED_TRACE(std::to_string(offset.x) + "," + std::to_string(offset.y) + (low ? " low" : " high"));
            game.setCursorOffset({0, 0});
            auto* p = panel(kPanelAnchor, low);
            p->setItems({0, 1, 0});
            auto* dialog = add(std::make_unique<sim::OptionDialogLayer>());  // above the panel
            dialog->open({6, 374, 0, true});
            platform.advance(20);
            game.setCursorOffset(offset);
            EXPECT_TRUE(test::finishesWithin(platform, 120000, [&] {
                EXPECT_EQ(chooseDialogOption(platform, state, window, dc, 5), 1);
                sellMatchingItems(platform, state, window, dc, sim::worldItemPicture(0));
                closeAnchoredPanel(platform, state, window, dc);
            }));
            EXPECT_EQ(dialog->events(), std::vector<std::string>{"option 5"});
            EXPECT_EQ(p->events(),
                      (std::vector<std::string>{"select cell 0", "sale control", "sold cell 0 picture 0",
                                                "select cell 1", "sale control", "sold cell 1 picture 0", "closed"}));
            EXPECT_EQ(p->items(), std::vector<int>{1});
        }
    }
}

// --- Message boxes ---------------------------------------------------------

TEST_F(PanelsTest, MessageBoxStacksAreClickedAwayLowestPlaceFirst) {
    auto* boxes = add(std::make_unique<sim::MessageBoxLayer>());
    EXPECT_EQ(dismissMessageBoxes(platform, state, window, dc), 0);
    EXPECT_TRUE(game.journal().empty());

    boxes->show(4);
    platform.advance(20);
    EXPECT_EQ(dismissMessageBoxes(platform, state, window, dc), 1);
    EXPECT_EQ(boxes->events(), (std::vector<std::string>{"dismissed 4"}));

    for (int i = 0; i < 9; ++i) boxes->show(i);
    platform.advance(20);
    EXPECT_EQ(dismissMessageBoxes(platform, state, window, dc), 1);
    EXPECT_TRUE(boxes->places().empty());
    const auto ev = boxes->events();
    ASSERT_EQ(ev.size(), 10u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ev[static_cast<std::size_t>(i) + 1], "dismissed " + std::to_string(i));
}

// The box goes while the cursor is steered to it: nothing is clicked, and the
// box still counts as found.
TEST_F(PanelsTest, ABoxThatGoesWhileTheCursorIsSteeredIsNotClicked) {
    auto* boxes = add(std::make_unique<sim::MessageBoxLayer>());
    boxes->show(0);
    platform.advance(20);
    bool removed = false;
    platform.onTimeAdvance([&](std::uint32_t) {
        if (!removed) boxes->remove(0);
        removed = true;
    });
    EXPECT_EQ(dismissMessageBoxes(platform, state, window, dc), 1);
    for (const auto& e : game.journal()) EXPECT_EQ(e.message, kWmMouseMove) << "no button pressed";
    EXPECT_TRUE(boxes->events().empty());
}

// A click lands where the game's cursor stands; after a steering that
// failed (here: the cursor never measured) none is sent.
TEST_F(PanelsTest, NoClickFollowsASteeringThatFailed) {
    GameShared unmeasured;
    auto* boxes = add(std::make_unique<sim::MessageBoxLayer>());
    boxes->show(0);
    platform.advance(20);
    EXPECT_EQ(dismissMessageBoxes(platform, unmeasured, window, dc), 1);
    EXPECT_TRUE(game.journal().empty());
    EXPECT_TRUE(boxes->events().empty());
}

TEST_F(PanelsTest, ABorderShorterThanTheSearchNeedsIsNotTaken) {
    auto* boxes = add(std::make_unique<sim::MessageBoxLayer>());
    boxes->show(0, 310);       // the pre-test's right pixel is missing
    boxes->show(2, 311, 150);  // pre-test passes, the run is broken
    boxes->show(3, 311, 0);    // the run may start one pixel in, but the left pre-test pixel fails
    platform.advance(20);
    EXPECT_EQ(dismissMessageBoxes(platform, state, window, dc), 0);
    EXPECT_TRUE(game.journal().empty());
    EXPECT_EQ(boxes->places(), (std::vector<int>{0, 2, 3}));
}

}  // namespace
}  // namespace fr
