// The pictures and strips that recognition looks for must each be found only
// where the simulated game draws them: searched in every simulated screen
// state, over the whole client area.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "automation/item_bag.h"
#include "game/bitmap_search.h"
#include "game/game_panels.h"
#include "game/maps.h"
#include "game/recognition_texts.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/fake/fake_platform.h"
#include "sim/buyer_scenario.h"
#include "sim/canvas.h"
#include "sim/draw/bmp.h"
#include "sim/draw/recognition_draw.h"
#include "sim/world_layers.h"
#include "sim/world_scenario.h"

namespace fr {
namespace {

// Every map with a strip signature: 1 to 19 and 100. Map 20 has none (see the check at the end of
// the layout test).
constexpr MapId kAllMaps[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100};

// A game-like ground: soft colour areas with a little noise.
void drawGround(sim::Canvas& c, unsigned seed) {
    // Seeded per state, so each state gets a different ground that is the same on every run.
    std::mt19937 rng(seed);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Each channel is a base, plus a band that changes every few pixels, plus noise below
            // 8. At (100, 36) that gives 46..53, 63..70 and 36..43, and over the whole area
            // 40..106, 60..146 and 30..86.
            c.set(x, y,
                  sim::bgr(40 + (x / 16) % 60 + static_cast<int>(rng() % 8),
                           60 + (y / 12) % 80 + static_cast<int>(rng() % 8),
                           30 + ((x + y) / 20) % 50 + static_cast<int>(rng() % 8)));
        }
    }
}

// What one state drew and where. The defaults mean nothing was drawn: map 0 and alternative 0
// match no signature, since kAllMaps has no 0 and the alternatives are 1 and 2.
struct Drawn {
    bool icon = false;
    Point iconAt;
    MapId map = 0;
    int alternative = 0;
    // The first member is the fish number k, from 1 to 10, not the picture's index.
    std::vector<std::pair<int, Point>> fish = {};  // fish k's item with its top-left pixel
    std::optional<Point> bagStrip = std::nullopt;  // the bag's title strip's first pixel
    std::optional<Point> bagItem = std::nullopt;   // the bag item's top-left pixel
};

struct State {
    const char* name;
    std::function<Drawn(sim::Canvas&, DrawPanel&)> draw;
};

// 169 cells from a fixed seed, each '1' with a chance of one in three.
std::string glyphPattern(unsigned seed) {
    std::mt19937 rng(seed);
    std::string g;
    for (int i = 0; i < 169; ++i) g.push_back(rng() % 3 == 0 ? '1' : '0');
    return g;
}

