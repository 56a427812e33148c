#include "automation/selling_run.h"

#include <array>
#include <mutex>

#include "automation/route_npc.h"
#include "automation/tile_placement.h"
#include "game/cursor_steering.h"
#include "game/embedded_data.h"
#include "game/game_panels.h"
#include "game/game_windows.h"
#include "game/input.h"
#include "game/map_overlay.h"
#include "game/maps.h"
#include "game/window_keys.h"
#include "platform/stop.h"

namespace fr {

namespace {

constexpr MapBox kSellingSpot{446, 449, 163, 164};
// The overlay point that walks into the spot: x drawn anew for each walk.
constexpr PixelSpan kSpotOverlayX{490, 492};
constexpr int kSpotOverlayY = 219;

// The buyer stands at this map point; its figure is hit 3 pixels right of
// where a walking step towards it lands.
constexpr Point kBuyerMapPoint{447, 169};
constexpr Point kBuyerScreenOffset{3, 0};
constexpr int kBuyerDialogPolls = 50;

constexpr Point kHoverCentre{119, 310};
constexpr int kHoverHalfWidth = 43;
constexpr int kHoverHalfHeight = 4;
constexpr int kBuyerOption = 5;

constexpr std::array<Point, 3> kBuyerWindowPixels{{{193, 105}, {198, 105}, {203, 105}}};
constexpr ColourTriple kBuyerWindowColour{64, 32, 8};
constexpr int kBuyerWindowPolls = 10;
constexpr int kBuyerWindowPollMs = 250;

constexpr Point kPanelOpener{250, 357};
constexpr int kPanelOpenerHalfWidth = 15;
constexpr int kPanelOpenerHalfHeight = 4;
constexpr int kPanelPolls = 20;

constexpr Point kBuyerWindowClose{442, 105};

constexpr int kVkH = 0x48;

// 泥鳅, 沙丁鱼, 河虾, 对虾, 小黄鱼, 河蟹, 大黄鱼, 草鱼, 鲫鱼, 毛蟹, by their
// numbers in the main window's order of fish.
constexpr std::array<int, embedded::kFishKinds> kSaleOrder{1, 6, 2, 7, 8, 3, 9, 4, 5, 10};

void readCoordinatesInto(Platform& p, DeviceContext dc, Point& at) {
    int x = 0;
    int y = 0;
    if (readMapCoordinates(p, dc, &x, &y) == 1) at = Point{x, y};
}

// Releases Alt on every way out, a stop between its press and release included.
class AltHeld {
public:
    explicit AltHeld(Platform& p) : p_(p) { keyDown(p_, kVkAlt); }
    ~AltHeld() { keyUp(p_, kVkAlt); }
    AltHeld(const AltHeld&) = delete;
    AltHeld& operator=(const AltHeld&) = delete;

private:
    Platform& p_;
};

// Alt+H, then F9 as one press and release, into the game window. Keys go to
// whatever window has the keyboard: while another program keeps the focus
// nothing is pressed, and the switch is tried again.
void pressDisplayKeys(Platform& p, GameShared& state, WindowHandle window) {
    for (;;) {
        {
            std::lock_guard<Lock> hold(state.inputLock);
            if (bringToForegroundForKeys(p, window)) {
                {
                    AltHeld alt(p);
                    p.sleep(p.randomBetween(0, 100));
                    keyTap(p, kVkH);
                }
                // One press and release with no hold, as a key combination of one key.
                keyDown(p, kVkF9);
                keyUp(p, kVkF9);
                p.sleep(100);
                return;
            }
        }
        p.sleep(100);
    }
}

bool steerIntoBox(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, Point at, int halfWidth,
                  int halfHeight) {
    return moveCursorIntoBox(p, state.cursorSignature.bytes(), window, dc, at.x, at.y, halfWidth, halfHeight);
}

// A click lands where the game's cursor stands: none follows a failed steering.
void steerAndClick(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc, Point at, int halfWidth,
                   int halfHeight) {
    if (steerIntoBox(p, state, window, dc, at, halfWidth, halfHeight))
        clickAtCursor(p, window, MouseMessageKind::LeftClick);
}

bool buyerDialogOpens(Platform& p, DeviceContext dc) {
    for (int poll = 0; poll < kBuyerDialogPolls; ++poll) {
        if (isOptionDialogShown(p, dc)) return true;
        p.sleep(100);
    }
    return false;
}

bool buyerWindowShown(Platform& p, DeviceContext dc) {
    for (const Point& at : kBuyerWindowPixels)
        if (!pixelMatches(p, dc, at.x, at.y, kBuyerWindowColour.blue, kBuyerWindowColour.green, kBuyerWindowColour.red))
            return false;
    return true;
}

void openBuyerWindow(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    for (;;) {
        throwIfStopped();
        steerIntoBox(p, state, window, dc, kHoverCentre, kHoverHalfWidth, kHoverHalfHeight);
        chooseDialogOption(p, state, window, dc, kBuyerOption);
        for (int poll = 0; poll < kBuyerWindowPolls; ++poll) {
            if (buyerWindowShown(p, dc)) return;
            p.sleep(kBuyerWindowPollMs);
        }
    }
}

void openSellingPanel(Platform& p, GameShared& state, WindowHandle window, DeviceContext dc) {
    for (;;) {
        throwIfStopped();
        steerAndClick(p, state, window, dc, kPanelOpener, kPanelOpenerHalfWidth, kPanelOpenerHalfHeight);
        for (int poll = 0; poll < kPanelPolls; ++poll) {
            if (dragPanelToAnchor(p, state, window, dc) == 1) return;
            p.sleep(100);
        }
    }
}

}  // namespace

Point walkToSellingSpot(Platform& p, AutomationState& state, WindowHandle window, DeviceContext dc) {
    // Unreadable coordinates keep the last reading, (0, 0) at first, which
    // lies outside the spot: the walk goes on.
    Point at{0, 0};
    for (;;) {
        readCoordinatesInto(p, dc, at);
        if (kSellingSpot.contains(at.x, at.y)) return at;
        openMapOverlay(p, state, window, dc, kSellingMap, state.settings.inputMethod.load());
        int x = p.randomBetween(kSpotOverlayX.lo, kSpotOverlayX.hi);
        int y = kSpotOverlayY;
        if (moveCursorTo(p, state.cursorSignature.bytes(), window, dc, x, y, false))
            clickAtCursor(p, window, MouseMessageKind::LeftClick);
        closeMapOverlay(p, state, window, dc, kSellingMap);
        waitUntilStopped(p, dc);
        p.sleep(1500);
    }
}

void sellFish(const WorkerContext& ctx, WindowHandle window, DeviceContext dc) {
    Platform& p = ctx.platform;
    AutomationState& state = ctx.state;

    sendMouseMessage(p, window, p.randomBetween(0, 640), 480, MouseMessageKind::Move);
    // Without the game cursor's signature no steering can succeed, and every
    // loop below would repeat for ever.
    if (!placeOnTile(ctx, window, dc)) return;
    p.sleep(100);

    Point at = walkToSellingSpot(p, state, window, dc);
    pressDisplayKeys(p, state, window);

    // A failed reading keeps the walk's last coordinates, which are at the spot.
    readCoordinatesInto(p, dc, at);
    if (stepTowardsMapPoint(p, state, window, dc, at.x, at.y, kBuyerMapPoint.x, kBuyerMapPoint.y, kBuyerScreenOffset.x,
                            kBuyerScreenOffset.y))
        clickAtCursor(p, window, MouseMessageKind::LeftClick);
    if (!buyerDialogOpens(p, dc)) return;

    openBuyerWindow(p, state, window, dc);
    openSellingPanel(p, state, window, dc);
    for (int fish : kSaleOrder) sellMatchingItems(p, state, window, dc, fishItemPicture(fish));
    closeAnchoredPanel(p, state, window, dc);
    steerAndClick(p, state, window, dc, kBuyerWindowClose, 3, 3);
}

}  // namespace fr
