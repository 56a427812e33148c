// The game's sudden visitors against the simulated game: the visitor told by
// its message line, the buyer's fish read from its dialog's coloured glyphs,
// the sale in the selling panel or the polite refusal, and the sea visitor's
// dialog worked through by its markers.
#include "automation/sudden_buyer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/fishing_worker.h"
#include "game/input.h"
#include "platform/fake/fake_draw_panel.h"
#include "shell/process_state.h"
#include "sim/buyer_scenario.h"
#include "sim/fake_game_host.h"
#include "tests/support/within_game_time.h"

namespace fr {
namespace {

using sim::Visitor;

constexpr std::array<std::uint8_t, 6> kSignature{152, 240, 224, 176, 156, 88};
// A column the option dialog does not cover.
constexpr int kColumnX = 520;

// Remembers where the glyphs were read, in which colour.
class ReadingWorker : public FishingWorker {
public:
    using FishingWorker::FishingWorker;
    struct Read {
        char colour;  // 'y' or 'g'
        Point at;
        bool operator==(const Read&) const = default;
    };
    std::string readYellowGlyph(std::int32_t x, std::int32_t y) override {
        reads.push_back({'y', {x, y}});
        return FishingWorker::readYellowGlyph(x, y);
    }
    std::string readGreenGlyph(std::int32_t x, std::int32_t y) override {
        reads.push_back({'g', {x, y}});
        return FishingWorker::readGreenGlyph(x, y);
    }
    std::vector<Read> reads;
};

struct BuyerFixture : ::testing::Test {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    FakeDrawPanel simPanel;  // the game's own font, for the simulator
    FakeDrawPanel panel;     // the program's drawing panel
    ProcessState state;
    MessageMasks masks = buildMessageMasks(panel);
    WindowHandle window = 0;
    sim::VisitLayers layers;
    std::unique_ptr<ReadingWorker> worker;

