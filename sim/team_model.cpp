/*
 * Keeps one fishing team's state in a single model that all of the team's windows share, and shows
 * it in each window through a TeamLayer. The window's other layers report item uses, route dialog
 * answers and regroup choices to the model, and the knobs change its state. Each frame, a window's
 * TeamLayer::step calls take, which returns the changes waiting for that window and a Look worked
 * out from the shared flags. The layer then applies those changes to the window's own layers and
 * draws the bar, the notices, the button and the menu from the Look. The model holds its lock
 * while logging through a layer's note, so a layer never calls into the model while holding its
 * own lock.
 */
#include "sim/team_model.h"

#include <cstdlib>

#include "sim/fishing_game.h"
#include "sim/fishing_layers.h"

namespace fr::sim {

namespace {

// --- The team as the game draws it -------------------------------------------
// The team bar, drawn with its marks while the team does not fish; its corner
// pixel shows whenever the window's character is in a team.
constexpr Rect kTeamBar{360, 33, 418, 53};
constexpr ColorRef kTeamBarGround = bgr(40, 56, 72);
constexpr look::LookPixel kTeamMarks[] = {
    {{366, 45}, bgr(224, 252, 248)}, {{367, 45}, bgr(48, 120, 56)},   {{390, 49}, bgr(224, 252, 248)},
    {{412, 45}, bgr(48, 120, 56)},   {{413, 45}, bgr(224, 252, 248)},
};
// Drawn whenever the window is in the team, even when the bar and its marks are not drawn.
constexpr look::LookPixel kTeamBarCorner{{414, 36}, bgr(224, 252, 248)};
// The bar at its right-hand place, where it stands once the game has ended the
// fishing by itself: 157 pixels right and 2 lower, its middle mark one pixel
// less far right. The corner pixel above stays where it is.
constexpr Rect kTeamBarRight{517, 35, 575, 55};
// Each mark is the matching kTeamMarks pixel moved 157 right and 2 down, for example (366,45) to
// (523,47), except the middle one: (390,49) goes to (546,51).
constexpr look::LookPixel kTeamMarksRight[] = {
    {{523, 47}, bgr(224, 252, 248)}, {{524, 47}, bgr(48, 120, 56)},   {{546, 51}, bgr(224, 252, 248)},
    {{569, 47}, bgr(48, 120, 56)},   {{570, 47}, bgr(224, 252, 248)},
};

// The notices right of the bar share their frame's left edge (light, then
// dark); the team's call is narrow, the leader's leaving wide.
constexpr int kNoticeLeft = 420;
// The notices use top and bottom as a half-open range, so rows 35 to 50 are drawn; the call notice
// spans columns 420 to 455 and the leader's leaving notice 420 to 489.
constexpr int kNoticeTop = 35;
constexpr int kNoticeBottom = 51;
constexpr int kCallRight = 455;
constexpr int kLeaderLeftRight = 489;
constexpr ColorRef kNoticeLight = bgr(200, 236, 240);
constexpr ColorRef kNoticeDarkLeft = bgr(72, 108, 32);
constexpr ColorRef kNoticeDarkRight = bgr(72, 108, 40);
constexpr ColorRef kCallGround = bgr(96, 64, 40);
constexpr ColorRef kLeaderLeftGround = bgr(32, 32, 120);

// The team button above the team's view, and its menu with the regroup entry.
constexpr Point kTeamButton{623, -15};  // y from the view's top
// The button covers the centre ±8 by ±6, both ends included, which is 17 by 13 pixels; draw fills
// it with right and bottom plus one, and within tests it with <=.
constexpr int kTeamButtonHalfW = 8, kTeamButtonHalfH = 6;
// The mouse test treats this rectangle as half-open, like the fill in draw.
constexpr Rect kTeamMenu{196, 226, 346, 302};  // ys from the view's top
constexpr Point kRegroupEntry{271, 268};
constexpr int kRegroupEntryHalfW = 15, kRegroupEntryHalfH = 6;
constexpr ColorRef kButtonFace = bgr(110, 130, 150);
constexpr ColorRef kMenuGround = bgr(60, 48, 36);
constexpr ColorRef kEntryFace = bgr(90, 110, 120);

// The notice that answers a use of the bag item, at the lowest message box place.
constexpr int kNoticePlace = 0;
// The notice is removed by step on the first frame 1000 ms or more after the use.
constexpr std::uint32_t kNoticeMs = 1000;

// Where the team fishes on each fishing map (map coordinates, both ends included).
struct FishingSpot {
    int map;
    int left, right, bottom, top;
};
// Map 9's spot is x 207 to 214 and y 62 to 69, which holds that map's start point (210,65).
constexpr FishingSpot kFishingSpots[] = {{9, 207, 214, 62, 69}, {5, 60, 68, 84, 91}};

// The lines the message area shows when the team's view opens.
constexpr int kFreshLines = 4;

// Both ends are inclusive: a point 8 right and 6 up of the centre still counts.
bool within(Point p, Point centre, int halfW, int halfH) {
    return std::abs(p.x - centre.x) <= halfW && std::abs(p.y - centre.y) <= halfH;
}

// Fills the ground first, then draws a two-pixel frame on each edge, row by row; right is the last
// column drawn.
void drawNotice(Canvas& canvas, int right, ColorRef ground, ColorRef darkRight) {
    canvas.fill(kNoticeLeft, kNoticeTop, right + 1, kNoticeBottom, ground);
    for (int y = kNoticeTop; y < kNoticeBottom; ++y) {
        canvas.set(kNoticeLeft, y, kNoticeLight);
        canvas.set(kNoticeLeft + 1, y, kNoticeDarkLeft);
        canvas.set(right - 1, y, darkRight);
        canvas.set(right, y, kNoticeLight);
    }
}

}  // namespace

// --- TeamModel -------------------------------------------------------------------

TeamModel::TeamModel(int map) : map_(map) {}

// The index is the window's place in windows_, so the first window added becomes the leader. A
// window that joins while the team fishes counts its item as new, so using it later does not count
// as handing it in. The model keeps only the raw layer pointer; the returned unique_ptr goes to
// the window's client.
std::unique_ptr<TeamLayer> TeamModel::addWindow(const WindowParts& parts) {
    std::lock_guard<std::mutex> hold(mutex_);
    const int index = static_cast<int>(windows_.size());
    auto layer = std::make_unique<TeamLayer>(*this, index, parts);
    Window w;
    w.layer = layer.get();
    w.leader = index == 0;
    w.newItem = fishing_;
    windows_.push_back(std::move(w));
    return layer;
}

void TeamModel::tell(Window& w, const std::string& line) {
    w.layer->note(line);
}

bool TeamModel::atFishingSpot(Point at) const {
    // Only the first spot listed for map_ decides; any other map has no spot, so the leader's use
    // never opens fishing there.
    for (const FishingSpot& s : kFishingSpots)
        if (s.map == map_) return at.x >= s.left && at.x <= s.right && at.y >= s.bottom && at.y <= s.top;
    return false;
}

bool TeamModel::everyMemberHandedIn() const {
    // The leader and windows out of the team are skipped, so a team with no members counts as all
    // handed in.
    for (const Window& w : windows_)
        if (!w.leader && w.inTeam && !w.handedIn) return false;
    return true;
}

// The caller holds mutex_. Every window's roundToEnd is cleared, but the hand-in state and the
// fresh message area are reset only for windows still in the team.
void TeamModel::openLocked() {
    fishing_ = true;
    called_ = false;
    talked_ = false;
    timeUp_ = false;
    ++openings_;
    for (Window& w : windows_) {
        w.roundToEnd = false;
        if (!w.inTeam) continue;
        w.handedIn = false;
        w.pending.freshMessages = true;
        tell(w, "fishing opened");
    }
}

bool TeamModel::itemUsed(int window, Point at) {
    std::lock_guard<std::mutex> hold(mutex_);
    Window& w = windows_.at(static_cast<std::size_t>(window));
    w.pending.notice = true;
    // Only an old item is taken, and its use is the member's report. Any use while the team
    // fishes, or by a member, keeps a new item. The leader's new item opens fishing only when all
    // three checks pass, in this order: route NPC talked to, on the spot, every member handed in.
    if (!w.newItem) {
        w.handedIn = true;
        tell(w, "item handed in");
        return true;
    }
    if (!w.leader || fishing_) {
        tell(w, "item used, kept");
    } else if (!talked_) {
        tell(w, "item used, kept: the route NPC not talked to");
    } else if (!atFishingSpot(at)) {
        tell(w, "item used, kept: not on the fishing spot");
    } else if (!everyMemberHandedIn()) {
        tell(w, "item used, kept: a member has not reported");
    } else {
        tell(w, "item used on the fishing spot");
        openLocked();
    }
    return false;
}

// Any window that answers gets a new item, but only the leader's answer counts as the talk and
// opens the route dialog in the members' windows that are still in the team.
void TeamModel::routeDialogAnswered(int window) {
    std::lock_guard<std::mutex> hold(mutex_);
    Window& w = windows_.at(static_cast<std::size_t>(window));
    w.newItem = true;
    w.pending.giveItem = true;
    if (!w.leader) {
        tell(w, "route dialog answered, new item");
        return;
    }
    talked_ = true;
    tell(w, "talked to the route NPC, new item");
    for (Window& m : windows_) {
        if (m.leader || !m.inTeam) continue;
        m.pending.openDialog = true;
        tell(m, "route dialog opened");
    }
}

void TeamModel::regroupChosen(int window) {
    std::lock_guard<std::mutex> hold(mutex_);
    Window& w = windows_.at(static_cast<std::size_t>(window));
    if (!w.leader) {
        tell(w, "regroup refused: not the leader");
        return;
    }
    gathering_ = false;
    called_ = true;
    ++regroups_;
    // After endFishing, fishing_, talked_ and the items are already reset, so this branch only
    // ends the rounds still waiting. timeUp_ stays set, so the bar keeps its right-hand place.
    if (timeUp_) {
        // The fishing is over already: the hand-ins since then count for this
        // regroup, and the screens still open close now.
        for (Window& m : windows_) {
            if (!m.inTeam) continue;
            m.roundToEnd = false;
            tell(m, "the leader's call");
        }
        return;
    }
    fishing_ = false;
    talked_ = false;
    for (Window& m : windows_) {
        if (!m.inTeam) continue;
        m.newItem = false;
        m.handedIn = false;
        tell(m, "fishing closed by the leader's call");
    }
}

void TeamModel::endFishing() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Does nothing unless the team fishes, so a second call cannot set roundToEnd again.
    if (!fishing_) return;
    fishing_ = false;
    gathering_ = false;
    talked_ = false;
    timeUp_ = true;
    for (Window& w : windows_) {
        if (!w.inTeam) continue;
        w.newItem = false;
        w.handedIn = false;
        // Keeps each window's fishing screens open until take sees that its round is over.
        w.roundToEnd = true;
        tell(w, "fishing time up");
    }
}

