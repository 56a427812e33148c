// The simulated game world that walking and the game's own windows need: the
// map overlay (opened by Tab or the map button, dragged by its strip, a click
// on it sets the walking target), the walking character driving the coordinate
// display, NPC option dialogs, the selling panel with its items, the game's
// message boxes, the lower panel and the item bag. Every layer logs what the program did to
// it, one line per event, for assertions.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/game_look.h"
#include "sim/recognition_layers.h"

namespace fr::sim {

// A layer with an event log (and an optional sink that gets each line as it is logged).
class WorldLayer : public ChangingLayer {
public:
    std::vector<std::string> events() const;
    void setEventSink(std::function<void(const std::string&)> sink);
    // The log keeps about the last lines only (0: all), so a session of many
    // hours keeps no record it never reads; the sink still gets every line.
    void setEventLimit(std::size_t lines);

protected:
    // Called with mutex_ held.
    void log(std::string line);

private:
    std::vector<std::string> events_;
    std::function<void(const std::string&)> sink_;
    std::size_t eventLimit_ = 0;
};

// The character walking on its map: one map unit per kWalkStepMs on each axis
// towards the target; the coordinate display shows where it stands.
class WalkingLayer : public WorldLayer {
public:
    static constexpr std::uint32_t kWalkStepMs = 150;
    WalkingLayer(MapLayer& display, Point start);
    void setTarget(Point target);
    Point position() const;
    void draw(Canvas&, const ClientState&) const override {}
    bool step(ClientState& state) override;

private:
    MapLayer& display_;
    Point position_;
    Point target_;
    std::uint32_t lastStep_ = 0;
    bool walking_ = false;
};

// The overlay of one map. An opening shows it at the next place queued by
// openAt (its strip's first pixel), else at the map's anchor.
class MapOverlayLayer : public WorldLayer {
public:
    MapOverlayLayer(int map, WalkingLayer* walker);
    void openAt(Point stripAt);  // queues the place of the next opening
    bool shown() const;
    Point stripAt() const;
    // The client point of a map point when the overlay stands at its anchor.
    Point overlayPointOf(Point mapPoint) const;
    // The map point a click at the client point walks to, where the overlay stands now.
    Point mapPointAt(Point client) const;
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool key(ClientState& state, const KeyInput& input) override;

private:
    void toggle(const char* how);
    Point mapPointAtLocked(Point client) const;
    Rect rectAt(Point stripAt) const;

