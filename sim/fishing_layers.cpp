/*
 * Simulates the game's fishing panel and the team's fishing view as two WorldLayers that paint
 * fixed pixels onto a Canvas and react to input. FishingPanelLayer keeps its state behind mutex_.
 * The knob setters and getters lock it and draw paints from it. mouse turns a press and its
 * release into either a drag of the strip or a click that clickAt resolves, and clickAt expects
 * the lock already held. TeamViewLayer keeps the own spot's busy or idle state: cast starts it,
 * step or release ends it, and each end flips the idle look. Its draw paints the idle spots and
 * renders each name through the DrawPanel, copying only the ink pixels.
 */
#include "sim/fishing_layers.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/embedded_data.h"
#include "sim/sim_texts.h"

namespace fr::sim {

namespace {

// --- The fishing panel as the game draws it ----------------------------------
// Right-hand buttons, from the panel's top: cast, toggle A, toggle B, each a
// button face with a state pixel for the toggles.
constexpr int kButtonX = 600;
// Every Dy is added to panelTop_, so the whole button column moves with the panel. Half values are
// half-sizes, giving boxes of 2*half+1 pixels, so the cast button is 13 by 13.
constexpr int kCastDy = 20;
constexpr int kCastHalf = 6;
constexpr int kToggleADy = 58;
constexpr int kToggleAHalfW = 3, kToggleAHalfH = 6;
constexpr Point kToggleAStatePixel{607, 65};  // y from the panel's top
// Indexed by whether toggleA_ is 2: state 2 takes entry 1 and any other value takes entry 0.
// kToggleBColours works the same way for toggleB_ being 4.
constexpr ColorRef kToggleAColours[2] = {bgr(144, 112, 8), bgr(216, 232, 216)};
constexpr int kToggleBX = 576, kToggleBDy = 47, kToggleBHalf = 7;
constexpr Point kToggleBStatePixel{574, 46};
constexpr ColorRef kToggleBColours[2] = {bgr(224, 244, 224), bgr(64, 56, 8)};
constexpr ColorRef kButtonFace = bgr(96, 120, 136);
constexpr ColorRef kColumnGround = bgr(60, 72, 84);
// The opening point: a click within 6 pixels of it opens the draggable part.
// It stands lower when the panel's buttons stand at the top of the client.
constexpr int kOpenX = 565, kOpenHalf = 6;
// The opening y is absolute, not added to panelTop_. clickAt uses 128 only when panelTop_ is
// exactly 1, and 39 for any other top.
constexpr int kOpenYLowPanel = 128, kOpenYHighPanel = 39;

// The draggable part, relative to its strip's first pixel.
constexpr int kStripPixels = 104;
// Its body ends below the selector, clear of the team view's spots.
constexpr Rect kBodyRelative{-30, -28, 140, 30};
// A press counts as on the title when it lies within the 104 pixels from strip_.x and between 26
// above strip_.y and strip_.y inclusive. With the standard strip at (400, 183) that is x 400 to
// 503 and y 157 to 183.
constexpr int kGrabAbove = 26;  // the title bar above the strip that takes a drag
// Selector centres to the right of strip_.x. Selector values 5, 6 and 7 pick entries 0, 1 and 2,
// and the marker is drawn at the same dx.
constexpr std::array<int, 3> kSelectorDx{16, 54, 88};
constexpr int kSelectorDy = 19, kSelectorHalfW = 8, kSelectorHalfH = 4;
constexpr int kMarkerDy = 20;
// With the strip at x 400 the alternative left marker lands at x 403 instead of 416.
constexpr int kAltLeftMarkerDx = 3;
constexpr ColorRef kMarker = bgr(56, 24, 128);
constexpr ColorRef kBodyGround = bgr(88, 104, 112);

// The result dialog.
constexpr std::array<int, 4> kResultXs{222, 290, 385, 415};
// The result dialog sits at fixed client positions and follows neither panelTop_ nor the strip.
constexpr int kResultY = 111;
constexpr ColorRef kResultFrame = bgr(64, 32, 8);
// A title bar over the four frame pixels and a body below it, clear of the
// draggable part's standard place.
constexpr Rect kResultTitle{200, 100, 420, 116};
constexpr Rect kResultBody{200, 116, 396, 380};
constexpr Point kResultButton{253, 359};
constexpr int kResultHalfW = 18, kResultHalfH = 5;
constexpr ColorRef kResultGround = bgr(120, 136, 150);

// --- The team's fishing view -------------------------------------------------
constexpr int kNameTop = 358;
constexpr int kNameLeft = 8;
constexpr int kColumnPitch = 127;
constexpr ColorRef kNameInk = bgr(0, 0, 0);
// One pixel of an idle spot. x is absolute and dy is added to viewTop_.
struct IdleDot {
    int x, dy;
    ColorRef colour;
};
using IdleLook = std::array<IdleDot, 3>;
// Each column's own spot when idle, in the game's two looks; one shows at a time.
const std::array<std::array<IdleLook, 2>, 5> kIdleLooks{{
    {{{{{38, 105, bgr(48, 112, 120)}, {38, 110, bgr(40, 112, 128)}, {38, 115, bgr(40, 112, 128)}}},
      {{{35, 200, bgr(16, 124, 136)}, {35, 205, bgr(16, 128, 136)}, {35, 210, bgr(16, 128, 136)}}}}},
    {{{{{229, 128, bgr(24, 68, 72)}, {228, 133, bgr(24, 68, 72)}, {226, 137, bgr(24, 68, 72)}}},
      {{{204, 210, bgr(16, 80, 88)}, {203, 215, bgr(24, 100, 112)}, {201, 220, bgr(8, 80, 80)}}}}},
    {{{{{314, 20, bgr(16, 40, 48)}, {314, 25, bgr(32, 48, 40)}, {314, 30, bgr(24, 60, 48)}}},
      {{{316, 180, bgr(24, 88, 88)}, {316, 185, bgr(24, 88, 88)}, {316, 190, bgr(56, 128, 152)}}}}},
    {{{{{471, 56, bgr(32, 60, 64)}, {471, 61, bgr(32, 72, 80)}, {470, 63, bgr(48, 100, 112)}}},
      {{{455, 220, bgr(8, 80, 80)}, {455, 225, bgr(16, 88, 88)}, {455, 230, bgr(56, 116, 120)}}}}},
    {{{{{589, 110, bgr(40, 88, 96)}, {588, 115, bgr(40, 88, 96)}, {587, 120, bgr(24, 88, 96)}}},
      {{{574, 210, bgr(16, 96, 96)}, {573, 215, bgr(16, 88, 88)}, {573, 220, bgr(16, 104, 104)}}}}},
}};
// The cover fills a band across x 0 to 640, from 4 above kNameTop to 16 below it.
constexpr ColorRef kCoverColour = bgr(200, 200, 200);

// Inclusive on both axes: a half of 6 accepts the 13 positions from centre minus 6 to centre plus
// 6.
bool within(Point p, int cx, int cy, int halfW, int halfH) {
    return std::abs(p.x - cx) <= halfW && std::abs(p.y - cy) <= halfH;
}

// The far edges are passed as one past the box's last pixel, so the filled box spans the same
// 2*half+1 pixels that within accepts.
void fillBox(Canvas& canvas, int cx, int cy, int halfW, int halfH, ColorRef c) {
    canvas.fill(cx - halfW, cy - halfH, cx + halfW + 1, cy + halfH + 1, c);
}

// The strip as the game draws it (embedded data).
const std::vector<std::uint8_t>& stripPixels() {
    // Built on the first call and shared by every panel. draw copies it only when a shade is set.
    static const std::vector<std::uint8_t> strip = embedded::fishingPanelStrip();
    return strip;
}

}  // namespace

// --- FishingPanelLayer ---------------------------------------------------------

FishingPanelLayer::FishingPanelLayer(int panelTop) : panelTop_(panelTop) {}

// Each knob takes the lock, stores its value and calls changed(). No value is range-checked here.
void FishingPanelLayer::setOpen(bool open) {
    std::lock_guard<std::mutex> hold(mutex_);
    open_ = open;
    changed();
}
void FishingPanelLayer::placeStrip(Point at) {
    std::lock_guard<std::mutex> hold(mutex_);
    strip_ = at;
    changed();
}
void FishingPanelLayer::setToggles(int toggleA, int toggleB) {
    std::lock_guard<std::mutex> hold(mutex_);
    toggleA_ = toggleA;
    toggleB_ = toggleB;
    changed();
}
// draw indexes kSelectorDx by selector minus 5, so only 5, 6 and 7 are valid.
void FishingPanelLayer::setSelector(int selector) {
    std::lock_guard<std::mutex> hold(mutex_);
    selector_ = selector;
    changed();
}
void FishingPanelLayer::useAlternativeLeftMarker(bool alternative) {
    std::lock_guard<std::mutex> hold(mutex_);
    altMarker_ = alternative;
    changed();
}
void FishingPanelLayer::shadeStrip(int by) {
    std::lock_guard<std::mutex> hold(mutex_);
    stripShade_ = by;
    changed();
}
void FishingPanelLayer::showResultDialog(bool shown) {
    std::lock_guard<std::mutex> hold(mutex_);
    result_ = shown;
    changed();
}
// Does not call changed(), because nothing drawn depends on the listener. clickAt invokes the
// listener with mutex_ held, so it must not call this layer's locking methods.
void FishingPanelLayer::setCastListener(std::function<void(std::uint32_t)> listener) {
    std::lock_guard<std::mutex> hold(mutex_);
    castListener_ = std::move(listener);
}
bool FishingPanelLayer::open() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return open_;
}
Point FishingPanelLayer::stripAt() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return strip_;
}
int FishingPanelLayer::toggleA() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return toggleA_;
}
int FishingPanelLayer::toggleB() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return toggleB_;
}
int FishingPanelLayer::selector() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return selector_;
}
bool FishingPanelLayer::resultDialogShown() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return result_;
}
int FishingPanelLayer::casts() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return casts_;
}