void TeamModel::callTeam() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Stays set until the leader's regroup clears it, even across later openings.
    gathering_ = true;
    for (Window& w : windows_)
        if (w.inTeam) tell(w, "the team called together");
}

void TeamModel::leaderLeaves() {
    std::lock_guard<std::mutex> hold(mutex_);
    leaderLeft_ = true;
    for (Window& w : windows_) {
        if (w.leader) {
            tell(w, "left the team");
        } else if (w.inTeam) {
            // Members leave the team, so any later item use, call or opening skips them; the
            // leader stays in the team.
            w.inTeam = false;
            tell(w, "the leader left");
        }
    }
}

void TeamModel::openFishing() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Marking every in-team item as new means that no use while fishing counts as a hand-in.
    for (Window& w : windows_) w.newItem = w.inTeam;
    openLocked();
}

bool TeamModel::fishing() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return fishing_;
}

int TeamModel::openings() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return openings_;
}

int TeamModel::regroups() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return regroups_;
}

int TeamModel::handedIn() const {
    std::lock_guard<std::mutex> hold(mutex_);
    int n = 0;
    for (const Window& w : windows_) n += !w.leader && w.inTeam && w.handedIn ? 1 : 0;
    return n;
}

// Example: after the leader's call, a member in the team that is not fishing gets marks true and
// called true. After endFishing, a window whose round still runs keeps fishing true, with no
// marks, until take clears roundToEnd.
TeamModel::Look TeamModel::lookOf(const Window& w) const {
    Look l;
    l.inTeam = w.inTeam;
    l.fishing = w.inTeam && (fishing_ || w.roundToEnd);
    l.marks = w.inTeam && !l.fishing;
    l.marksRight = l.marks && timeUp_;
    l.called = w.inTeam && (gathering_ || (!w.leader && called_ && !fishing_));
    l.leaderLeft = !w.leader && leaderLeft_;
    return l;
}

