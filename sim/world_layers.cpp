/*
 * Simulated client UI layers, each drawing on a Canvas, reacting to mouse and key input, advancing
 * timed changes in step against state.now, and writing an event log. Each layer guards its own
 * state with its own mutex_, and WorldLayer::log expects that lock to be held already. Layers are
 * linked by references: the map overlay sets the walker's target, and the walker moves a MapLayer.
 * The route NPC is drawn relative to the walker and opens dialogs in the option dialog layer. The
 * item bag shows message boxes. Timed openings and closings are stored as due times and carried
 * out by a later step call, using a wrap-safe time comparison.
 */
#include "sim/world_layers.h"

#include <algorithm>
#include <cstdlib>

#include "game/embedded_data.h"
#include "sim/draw/bmp.h"
#include "sim/game_look.h"

namespace fr::sim {

namespace {

constexpr ColorRef kOverlayGround = bgr(60, 76, 92);
constexpr ColorRef kOptionDialogGround = bgr(40, 24, 16);
constexpr ColorRef kPanelGround = bgr(44, 60, 70);
constexpr ColorRef kControlColour = bgr(90, 120, 150);
constexpr ColorRef kMessageBoxGround = bgr(70, 90, 110);
constexpr ColorRef kLowerGround = bgr(100, 110, 110);
constexpr ColorRef kBagGround = bgr(52, 40, 36);
constexpr ColorRef kBagBar = bgr(96, 64, 44);
constexpr ColorRef kBagRowGround = bgr(64, 52, 46);

// True when p lies in the box of the given half sizes around centre, edges included: half sizes 3
// and 2 give a target 7 pixels wide and 5 tall.
bool within(Point p, Point centre, int halfWidth, int halfHeight) {
    return std::abs(p.x - centre.x) <= halfWidth && std::abs(p.y - centre.y) <= halfHeight;
}

// Half-open test: left and top belong to the rectangle, right and bottom do not, so
// Rect{0,0,10,10} holds x and y from 0 to 9.
bool inside(Point p, const Rect& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Formats a point as "(x,y)" for event log lines.
std::string point(Point p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

}  // namespace

// --- WorldLayer ---------------------------------------------------------------

std::vector<std::string> WorldLayer::events() const {
    // Returns a copy taken under the lock, so the caller can read it while the layer keeps
    // logging.
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

// log calls the sink with mutex_ held, and std::mutex is not recursive, so the sink must not call
// back into this layer's locking methods.
void WorldLayer::setEventSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

// Zero turns trimming off; any other value is the number of lines kept after a trim.
void WorldLayer::setEventLimit(std::size_t lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    eventLimit_ = lines;
}

// Takes no lock itself; every caller in this file already holds mutex_. The sink sees each line
// before it is stored, including lines that a later trim drops. With a limit of 100, lines pile up
// to 200, then the oldest 100 are erased, leaving 100.
void WorldLayer::log(std::string line) {
    if (sink_) sink_(line);
    events_.push_back(std::move(line));
    // Trimmed by halves, so a long run pays little for it.
    if (eventLimit_ != 0 && events_.size() >= 2 * eventLimit_)
        events_.erase(events_.begin(), events_.end() - static_cast<std::ptrdiff_t>(eventLimit_));
}

// --- WalkingLayer -------------------------------------------------------------

WalkingLayer::WalkingLayer(MapLayer& display, Point start) : display_(display), position_(start), target_(start) {
    // Puts the display at the start, so it is right before the first step moves anything.
    display_.setPosition(start);
}

// Only records the goal; movement happens in step, so a new target given mid-walk redirects from
// the current position.
void WalkingLayer::setTarget(Point target) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = target;
    log("walk to " + point(target));
}

Point WalkingLayer::position() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_;
}

// Moves one unit on each axis per kWalkStepMs: diagonally until one axis matches, then straight.
// It returns true only when the position changed, which is also the only time the display is
// updated.
bool WalkingLayer::step(ClientState& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    // At rest: "stopped" is logged once, on the step that finds the walk over, and lastStep_
    // follows the clock.
    if (position_ == target_) {
        if (walking_) log("stopped at " + point(position_));
        walking_ = false;
        lastStep_ = state.now;
        return false;
    }
    if (!walking_) {
        walking_ = true;  // the first step is taken at once
        // Back-dating lastStep_ by one period lets the loop below take a step on this very call.
        lastStep_ = state.now - kWalkStepMs;
    }
    bool moved = false;
    // Late steps are caught up: if three periods have passed, up to three steps are taken at once,
    // stopping early at the target. From (0,0) to (3,1) the walker passes (1,1) and (2,1) and ends
    // at (3,1).
    while (state.now - lastStep_ >= kWalkStepMs && position_ != target_) {
        // Advancing by whole periods, rather than setting lastStep_ to now, keeps leftover time
        // for the next step.
        lastStep_ += kWalkStepMs;
        if (position_.x != target_.x) position_.x += target_.x > position_.x ? 1 : -1;
        if (position_.y != target_.y) position_.y += target_.y > position_.y ? 1 : -1;
        moved = true;
    }
    if (moved) display_.setPosition(position_);
    return moved;
}

// --- MapOverlayLayer ----------------------------------------------------------

MapOverlayLayer::MapOverlayLayer(int map, WalkingLayer* walker) : map_(map), walker_(walker) {
    // Uses the map's overlay look when there is one; otherwise the anchor is (100,100) and the
    // fixed rectangle below is used.
    const look::OverlayLook* e = look::overlayLook(map);
    anchor_ = e != nullptr ? e->anchor : Point{100, 100};
    at_ = anchor_;
    if (e != nullptr) {
        // Keeps the extent relative to the anchor, so rectAt can place it wherever the overlay has
        // been dragged.
        relative_ = Rect{e->extent.left - anchor_.x, e->extent.top - anchor_.y, e->extent.right - anchor_.x,
                         e->extent.bottom - anchor_.y};
        mapRef_ = e->mapRef;
        mapBase_ = e->mapBase;
        scaleNum_ = e->scaleNum;
        scaleDen_ = e->scaleDen;
    } else {
        // Fallback extent: from 16 left of and 8 above the strip to 8 past its end and 300 below.
        // mapRef_ is 16 left of and 299 below the anchor. Scale and base keep their declared
        // defaults.
        relative_ = Rect{-16, -8, look::kOverlayStripPixels + 8, 300};
        mapRef_ = Point{anchor_.x - 16, anchor_.y + 299};
    }
}

// Queues a place. Each later opening takes the oldest queued place, and an opening with an empty
// queue uses the anchor.
void MapOverlayLayer::openAt(Point stripAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    places_.push_back(stripAt);
}

bool MapOverlayLayer::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

Point MapOverlayLayer::stripAt() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return at_;
}

// Takes no lock; it reads only relative_, which is set only in the constructor.
Rect MapOverlayLayer::rectAt(Point stripAt) const {
    return Rect{stripAt.x + relative_.left, stripAt.y + relative_.top, stripAt.x + relative_.right,
                stripAt.y + relative_.bottom};
}

namespace {
// Division rounding toward minus infinity. a / b truncates toward zero, so one is subtracted when
// there is a remainder and the signs differ: -7 / 2 gives -4, and 7 / 2 gives 3.
int floorDiv(int a, int b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}
// Rounds up by negating around floorDiv: ceilDiv(7,2) is -floorDiv(-7,2), which is 4.
int ceilDiv(int a, int b) {
    return -floorDiv(-a, b);
}
}  // namespace

// Locking wrapper; mouse already holds mutex_ and calls the locked variant directly.
Point MapOverlayLayer::mapPointAt(Point client) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mapPointAtLocked(client);
}