    int map_;  // the game's map number
    WalkingLayer* walker_;
    Point anchor_;
    Rect relative_;  // the overlay's rectangle relative to its strip's first pixel
    Point mapRef_;
    Point mapBase_{0, 0};
    int scaleNum_ = 1;
    int scaleDen_ = 1;
    bool shown_ = false;
    Point at_;
    std::deque<Point> places_;
    std::optional<Point> grab_;
};

// An NPC option dialog: the dark mark at y 241, a red marker left of each
// option (the lowest option's marker at lowestMarkerY, the others 16 pixels
// apart upwards), or none. A click within an option's box closes it, after
// clicksIgnored clicks that do nothing; a click beside the boxes takes no
// option. A queued follow-up dialog then opens.
class OptionDialogLayer : public WorldLayer {
public:
    struct Dialog {
        int options = 3;  // 0: no markers, any click in the dialog closes it
        int lowestMarkerY = 370;
        int clicksIgnored = 0;
        bool markLeft = true;  // the mark at x 80 (else at x 300)
        // One red pixel of its own, at one of the places the sea visitor's
        // dialog uses (that dialog has no other markers): only a click within
        // that option's own box closes it.
        std::optional<Point> loneMarker = std::nullopt;
        // The route NPC's dialog (pair 1 or 2 of its pixels above the dialog,
        // 0 for any other): answered by a click into its answer box.
        int routePair = 0;
        // The markers light only while the game's cursor stands in this
        // rectangle (right and bottom exclusive), as the fish buyer's dialog
        // shows them only while the cursor rests on its text; its options
        // take clicks all the same.
        std::optional<Rect> markersLitIn = std::nullopt;
    };
    void open(Dialog dialog);
    // The dialog shows from fake time `at` on (the game takes until then).
    void openAt(Dialog dialog, std::uint32_t at);
    // The dialog gone without an answer (the game took it away), follow-ups
    // and one still coming too.
    void close();
    void queueFollowUp(Dialog dialog);
    bool shown() const;
    // Told of each option chosen (0 for a dialog without markers) and the
    // time, after the dialog has closed; the game's reaction to it (a buyer
    // opens its panel). Called with the dialog's lock held: it must not call
    // back into the dialog.
    void setOnChosen(std::function<void(int option, std::uint32_t now)> onChosen);
    // Told when a route NPC's dialog has been answered and has closed (the
    // team's side of the talk); called with the dialog's lock held, as above.
    void setOnRouteAnswered(std::function<void()> onAnswered);
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool step(ClientState& state) override;

private:
    std::optional<Dialog> dialog_;
    std::optional<std::pair<Dialog, std::uint32_t>> coming_;  // and when it shows
    std::deque<Dialog> followUps_;
    std::function<void(int, std::uint32_t)> onChosen_;
    std::function<void()> onRouteAnswered_;
};

// The route NPC of a fishing map, drawn where the character's coordinates put
// it on the screen. A click on it opens its dialog (after foreign dialogs, if
// any are queued); it is drawn only once F9 has been pressed as often as asked.
// F9 presses are logged.
class RouteNpcLayer : public WorldLayer {
public:
    RouteNpcLayer(int map, WalkingLayer& walker, OptionDialogLayer& dialogs);
    void setPair(int pair);
    void hideUntilF9Presses(int presses);
    void queueForeignDialogs(int count);
    // The dialog opens this long after a click on the NPC (0, the default: at
    // once); none: the NPC does not answer the click at all.
    void setAnswerDelay(std::optional<std::uint32_t> ms);
    // Which of its rows (1-based) are drawn; all by default.
    void showRows(std::vector<int> rows);
    // The client point of row k's first pixel with the character at map point at.
    Point rowAt(int row, Point at) const;
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool key(ClientState& state, const KeyInput& input) override;
    bool step(ClientState& state) override;

private:
    bool visible() const;  // with mutex_ held

    int map_;
    WalkingLayer& walker_;
    OptionDialogLayer& dialogs_;
    int pair_ = 1;
    int f9Wanted_ = 0;
    int f9Presses_ = 0;
    int foreign_ = 0;
    std::optional<std::uint32_t> answerDelay_ = 0;
    // A dialog the NPC has yet to open, and when.
    std::optional<std::pair<std::uint32_t, OptionDialogLayer::Dialog>> pending_;
    std::vector<int> rows_;
    mutable Point drawnAt_{-1, -1};
};

// The selling panel: title strip at `at`, 4 rows of 5 cells of item pictures
// (BMP files), two sale controls, the close point. Selling an item removes it
// and moves every later item one cell up. The controls, the close point and
// each item take a click only within their boxes.
class SellingPanelLayer : public WorldLayer {
public:
    static constexpr int kColumns = 5;
    static constexpr int kCells = 4 * kColumns;
    SellingPanelLayer(Point titleAt, bool controlLow, std::vector<std::vector<std::uint8_t>> pictures);
    // Fills the cells in order with items of the given picture indices.
    void setItems(std::vector<int> items);
    std::vector<int> items() const;
    bool shown() const;
    // Shown, or told to open and not yet shown.
    bool shownOrOpening() const;
    void close();
    // Opens the panel for a buyer at fake time shownFrom: an item is sold by
    // itemClicks clicks on it (or more) followed by the sale control, without
    // the second control; closesAfterMs after the salesWanted-th sale the
    // panel closes, and stays open until then.
    void openForBuyer(int itemClicks, int salesWanted, std::uint32_t shownFrom, std::uint32_t closesAfterMs = 0);
    // Told (with the time) once the panel has closed after the buyer's last
    // sale; called without the panel's lock held.
    void setOnClosedAfterSale(std::function<void(std::uint32_t now)> onClosed);
    // Opens the panel at fake time shownFrom with its title strip at titleAt,
    // selling through both controls (as the fish buyer of the selling map
    // opens it).
    void openAt(Point titleAt, std::uint32_t shownFrom);
    // The items' pictures drawn with every channel by (1 to 4) off their
    // colours, up where that fits and else down, as the game may draw them
    // under a shade.
    void shadePictures(int by);
    Point titleAt() const;
    // The top-left pixel of cell i with the panel at its anchor.
    static Point cellAt(int i);
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool step(ClientState& state) override;

private:
    Point offset() const;  // from the anchor to where the panel stands