    // A new game window; the fish choice starts empty.
    void makeGame(std::vector<int> items) {
        window = host.addGame(Point{0, 0}, "s", "n");
        for (auto& byte : state.fishSelection) byte = 0;
        state.cursorSignature.set(kSignature);
        layers = sim::addVisitLayers(host.game(window), simPanel, 22, std::move(items));
        worker = std::make_unique<ReadingWorker>(WorkerContext{platform, state, masks, panel});
        worker->gameWindow = window;
        worker->gameDc = platform.dcOf(window);
        worker->viewTop = 22;
        worker->columnX = kColumnX;
        worker->hoveredType = 5;
    }
    // Fish k (1 to 10) may be sold to the buyer whose bytes start after buyerBase.
    void tick(int buyerBase, int fish) { state.fishSelection[static_cast<std::size_t>(buyerBase + fish - 1)] = 2; }
    std::int32_t visit(const sim::BuyerVisit& v, int line = 1) {
        sim::startBuyerVisit(layers, kColumnX, line, v);
        platform.advance(20);
        return answer(line);
    }
    // The worker's answer to the visitor on the line; a visit the worker is
    // still at after two minutes of game time fails the test.
    std::int32_t answer(int line) {
        std::int32_t result = -1;
        EXPECT_TRUE(test::finishesWithin(platform, 120000, [&] { result = worker->handleSuddenNpc(line); }))
            << "the worker was still at the visitor two minutes later";
        return result;
    }
    std::vector<sim::JournalEntry> leftDowns() {
        std::vector<sim::JournalEntry> out;
        for (const auto& e : host.game(window).journal())
            if (e.kind == sim::JournalEntry::Kind::Mouse && e.message == kWmLButtonDown) out.push_back(e);
        return out;
    }
};

std::string glyphText(const std::vector<sim::NameGlyph>& glyphs) {
    std::string text;
    for (const sim::NameGlyph g : glyphs) text += sim::nameGlyph(g);
    return text;
}

TEST(FishGlyphKeys, EachFishByItsWholeNameAndNothingElse) {
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(fishOfGlyph(glyphText(sim::fishNameGlyphs(k))), k) << k;
    using G = sim::NameGlyph;
    const std::vector<G> noKeys[] = {
        {G::River},          // 河 alone
        {G::River, G::Cao},  // 河 followed by neither 虾 nor 蟹
        {G::Shrimp},         // the second glyph alone
        {G::Ni, G::Ni},      // a key with more after it
        {},
    };
    for (const auto& text : noKeys) EXPECT_FALSE(fishOfGlyph(glyphText(text)).has_value()) << text.size();
    std::string oneOff = glyphText(sim::fishNameGlyphs(4));
    oneOff[84] = oneOff[84] == '1' ? '0' : '1';
    EXPECT_FALSE(fishOfGlyph(oneOff).has_value()) << "a key matches only exactly";
    EXPECT_EQ(kRiverGlyph, sim::nameGlyph(G::River));
}

TEST_F(BuyerFixture, EachBuyerIsReadAtItsPlacesAndTakesTheFishWithItsClicks) {
    struct Case {
        Visitor buyer;
        int fish, buyerBase, line;
        std::vector<ReadingWorker::Read> reads;
        int clicks;
        int shade = 0;  // how far off its colours the game draws the fish's picture
    } cases[] = {
        {Visitor::Bear, 3, 0, 1, {{'y', {239, 252}}, {'y', {253, 252}}}, 1},          // 河蟹
        {Visitor::RichServant, 2, 10, 4, {{'g', {505, 268}}, {'g', {71, 284}}}, 10},  // 河虾
        {Visitor::MinisterServant, 7, 20, 1, {{'g', {309, 300}}}, 5},                 // 对虾
        {Visitor::PalaceSteward, 10, 30, 4, {{'g', {421, 284}}}, 5},                  // 毛蟹
        // 鲫鱼, its picture 3 off on every channel: still found.
        {Visitor::Bear, 5, 0, 1, {{'y', {239, 252}}}, 1, 3},
    };
    makeGame({0, 4, 1, 2, 6, 9});  // fish 1, 5, 2, 3, 7, 10
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fish);
        tick(c.buyerBase, c.fish);
        layers.panel->shadePictures(c.shade);
        worker->reads.clear();
        worker->hoveredType = 5;
        const std::size_t dialogBefore = layers.dialog->events().size();
        const std::size_t panelBefore = layers.panel->events().size();
        const std::size_t clicksBefore = leftDowns().size();
        const std::vector<int> items = layers.panel->items();
        const std::size_t cell =
            static_cast<std::size_t>(std::find(items.begin(), items.end(), c.fish - 1) - items.begin());

        EXPECT_EQ(visit({c.buyer, c.fish}, c.line), 1);
        EXPECT_EQ(worker->reads, c.reads);
        EXPECT_EQ(worker->hoveredType, 0);
        const auto dialog = layers.dialog->events();
        EXPECT_EQ(std::vector<std::string>(dialog.begin() + static_cast<long>(dialogBefore), dialog.end()),
                  std::vector<std::string>{"option 2"});
        std::vector<std::string> expected{"opened for the buyer"};
        for (int i = 0; i < c.clicks; ++i) expected.push_back("click cell " + std::to_string(cell));
        expected.push_back("sold cell " + std::to_string(cell) + " picture " + std::to_string(c.fish - 1) +
                           " to the buyer");
        expected.push_back("closed after the sale");
        const auto panelEvents = layers.panel->events();
        EXPECT_EQ(std::vector<std::string>(panelEvents.begin() + static_cast<long>(panelBefore), panelEvents.end()),
                  expected);
        EXPECT_EQ(leftDowns().size() - clicksBefore, static_cast<std::size_t>(c.clicks) + 2)
            << "option 2, the item's clicks and the sale control, and nothing else";
    }
    EXPECT_EQ(layers.panel->items(), (std::vector<int>{0}));
}