TeamModel::Frame TeamModel::take(int window, bool roundOn) {
    std::lock_guard<std::mutex> hold(mutex_);
    Window& w = windows_.at(static_cast<std::size_t>(window));
    // roundOn comes from the caller, read before this lock is taken. Once the round is over, the
    // screens close on this frame's look.
    if (w.roundToEnd && !roundOn) {
        w.roundToEnd = false;
        tell(w, "fishing closed: time up");
    }
    // Hands over the waiting changes once; resetting pending stops the next frame from applying
    // them again.
    Frame f = std::move(w.pending);
    w.pending = Frame{};
    f.look = lookOf(w);
    return f;
}

// --- TeamLayer -------------------------------------------------------------------

TeamLayer::TeamLayer(TeamModel& model, int index, const TeamModel::WindowParts& parts)
    : model_(model), index_(index), parts_(parts) {}

void TeamLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> hold(mutex_);
    // The right-hand bar takes the place of the usual one; the leader's leaving notice covers the
    // call.
    if (look_.marks && look_.marksRight) {
        canvas.fill(kTeamBarRight.left, kTeamBarRight.top, kTeamBarRight.right, kTeamBarRight.bottom, kTeamBarGround);
        for (const look::LookPixel& m : kTeamMarksRight) canvas.set(m.at.x, m.at.y, m.colour);
    } else if (look_.marks) {
        canvas.fill(kTeamBar.left, kTeamBar.top, kTeamBar.right, kTeamBar.bottom, kTeamBarGround);
        for (const look::LookPixel& m : kTeamMarks) canvas.set(m.at.x, m.at.y, m.colour);
    }
    if (look_.inTeam) canvas.set(kTeamBarCorner.at.x, kTeamBarCorner.at.y, kTeamBarCorner.colour);
    if (look_.leaderLeft) {
        drawNotice(canvas, kLeaderLeftRight, kLeaderLeftGround, kNoticeDarkLeft);
    } else if (look_.called) {
        drawNotice(canvas, kCallRight, kCallGround, kNoticeDarkRight);
    }
    const int top = parts_.viewTop;
    canvas.fill(kTeamButton.x - kTeamButtonHalfW, top + kTeamButton.y - kTeamButtonHalfH,
                kTeamButton.x + kTeamButtonHalfW + 1, top + kTeamButton.y + kTeamButtonHalfH + 1, kButtonFace);
    if (menuOpen_) {
        canvas.fill(kTeamMenu.left, top + kTeamMenu.top, kTeamMenu.right, top + kTeamMenu.bottom, kMenuGround);
        canvas.fill(kRegroupEntry.x - kRegroupEntryHalfW, top + kRegroupEntry.y - kRegroupEntryHalfH,
                    kRegroupEntry.x + kRegroupEntryHalfW + 1, top + kRegroupEntry.y + kRegroupEntryHalfH + 1,
                    kEntryFace);
    }
}

