// Layers of a simulated game client for what recognition reads: the map-name
// strip with the coordinate display, the fishing panel's icon, the team's
// fishing view with its message lines, and the coloured glyph blocks of an NPC
// dialog. Setters may be called from a test while the client runs; the
// change shows from the client's next frame.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/draw/recognition_draw.h"
#include "sim/layer.h"

namespace fr::sim {

// Reports a change once, at the next step.
class ChangingLayer : public Layer {
public:
    bool step(ClientState&) override { return changed_.exchange(false); }

protected:
    void changed() { changed_.store(true); }
    mutable std::mutex mutex_;

private:
    std::atomic<bool> changed_{false};
};

// The map's name strip and the coordinate display below the mini-map.
class MapLayer : public ChangingLayer {
public:
    MapLayer(int map, int alternative, CoordinateStyle style, Point position);
    void setMap(int map, int alternative);
    void setPosition(Point position);
    // A covered display: the coordinates are not drawn.
    void showCoordinates(bool shown);
    void draw(Canvas& canvas, const ClientState& state) const override;

private:
    int map_;  // the game's map number
    int alternative_;
    CoordinateStyle style_;
    Point position_;
    bool shown_ = true;
};

// The fishing panel's icon; the panel shows while the icon is placed.
class FishingPanelIconLayer : public ChangingLayer {
public:
    explicit FishingPanelIconLayer(std::optional<Point> at) : at_(at) {}
    void place(std::optional<Point> at);
    void draw(Canvas& canvas, const ClientState& state) const override;

private:
    std::optional<Point> at_;
};

// The team's fishing view: five columns' message areas, each line written
// from its first cell. The text goes through a drawing panel of the same face
// and size as the program's, so the program's masks meet it.
class FishingViewLayer : public ChangingLayer {
public:
    FishingViewLayer(DrawPanel& panel, int viewTop) : panel_(panel), viewTop_(viewTop) {}
    // An empty text clears the line.
    void setLine(int columnX, int line, std::string gbk, ColorRef ink = kMessageInk);
    // A line that begins with the escape dot (the fish got away), the text
    // following from the second cell.
    void setDotLine(int columnX, int line, std::string gbk);
    void clearLines();
    void draw(Canvas& canvas, const ClientState& state) const override;

private:
    struct Line {
        std::string text;
        ColorRef ink;
        bool dot = false;
    };
    DrawPanel& panel_;  // used only while drawing, on the client's thread
    int viewTop_;
    std::map<std::pair<int, int>, Line> lines_;  // (columnX, line)
};

// 13 x 13 blocks of a dialog's coloured text.
class GlyphBlockLayer : public ChangingLayer {
public:
    void add(Point at, std::string glyph, ColorRef colour);
    void clear();
    void draw(Canvas& canvas, const ClientState& state) const override;

private:
    struct Block {
        Point at;
        std::string glyph;
        ColorRef colour;
    };
    std::vector<Block> blocks_;
};

}  // namespace fr::sim