// Forty map states (20 maps times 2 alternatives), then states with the icon, the messages,
// glyphs, fish and the bag.
std::vector<State> screenStates() {
    std::vector<State> states;
    for (const MapId map : kAllMaps) {
        for (int alt = 1; alt <= 2; ++alt) {
            states.push_back({"map strip with coordinates", [map, alt](sim::Canvas& c, DrawPanel&) {
                                  sim::drawMapStrip(c, map, alt);
                                  // The coordinate style follows the alternative. The x coordinate
                                  // is map*7 % 1000, so map 100 shows 700.
                                  sim::drawCoordinates(c, alt == 1 ? sim::CoordinateStyle::A : sim::CoordinateStyle::B,
                                                       map * 7 % 1000, 888);
                                  // Only the strip and coordinates are drawn, so only this map and
                                  // alternative may be found.
                                  return Drawn{false, {}, map, alt};
                              }});
        }
    }
    states.push_back({"fishing view with the panel icon and every message", [](sim::Canvas& c, DrawPanel& panel) {
                          sim::drawMapStrip(c, 9, 1);
                          sim::drawCoordinates(c, sim::CoordinateStyle::A, 123, 45);
                          sim::drawFishingView(c, 22);
                          for (int i = 0; i < texts::kMessageCharCount; ++i) {
                              const int column = sim::kViewColumns[static_cast<std::size_t>(i % 5)];
                              sim::drawMessageLine(c, panel, column, 22, i / 5 % 4 + 1, texts::kMessageChars[i]);
                          }
                          sim::drawFishingPanelIcon(c, 570, 40);
                          return Drawn{true, {570, 40}, 9, 1};
                      }});
    // The icon without any map strip, so no map may match and the icon must be found at (300,
    // 200).
    states.push_back({"the panel icon elsewhere", [](sim::Canvas& c, DrawPanel&) {
                          sim::drawFishingView(c, 22);
                          sim::drawFishingPanelIcon(c, 300, 200);
                          return Drawn{true, {300, 200}, 0, 0};
                      }});
    // Six 13-pixel-apart-at-most blocks, 14 pixels apart from x 150 to 220, alternately yellow and
    // green. They must not be taken for any picture or strip.
    states.push_back({"dialog glyph blocks", [](sim::Canvas& c, DrawPanel&) {
                          sim::drawMapStrip(c, 5, 2);
                          for (int i = 0; i < 6; ++i) {
                              sim::drawGlyphBlock(c, 150 + 14 * i, 250, glyphPattern(static_cast<unsigned>(i)),
                                                  i % 2 ? sim::kGlyphYellow : sim::kGlyphGreen);
                          }
                          return Drawn{false, {}, 5, 2};
                      }});
    states.push_back(
        {"the selling panel with every fish among the game's other items", [](sim::Canvas& c, DrawPanel&) {
             // Indices 0 to 9 are the fish pictures and 10 to 12 the game's other items.
             auto pictures = sim::fishItemPictures();
             for (int kind = 0; kind < 3; ++kind) pictures.push_back(sim::worldItemPicture(kind));
             sim::SellingPanelLayer panel(kPanelAnchor, true, std::move(pictures));
             // Values below 10 are fish: value v is fish v+1, hence the +1 below. The other items
             // are mixed in and repeated between them.
             std::vector<int> items{10, 0, 1, 2, 3, 11, 4, 5, 6, 7, 12, 8, 9, 10, 11};
             panel.setItems(items);
             panel.draw(c, sim::ClientState{});
             Drawn drawn;
             for (std::size_t i = 0; i < items.size(); ++i)
                 if (items[i] < 10)
                     drawn.fish.push_back({items[i] + 1, sim::SellingPanelLayer::cellAt(static_cast<int>(i))});
             return drawn;
         }});
    states.push_back({"each fish alone on the game's ground", [](sim::Canvas& c, DrawPanel&) {
                          Drawn drawn;
                          const auto pictures = sim::fishItemPictures();
                          // Fish k goes at (40+55k, 100+27k), so fish 10 sits at (590, 370), still
                          // inside the 640×480 client.
                          for (int k = 1; k <= 10; ++k) {
                              const Point at{40 + 55 * k, 100 + 27 * k};
                              sim::drawBmp(c, pictures[static_cast<std::size_t>(k - 1)], at.x, at.y);
                              drawn.fish.push_back({k, at});
                          }
                          return drawn;
                      }});
    // The bag at two positions, with the strip expected at the very point passed to openNextAt.
    for (const Point at : {Point{128, 16}, Point{178, 0}}) {
        states.push_back({"the item bag with its item", [at](sim::Canvas& c, DrawPanel&) {
                              sim::ItemBagLayer bag;
                              bag.openNextAt(at);
                              bag.setItem(at.x == 128 ? 3 : 5, 2);
                              bag.setShown(true);
                              bag.draw(c, sim::ClientState{});
                              Drawn drawn;
                              drawn.bagStrip = at;
                              drawn.bagItem = bag.itemAt();
                              return drawn;
                          }});
    }
    // Without openNextAt the strip is expected at (128, 16) but no item, so empty rows must not be
    // read as the bag item.
    states.push_back({"the item bag with its rows empty", [](sim::Canvas& c, DrawPanel&) {
                          sim::ItemBagLayer bag;
                          bag.setShown(true);
                          bag.draw(c, sim::ClientState{});
                          Drawn drawn;
                          drawn.bagStrip = Point{128, 16};
                          return drawn;
                      }});
    return states;
}

