#include "game/input.h"

namespace fr {

namespace {

constexpr std::uint32_t kMkMButton = 0x0010;
constexpr std::uint32_t kWheelForwardWParam = 0x00780010;
constexpr std::uint32_t kWheelBackWParam = 0xFF880010;
constexpr int kWheelOffsetX = 585;
constexpr int kWheelOffsetY = 383;

void send(Platform& p, WindowHandle w, std::uint32_t message, std::uint32_t wParam, int x, int y) {
    p.sendMouseMessage(w, message, wParam, packPoint(x, y));
}

// Releases a pressed key or button when a stopped run unwinds through a hold,
// so no key or button stays down in the game after a stop.
template <class Release>
class Held {
public:
    explicit Held(Release release) : release_(release) {}
    ~Held() {
        if (held_) release_();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Released in the normal order by the caller.
    void release() {
        held_ = false;
        release_();
    }

private:
    Release release_;
    bool held_ = true;
};

}  // namespace

void sendMouseMessage(Platform& p, WindowHandle window, int x, int y, MouseMessageKind kind) {
    switch (kind) {
        case MouseMessageKind::Move:
            send(p, window, kWmMouseMove, 0, x, y);
            break;
        case MouseMessageKind::LeftDown:
            send(p, window, kWmLButtonDown, 0, x, y);
            break;
        case MouseMessageKind::LeftUp:
            send(p, window, kWmLButtonUp, 0, x, y);
            break;
        case MouseMessageKind::LeftClick:
            send(p, window, kWmLButtonDown, 0, x, y);
            send(p, window, kWmLButtonUp, 0, x, y);
            break;
        case MouseMessageKind::RightDown:
            send(p, window, kWmRButtonDown, 0, x, y);
            break;
        case MouseMessageKind::RightUp:
            send(p, window, kWmRButtonUp, 0, x, y);
            break;
        case MouseMessageKind::RightClick:
            send(p, window, kWmRButtonDown, 0, x, y);
            send(p, window, kWmRButtonUp, 0, x, y);
            break;
        case MouseMessageKind::MiddleDown:
            send(p, window, kWmMButtonDown, kMkMButton, x, y);
            break;
        case MouseMessageKind::MiddleUp:
            send(p, window, kWmMButtonUp, 0, x, y);
            break;
        case MouseMessageKind::MiddleClick:
            send(p, window, kWmMButtonDown, kMkMButton, x, y);
            send(p, window, kWmMButtonUp, 0, x, y);
            break;
        case MouseMessageKind::WheelForward:
            send(p, window, kWmMouseWheel, kWheelForwardWParam, x + kWheelOffsetX, y + kWheelOffsetY);
            break;
        case MouseMessageKind::WheelBack:
            send(p, window, kWmMouseWheel, kWheelBackWParam, x + kWheelOffsetX, y + kWheelOffsetY);
            break;
    }
}

void clickAtCursor(Platform& p, WindowHandle window, MouseMessageKind kind) {
    if (kind == MouseMessageKind::LeftClick || kind == MouseMessageKind::RightClick) {
        const bool left = kind == MouseMessageKind::LeftClick;
        sendMouseMessage(p, window, 0, 0, left ? MouseMessageKind::LeftDown : MouseMessageKind::RightDown);
        Held button(
            [&] { sendMouseMessage(p, window, 0, 0, left ? MouseMessageKind::LeftUp : MouseMessageKind::RightUp); });
        p.sleep(p.randomBetween(100, 150));
        button.release();
    } else {
        sendMouseMessage(p, window, 0, 0, kind);
    }
    p.sleep(120);
}

void lockedClickAtCursor(Platform& p, Lock& inputLock, WindowHandle window, MouseMessageKind kind) {
    if (kind != MouseMessageKind::LeftClick && kind != MouseMessageKind::RightClick) return;
    const bool left = kind == MouseMessageKind::LeftClick;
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
    const int gap = p.randomBetween(50, 100);
    keyDown(p, modifierKey);
    Held modifier([&] { keyUp(p, modifierKey); });
    p.sleep(gap);
    keyTap(p, key);
    p.sleep(gap);
    modifier.release();
    p.sleep(100);
}

}  // namespace fr
