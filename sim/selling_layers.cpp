/*
 * Implements the selling map's buyer figure, its delayed dialog and window, and addSellingLayers,
 * which wires them together. The walker's position decides where the buyer is drawn. A left click
 * on the figure schedules the option dialog, choosing option 5 schedules the buyer window, and the
 * window's opener schedules the selling panel. Each of these waits its own delay on the host's
 * clock. Each layer logs its steps under its own mutex, and the layers are stacked in a fixed
 * order so the later ones are offered input first.
 */
#include "sim/selling_layers.h"

#include <memory>

#include "sim/buyer_scenario.h"
#include "sim/game_look.h"
#include "sim/world_scenario.h"

namespace fr::sim {

namespace {

constexpr int kSellingMap = 1;  // 长安城
// 0x48 is the Windows virtual-key code of H.
constexpr int kVkH = 0x48;

// The buyer's place on the map, and its figure relative to the screen point
// of that place: a narrow figure whose middle lies 3 pixels right of it, so a
// click 2 pixels off that middle misses it.
constexpr Point kBuyerMapPoint{447, 169};
// Relative to the place's screen point, the figure spans x +2 to +4 and y −1 to +1, three pixels
// each way. Its middle is +3, so clicks at +1 or +5 miss.
constexpr Rect kFigureRelative{2, -1, 5, 2};
constexpr ColorRef kFigureColour = bgr(30, 90, 170);
constexpr Point kCharacterScreen{320, 240};
constexpr int kPixelsPerMapUnit = 20;

// Its dialog: six options; the fifth from the lowest opens its window. The
// markers light only while the cursor rests on the dialog's text line, x 76
// to 162 and y 306 to 314.
constexpr int kBuyerOptions = 6;
constexpr int kBuyerLowestMarkerY = 366;
constexpr int kWindowOption = 5;
// Right and bottom are exclusive: 163 and 315 close the ranges at 162 and 314.
constexpr Rect kDialogTextLine{76, 306, 163, 315};

// Its window (right and bottom exclusive). The title bar is shaded: its
// middle row, y 105, is the one row in the bar's own dark blue; the rows
// above are lighter and those below darker, each far beyond a pixel test's
// tolerance.
constexpr Rect kWindowRect{180, 95, 460, 380};
constexpr ColorRef kWindowGround = bgr(96, 112, 128);
constexpr Rect kTitleBar{185, 101, 431, 110};
// The title bar's one row in its own colour; draw puts lighter rows above it and darker rows
// below.
constexpr int kTitleBarMiddleRow = 105;
constexpr ColorRef kTitleBarMiddle = bgr(64, 32, 8);
constexpr ColorRef kTitleBarUpper = bgr(88, 52, 24);
constexpr ColorRef kTitleBarLower = bgr(40, 16, 0);
constexpr Rect kCloseButton{439, 102, 446, 109};
constexpr ColorRef kCloseColour = bgr(40, 40, 200);
constexpr Rect kOpenerButton{235, 353, 266, 362};
constexpr ColorRef kOpenerColour = bgr(90, 120, 150);

// Half-open test, matching the exclusive right and bottom of every rect here.
bool inside(Point p, const Rect& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// --- FishBuyerLayer -----------------------------------------------------------

FishBuyerLayer::FishBuyerLayer(WalkingLayer& walker, OptionDialogLayer& dialogs, std::uint32_t dialogAfterMs)
    : walker_(walker), dialogs_(dialogs), dialogAfterMs_(dialogAfterMs) {}

void FishBuyerLayer::setDialogOpens(bool opens) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialogOpens_ = opens;
}

// Screen x grows with the buyer's map x minus the character's, and screen y shrinks with the map y
// difference. With the character at (440, 165), the buyer's point is (460, 160) and the figure
// spans (462, 159) to (465, 162), right and bottom exclusive. At the default start (430, 150) the
// point is (660, −140), above the canvas.
Rect FishBuyerLayer::figureAt(Point at) {
    const Point screen{kCharacterScreen.x + kPixelsPerMapUnit * (kBuyerMapPoint.x - at.x),
                       kCharacterScreen.y - kPixelsPerMapUnit * (kBuyerMapPoint.y - at.y)};
    return Rect{screen.x + kFigureRelative.left, screen.y + kFigureRelative.top, screen.x + kFigureRelative.right,
                screen.y + kFigureRelative.bottom};
}

void FishBuyerLayer::draw(Canvas& canvas, const ClientState&) const {
    // The walker is asked before this layer's lock is taken, so the two locks are never held
    // together here.
    const Point at = walker_.position();
    std::lock_guard<std::mutex> lock(mutex_);
    // drawnAt_ is mutable so this const draw can record the position it showed; step compares
    // against it.
    drawnAt_ = at;
    const Rect f = figureAt(at);
    canvas.fill(f.left, f.top, f.right, f.bottom, kFigureColour);
}

bool FishBuyerLayer::step(ClientState& state) {
    const Point at = walker_.position();
    const bool moved = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return at != drawnAt_;
    }();
    // The base step runs first, so its one-shot change flag is cleared even when the buyer also
    // moved. The initial drawnAt_ of (−1, −1) makes the first step report a change.
    return ChangingLayer::step(state) || moved;
}

bool FishBuyerLayer::mouse(ClientState& state, const MouseInput& input) {
    if (input.action != MouseAction::LeftDown) return false;
    const Point at = walker_.position();
    std::lock_guard<std::mutex> lock(mutex_);
    // A click off the figure is not taken, so the layers below may still use it.
    if (!inside(input.at, figureAt(at))) return false;
    // When told never to open, the click is still taken and logged, but nothing is scheduled.
    if (!dialogOpens_) {
        log("talk: no dialog");
        return true;
    }
    log("talk");
    OptionDialogLayer::Dialog d;
    d.options = kBuyerOptions;
    d.lowestMarkerY = kBuyerLowestMarkerY;
    d.markersLitIn = kDialogTextLine;
    // The dialog is scheduled, not shown at once: with now at 10000 and the default 1200 ms, it
    // opens at 11200.
    dialogs_.openAt(d, state.now + dialogAfterMs_);
    return true;
}

bool FishBuyerLayer::key(ClientState&, const KeyInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (input.virtualKey == look::kVkAlt) {
        // Alt is only tracked, never taken, so the layers below see it too; both its down and its
        // up update the flag.
        altDown_ = !input.up;
        return false;
    }
    // H without Alt falls through. With Alt, both the down and the up are taken, but only the down
    // is logged.
    if (input.virtualKey == kVkH && altDown_) {
        if (!input.up) log("Alt+H");
        return true;
    }
    // F9 is taken on both edges whether or not Alt is down, and logged on the down only.
    if (input.virtualKey == look::kVkF9) {
        if (!input.up) log("F9");
        return true;
    }
    return false;
}

// --- BuyerWindowLayer ---------------------------------------------------------

BuyerWindowLayer::BuyerWindowLayer(SellingPanelLayer& panel, Point panelOpensAt, std::uint32_t panelAfterMs)
    : panel_(panel), panelOpensAt_(panelOpensAt), panelAfterMs_(panelAfterMs) {}

void BuyerWindowLayer::openAt(std::uint32_t at) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call before the window shows replaces the pending time.
    showAt_ = at;
}

