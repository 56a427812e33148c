/*
 * Models one game window's client area. Every public method takes the one mutex, so host input,
 * clock steps and drawing never interleave. A mouse move sets the game cursor to the message point
 * plus the offset, either at once or through the pending queue that advanceTo drains once the lag
 * has passed. Button and key input go to the layers from the top down until one takes it. Each
 * input lands in the journal and the sink, and revision grows on each change so a host knows when
 * to draw again.
 */
#include "sim/game_client.h"

#include <cstdio>

namespace fr::sim {

namespace {

constexpr std::uint32_t kWmMouseMove = 0x0200;
constexpr std::uint32_t kWmLButtonDown = 0x0201;
constexpr std::uint32_t kWmLButtonUp = 0x0202;
constexpr std::uint32_t kWmRButtonDown = 0x0204;
constexpr std::uint32_t kWmRButtonUp = 0x0205;
constexpr std::uint32_t kWmMButtonDown = 0x0207;
constexpr std::uint32_t kWmMButtonUp = 0x0208;
constexpr std::uint32_t kWmMouseWheel = 0x020A;

// x is the low word and y the high word, each read as signed 16 bits so points left of or above
// the client stay negative: lParam 0xFFFF0005 gives (5, -1).
Point unpack(std::uint32_t lParam) {
    return Point{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>(lParam >> 16)};
}

// Returns false for any message that is no button or wheel, mouse moves included, so the caller
// skips layer dispatch for them. The wheel delta is the signed high word of wParam: 0xFF880000
// gives -120, so WheelBack; a delta of zero also counts as back.
bool buttonAction(std::uint32_t message, std::uint32_t wParam, MouseAction& out) {
    switch (message) {
        case kWmLButtonDown:
            out = MouseAction::LeftDown;
            return true;
        case kWmLButtonUp:
            out = MouseAction::LeftUp;
            return true;
        case kWmRButtonDown:
            out = MouseAction::RightDown;
            return true;
        case kWmRButtonUp:
            out = MouseAction::RightUp;
            return true;
        case kWmMButtonDown:
            out = MouseAction::MiddleDown;
            return true;
        case kWmMButtonUp:
            out = MouseAction::MiddleUp;
            return true;
        case kWmMouseWheel:
            out = static_cast<std::int16_t>(wParam >> 16) > 0 ? MouseAction::WheelForward : MouseAction::WheelBack;
            return true;
        default:
            return false;
    }
}

// The calibration colours, blue, green, red.
constexpr ColorRef kCalibrationFirst = bgr(152, 240, 224);
constexpr ColorRef kCalibrationSecond = bgr(176, 156, 88);
constexpr ColorRef kSpriteEdge = bgr(20, 24, 28);
constexpr ColorRef kSpriteFill = bgr(70, 110, 150);

}  // namespace

// A line longer than the 160-byte buffer is cut short by snprintf. Any kind other than Mouse or
// Landed is formatted as a key entry.
std::string formatJournalEntry(const JournalEntry& e) {
    char line[160];
    if (e.kind == JournalEntry::Kind::Mouse) {
        std::snprintf(line, sizeof line, "t=%u mouse msg=0x%04X wp=0x%08X lp=0x%08X cursor=%d,%d enabled=%d fg=%d",
                      e.time, e.message, e.wParam, e.lParam, e.cursor.x, e.cursor.y, e.enabled ? 1 : 0,
                      e.foreground ? 1 : 0);
    } else if (e.kind == JournalEntry::Kind::Landed) {
        std::snprintf(line, sizeof line, "t=%u landed cursor=%d,%d", e.time, e.cursor.x, e.cursor.y);
    } else {
        std::snprintf(line, sizeof line, "t=%u key vk=0x%02X %s cursor=%d,%d enabled=%d fg=%d", e.time,
                      static_cast<unsigned>(e.virtualKey), e.up ? "up" : "down", e.cursor.x, e.cursor.y,
                      e.enabled ? 1 : 0, e.foreground ? 1 : 0);
    }
    return line;
}

// Only the cursor point itself is tested against the canvas here, not the sprite's pixels.
void drawCursorSprite(Canvas& canvas, Point at) {
    if (!canvas.contains(at.x, at.y)) return;
    // An arrow that widens downwards, its edge dark; the calibration pair sits
    // inside it at (16, 16) and shows nowhere else.
    for (int dy = 10; dy <= 27; ++dy) {
        // Row dy holds dy - 8 pixels from dx 10, so the arrow starts 2 wide at dy 10 and ends 19
        // wide at dy 27, which is drawn wholly as edge.
        const int width = dy - 10 + 2;
        for (int dx = 10; dx < 10 + width; ++dx) {
            const bool edge = dx == 10 || dx == 10 + width - 1 || dy == 27;
            canvas.set(at.x + dx, at.y + dy, edge ? kSpriteEdge : kSpriteFill);
        }
    }
    // At dy 16 the row spans dx 10 to 17, so the pair overwrites one fill pixel at dx 16 and the
    // right edge pixel at dx 17.
    canvas.set(at.x + kCursorSpriteOffset, at.y + kCursorSpriteOffset, kCalibrationFirst);
    canvas.set(at.x + kCursorSpriteOffset + 1, at.y + kCursorSpriteOffset, kCalibrationSecond);
}

void BackgroundLayer::draw(Canvas& canvas, const ClientState&) const {
    // A quiet ground with a coarse grid, so a picture of the screen shows where things are.
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            // On a 640 x 480 canvas this gives grid lines at x 0, 80 … 560 and y 0, 80 … 400.
            const bool grid = x % 80 == 0 || y % 80 == 0;
            canvas.set(x, y, grid ? bgr(64, 84, 70) : bgr(48, 66, 54));
        }
    }
}