bool TeamLayer::mouse(ClientState&, const MouseInput& input) {
    bool regroup = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // A release is taken only when this layer took the matching press.
        if (input.action == MouseAction::LeftUp && pressed_) {
            pressed_ = false;
            return true;
        }
        if (input.action != MouseAction::LeftDown) return false;
        const int top = parts_.viewTop;
        if (menuOpen_) {
            // Any click closes the menu; the one on the entry chooses it.
            menuOpen_ = false;
            changed();
            const Point entry{kRegroupEntry.x, top + kRegroupEntry.y};
            if (within(input.at, entry, kRegroupEntryHalfW, kRegroupEntryHalfH)) {
                log("regroup chosen");
                regroup = true;
            } else {
                log("team menu closed");
                const bool onMenu = input.at.x >= kTeamMenu.left && input.at.x < kTeamMenu.right &&
                                    input.at.y >= top + kTeamMenu.top && input.at.y < top + kTeamMenu.bottom;
                // A click outside the menu closes it but goes on to the layers below; a click on
                // it is taken.
                if (!onMenu) return false;
            }
        } else if (within(input.at, Point{kTeamButton.x, top + kTeamButton.y}, kTeamButtonHalfW, kTeamButtonHalfH)) {
            menuOpen_ = true;
            log("team menu opened");
            changed();
        } else {
            return false;
        }
        pressed_ = true;
    }
    // Called after this layer's lock is released, because the model logs back through note, which
    // takes that lock.
    if (regroup) model_.regroupChosen(index_);
    return true;
}