bool BuyerWindowLayer::step(ClientState& state) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The signed difference keeps the test right across the wrap of the 32-bit clock. With
        // showAt_ at 0xFFFFFF00 and now at 0x10, the difference is 0x110, which is not negative,
        // so the window shows.
        if (showAt_ && static_cast<std::int32_t>(state.now - *showAt_) >= 0) {
            showAt_.reset();
            shown_ = true;
            log("opened");
            changed();
        }
    }
    // The base step reports the change just marked, so the window's first frame is asked for in
    // this same step.
    return ChangingLayer::step(state);
}

bool BuyerWindowLayer::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

void BuyerWindowLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return;
    canvas.fill(kWindowRect.left, kWindowRect.top, kWindowRect.right, kWindowRect.bottom, kWindowGround);
    // Three bands: rows 101 to 104 in the lighter colour, row 105 in the bar's own blue, and rows
    // 106 to 109 darker.
    canvas.fill(kTitleBar.left, kTitleBar.top, kTitleBar.right, kTitleBarMiddleRow, kTitleBarUpper);
    canvas.fill(kTitleBar.left, kTitleBarMiddleRow, kTitleBar.right, kTitleBarMiddleRow + 1, kTitleBarMiddle);
    canvas.fill(kTitleBar.left, kTitleBarMiddleRow + 1, kTitleBar.right, kTitleBar.bottom, kTitleBarLower);
    canvas.fill(kCloseButton.left, kCloseButton.top, kCloseButton.right, kCloseButton.bottom, kCloseColour);
    canvas.fill(kOpenerButton.left, kOpenerButton.top, kOpenerButton.right, kOpenerButton.bottom, kOpenerColour);
}