// First removes the drag shift, so the click is measured as if the overlay stood at its anchor. It
// then scales the offset from mapRef_ and flips y, because screen rows grow downward while map y
// shrinks. With scale 1/2 and mapBase_ (50,50), dx 5 and dy 3 give (52,49); dx -1 gives x 49
// through floorDiv, not 50.
Point MapOverlayLayer::mapPointAtLocked(Point client) const {
    const Point shift{at_.x - anchor_.x, at_.y - anchor_.y};
    const int dx = client.x - shift.x - mapRef_.x;
    const int dy = client.y - shift.y - mapRef_.y;
    return Point{mapBase_.x + floorDiv(dx * scaleNum_, scaleDen_), mapBase_.y - floorDiv(dy * scaleNum_, scaleDen_)};
}

// Inverse of mapPointAtLocked for the overlay standing at its anchor; it neither reads at_ nor
// locks. With scale 1/2, base.x + 3 maps to mapRef_.x + 6, and mapPointAt of that pixel gives back
// base.x + 3.
Point MapOverlayLayer::overlayPointOf(Point mapPoint) const {
    // The first pixel of the map point's cell (a pixel is at most one unit).
    return Point{mapRef_.x + ceilDiv((mapPoint.x - mapBase_.x) * scaleDen_, scaleNum_),
                 mapRef_.y + ceilDiv((mapBase_.y - mapPoint.y) * scaleDen_, scaleNum_)};
}

// Callers hold mutex_. Dropping grab_ means a drag begun before the toggle cannot move the overlay
// when the button is released.
void MapOverlayLayer::toggle(const char* how) {
    shown_ = !shown_;
    grab_.reset();
    if (shown_) {
        at_ = anchor_;
        if (!places_.empty()) {
            at_ = places_.front();
            places_.pop_front();
        }
        log(std::string("open by ") + how + " at " + point(at_));
    } else {
        log(std::string("close by ") + how);
    }
    changed();
}

// Draws only while shown: the ground fill, then the look's mark pixels shifted by the drag
// distance, then the strip along at_'s row. Without a look, only the ground is drawn.
void MapOverlayLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return;
    const Rect r = rectAt(at_);
    canvas.fill(r.left, r.top, r.right, r.bottom, kOverlayGround);
    const look::OverlayLook* e = look::overlayLook(map_);
    if (e == nullptr) return;
    const Point shift{at_.x - anchor_.x, at_.y - anchor_.y};
    for (const auto* marks : {&e->marks1, &e->marks2})
        for (const look::LookPixel& m : *marks) canvas.set(m.at.x + shift.x, m.at.y + shift.y, m.colour);
    for (int i = 0; i < look::kOverlayStripPixels; ++i)
        canvas.set(at_.x + i, at_.y, e->strip[static_cast<std::size_t>(i)]);
}

// Order matters. A pending drag is finished first, so a release lands even outside the overlay.
// Other non-press events are consumed only over the shown overlay. The map button works whether
// the overlay is shown or hidden. A press on the strip row grips, and any other press walks.
bool MapOverlayLayer::mouse(ClientState& state, const MouseInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (input.action == MouseAction::LeftUp && grab_) {
        const Point from = at_;
        // The grip offset stays under the cursor: gripped 10 pixels right of the strip start and
        // released at (300,200), at_ becomes (290,200).
        at_ = Point{input.at.x - grab_->x, input.at.y - grab_->y};
        grab_.reset();
        log("drag " + point(from) + " to " + point(at_));
        changed();
        return true;
    }
    if (input.action != MouseAction::LeftDown) return shown_ && inside(input.at, rectAt(at_));
    if (within(input.at, look::kMapButton, look::kMapButtonHalf, look::kMapButtonHalf)) {
        toggle("map button");
        return true;
    }
    if (!shown_ || !inside(input.at, rectAt(at_))) return false;
    // The strip's row is the overlay's title bar: a press there grips it.
    if (std::abs(input.at.y - at_.y) <= 3 && input.at.x < at_.x + look::kOverlayStripPixels) {
        // Stores the press relative to at_; the matching release subtracts it again.
        grab_ = Point{input.at.x - at_.x, input.at.y - at_.y};
        return true;
    }
    // Any other press inside becomes a map point and the walker's new target. setTarget takes the
    // walker's lock while this layer's lock is held.
    const Point target = mapPointAtLocked(input.at);
    log("click map point " + point(target));
    if (walker_ != nullptr) walker_->setTarget(target);
    (void)state;
    return true;
}

