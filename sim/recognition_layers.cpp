/*
 * Implements the recognition layers' setters and drawing. Every setter takes the layer's mutex,
 * changes the stored state and marks the layer changed, so the client's next step reports one
 * redraw however many setters ran in between. Draw takes the same mutex, so a frame never mixes
 * old and new values set from a test's thread.
 */
#include "sim/recognition_layers.h"

namespace fr::sim {

MapLayer::MapLayer(int map, int alternative, CoordinateStyle style, Point position)
    : map_(map), alternative_(alternative), style_(style), position_(position) {}

void MapLayer::setMap(int map, int alternative) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_ = map;
    alternative_ = alternative;
    changed();
}

void MapLayer::setPosition(Point position) {
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = position;
    changed();
}

void MapLayer::showCoordinates(bool shown) {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_ = shown;
    changed();
}

void MapLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    drawMapStrip(canvas, map_, alternative_);
    // The map strip is drawn in every case; only the coordinates hide while shown_ is false.
    if (shown_) drawCoordinates(canvas, style_, position_.x, position_.y);
}

void FishingPanelIconLayer::place(std::optional<Point> at) {
    std::lock_guard<std::mutex> lock(mutex_);
    at_ = at;
    changed();
}

void FishingPanelIconLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // With no point placed the layer draws nothing, which is how the panel's absence is shown.
    if (at_) drawFishingPanelIcon(canvas, at_->x, at_->y);
}

void FishingViewLayer::setLine(int columnX, int line, std::string gbk, ColorRef ink) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty text removes the entry rather than storing an empty line, so draw skips that cell.
    if (gbk.empty()) {
        lines_.erase({columnX, line});
    } else {
        lines_[{columnX, line}] = Line{std::move(gbk), ink};
    }
    changed();
}

void FishingViewLayer::setDotLine(int columnX, int line, std::string gbk) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces whatever line stood at that cell, plain or dotted, and always uses the message ink.
    lines_[{columnX, line}] = Line{std::move(gbk), kMessageInk, true};
    changed();
}

void FishingViewLayer::clearLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
    changed();
}

void FishingViewLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    drawFishingView(canvas, viewTop_);
    // The map orders entries by column x, then by line, so drawing runs column by column from the
    // left.
    for (const auto& [where, l] : lines_) {
        if (l.dot)
            drawDotMessageLine(canvas, panel_, where.first, viewTop_, where.second, l.text, l.ink);
        else
            drawMessageLine(canvas, panel_, where.first, viewTop_, where.second, l.text, l.ink);
    }
}

void GlyphBlockLayer::add(Point at, std::string glyph, ColorRef colour) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Blocks pile up until clear(). Adding at a point already used adds a second block instead of
    // replacing the first, and draw paints the blocks in the order they were added.
    blocks_.push_back(Block{at, std::move(glyph), colour});
    changed();
}

void GlyphBlockLayer::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.clear();
    changed();
}

void GlyphBlockLayer::draw(Canvas& canvas, const ClientState&) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Block& b : blocks_) drawGlyphBlock(canvas, b.at.x, b.at.y, b.glyph, b.colour);
}

}  // namespace fr::sim