// The lock is held for the whole paint, so a knob change lands either before or after a frame,
// never within it.
void FishingPanelLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> hold(mutex_);
    // The column ground goes down first so the buttons and state pixels land on top of it.
    canvas.fill(588, panelTop_ + 10, 616, panelTop_ + 76, kColumnGround);
    fillBox(canvas, kButtonX, panelTop_ + kCastDy, kCastHalf, kCastHalf, kButtonFace);
    fillBox(canvas, kButtonX, panelTop_ + kToggleADy, kToggleAHalfW, kToggleAHalfH, kButtonFace);
    canvas.set(kToggleAStatePixel.x, panelTop_ + kToggleAStatePixel.y, kToggleAColours[toggleA_ == 2 ? 1 : 0]);
    fillBox(canvas, kToggleBX, panelTop_ + kToggleBDy, kToggleBHalf, kToggleBHalf, kButtonFace);
    canvas.set(kToggleBStatePixel.x, panelTop_ + kToggleBStatePixel.y, kToggleBColours[toggleB_ == 4 ? 1 : 0]);
    if (open_) {
        // The body ground precedes the strip and the selector boxes so they overwrite it.
        canvas.fill(strip_.x + kBodyRelative.left, strip_.y + kBodyRelative.top, strip_.x + kBodyRelative.right,
                    strip_.y + kBodyRelative.bottom, kBodyGround);
        if (stripShade_ == 0) {
            canvas.drawRun(strip_.x, strip_.y, stripPixels());
        } else {
            std::vector<std::uint8_t> shaded = stripPixels();
            for (std::uint8_t& b : shaded)
                b = static_cast<std::uint8_t>(b + stripShade_ <= 255 ? b + stripShade_ : b - stripShade_);
            canvas.drawRun(strip_.x, strip_.y, shaded);
        }
        for (int k = 0; k < 3; ++k) {
            fillBox(canvas, strip_.x + kSelectorDx[static_cast<std::size_t>(k)], strip_.y + kSelectorDy, kSelectorHalfW,
                    kSelectorHalfH, kButtonFace);
        }
        // chosen is 0, 1 or 2 for selector 5, 6 or 7. Only the left button can take the
        // alternative dx of 3.
        const int chosen = selector_ - 5;
        const int markerDx =
            chosen == 0 && altMarker_ ? kAltLeftMarkerDx : kSelectorDx[static_cast<std::size_t>(chosen)];
        canvas.set(strip_.x + markerDx, strip_.y + kMarkerDy, kMarker);
    }
    // Painted last, so the dialog covers the panel and the strip.
    if (result_) {
        canvas.fill(kResultTitle.left, kResultTitle.top, kResultTitle.right, kResultTitle.bottom, kResultGround);
        canvas.fill(kResultBody.left, kResultBody.top, kResultBody.right, kResultBody.bottom, kResultGround);
        for (int x : kResultXs) canvas.set(x, kResultY, kResultFrame);
        fillBox(canvas, kResultButton.x, kResultButton.y, kResultHalfW, kResultHalfH, kButtonFace);
    }
}