// Only Tab is handled. Its key-up is consumed without toggling, so one press and release toggle
// once.
bool MapOverlayLayer::key(ClientState&, const KeyInput& input) {
    if (input.virtualKey != look::kVkTab) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!input.up) toggle("Tab");
    return true;
}

// --- OptionDialogLayer --------------------------------------------------------

namespace {

// The dialog's area: it is drawn here, and only clicks inside it reach the dialog.
constexpr Rect kDialogRect{60, 230, 420, 396};

// Wrap-safe time test through the signed difference. With at 4294967290 and now 3 the difference
// is 9, so it is due; with now 10 and at 20 it is -10, not yet. This holds while the two times are
// less than 2^31 ms apart.
bool due(std::uint32_t now, std::uint32_t at) {
    return static_cast<std::int32_t>(now - at) >= 0;
}

// Unlike inside, all four edges belong to the option.
bool inSeaOption(Point p, const look::SeaOptionLook& o) {
    return p.x >= o.left && p.x <= o.right && p.y >= o.top && p.y <= o.bottom;
}

}  // namespace

// Shows the dialog at once, replacing the current one and dropping any scheduled one; queued
// follow-ups are kept.
void OptionDialogLayer::open(Dialog dialog) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialog_ = dialog;
    coming_.reset();
    changed();
}

// Scheduled for step; a second call replaces the first, and the current dialog stays until the
// scheduled one is due.
void OptionDialogLayer::openAt(Dialog dialog, std::uint32_t at) {
    std::lock_guard<std::mutex> lock(mutex_);
    coming_.emplace(dialog, at);
}

// Clears the shown, scheduled and follow-up dialogs together.
void OptionDialogLayer::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    dialog_.reset();
    coming_.reset();
    followUps_.clear();
    changed();
}

// Follow-ups are shown one per answered dialog, in queue order, right after a choice closes the
// current one.
void OptionDialogLayer::queueFollowUp(Dialog dialog) {
    std::lock_guard<std::mutex> lock(mutex_);
    followUps_.push_back(dialog);
}

void OptionDialogLayer::setOnChosen(std::function<void(int, std::uint32_t)> onChosen) {
    std::lock_guard<std::mutex> lock(mutex_);
    onChosen_ = std::move(onChosen);
}

void OptionDialogLayer::setOnRouteAnswered(std::function<void()> onAnswered) {
    std::lock_guard<std::mutex> lock(mutex_);
    onRouteAnswered_ = std::move(onAnswered);
}

bool OptionDialogLayer::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dialog_.has_value();
}

// The inner scope releases the lock before ChangingLayer::step runs.
bool OptionDialogLayer::step(ClientState& state) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (coming_ && due(state.now, coming_->second)) {
            dialog_ = coming_->first;
            coming_.reset();
            changed();
        }
    }
    return ChangingLayer::step(state);
}

void OptionDialogLayer::draw(Canvas& canvas, const ClientState& state) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dialog_) return;
    canvas.fill(kDialogRect.left, kDialogRect.top, kDialogRect.right, kDialogRect.bottom, kOptionDialogGround);
    // markLeft selects which of the two left edges starts the row of three marks.
    const int left = dialog_->markLeft ? look::kDialogMarkLefts[0] : look::kDialogMarkLefts[1];
    for (int i = 0; i < 3; ++i)
        canvas.set(left + look::kDialogMarkSpacing * i, look::kDialogMarkRow, look::kDialogMark);
    // The client redraws on every move of the cursor, so markers that light
    // under it come and go with it.
    const bool lit = !dialog_->markersLitIn || inside(state.cursor, *dialog_->markersLitIn);
    // Markers stack upward from lowestMarkerY. With 3 options and lowestMarkerY 300, they sit
    // around rows 300, 300 - kOptionPitch and 300 - 2 * kOptionPitch, each 3 pixels wide and 2
    // tall.
    for (int j = 0; lit && j < dialog_->options; ++j) {
        const int y = dialog_->lowestMarkerY - look::kOptionPitch * j;
        canvas.fill(75, y - 1, 78, y + 1, look::kOptionMarker);
    }
    if (dialog_->loneMarker) canvas.set(dialog_->loneMarker->x, dialog_->loneMarker->y, look::kOptionMarker);
    // routePair 1 and 2 select the first and second pixel tables; any other value draws none.
    if (dialog_->routePair == 1 || dialog_->routePair == 2)
        for (const look::LookPixel& px : look::kRouteDialogPairs[static_cast<std::size_t>(dialog_->routePair - 1)])
            canvas.set(px.at.x, px.at.y, px.colour);
}

