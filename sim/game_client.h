// A portable model of one game client window: the layers that draw its
// 640 x 480 client screen, the game's own cursor, and a journal of every input
// it received. Hosts (the fake desktop in tests, gamesim.exe on a real one)
// hand it the window messages and key events its window gets, step it as
// their clock moves, and copy what it draws to the window.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/canvas.h"
#include "sim/layer.h"

namespace fr::sim {

inline constexpr int kClientWidth = 640;
inline constexpr int kClientHeight = 480;
// The sprite's calibration pixels show this far right of and below the cursor point.
inline constexpr int kCursorSpriteOffset = 16;

struct JournalEntry {
    // Landed: a late cursor (setCursorLag) reached the point of an earlier move.
    enum class Kind { Mouse, Key, Landed };
    Kind kind = Kind::Mouse;
    std::uint32_t time = 0;
    std::uint32_t message = 0;  // mouse: the window message
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    int virtualKey = 0;  // key
    bool up = false;
    Point cursor;  // the game cursor's point once the input was handled
    bool enabled = true;
    bool foreground = false;
};

// One line of text per entry, for the journal file of gamesim.exe.
std::string formatJournalEntry(const JournalEntry& e);

// What the host knows of its window when an input arrives.
struct HostView {
    std::uint32_t now = 0;
    bool enabled = true;
    bool foreground = false;
};

class GameClient {
public:
    GameClient();

    // Stacks a layer above the others (the cursor always stays on top).
    void addLayer(std::unique_ptr<Layer> layer);

    void mouseMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam, const HostView& host);
    void key(int virtualKey, bool up, const HostView& host);
    // One frame: the host's clock has reached now.
    void advanceTo(std::uint32_t now);
    void draw(Canvas& canvas) const;
    // Grows whenever what draw() gives may have changed.
    std::uint64_t revision() const;

    // --- Knobs for tests and scenarios ---------------------------------
    // The cursor shows at the mouse point plus this offset.
    void setCursorOffset(Point offset);
    // A mouse move reaches the cursor this many ms after its message.
    void setCursorLag(int ms);
    // The cursor is not drawn during the next k frames.
    void hideCursorForFrames(int frames);
    // The cursor is not drawn for the next ms of the host's clock.
    void hideCursorFor(std::uint32_t ms);
    // The journal keeps about the last entries only (0: all), so a session of
    // many hours keeps no record it never reads.
    void setJournalLimit(std::size_t entries);

    Point cursor() const;
    bool cursorDrawn() const;
    std::vector<JournalEntry> journal() const;
    // Called with each entry as it is recorded (gamesim.exe writes its file so).
    void setJournalSink(std::function<void(const JournalEntry&)> sink);

private:
    struct PendingMove {
        std::uint32_t due;
        Point to;
    };

    void record(JournalEntry e);
    void applyDueMoves(std::uint32_t now);

    mutable std::mutex mutex_;
    ClientState state_;
    std::vector<std::unique_ptr<Layer>> layers_;  // bottom first
    std::deque<PendingMove> pending_;
    Point offset_;
    int lagMs_ = 0;
    int hiddenFrames_ = 0;
    std::uint32_t hiddenUntil_ = 0;
    bool hiddenForTime_ = false;
    std::size_t journalLimit_ = 0;
    std::uint64_t revision_ = 1;
    std::vector<JournalEntry> journal_;
    std::function<void(const JournalEntry&)> sink_;
};

// The game's cursor sprite with its point at (x, y), clipped to the canvas;
// nothing when the point lies outside the client.
void drawCursorSprite(Canvas& canvas, Point at);

// The plain ground every client starts with.
class BackgroundLayer : public Layer {
public:
    void draw(Canvas& canvas, const ClientState& state) const override;
};

}  // namespace fr::sim