GameClient::GameClient() {
    // Added in the constructor so the ground is always the bottom layer, under every layer
    // addLayer stacks later.
    layers_.push_back(std::make_unique<BackgroundLayer>());
}

void GameClient::addLayer(std::unique_ptr<Layer> layer) {
    std::lock_guard<std::mutex> lock(mutex_);
    layers_.push_back(std::move(layer));
    ++revision_;
}

void GameClient::mouseMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam, const HostView& host) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before dispatch, so layers handling this input see the host's time and enabled state.
    state_.now = host.now;
    state_.enabled = host.enabled;
    if (message == kWmMouseMove) {
        const Point p = unpack(lParam);
        const Point to{p.x + offset_.x, p.y + offset_.y};
        // Queued moves keep their order and land in advanceTo; until then buttons act at the old
        // cursor point.
        if (lagMs_ > 0) {
            pending_.push_back(PendingMove{host.now + static_cast<std::uint32_t>(lagMs_), to});
        } else {
            state_.cursor = to;
            ++revision_;
        }
    } else {
        MouseAction action;
        if (buttonAction(message, wParam, action)) {
            // The game acts where its own cursor stands, whatever point the message carries.
            const MouseInput input{action, state_.cursor};
            // Walks from the top layer down; the first layer that takes the input stops the walk,
            // and only then does revision grow.
            for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
                if ((*it)->mouse(state_, input)) {
                    ++revision_;
                    break;
                }
            }
        }
    }
    // Every message is journalled, including ones no layer took or that buttonAction did not know,
    // with the cursor as it stands after handling.
    JournalEntry e;
    e.kind = JournalEntry::Kind::Mouse;
    e.time = host.now;
    e.message = message;
    e.wParam = wParam;
    e.lParam = lParam;
    e.cursor = state_.cursor;
    e.enabled = host.enabled;
    e.foreground = host.foreground;
    record(e);
}