// Inside the dialog every mouse event is consumed, but only a left press can choose.
bool OptionDialogLayer::mouse(ClientState& state, const MouseInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dialog_ || !inside(input.at, kDialogRect)) return false;
    if (input.action != MouseAction::LeftDown) return true;
    int chosen = 0;
    std::string taken;
    // A route dialog answers only on its answer area, as choice 1.
    if (dialog_->routePair != 0) {
        if (within(input.at, look::kRouteAnswerCentre, look::kRouteAnswerHalfWidth, look::kRouteAnswerHalfHeight))
            chosen = 1;
    } else if (dialog_->loneMarker) {
        const look::SeaOptionLook* option = look::seaOption(*dialog_->loneMarker);
        if (option != nullptr && inSeaOption(input.at, *option)) {
            chosen = 1;
            taken = "option at marker " + point(*dialog_->loneMarker);
        }
    } else if (dialog_->options == 0) {
        chosen = -1;
    } else {
        // Where option areas overlap, the later, higher option wins.
        for (int j = 0; j < dialog_->options; ++j) {
            const Point centre{look::kOptionTextX,
                               dialog_->lowestMarkerY - look::kOptionAboveMarker - look::kOptionPitch * j};
            if (within(input.at, centre, look::kOptionHalfWidth, look::kOptionHalfHeight)) chosen = j + 1;
        }
    }
    // A press that hits no choice leaves the dialog up.
    if (chosen == 0) {
        log("click beside the options at " + point(input.at));
        return true;
    }
    // Ignored clicks count down only on presses that did hit a choice.
    if (dialog_->clicksIgnored > 0) {
        --dialog_->clicksIgnored;
        log("click ignored at " + point(input.at));
        return true;
    }
    if (taken.empty()) taken = chosen > 0 ? "option " + std::to_string(chosen) : std::string("closed without option");
    log(taken);
    const bool routeAnswered = dialog_->routePair != 0;
    // A queued follow-up takes the closed dialog's place at once.
    dialog_.reset();
    if (!followUps_.empty()) {
        dialog_ = followUps_.front();
        followUps_.pop_front();
        log("follow-up dialog");
    }
    changed();
    // A close without an option reaches onChosen_ as 0. Both callbacks run with mutex_ held, so
    // they must not call this layer's locking methods.
    if (onChosen_) onChosen_(std::max(chosen, 0), state.now);
    if (routeAnswered && onRouteAnswered_) onRouteAnswered_();
    return true;
}

// --- RouteNpcLayer ------------------------------------------------------------

RouteNpcLayer::RouteNpcLayer(int map, WalkingLayer& walker, OptionDialogLayer& dialogs)
    : map_(map), walker_(walker), dialogs_(dialogs) {
    // Rows 1 to 7 are shown by default; showRows can narrow or reorder them.
    for (int k = 1; k <= 7; ++k) rows_.push_back(k);
}

void RouteNpcLayer::setPair(int pair) {
    std::lock_guard<std::mutex> lock(mutex_);
    pair_ = pair;
}

// Presses are counted from construction and not reset here, so if enough presses are already
// counted, the NPC shows at once.
void RouteNpcLayer::hideUntilF9Presses(int presses) {
    std::lock_guard<std::mutex> lock(mutex_);
    f9Wanted_ = presses;
    changed();
}

// The next count talks open a default-built Dialog instead of the route dialog.
void RouteNpcLayer::queueForeignDialogs(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    foreign_ = count;
}

// Empty means talking gets no answer. Zero opens the dialog on the click itself. Any other value
// delays it, and step opens it when due.
void RouteNpcLayer::setAnswerDelay(std::optional<std::uint32_t> ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerDelay_ = ms;
}

void RouteNpcLayer::showRows(std::vector<int> rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = std::move(rows);
    changed();
}

// Gives the screen place of a row's first pixel for the walker at `at`, with x mirrored against
// the walker's x. Walker x two above reference.x moves the rows 2 * kRouteNpcPixelsPerUnit left.
// Row 3 lies two kRouteNpcRowPitch below row 1. A map with no look gives (-1000,-1000).
Point RouteNpcLayer::rowAt(int row, Point at) const {
    const look::RouteNpcLook* n = look::routeNpcLook(map_);
    if (n == nullptr) return Point{-1000, -1000};
    return Point{n->firstRowLeft.x + (n->reference.x - at.x) * look::kRouteNpcPixelsPerUnit,
                 n->firstRowLeft.y + (at.y - n->reference.y) * look::kRouteNpcPixelsPerUnit +
                     (row - 1) * look::kRouteNpcRowPitch};
}

// Called with mutex_ held. Requiring a look here lets draw and mouse dereference it without
// checking again.
bool RouteNpcLayer::visible() const {
    return f9Presses_ >= f9Wanted_ && look::routeNpcLook(map_) != nullptr;
}

// drawnAt_ is recorded even when hidden, so step always compares against the latest draw. The
// walker's lock is taken inside this one.
void RouteNpcLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Point at = walker_.position();
    drawnAt_ = at;
    if (!visible()) return;
    const look::RouteNpcLook* n = look::routeNpcLook(map_);
    for (int row : rows_) {
        // Rows outside 1 to 7 are skipped, matching the seven row tables in the look.
        if (row < 1 || row > 7) continue;
        const auto r = static_cast<std::size_t>(row - 1);
        const Point left = rowAt(row, at);
        for (int i = 0; i < n->rowLengths[r]; ++i)
            canvas.set(left.x + i, left.y, n->rows[r][static_cast<std::size_t>(i)]);
    }
}

bool RouteNpcLayer::step(ClientState& state) {
    // A walker that moved since the last draw leaves the NPC's pixels in the wrong place, so step
    // reports a change. A due pending dialog is opened while this lock is held, which takes the
    // dialog layer's lock inside it.
    const bool moved = walker_.position() != [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        // The same wrap-safe comparison as due().
        if (pending_ && static_cast<std::int32_t>(state.now - pending_->first) >= 0) {
            dialogs_.open(pending_->second);
            pending_.reset();
        }
        return drawnAt_;
    }();
    return ChangingLayer::step(state) || moved;
}