TEST(RecognitionData, EveryPictureAndStripIsFoundOnlyWhereDrawn) {
    FakeDrawPanel panel;
    int stateNo = 0;
    for (const State& state : screenStates()) {
        // A fresh platform for each state, so no pixels carry over from the state before.
        FakePlatform platform{Size{1920, 1080}};
        const WindowHandle window = platform.addWindow(Point{10, 10});
        const DeviceContext dc = platform.dcOf(window);
        sim::Canvas canvas{640, 480, platform.window(window).pixels.data()};
        // The ground seed is the state's number, from 1.
        drawGround(canvas, static_cast<unsigned>(++stateNo));
        const Drawn drawn = state.draw(canvas, panel);
        // The capture covers the whole 640×480 client area, so a search may hit anywhere in it.
        const RegionCapture whole = captureRegion(platform, dc, 0, 0, 640, 480);

        int x = -1;
        int y = -1;
        const bool icon = findBitmapInCapture(whole, fishingPanelIcon(), 3, x, y);
        EXPECT_EQ(icon, drawn.icon) << state.name;
        // The position is compared only when both agree, so a missed or extra hit is reported
        // once, by the check above.
        if (icon && drawn.icon) {
            EXPECT_EQ((Point{x, y}), drawn.iconAt) << state.name;
        }

        for (int k = 1; k <= 10; ++k) {
            std::optional<Point> expected;
            for (const auto& [fish, at] : drawn.fish)
                if (fish == k) expected = at;
            // The outputs are reset before each search, so a position left from the previous
            // search cannot pass for this one.
            x = y = -1;
            const bool found = findBitmapInCapture(whole, fishItemPicture(k), 3, x, y);
            EXPECT_EQ(found, expected.has_value()) << state.name << ": fish " << k;
            if (found && expected) {
                EXPECT_EQ((Point{x, y}), *expected) << state.name << ": fish " << k;
            }
        }

        const RunHit strip = findSignature(whole, bagTitleStrip(), 2);
        EXPECT_EQ(strip.found, drawn.bagStrip.has_value()) << state.name << ": bag strip";
        if (strip.found && drawn.bagStrip) {
            EXPECT_EQ((Point{strip.x, strip.y}), *drawn.bagStrip) << state.name;
        }
        x = y = -1;
        const bool item = findBitmapInCapture(whole, bagItemPicture(), 3, x, y);
        EXPECT_EQ(item, drawn.bagItem.has_value()) << state.name << ": bag item";
        if (item && drawn.bagItem) {
            EXPECT_EQ((Point{x, y}), *drawn.bagItem) << state.name;
        }

        // Every map signature is searched in every state. Only the drawn map and alternative may
        // match, and then only at the strip's fixed top-left.
        for (const MapId map : kAllMaps) {
            for (int alt = 1; alt <= 2; ++alt) {
                const RunHit hit = findSignature(whole, mapSignature(map, alt), 2);
                const bool expected = map == drawn.map && alt == drawn.alternative;
                EXPECT_EQ(hit.found, expected) << state.name << ": map " << map << "/" << alt;
                if (hit.found && expected) {
                    EXPECT_EQ((Point{hit.x, hit.y}), (Point{kMapStripLeft, kMapStripTop}));
                }
            }
        }
    }
}

TEST(RecognitionData, TheEmbeddedPicturesHaveTheirLayout) {
    const auto icon = fishingPanelIcon();
    // The BMP header takes 54 bytes, and 8 wide by 10 high at 3 bytes a pixel is 240 bytes of
    // rows, hence 294. Offsets 18, 22 and 34 are the header's width, height and image size.
    ASSERT_EQ(icon.size(), 294u);
    EXPECT_EQ(readLe32(icon, 18), 8);
    EXPECT_EQ(readLe32(icon, 22), 10);
    EXPECT_EQ(readLe32(icon, 34), 240);
    for (const MapId map : kAllMaps) {
        // Both alternatives of every map are 129 bytes.
        EXPECT_EQ(mapSignature(map, 1).size(), 129u) << map;
        EXPECT_EQ(mapSignature(map, 2).size(), 129u) << map;
    }
    // The fish items in the sizes the game draws them.
    const Size fishSizes[] = {{6, 3}, {12, 2}, {12, 5}, {10, 3}, {10, 4}, {6, 3}, {7, 4}, {11, 2}, {10, 4}, {10, 3}};
    for (int k = 1; k <= 10; ++k) {
        const auto fish = fishItemPicture(k);
        ASSERT_GE(fish.size(), 54u) << k;
        EXPECT_EQ(readLe32(fish, 18), fishSizes[k - 1].width) << k;
        EXPECT_EQ(readLe32(fish, 22), fishSizes[k - 1].height) << k;
        // Offset 28 is the header's bits per pixel: 24.
        EXPECT_EQ(fish[28], 24) << k;
    }
    // The bag's strip and item; the item's top-left pixel (the last row of the
    // bottom-up file, at 54 + 4 rows of 12 bytes) is (16, 84, 96).
    EXPECT_EQ(bagTitleStrip().size(), 219u);
    const auto bagItem = bagItemPicture();
    // Width 4 at 3 bytes a pixel is 12 bytes a row, needing no padding, so the 5 rows add 60
    // bytes.
    ASSERT_EQ(bagItem.size(), 54u + 5 * 12);
    EXPECT_EQ(readLe32(bagItem, 18), 4);
    EXPECT_EQ(readLe32(bagItem, 22), 5);
    EXPECT_EQ(bagItem[28], 24);
    // Offset 102 is 54 + 4×12, the top row of the bottom-up file. BMP stores its pixels blue,
    // green, red.
    EXPECT_EQ((std::vector<int>{bagItem[102], bagItem[103], bagItem[104]}), (std::vector<int>{16, 84, 96}));
    // Numbers outside the tables give empty data: fish 0 and 11, map 20, and alternative 3.
    EXPECT_TRUE(fishItemPicture(0).empty());
    EXPECT_TRUE(fishItemPicture(11).empty());
    EXPECT_TRUE(mapSignature(20, 1).empty());
    EXPECT_TRUE(mapSignature(1, 3).empty());
}

}  // namespace
}  // namespace fr