TEST_F(BuyerFixture, AFishNotTickedForThisBuyerOrNotReadIsDeclinedWithoutTouchingThePanel) {
    struct Case {
        const char* what;
        Visitor buyer;
        std::vector<sim::NameGlyph> glyphs;
        int tickedBase, tickedFish;  // the one byte set to sell
    } cases[] = {
        {"泥鳅 ticked for another buyer", Visitor::Bear, {sim::NameGlyph::Ni}, 10, 1},
        {"the byte of the next fish", Visitor::PalaceSteward, {sim::NameGlyph::Cao}, 30, 5},
        {"河 followed by neither 虾 nor 蟹", Visitor::Bear, {sim::NameGlyph::River, sim::NameGlyph::Cao}, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeGame({0, 1, 2, 3, 4});
        tick(c.tickedBase, c.tickedFish);
        sim::startBuyerVisit(layers, kColumnX, 1, {c.buyer, 4});
        const sim::BuyerLook& look = sim::buyerLook(c.buyer);
        layers.glyphs->clear();
        layers.glyphs->add(look.firstGlyph, sim::nameGlyph(c.glyphs[0]), look.colour);
        if (c.glyphs.size() > 1) layers.glyphs->add(look.secondGlyph, sim::nameGlyph(c.glyphs[1]), look.colour);
        platform.advance(20);
        EXPECT_EQ(answer(1), 0);
        EXPECT_EQ(layers.dialog->events(), std::vector<std::string>{"option 1"});
        EXPECT_TRUE(layers.panel->events().empty());
        EXPECT_EQ(leftDowns().size(), 1u) << "only the option was clicked";
    }
}

TEST_F(BuyerFixture, TheSameFishIsSoldToOneBuyerAndDeclinedToAnother) {
    makeGame({3, 3});  // two 草鱼
    tick(30, 4);
    EXPECT_EQ(visit({Visitor::PalaceSteward, 4}), 1);
    const std::size_t panelEvents = layers.panel->events().size();
    EXPECT_EQ(visit({Visitor::MinisterServant, 4}), 0);
    EXPECT_EQ(layers.dialog->events(), (std::vector<std::string>{"option 2", "option 1"}));
    EXPECT_EQ(layers.panel->events().size(), panelEvents);
    EXPECT_EQ(layers.panel->items(), std::vector<int>{3});
}

TEST_F(BuyerFixture, ABuyerWhoWantsMoreGetsTheNextItemAtTheSamePlace) {
    makeGame({5, 5, 0});  // two 沙丁鱼, then a 泥鳅
    tick(0, 6);
    sim::BuyerVisit more{Visitor::Bear, 6, true, 2};
    more.speaksAgainAfterMs = 500;  // and then answered with option 1
    EXPECT_EQ(visit(more), 1);
    EXPECT_EQ(layers.dialog->events(), (std::vector<std::string>{"option 2", "option 1"}));
    EXPECT_EQ(
        layers.panel->events(),
        (std::vector<std::string>{"opened for the buyer", "click cell 0", "sold cell 0 picture 5 to the buyer",
                                  "click cell 0", "sold cell 0 picture 5 to the buyer", "closed after the sale"}));
    EXPECT_EQ(layers.panel->items(), std::vector<int>{0});
}

// The game takes its time: the panel after option 2, its closing after the
// sale, the buyer's last words after that. The worker waits for each as long
// as it may take, and not for ever.
TEST_F(BuyerFixture, ThePanelItsClosingAndTheBuyersLastWordsAreWaitedForAsLongAsTheyMayTake) {
    struct Case {
        const char* what;
        std::uint32_t panelAfterMs, closesAfterMs, speaksAgainAfterMs;
        std::int32_t sold;
        std::vector<std::string> dialog, panel;
        std::size_t clicks;  // option 2, the item, the sale control, option 1
        bool dialogLeftOpen;
    } cases[] = {
        // Option 2's button goes down at t; the dialog is gone at t + 300, the
        // panel looked for at t + 400 and then every 200 ms, fifteen times.
        {"the panel at the fifteenth look, the sale, its closing before the look 500 ms after the sale, "
         "the last words at the thirtieth poll",
         3200,
         700,
         2900,
         1,
         {"option 2", "option 1"},
         {"opened for the buyer", "click cell 0", "sold cell 0 picture 5 to the buyer", "closed after the sale"},
         4,
         false},
        {"the panel after the fifteenth look: not there, closed unsold, the buyer declined",
         3400,
         700,
         2900,
         0,
         {"option 2"},
         {"opened for the buyer", "closed"},
         3,
         false},
        {"the last words after the thirtieth poll are left alone",
         1000,
         700,
         3000,
         1,
         {"option 2"},
         {"opened for the buyer", "click cell 0", "sold cell 0 picture 5 to the buyer", "closed after the sale"},
         3,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeGame({5, 0});  // a 沙丁鱼, then a 泥鳅
        tick(0, 6);
        sim::BuyerVisit v{Visitor::Bear, 6};
        v.panelAfterMs = c.panelAfterMs;
        v.closesAfterMs = c.closesAfterMs;
        v.speaksAgainAfterMs = c.speaksAgainAfterMs;
        EXPECT_EQ(visit(v), c.sold);
        platform.advance(1000);  // whatever the game still had to show
        EXPECT_EQ(layers.dialog->events(), c.dialog);
        EXPECT_EQ(layers.panel->events(), c.panel);
        EXPECT_EQ(leftDowns().size(), c.clicks);
        EXPECT_EQ(layers.dialog->shown(), c.dialogLeftOpen);
        EXPECT_FALSE(layers.panel->shown());
    }
}

// The sale's clicks land in the game's boxes even where the game shows its
// cursor at a corner of the box the worker steers into: the item's box of
// 15 x 5 around its picture's top-left pixel, the sale control's of 20 x 4.
// A cursor shown a pixel past a corner on one axis is steered in before the
// click.
TEST_F(BuyerFixture, TheSaleClicksLandInTheGamesBoxesWithTheCursorAtTheirCorners) {
    const Point offsets[] = {
        {15, 5},
        {-15, -5},
        {20, 4},
        {-20, -4},
        // The item's x (and the control's y), the item's y, the control's x.
        {16, 5},
        {15, 6},
        {21, 4},
    };
    for (const Point offset : offsets) {
        SCOPED_TRACE(std::to_string(offset.x) + "," + std::to_string(offset.y));
        makeGame({1, 6});  // a 河虾, then a 对虾
        tick(20, 7);
        host.game(window).setCursorOffset(offset);
        EXPECT_EQ(visit({Visitor::MinisterServant, 7}), 1);
        std::vector<std::string> expected{"opened for the buyer"};
        for (int i = 0; i < 5; ++i) expected.push_back("click cell 1");
        expected.push_back("sold cell 1 picture 6 to the buyer");
        expected.push_back("closed after the sale");
        EXPECT_EQ(layers.panel->events(), expected);
        EXPECT_EQ(layers.panel->items(), std::vector<int>{1});
    }
}

TEST_F(BuyerFixture, AFishMissingFromThePanelOrAPanelThatNeverOpensEndsWithoutASale) {
    struct Case {
        const char* what;
        bool panelOpens;
        std::vector<int> items;
        int shade;  // how far off their colours the game draws the pictures
        std::vector<std::string> panelEvents;
    } cases[] = {
        {"the panel never opens", false, {0, 1, 2}, 0, {}},
        {"the fish is not in the panel", true, {0, 1, 2}, 0, {"opened for the buyer", "closed"}},
        {"the fish's picture 4 off its colours on every channel",
         true,
         {0, 7, 2},
         4,
         {"opened for the buyer", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeGame(c.items);
        layers.panel->shadePictures(c.shade);
        tick(20, 8);
        EXPECT_EQ(visit({Visitor::MinisterServant, 8, c.panelOpens}), 0);
        EXPECT_EQ(layers.panel->events(), c.panelEvents);
        EXPECT_FALSE(layers.panel->shown());
        // Option 2, the close point, then the refusal's click where the dialog was.
        const auto downs = leftDowns();
        ASSERT_EQ(downs.size(), 3u);
        EXPECT_LE(std::abs(downs[1].cursor.x - 555), 3);
        EXPECT_LE(std::abs(downs[1].cursor.y - 117), 3);
        EXPECT_EQ(layers.panel->items(), c.items);
    }
}

// Each marker of the sea visitor's dialog has its own box; the click lands
// in it even where the game shows its cursor at one of the box's corners or
// a pixel past one, and the mouse then goes to (0, 0).
TEST_F(BuyerFixture, TheSeaVisitorsDialogIsClickedInTheBoxOfItsMarker) {
    struct Case {
        Point marker, centre;
        int halfWidth, halfHeight;
    } cases[] = {
        {{73, 320}, {119, 326}, 43, 4},
        {{74, 276}, {112, 278}, 35, 4},
        {{77, 278}, {126, 278}, 50, 4},
    };
    for (const Case& c : cases) {
        // At two corners, and a pixel past one on either axis.
        const Point offsets[] = {{c.halfWidth, c.halfHeight},
                                 {-c.halfWidth, -c.halfHeight},
                                 {c.halfWidth + 1, c.halfHeight},
                                 {c.halfWidth, c.halfHeight + 1}};
        for (const Point offset : offsets) {
            SCOPED_TRACE(std::to_string(c.marker.y) + " cursor off by " + std::to_string(offset.x) + "," +
                         std::to_string(offset.y));
            makeGame({});
            host.game(window).setCursorOffset(offset);
            // The marker's dialog, then one without markers that ends the visit.
            sim::startSeaVisit(layers, kColumnX, 4, c.marker, {std::nullopt});
            platform.advance(20);
            EXPECT_EQ(answer(4), 0);
            EXPECT_TRUE(cellMasksEqual(worker->lastCellMask, masks.of(MessageChar::Sea)));
            EXPECT_EQ(worker->hoveredType, 0);
            EXPECT_EQ(layers.dialog->events(),
                      (std::vector<std::string>{
                          "option at marker (" + std::to_string(c.marker.x) + "," + std::to_string(c.marker.y) + ")",
                          "follow-up dialog", "closed without option"}));
            const auto downs = leftDowns();
            ASSERT_EQ(downs.size(), 2u);
            EXPECT_LE(std::abs(downs[0].cursor.x - c.centre.x), c.halfWidth);
            EXPECT_LE(std::abs(downs[0].cursor.y - c.centre.y), c.halfHeight);
            EXPECT_FALSE(layers.dialog->shown());
            // Once the option's button is up, the mouse is sent to (0, 0) before anything else.
            const auto journal = host.game(window).journal();
            const auto isMouse = [](const sim::JournalEntry& e) { return e.kind == sim::JournalEntry::Kind::Mouse; };
            const auto up = std::find_if(journal.begin(), journal.end(), [&](const sim::JournalEntry& e) {
                return isMouse(e) && e.message == kWmLButtonUp;
            });
            ASSERT_NE(up, journal.end());
            const auto next = std::find_if(std::next(up), journal.end(), isMouse);
            ASSERT_NE(next, journal.end());
            EXPECT_EQ(next->message, kWmMouseMove);
            EXPECT_EQ(next->lParam, packPoint(0, 0));
        }
    }
}

TEST_F(BuyerFixture, ASeaVisitWithoutMarkersIsClosedByOneClickAfterTheMove) {
    makeGame({});
    sim::startSeaVisit(layers, kColumnX, 1, std::nullopt);
    platform.advance(20);
    EXPECT_EQ(answer(1), 0);
    const auto journal = host.game(window).journal();
    ASSERT_EQ(leftDowns().size(), 1u);
    // The move to (300, 300) is the last mouse message before the button,
    // which goes down 100 ms after it.
    std::optional<sim::JournalEntry> lastMove;
    std::optional<std::uint32_t> downAt;
    for (const auto& e : journal) {
        if (e.kind != sim::JournalEntry::Kind::Mouse) continue;
        if (e.message == kWmLButtonDown) {
            downAt = e.time;
            break;
        }
        if (e.message == kWmMouseMove) lastMove = e;
    }
    ASSERT_TRUE(lastMove.has_value() && downAt.has_value());
    EXPECT_EQ(lastMove->lParam, packPoint(300, 300));
    EXPECT_EQ(*downAt - lastMove->time, 100u);
    EXPECT_EQ(layers.dialog->events(), std::vector<std::string>{"closed without option"});
}

TEST_F(BuyerFixture, AnotherVisitorIsLeftAlone) {
    makeGame({});
    layers.view->setLine(kColumnX, 2, "xyz");
    platform.advance(20);
    EXPECT_EQ(worker->handleSuddenNpc(2), 0);
    EXPECT_TRUE(host.game(window).journal().empty());
    EXPECT_EQ(worker->lastCellMask.size(), kCellMaskSize);
}

}  // namespace
}  // namespace fr
