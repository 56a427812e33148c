/*
 * Turns mouse kinds into window messages and key presses into platform key events. Every pressed
 * button or key is kept in a Held guard, so it is released on the normal path and also when a stop
 * unwinds through the hold. Clicks at the cursor send their messages at (0, 0) and rely on where
 * the game's cursor already stands. keyTap is built from keyDown and keyUp, and pressKeyChord
 * wraps a tap in a held modifier.
 */
#include "game/input.h"

namespace fr {

namespace {

// Middle-button down messages carry this flag in wParam; the up message carries 0.
constexpr std::uint32_t kMkMButton = 0x0010;
constexpr std::uint32_t kWheelForwardWParam = 0x00780010;
constexpr std::uint32_t kWheelBackWParam = 0xFF880010;
constexpr int kWheelOffsetX = 585;
constexpr int kWheelOffsetY = 383;

// The point is packed with packPoint, which keeps only the low 16 bits of each coordinate.
bool send(Platform& p, WindowHandle w, std::uint32_t message, std::uint32_t wParam, int x, int y) {
    return p.sendMouseMessage(w, message, wParam, packPoint(x, y));
}

// Both messages of a click, the up message even when the down one timed out.
bool sendPair(Platform& p, WindowHandle w, std::uint32_t down, std::uint32_t downWParam, std::uint32_t up, int x,
              int y) {
    const bool pressed = send(p, w, down, downWParam, x, y);
    const bool released = send(p, w, up, 0, x, y);
    return pressed && released;
}

// Releases a pressed key or button when a stopped run unwinds through a hold,
// so no key or button stays down in the game after a stop.
template <class Release>
class Held {
public:
    explicit Held(Release release) : release_(release) {}
    // The destructor releases only while held_ is still true, so a release() followed by the
    // normal end of scope never sends a second up.
    ~Held() {
        if (held_) release_();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Released in the normal order by the caller.
    void release() {
        // held_ is cleared before the release runs, so if that call itself unwinds, the destructor
        // does not try it again.
        held_ = false;
        release_();
    }

private:
    Release release_;
    bool held_ = true;
};

}  // namespace

bool sendMouseMessage(Platform& p, WindowHandle window, int x, int y, MouseMessageKind kind) {
    switch (kind) {
        case MouseMessageKind::Move:
            return send(p, window, kWmMouseMove, 0, x, y);
        case MouseMessageKind::LeftDown:
            return send(p, window, kWmLButtonDown, 0, x, y);
        case MouseMessageKind::LeftUp:
            return send(p, window, kWmLButtonUp, 0, x, y);
        case MouseMessageKind::LeftClick:
            return sendPair(p, window, kWmLButtonDown, 0, kWmLButtonUp, x, y);
        case MouseMessageKind::RightDown:
            return send(p, window, kWmRButtonDown, 0, x, y);
        case MouseMessageKind::RightUp:
            return send(p, window, kWmRButtonUp, 0, x, y);
        case MouseMessageKind::RightClick:
            return sendPair(p, window, kWmRButtonDown, 0, kWmRButtonUp, x, y);
        case MouseMessageKind::MiddleDown:
            return send(p, window, kWmMButtonDown, kMkMButton, x, y);
        case MouseMessageKind::MiddleUp:
            return send(p, window, kWmMButtonUp, 0, x, y);
        case MouseMessageKind::MiddleClick:
            return sendPair(p, window, kWmMButtonDown, kMkMButton, kWmMButtonUp, x, y);
        case MouseMessageKind::WheelForward:
            return send(p, window, kWmMouseWheel, kWheelForwardWParam, x + kWheelOffsetX, y + kWheelOffsetY);
        case MouseMessageKind::WheelBack:
            return send(p, window, kWmMouseWheel, kWheelBackWParam, x + kWheelOffsetX, y + kWheelOffsetY);
    }
    // Reached only for a value outside the enumerators; nothing is sent.
    return false;
}

void clickAtCursor(Platform& p, WindowHandle window, MouseMessageKind kind) {
    if (kind == MouseMessageKind::LeftClick || kind == MouseMessageKind::RightClick) {
        const bool left = kind == MouseMessageKind::LeftClick;
        sendMouseMessage(p, window, 0, 0, left ? MouseMessageKind::LeftDown : MouseMessageKind::RightDown);
        // Held is declared after left, whose reference its lambda keeps, so it is destroyed before
        // left goes away.
        Held button(
            [&] { sendMouseMessage(p, window, 0, 0, left ? MouseMessageKind::LeftUp : MouseMessageKind::RightUp); });
        p.sleep(p.randomBetween(100, 150));
        button.release();
    } else {
        sendMouseMessage(p, window, 0, 0, kind);
    }
    p.sleep(120);
}

void dragAtCursor(Platform& p, WindowHandle window, const std::function<void()>& steer) {
    sendMouseMessage(p, window, 0, 0, MouseMessageKind::LeftDown);
    Held button([&] { sendMouseMessage(p, window, 0, 0, MouseMessageKind::LeftUp); });
    p.sleep(120);
    steer();
    button.release();
    p.sleep(120);
}

void lockedClickAtCursor(Platform& p, Lock& inputLock, WindowHandle window, MouseMessageKind kind) {
    if (kind != MouseMessageKind::LeftClick && kind != MouseMessageKind::RightClick) return;
    const bool left = kind == MouseMessageKind::LeftClick;
    // The lock_guard is built before Held, so on unwinding Held's up message goes out first and
    // the lock is freed only after it. Other input cannot come between the foreground switch and
    // the button's release.
    std::lock_guard<Lock> hold(inputLock);
    p.setForegroundWindow(window);
    sendMouseMessage(p, window, 0, 0, left ? MouseMessageKind::LeftDown : MouseMessageKind::RightDown);
    Held button(
        [&] { sendMouseMessage(p, window, 0, 0, left ? MouseMessageKind::LeftUp : MouseMessageKind::RightUp); });
    p.sleep(100);
    button.release();
    p.sleep(100);
}

void keyDown(Platform& p, int virtualKey) {
    // keyEvent's second argument is true for a key-up.
    p.keyEvent(virtualKey, false);
}

void keyUp(Platform& p, int virtualKey) {
    p.keyEvent(virtualKey, true);
}

void keyTap(Platform& p, int virtualKey) {
    keyDown(p, virtualKey);
    Held key([&] { keyUp(p, virtualKey); });
    p.sleep(p.randomBetween(20, 100));
    key.release();
}

void pressKeyChord(Platform& p, int modifierKey, int key) {
    // One gap is drawn and used both before and after the tap, so the two waits are equal.
    const int gap = p.randomBetween(50, 100);
    keyDown(p, modifierKey);
    // If keyTap unwinds, its own Held lifts the key first and this one then lifts the modifier, in
    // reverse order of the presses.
    Held modifier([&] { keyUp(p, modifierKey); });
    p.sleep(gap);
    keyTap(p, key);
    p.sleep(gap);
    modifier.release();
    p.sleep(100);
}

}  // namespace fr