void TeamLayer::note(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    log(line);
}

bool TeamLayer::step(ClientState& state) {
    // Asked before the model's lock is taken: the game layer takes its own.
    const bool roundOn = parts_.game != nullptr && parts_.game->roundOn();
    const TeamModel::Frame f = model_.take(index_, roundOn);
    bool lookChanged = false;
    bool screensClosed = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!(look_ == f.look)) {
            if (f.look.fishing != look_.fishing) log(f.look.fishing ? "fishing shown" : "fishing hidden");
            // The fishing screens closing, by a call or by time up, also takes away the panel's
            // result dialog.
            screensClosed = look_.fishing && !f.look.fishing;
            look_ = f.look;
            lookChanged = true;
        }
    }
    // Stored in an atomic so that other code can read fishingShown without this layer's lock.
    fishingShown_.store(f.look.fishing);
    // The team's changes to the window's own layers, made without this
    // layer's lock: those layers take their own.
    if (f.openDialog && parts_.dialogs != nullptr) {
        OptionDialogLayer::Dialog d;
        d.options = 0;
        d.routePair = parts_.routePair;
        parts_.dialogs->open(d);
    }
    // Puts one item back into the configured bag row.
    if (f.giveItem && parts_.bag != nullptr) parts_.bag->setItem(parts_.bagRow, 1);
    if (screensClosed && parts_.panel != nullptr) parts_.panel->showResultDialog(false);
    if (f.freshMessages && parts_.game != nullptr) parts_.game->writeWelcome(kFreshLines);
    if (parts_.boxes != nullptr) {
        if (f.notice) {
            parts_.boxes->show(kNoticePlace);
            noticeUntil_ = state.now + kNoticeMs;
        } else if (noticeUntil_ && static_cast<std::int32_t>(state.now - *noticeUntil_) >= 0) {
            parts_.boxes->remove(kNoticePlace);
            noticeUntil_.reset();
        }
    }
    // Reports a redraw when the base layer's step does or when the look changed.
    return WorldLayer::step(state) || lookChanged;
}

}  // namespace fr::sim