bool RouteNpcLayer::mouse(ClientState& state, const MouseInput& input) {
    if (input.action != MouseAction::LeftDown) return false;
    // The walker's position is read before this layer's lock is taken.
    const Point at = walker_.position();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!visible()) return false;
    const look::RouteNpcLook* n = look::routeNpcLook(map_);
    // The NPC takes a click on the pixels drawn for it, and nowhere beside them.
    bool hit = false;
    for (int row : rows_) {
        if (row < 1 || row > 7) continue;
        const Point left = rowAt(row, at);
        const int length = n->rowLengths[static_cast<std::size_t>(row - 1)];
        // A hit needs the exact row: y equal, and x in [left, left + length).
        if (input.at.y == left.y && input.at.x >= left.x && input.at.x < left.x + length) hit = true;
    }
    if (!hit) return false;
    if (!answerDelay_) {
        log("talk: no answer");
        return true;
    }
    // Built with default members; only the route case below changes options and routePair.
    OptionDialogLayer::Dialog d;
    if (foreign_ > 0) {
        --foreign_;
        log("talk: another dialog");
    } else {
        log("talk: pair " + std::to_string(pair_));
        d.options = 0;
        d.routePair = pair_;
    }
    if (*answerDelay_ == 0)
        dialogs_.open(d);
    else
        pending_ = std::pair{state.now + *answerDelay_, d};
    return true;
}

// F9 key-up is consumed but not counted.
bool RouteNpcLayer::key(ClientState&, const KeyInput& input) {
    if (input.virtualKey != look::kVkF9) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!input.up) {
        ++f9Presses_;
        log("F9");
        changed();
    }
    return true;
}

// --- SellingPanelLayer --------------------------------------------------------

namespace {
// The panel's rectangle and title bar relative to the title strip's first pixel.
constexpr Rect kPanelRelative{-180, -8, 330, 292};
constexpr Rect kTitleBarRelative{-70, -5, 300, 6};
}  // namespace

// titleAt is the title strip's first pixel, controlLow picks the low or high control place, and
// item values index pictures.
SellingPanelLayer::SellingPanelLayer(Point titleAt, bool controlLow, std::vector<std::vector<std::uint8_t>> pictures)
    : at_(titleAt), controlLow_(controlLow), pictures_(std::move(pictures)) {}

// Items beyond kCells are dropped; each value is a picture index.
void SellingPanelLayer::setItems(std::vector<int> items) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_ = std::move(items);
    if (items_.size() > static_cast<std::size_t>(kCells)) items_.resize(kCells);
    changed();
}

std::vector<int> SellingPanelLayer::items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

bool SellingPanelLayer::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

// Also true while a timed opening is still pending.
bool SellingPanelLayer::shownOrOpening() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_ || showAt_.has_value();
}

void SellingPanelLayer::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_ = false;
    showAt_.reset();
    closeAt_.reset();
    changed();
}

// Buyer mode opens the panel at shownFrom. The buyer needs itemClicks presses, at least 1, on one
// cell before the control sells it. Once salesWanted sales are made, the panel closes
// closesAfterMs later. The panel keeps its place.
void SellingPanelLayer::openForBuyer(int itemClicks, int salesWanted, std::uint32_t shownFrom,
                                     std::uint32_t closesAfterMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_ = false;
    showAt_ = shownFrom;
    closeAt_.reset();
    buyerClicks_ = std::max(itemClicks, 1);
    salesWanted_ = salesWanted;
    closesAfterMs_ = closesAfterMs;
    selected_.reset();
    clicks_ = 0;
    changed();
}

void SellingPanelLayer::setOnClosedAfterSale(std::function<void(std::uint32_t)> onClosed) {
    std::lock_guard<std::mutex> lock(mutex_);
    onClosedAfterSale_ = std::move(onClosed);
}

// Ordinary mode: buyerClicks_ 0 means selling goes through select, then control, then confirm.
void SellingPanelLayer::openAt(Point titleAt, std::uint32_t shownFrom) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_ = false;
    showAt_ = shownFrom;
    closeAt_.reset();
    at_ = titleAt;
    buyerClicks_ = 0;
    selected_.reset();
    armed_ = false;
    grab_.reset();
    changed();
}

bool SellingPanelLayer::step(ClientState& state) {
    std::function<void(std::uint32_t)> closedAfterSale;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (showAt_ && due(state.now, *showAt_)) {
            showAt_.reset();
            shown_ = true;
            // buyerClicks_ tells which kind of opening this was.
            log(buyerClicks_ > 0 ? std::string("opened for the buyer") : "opened at " + point(at_));
            changed();
        }
        if (closeAt_ && due(state.now, *closeAt_)) {
            closeAt_.reset();
            shown_ = false;
            buyerClicks_ = 0;
            log("closed after the sale");
            // Copies the callback so it can run after the lock is released.
            closedAfterSale = onClosedAfterSale_;
            changed();
        }
    }
    // Outside the panel's lock: the game's next step may open a dialog.
    if (closedAfterSale) closedAfterSale(state.now);
    return ChangingLayer::step(state);
}

void SellingPanelLayer::shadePictures(int by) {
    std::lock_guard<std::mutex> lock(mutex_);
    shade_ = by;
    changed();
}

Point SellingPanelLayer::titleAt() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return at_;
}

// Cells fill rows of kColumns, 50 pixels apart, with rows kSaleRowPitch apart, in anchor
// coordinates. Cell kColumns + 1 lies 50 right of and one pitch below cell 0.
Point SellingPanelLayer::cellAt(int i) {
    return Point{look::kSaleRow0.left + 6 + 50 * (i % kColumns),
                 look::kSaleRow0.top + 4 + look::kSaleRowPitch * (i / kColumns)};
}