// Runs under the lock taken by mouse and resolves one click in priority order: the result dialog,
// cast, toggle A, toggle B, the opening point, and last the selectors while the part is open.
void FishingPanelLayer::clickAt(Point at, std::uint32_t now) {
    const auto inside = [&](const Rect& r) {
        return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
    };
    // While the dialog shows, any click inside its title or body stops here. Only its button
    // closes it, and other clicks on it change nothing.
    if (result_ && (inside(kResultTitle) || inside(kResultBody))) {
        if (within(at, kResultButton.x, kResultButton.y, kResultHalfW, kResultHalfH)) {
            result_ = false;
            log("result dialog closed");
            changed();
        }
        return;  // the dialog takes the clicks on it
    }
    if (within(at, kButtonX, panelTop_ + kCastDy, kCastHalf, kCastHalf)) {
        ++casts_;
        log("cast");
        // The listener gets the click time, so TeamViewLayer::cast can be wired here to start the
        // busy time.
        if (castListener_) castListener_(now);
    } else if (within(at, kButtonX, panelTop_ + kToggleADy, kToggleAHalfW, kToggleAHalfH)) {
        // Any value other than 1 becomes 1, so a toggle set out of range returns to 1 on its first
        // click. Toggle B does the same with 3.
        toggleA_ = toggleA_ == 1 ? 2 : 1;
        log("toggle A " + std::to_string(toggleA_));
    } else if (within(at, kToggleBX, panelTop_ + kToggleBDy, kToggleBHalf, kToggleBHalf)) {
        toggleB_ = toggleB_ == 3 ? 4 : 3;
        log("toggle B " + std::to_string(toggleB_));
    } else if (within(at, kOpenX, panelTop_ == 1 ? kOpenYLowPanel : kOpenYHighPanel, kOpenHalf, kOpenHalf)) {
        // The opening point only opens. A click there while open logs nothing.
        if (!open_) {
            open_ = true;
            log("panel opened");
        }
    } else if (open_) {
        // The selector boxes, 17 pixels wide around dx 16, 54 and 88, do not overlap, so at most
        // one matches.
        for (int k = 0; k < 3; ++k) {
            if (within(at, strip_.x + kSelectorDx[static_cast<std::size_t>(k)], strip_.y + kSelectorDy, kSelectorHalfW,
                       kSelectorHalfH)) {
                selector_ = 5 + k;
                log("selector " + std::to_string(selector_));
            }
        }
    }
    // Runs after every click, even one that hit nothing.
    changed();
}

