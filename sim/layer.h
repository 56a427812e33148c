// One element of a simulated game client screen. A simulated client is a stack
// of layers drawn bottom first; input travels from the top layer down until one
// takes it. Adding a screen to the simulator means adding a Layer class and
// stacking an instance of it on the clients that should show it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "sim/canvas.h"

namespace fr::sim {

// What every layer of one client may read: the game's own cursor and the time.
// A layer keeps its own state in itself.
struct ClientState {
    Point cursor{-1000, -1000};  // the game cursor's point in client pixels
    bool cursorShown = true;
    std::uint32_t now = 0;  // the clock of the host, in ms
    bool enabled = true;    // the window's enabled state as last reported by the host
};

enum class MouseAction { LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, WheelForward, WheelBack };

// A button or wheel action. It always acts at the game cursor's point, never
// at the point carried by the window message (the game works that way).
struct MouseInput {
    MouseAction action;
    Point at;
};

struct KeyInput {
    int virtualKey = 0;
    bool up = false;
};

class Layer {
public:
    virtual ~Layer() = default;

    virtual void draw(Canvas& canvas, const ClientState& state) const = 0;
    // True when the layer took the input; the layers below do not see it then.
    virtual bool mouse(ClientState&, const MouseInput&) { return false; }
    virtual bool key(ClientState&, const KeyInput&) { return false; }
    // Called as the host's clock moves; true when the layer's picture changed.
    virtual bool step(ClientState&) { return false; }
};

}  // namespace fr::sim