// Look coordinates describe the panel at kPanelAnchor; this is how far it has been dragged from
// there. draw adds it, and mouse subtracts it.
Point SellingPanelLayer::offset() const {
    return Point{at_.x - look::kPanelAnchor.x, at_.y - look::kPanelAnchor.y};
}

void SellingPanelLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return;
    const Point o = offset();
    // The ground is placed from at_ directly, while the controls use look coordinates plus o.
    canvas.fill(at_.x + kPanelRelative.left, at_.y + kPanelRelative.top, at_.x + kPanelRelative.right,
                at_.y + kPanelRelative.bottom, kPanelGround);
    canvas.drawRun(at_.x, at_.y, embedded::panelTitleStrip());
    canvas.fill(look::kPanelClosePoint.x - 3 + o.x, look::kPanelClosePoint.y - 3 + o.y,
                look::kPanelClosePoint.x + 4 + o.x, look::kPanelClosePoint.y + 4 + o.y, kControlColour);
    const Point control = controlLow_ ? look::kSaleControlLow : look::kSaleControlHigh;
    canvas.fill(control.x - 20 + o.x, control.y - 4 + o.y, control.x + 21 + o.x, control.y + 5 + o.y, kControlColour);
    canvas.fill(look::kSaleConfirm.x - 15 + o.x, look::kSaleConfirm.y - 4 + o.y, look::kSaleConfirm.x + 16 + o.x,
                look::kSaleConfirm.y + 5 + o.y, kControlColour);
    if (controlLow_)
        for (const Point& t : look::kSaleControlTest) canvas.set(t.x + o.x, t.y + o.y, look::kSaleControlTestColour);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int picture = items_[i];
        // An out-of-range picture leaves its cell empty; later cells keep their places.
        if (picture < 0 || picture >= static_cast<int>(pictures_.size())) continue;
        const Point c = cellAt(static_cast<int>(i));
        drawBmp(canvas, pictures_[static_cast<std::size_t>(picture)], c.x + o.x, c.y + o.y, shade_);
    }
}

bool SellingPanelLayer::mouse(ClientState& state, const MouseInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return false;
    const Point o = offset();
    const Point rel{input.at.x - o.x, input.at.y - o.y};  // as if the panel stood at its anchor
    // The release is checked before the panel test, so a drag can end outside the panel.
    if (input.action == MouseAction::LeftUp && grab_) {
        const Point from = at_;
        at_ = Point{input.at.x - grab_->x, input.at.y - grab_->y};
        grab_.reset();
        log("drag " + point(from) + " to " + point(at_));
        changed();
        return true;
    }
    const Rect panel{at_.x + kPanelRelative.left, at_.y + kPanelRelative.top, at_.x + kPanelRelative.right,
                     at_.y + kPanelRelative.bottom};
    if (!inside(input.at, panel)) return false;
    if (input.action != MouseAction::LeftDown) return true;
    // The close point is tested before the title bar and the cells, so it wins where they overlap.
    if (within(rel, look::kPanelClosePoint, look::kPanelCloseHalf, look::kPanelCloseHalf)) {
        shown_ = false;
        buyerClicks_ = 0;
        closeAt_.reset();
        log("closed");
        changed();
        return true;
    }
    const Rect bar{at_.x + kTitleBarRelative.left, at_.y + kTitleBarRelative.top, at_.x + kTitleBarRelative.right,
                   at_.y + kTitleBarRelative.bottom};
    if (inside(input.at, bar)) {
        grab_ = Point{input.at.x - at_.x, input.at.y - at_.y};
        return true;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Point c = cellAt(static_cast<int>(i));
        if (within(rel, c, look::kItemHalf.x, look::kItemHalf.y)) {
            if (buyerClicks_ > 0) {
                // Counts consecutive presses on one cell, and another cell restarts the count at
                // 1. With buyerClicks_ 2, cell 3 pressed twice and then the control sells cell 3.
                // Cell 3 then cell 4 leaves the count at 1, and the control only logs.
                clicks_ = selected_ == static_cast<int>(i) ? clicks_ + 1 : 1;
                selected_ = static_cast<int>(i);
                log("click cell " + std::to_string(i));
                return true;
            }
            selected_ = static_cast<int>(i);
            armed_ = false;
            log("select cell " + std::to_string(i));
            return true;
        }
    }
    const Point control = controlLow_ ? look::kSaleControlLow : look::kSaleControlHigh;
    const bool onControl = within(rel, control, look::kSaleControlHalf.x, look::kSaleControlHalf.y);
    if (buyerClicks_ > 0 && onControl) {
        if (closeAt_) {
            log("sale control while closing");
        } else if (selected_ && *selected_ < static_cast<int>(items_.size()) && clicks_ >= buyerClicks_) {
            log("sold cell " + std::to_string(*selected_) + " picture " +
                std::to_string(items_[static_cast<std::size_t>(*selected_)]) + " to the buyer");
            // Erasing shifts every later item down one cell.
            items_.erase(items_.begin() + *selected_);
            // The buyer has all it wanted: the game takes a moment to close the panel.
            if (--salesWanted_ <= 0) closeAt_ = state.now + closesAfterMs_;
        } else {
            log("sale control after " + std::to_string(clicks_) + " clicks");
        }
        // Every control press in buyer mode ends the selection, so the next sale needs the full
        // click count again.
        selected_.reset();
        clicks_ = 0;
        changed();
        return true;
    }
    // Arming needs a selection. There is no changed() here, since draw reads neither armed_ nor
    // selected_.
    if (onControl) {
        armed_ = selected_.has_value();
        log(armed_ ? "sale control" : "sale control without item");
        return true;
    }
    // Confirm sells only after an arming control press, and the selection is dropped either way.
    if (within(rel, look::kSaleConfirm, look::kSaleConfirmHalf.x, look::kSaleConfirmHalf.y)) {
        if (armed_ && selected_ && *selected_ < static_cast<int>(items_.size())) {
            log("sold cell " + std::to_string(*selected_) + " picture " +
                std::to_string(items_[static_cast<std::size_t>(*selected_)]));
            items_.erase(items_.begin() + *selected_);
            changed();
        } else {
            log("confirm without sale");
        }
        selected_.reset();
        armed_ = false;
        return true;
    }
    // Any other press inside the panel is consumed.
    return true;
}