    Point at_;
    bool controlLow_;
    std::vector<std::vector<std::uint8_t>> pictures_;
    std::vector<int> items_;
    bool shown_ = true;
    std::optional<std::uint32_t> showAt_;   // told to open, shown from then
    std::optional<std::uint32_t> closeAt_;  // sold out to its buyer, closes then
    std::uint32_t closesAfterMs_ = 0;
    std::function<void(std::uint32_t)> onClosedAfterSale_;
    std::optional<Point> grab_;
    std::optional<int> selected_;
    bool armed_ = false;
    // Buyer mode: 0 when the panel sells through both controls.
    int buyerClicks_ = 0;
    int salesWanted_ = 0;
    int clicks_ = 0;  // on the selected item since it was selected
    int shade_ = 0;
};

// The game's message boxes at the nine stacked places; a click on a box's
// button removes it.
class MessageBoxLayer : public WorldLayer {
public:
    // borderLength counts pixels from the place's x; gap (if any) is a border
    // pixel drawn in another colour.
    void show(int place, int borderLength = 311, std::optional<int> gap = std::nullopt);
    // The box goes by itself (the game closed it).
    void remove(int place);
    std::vector<int> places() const;
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;

private:
    struct Box {
        int place;
        int borderLength;
        std::optional<int> gap;
    };
    std::vector<Box> boxes_;
};

// The panel over the lower part of the screen; Alt+C closes it (after
// chordsIgnored chords that do nothing).
class LowerPanelLayer : public WorldLayer {
public:
    explicit LowerPanelLayer(bool shown, int chordsIgnored = 0);
    void setShown(bool shown, int chordsIgnored = 0);
    bool shown() const;
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool key(ClientState& state, const KeyInput& input) override;

private:
    bool shown_;
    int ignored_;
    bool altDown_ = false;
};

// A prompt of the game: two white marks at its left or its right place. A
// left click with the cursor on its close point's box closes it; any other
// click goes to what lies below.
class PromptLayer : public WorldLayer {
public:
    explicit PromptLayer(bool rightPlace = false);
    bool shown() const;
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;

private:
    const bool right_;
    bool shown_ = true;
    bool pressed_ = false;  // a press this layer took; it takes the release too
};

// The item bag: Alt+E opens and closes it (at its home place, or where the
// next opening is told to put it), its title bar drags it with the left
// button, and it shows five rows with the bag item in one of them (or none).
// A right click on the item uses one: the game answers with a message box
// (on the given message boxes layer), and the item goes when the last is used.
class ItemBagLayer : public WorldLayer {
public:
    explicit ItemBagLayer(MessageBoxLayer* boxes = nullptr);
    // Row 1 to 5 holds `count` items; row 0 puts the item nowhere.
    void setItem(int row, int count);
    int itemCount() const;
    // Where the strip's first pixel stands after the next opening.
    void openNextAt(Point stripAt);
    void setShown(bool shown);
    bool shown() const;
    Point stripAt() const;
    // The next `clicks` right clicks on the item do nothing (the game was busy).
    void ignoreUses(int clicks);
    // The next `chords` Alt+E chords do nothing (0 for none; -1 for every one).
    void ignoreChords(int chords);
    // Decides each use of the item: true when the game takes it (one fewer),
    // false when it stays. Without it every use takes one. Called with the
    // bag's lock held: it must not call back into the bag.
    void setOnUse(std::function<bool()> onUse);
    // The item's top-left pixel with the bag where it stands now.
    Point itemAt() const;
    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;
    bool key(ClientState& state, const KeyInput& input) override;

private:
    Point itemAtLocked() const;

    MessageBoxLayer* boxes_;
    bool shown_ = false;
    Point at_ = look::kBagHome;
    Point nextAt_ = look::kBagHome;
    int row_ = 0;
    int count_ = 0;
    int ignored_ = 0;
    int chordsIgnored_ = 0;
    bool altDown_ = false;
    std::optional<Point> grab_;
    std::function<bool()> onUse_;
};

}  // namespace fr::sim