bool BuyerWindowLayer::mouse(ClientState& state, const MouseInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    // While the window is shown, every input inside it is taken, so nothing under it reacts. Input
    // outside it, or any input while it is hidden, passes on.
    if (!shown_ || !inside(input.at, kWindowRect)) return false;
    // Only a left press acts; other buttons and the wheel inside the window are swallowed.
    if (input.action != MouseAction::LeftDown) return true;
    if (inside(input.at, kCloseButton)) {
        shown_ = false;
        log("closed");
        changed();
    } else if (inside(input.at, kOpenerButton)) {
        log("opener");
        // A panel already shown or on its way is left alone, so repeated opener clicks keep the
        // first scheduled time.
        if (!panel_.shownOrOpening()) panel_.openAt(panelOpensAt_, state.now + panelAfterMs_);
    } else {
        // Any other press inside the window is only logged with its point.
        log("click at (" + std::to_string(input.at.x) + "," + std::to_string(input.at.y) + ")");
    }
    return true;
}

// --- The scene ----------------------------------------------------------------

std::vector<std::vector<std::uint8_t>> sellingPictures() {
    // The two pictures of goods that are not fish are added after the fish pictures; the header
    // numbers the first of them kOtherGoods.
    std::vector<std::vector<std::uint8_t>> pictures = fishItemPictures();
    pictures.push_back(worldItemPicture(0));
    pictures.push_back(worldItemPicture(1));
    return pictures;
}

SellingLayers addSellingLayers(GameClient& game, const SellingScene& scene) {
    // The map display starts at the scene's start; the walker is given the display along with the
    // same start point.
    auto display = std::make_unique<MapLayer>(kSellingMap, 1, CoordinateStyle::A, scene.start);
    auto walker = std::make_unique<WalkingLayer>(*display, scene.start);
    auto dialog = std::make_unique<OptionDialogLayer>();
    auto buyer = std::make_unique<FishBuyerLayer>(*walker, *dialog, scene.dialogAfterMs);
    buyer->setDialogOpens(scene.dialogOpens);
    auto panel = std::make_unique<SellingPanelLayer>(look::kPanelAnchor, true, sellingPictures());
    panel->setItems(scene.items);
    // The panel starts closed; only the window's opener opens it.
    panel->close();
    auto window = std::make_unique<BuyerWindowLayer>(*panel, scene.panelOpensAt, scene.panelAfterMs);
    auto overlay = std::make_unique<MapOverlayLayer>(kSellingMap, walker.get());
    BuyerWindowLayer* w = window.get();
    // Only the fifth option from the lowest schedules the window, windowAfterMs after the choice's
    // time. w points at the window layer handed to the same client below.
    dialog->setOnChosen([w, after = scene.windowAfterMs](int option, std::uint32_t now) {
        if (option == kWindowOption) w->openAt(now + after);
    });
    // Raw pointers are collected before the moves below leave the unique_ptrs empty.
    const SellingLayers layers{display.get(), walker.get(), overlay.get(), buyer.get(),
                               window.get(),  panel.get(),  dialog.get()};
    // Bottom first: display, walker, buyer, window, panel, dialog, overlay. So the overlay, then
    // the dialog, then the panel are offered input before the window and the buyer.
    game.addLayer(std::move(display));
    game.addLayer(std::move(walker));
    game.addLayer(std::move(buyer));
    game.addLayer(std::move(window));
    game.addLayer(std::move(panel));
    game.addLayer(std::move(dialog));
    game.addLayer(std::move(overlay));
    return layers;
}

}  // namespace fr::sim