// Returns true for a left press and for a left release that follows a press. It returns false for
// other input and for a release with no recorded press.
bool FishingPanelLayer::mouse(ClientState& state, const MouseInput& input) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (input.action == MouseAction::LeftDown) {
        pressedAt_ = input.at;
        return true;
    }
    if (input.action != MouseAction::LeftUp || !pressedAt_) return false;
    // A click is resolved at the press point, not at the release point.
    const Point from = *pressedAt_;
    pressedAt_.reset();
    const bool onTitle = open_ && from.x >= strip_.x && from.x < strip_.x + kStripPixels &&
                         from.y >= strip_.y - kGrabAbove && from.y <= strip_.y;
    // With the strip at (400, 183), a press at (450, 170) released at (470, 200) is on the title
    // and moves the strip by (20, 30) to (420, 213). A release at the press point falls through to
    // clickAt.
    if (onTitle && !(from == input.at)) {
        const Point to{strip_.x + input.at.x - from.x, strip_.y + input.at.y - from.y};
        log("panel dragged from (" + std::to_string(strip_.x) + "," + std::to_string(strip_.y) + ") to (" +
            std::to_string(to.x) + "," + std::to_string(to.y) + ")");
        strip_ = to;
        changed();
        return true;
    }
    clickAt(from, state.now);
    return true;
}

// --- TeamViewLayer -------------------------------------------------------------

TeamViewLayer::TeamViewLayer(DrawPanel& panel, int viewTop, std::vector<std::string> names, int ownColumn)
    : panel_(panel), viewTop_(viewTop), names_(std::move(names)), own_(ownColumn) {}