// --- MessageBoxLayer ----------------------------------------------------------

namespace {
// Box size, shared by the fill and the hit test.
constexpr int kBoxWidth = 311;
constexpr int kBoxHeight = 70;
}  // namespace

// One box per place: a repeat replaces the old box. Ascending order is kept for draw and mouse.
void MessageBoxLayer::show(int place, int borderLength, std::optional<int> gap) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(boxes_, [&](const Box& b) { return b.place == place; });
    boxes_.push_back(Box{place, borderLength, gap});
    std::sort(boxes_.begin(), boxes_.end(), [](const Box& a, const Box& b) { return a.place < b.place; });
    changed();
}

void MessageBoxLayer::remove(int place) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(boxes_, [&](const Box& b) { return b.place == place; });
    changed();
}

// Places come out in ascending order.
std::vector<int> MessageBoxLayer::places() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> out;
    for (const Box& b : boxes_) out.push_back(b.place);
    return out;
}

void MessageBoxLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lowest place is the newest box and lies on top.
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
        const Point at = look::messageBoxPlace(it->place);
        canvas.fill(at.x, at.y, at.x + kBoxWidth, at.y + kBoxHeight, kMessageBoxGround);
        for (int i = 0; i < it->borderLength; ++i)
            canvas.set(at.x + i, at.y, it->gap == i ? kMessageBoxGround : look::kMessageBoxBorder);
        canvas.fill(at.x + 135, at.y + 14, at.x + 176, at.y + 25, kControlColour);
    }
}

// The ascending loop lets the lowest place, drawn on top, take the click first. Any event inside a
// box is consumed, but only a left press within 100 by 10 of (155,19) from the box corner
// dismisses it. The return right after erase keeps the iterator from being used again.
bool MessageBoxLayer::mouse(ClientState&, const MouseInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it) {
        const Point at = look::messageBoxPlace(it->place);
        if (!inside(input.at, Rect{at.x, at.y, at.x + kBoxWidth, at.y + kBoxHeight})) continue;
        if (input.action == MouseAction::LeftDown && within(input.at, Point{at.x + 155, at.y + 19}, 100, 10)) {
            log("dismissed " + std::to_string(it->place));
            boxes_.erase(it);
            changed();
        }
        return true;
    }
    return false;
}

// --- LowerPanelLayer ----------------------------------------------------------

LowerPanelLayer::LowerPanelLayer(bool shown, int chordsIgnored) : shown_(shown), ignored_(chordsIgnored) {}

void LowerPanelLayer::setShown(bool shown, int chordsIgnored) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_ = shown;
    ignored_ = chordsIgnored;
    changed();
}

bool LowerPanelLayer::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

void LowerPanelLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return;
    canvas.fill(0, 410, 640, 480, kLowerGround);
    for (int x : look::kLowerPanelColumns)
        for (const look::ColumnPixel& edge : look::kLowerPanelEdge) canvas.set(x, edge.y, edge.colour);
}

// Alt state is tracked, and Alt events always return false, so other layers can see them too.
bool LowerPanelLayer::key(ClientState&, const KeyInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (input.virtualKey == look::kVkAlt) {
        altDown_ = !input.up;
        return false;
    }
    // Only a C key-down while Alt is held counts as the chord.
    if (input.virtualKey != look::kVkC || input.up || !altDown_) return false;
    if (!shown_) return false;
    // Ignored chords count down only while the panel is shown.
    if (ignored_ > 0) {
        --ignored_;
        log("Alt+C ignored");
        return true;
    }
    shown_ = false;
    log("closed by Alt+C");
    changed();
    return true;
}

// --- PromptLayer --------------------------------------------------------------

PromptLayer::PromptLayer(bool rightPlace) : right_(rightPlace) {}

bool PromptLayer::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

void PromptLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return;
    // right_ selects the second mark set, otherwise the first.
    for (const Point& at : look::kPromptMarks[right_ ? 1 : 0]) canvas.set(at.x, at.y, look::kPromptMark);
}

bool PromptLayer::mouse(ClientState&, const MouseInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swallows the release that follows the closing press, so it does not reach other layers.
    if (input.action == MouseAction::LeftUp && pressed_) {
        pressed_ = false;
        return true;
    }
    if (!shown_ || input.action != MouseAction::LeftDown) return false;
    if (!within(input.at, look::kPromptClose, look::kPromptCloseHalf, look::kPromptCloseHalf)) return false;
    shown_ = false;
    pressed_ = true;
    log("closed at " + point(input.at));
    changed();
    return true;
}

// --- ItemBagLayer -------------------------------------------------------------

namespace {
// Relative to the strip's first pixel.
constexpr Rect kBagRelative{-108, -8, 162, 446};
constexpr Rect kBagBarRelative{-104, -6, 160, 7};
}  // namespace

// boxes_ may be null; using an item then shows no box.
ItemBagLayer::ItemBagLayer(MessageBoxLayer* boxes) : boxes_(boxes) {}