void GameClient::key(int virtualKey, bool up, const HostView& host) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.now = host.now;
    state_.enabled = host.enabled;
    const KeyInput input{virtualKey, up};
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
        if ((*it)->key(state_, input)) {
            ++revision_;
            break;
        }
    }
    JournalEntry e;
    e.kind = JournalEntry::Kind::Key;
    e.time = host.now;
    e.virtualKey = virtualKey;
    e.up = up;
    e.cursor = state_.cursor;
    e.enabled = host.enabled;
    e.foreground = host.foreground;
    record(e);
}

void GameClient::applyDueMoves(std::uint32_t now) {
    // The signed difference keeps working when the 32-bit millisecond clock wraps: due 0xFFFFFFF0
    // and now 0x10 give 0x20, so the move is due. Several moves may land in one frame, and each is
    // journalled as Landed.
    while (!pending_.empty() && static_cast<std::int32_t>(now - pending_.front().due) >= 0) {
        state_.cursor = pending_.front().to;
        pending_.pop_front();
        ++revision_;
        JournalEntry e;
        e.kind = JournalEntry::Kind::Landed;
        e.time = now;
        e.cursor = state_.cursor;
        e.enabled = state_.enabled;
        record(e);
    }
}

void GameClient::advanceTo(std::uint32_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.now = now;
    applyDueMoves(now);
    if (hiddenFrames_ > 0) {
        --hiddenFrames_;
        // Revision grows as the count reaches zero, so the host redraws to show the cursor again.
        if (hiddenFrames_ == 0) ++revision_;
    }
    if (hiddenForTime_ && static_cast<std::int32_t>(now - hiddenUntil_) >= 0) {
        hiddenForTime_ = false;
        ++revision_;
    }
    // Every layer steps each frame, bottom first, and each layer that reports a change bumps
    // revision once.
    for (auto& layer : layers_) {
        if (layer->step(state_)) ++revision_;
    }
}

void GameClient::draw(Canvas& canvas) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& layer : layers_) layer->draw(canvas, state_);
    // Drawn after all layers, so the cursor sprite stays above every layer.
    if (hiddenFrames_ == 0 && !hiddenForTime_ && state_.cursorShown) drawCursorSprite(canvas, state_.cursor);
}

std::uint64_t GameClient::revision() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return revision_;
}

void GameClient::setCursorOffset(Point offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    offset_ = offset;
}

void GameClient::setCursorLag(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative lag counts as none; moves already queued keep their due times.
    lagMs_ = ms < 0 ? 0 : ms;
}

void GameClient::hideCursorForFrames(int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    hiddenFrames_ = frames < 0 ? 0 : frames;
    ++revision_;
}

void GameClient::hideCursorFor(std::uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    hiddenForTime_ = true;
    // Measured from the last time an input or advanceTo gave, not from the host's current clock.
    hiddenUntil_ = state_.now + ms;
    ++revision_;
}

void GameClient::setJournalLimit(std::size_t entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    journalLimit_ = entries;
}

Point GameClient::cursor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_.cursor;
}

bool GameClient::cursorDrawn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike draw, this also requires the cursor point inside the 640 x 480 client.
    return hiddenFrames_ == 0 && !hiddenForTime_ && state_.cursorShown && state_.cursor.x >= 0 &&
           state_.cursor.y >= 0 && state_.cursor.x < kClientWidth && state_.cursor.y < kClientHeight;
}

std::vector<JournalEntry> GameClient::journal() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return journal_;
}

void GameClient::setJournalSink(std::function<void(const JournalEntry&)> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

void GameClient::record(JournalEntry e) {
    journal_.push_back(e);
    // Trimmed by halves, so a long run pays little for it.
    if (journalLimit_ != 0 && journal_.size() >= 2 * journalLimit_)
        journal_.erase(journal_.begin(), journal_.end() - static_cast<std::ptrdiff_t>(journalLimit_));
    // The sink runs while the client's mutex is held, so it must not call the client's locking
    // methods.
    if (sink_) sink_(e);
}

}  // namespace fr::sim