// Takes effect from the next cast. It does not call changed(), because nothing drawn depends on
// it.
void TeamViewLayer::setBusyAfterCast(std::uint32_t ms) {
    std::lock_guard<std::mutex> hold(mutex_);
    busyMs_ = ms;
}
void TeamViewLayer::cover(bool covered) {
    std::lock_guard<std::mutex> hold(mutex_);
    covered_ = covered;
    changed();
}
void TeamViewLayer::shadeNames(int by) {
    std::lock_guard<std::mutex> hold(mutex_);
    nameShade_ = by;
    changed();
}
void TeamViewLayer::cast(std::uint32_t now) {
    std::lock_guard<std::mutex> hold(mutex_);
    busy_ = true;
    // The end time wraps modulo 2^32 together with now. step compares by signed difference, so a
    // wrap does not end the busy time early for delays below 2^31 ms.
    busyUntil_ = now + busyMs_;
    log("own spot busy");
    changed();
}
void TeamViewLayer::release() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only a busy spot goes idle here, so the look flips at most once per cast.
    if (busy_) becomeIdle();
}
bool TeamViewLayer::ownSpotIdle() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return !busy_;
}
void TeamViewLayer::showIdleLook(int look) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Any value other than 1 selects the first look.
    look_ = look == 1 ? 1 : 0;
    changed();
}
int TeamViewLayer::idleLook() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return look_;
}

// Called with mutex_ held. Every return to idle flips look_ between 0 and 1, so the looks
// alternate from cast to cast.
void TeamViewLayer::becomeIdle() {
    busy_ = false;
    look_ = 1 - look_;
    log("own spot idle, look " + std::to_string(look_ + 1));
    changed();
}

bool TeamViewLayer::step(ClientState& state) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The signed 32-bit difference decides: with busyUntil_ at 1000, now 999 gives -1 and
        // stays busy, while now 1000 gives 0 and goes idle. The lock is released before the base
        // step runs.
        if (busy_ && static_cast<std::int32_t>(state.now - busyUntil_) >= 0) becomeIdle();
    }
    return WorldLayer::step(state);
}

void TeamViewLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> hold(mutex_);
    // Each of the five columns shows its idle spot, except the own column while busy and any
    // column past the named members that is not the own one.
    for (std::size_t k = 0; k < kIdleLooks.size(); ++k) {
        const bool own = static_cast<int>(k) == own_;
        if (own && busy_) continue;
        if (k >= names_.size() && !own) continue;
        // The mates' spots: their state is theirs; drawn in the first look.
        const IdleLook& look = kIdleLooks[k][own ? static_cast<std::size_t>(look_) : 0];
        for (const IdleDot& d : look) canvas.set(d.x, viewTop_ + d.dy, d.colour);
    }
    // Covering hides only the names. The idle spots are already drawn.
    if (covered_) {
        canvas.fill(0, kNameTop - 4, 640, kNameTop + 16, kCoverColour);
        return;
    }
    // Each name is rendered alone: the panel is sized to the measured text, cleared, drawn into
    // and read back.
    panel_.setFont(PanelFont{sim_texts::kMessageFont, 9});
    for (std::size_t k = 0; k < names_.size(); ++k) {
        const Size s = panel_.measureText(names_[k]);
        panel_.resize(s);
        panel_.clear();
        panel_.drawText(0, 0, names_[k]);
        const PanelSnapshot shot = panel_.snapshot();
        // Only pixels equal to the panel's text colour are copied, so the background and any pixel
        // of another colour are dropped and the name shows in one flat ink.
        const ColorRef ink = panel_.textColour();
        const ColorRef nameInk = nameShade_ == 0 ? kNameInk : bgr(nameShade_, nameShade_, nameShade_);
        // Names sit at kNameTop, not relative to viewTop_. Columns are 127 apart from x 8, so the
        // third name starts at 262.
        const int left = kNameLeft + kColumnPitch * static_cast<int>(k);
        // Snapshot rows run bottom-up, each padded to four bytes.
        const std::size_t rowSize = static_cast<std::size_t>((shot.width * 3 + 3) / 4 * 4);
        // A buffer shorter than its stated rows is skipped rather than read past.
        if (shot.bgr.size() < rowSize * static_cast<std::size_t>(shot.height)) continue;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                // Row y counted from the top is row height - 1 - y in the buffer.
                const std::size_t i =
                    static_cast<std::size_t>(shot.height - 1 - y) * rowSize + static_cast<std::size_t>(x) * 3;
                const ColorRef c = bgr(shot.bgr[i], shot.bgr[i + 1], shot.bgr[i + 2]);
                if (c == ink) canvas.set(left + x, kNameTop + y, nameInk);
            }
        }
    }
}

}  // namespace fr::sim