void ItemBagLayer::setItem(int row, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    row_ = row;
    count_ = count;
    changed();
}

int ItemBagLayer::itemCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// Takes effect at the next opening, not on a bag already shown.
void ItemBagLayer::openNextAt(Point stripAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    nextAt_ = stripAt;
}

void ItemBagLayer::setShown(bool shown) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a change from hidden to shown moves the bag.
    if (shown && !shown_) at_ = nextAt_;
    shown_ = shown;
    changed();
}

bool ItemBagLayer::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

Point ItemBagLayer::stripAt() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return at_;
}

void ItemBagLayer::ignoreUses(int clicks) {
    std::lock_guard<std::mutex> lock(mutex_);
    ignored_ = clicks;
}

void ItemBagLayer::ignoreChords(int chords) {
    std::lock_guard<std::mutex> lock(mutex_);
    chordsIgnored_ = chords;
}

void ItemBagLayer::setOnUse(std::function<bool()> onUse) {
    std::lock_guard<std::mutex> lock(mutex_);
    onUse_ = std::move(onUse);
}

Point ItemBagLayer::itemAt() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return itemAtLocked();
}

// row_ is 1-based: row 1 sits at kBagFirstRow.
Point ItemBagLayer::itemAtLocked() const {
    const int top = at_.y + look::kBagFirstRow.y + look::kBagRowPitch * (row_ - 1);
    return Point{at_.x + look::kBagFirstRow.x + look::kBagItemInRow.x, top + look::kBagItemInRow.y};
}

void ItemBagLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return;
    canvas.fill(at_.x + kBagRelative.left, at_.y + kBagRelative.top, at_.x + kBagRelative.right,
                at_.y + kBagRelative.bottom, kBagGround);
    canvas.fill(at_.x + kBagBarRelative.left, at_.y + kBagBarRelative.top, at_.x + kBagBarRelative.right,
                at_.y + kBagBarRelative.bottom, kBagBar);
    const auto strip = embedded::bagTitleStrip();
    // The strip holds 3 bytes per pixel; drawing stops at kBagStripPixels or when the data runs
    // short, whichever comes first.
    for (int i = 0; i < look::kBagStripPixels && static_cast<std::size_t>(3 * i + 2) < strip.size(); ++i) {
        const auto k = static_cast<std::size_t>(3 * i);
        canvas.set(at_.x + i, at_.y, bgr(strip[k], strip[k + 1], strip[k + 2]));
    }
    for (int row = 0; row < look::kBagRowCount; ++row) {
        const int left = at_.x + look::kBagFirstRow.x;
        const int top = at_.y + look::kBagFirstRow.y + look::kBagRowPitch * row;
        canvas.fill(left, top, left + 253, top + look::kBagRowHeight, kBagRowGround);
    }
    // The item is drawn only for a row in range and a positive count.
    if (row_ < 1 || row_ > look::kBagRowCount || count_ <= 0) return;
    const Point item = itemAtLocked();
    drawBmp(canvas, embedded::bagItemBmp(), item.x, item.y);
    canvas.set(item.x + look::kBagItemName.at.x, item.y + look::kBagItemName.at.y, look::kBagItemName.colour);
    canvas.set(item.x + look::kBagItemCount.at.x, item.y + look::kBagItemCount.at.y, look::kBagItemCount.colour);
}

bool ItemBagLayer::mouse(ClientState&, const MouseInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_) return false;
    if (input.action == MouseAction::LeftUp && grab_) {
        const Point from = at_;
        at_ = Point{input.at.x - grab_->x, input.at.y - grab_->y};
        grab_.reset();
        log("drag " + point(from) + " to " + point(at_));
        changed();
        return true;
    }
    // Bag-relative coordinates, tested against the same half-open kBagRelative that draw fills.
    const Point rel{input.at.x - at_.x, input.at.y - at_.y};
    if (!inside(rel, kBagRelative)) return false;
    if (input.action == MouseAction::LeftDown && inside(rel, kBagBarRelative)) {
        grab_ = rel;
        log("grip " + point(rel));
        return true;
    }
    if (input.action == MouseAction::RightDown && row_ >= 1 && count_ > 0) {
        const Point item = itemAtLocked();
        const Point centre{item.x + look::kBagItemClickCentre.x, item.y + look::kBagItemClickCentre.y};
        if (within(input.at, centre, look::kBagItemClickHalf.x, look::kBagItemClickHalf.y)) {
            if (ignored_ > 0) {
                --ignored_;
                log("use ignored");
                return true;
            }
            // Without onUse_, every use spends one item; onUse_ returning false keeps the count. A
            // box at place 0 is shown either way.
            if (!onUse_ || onUse_()) {
                --count_;
                log("used, " + std::to_string(count_) + " left");
            } else {
                log("used, kept");
            }
            if (boxes_) boxes_->show(0);
            changed();
        }
    }
    return true;
}

bool ItemBagLayer::key(ClientState&, const KeyInput& input) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (input.virtualKey == look::kVkAlt) {
        altDown_ = !input.up;
        return false;
    }
    if (input.virtualKey != look::kVkE || input.up || !altDown_) return false;
    // A negative count ignores every chord, and a positive count counts down.
    if (chordsIgnored_ != 0) {
        if (chordsIgnored_ > 0) --chordsIgnored_;
        log("chord ignored");
        return true;
    }
    shown_ = !shown_;
    // Each opening by the chord uses nextAt_, so a place reached by dragging is not kept.
    if (shown_) at_ = nextAt_;
    grab_.reset();
    log(shown_ ? "opened at " + point(at_) : std::string("closed"));
    changed();
    return true;
}

}  // namespace fr::sim
