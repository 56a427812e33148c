// The simulated game's fishing screens: the fishing panel (its cast button and
// two toggles beside the panel's icon, the draggable part with its strip and
// the three-button selector, the result dialog), and the team's fishing view
// (one column per team member headed by the member's name, each member's own
// spot idle, in one of its two looks, or busy after a cast). Positions and
// colours are the game's as the simulator knows them, written here, never
// taken from the program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw_panel.h"
#include "sim/world_layers.h"

namespace fr::sim {

class FishingPanelLayer : public WorldLayer {
public:
    // panelTop: the y the panel's right-hand buttons are laid out from (the
    // panel's icon stands 8 pixels lower).
    explicit FishingPanelLayer(int panelTop);

    // --- Knobs ---------------------------------------------------------
    void setOpen(bool open);
    // Where the draggable part's strip begins (standard place (400, 183)).
    void placeStrip(Point at);
    void setToggles(int toggleA, int toggleB);  // 1 or 2, 3 or 4
    void setSelector(int selector);             // 5, 6 or 7
    // The left button's marker drawn at x 403 instead of 416.
    void useAlternativeLeftMarker(bool alternative);
    // The strip drawn with every channel by (1 to 3) off its usual colour, up
    // where that fits and else down, as the game may draw it under a shade.
    void shadeStrip(int by);
    void showResultDialog(bool shown);
    // Called with the time of every click on the cast button.
    void setCastListener(std::function<void(std::uint32_t)> listener);

    // --- What the game shows ---------------------------------------------
    bool open() const;
    Point stripAt() const;
    int toggleA() const;
    int toggleB() const;
    int selector() const;
    bool resultDialogShown() const;
    int casts() const;

    void draw(Canvas& canvas, const ClientState& state) const override;
    bool mouse(ClientState& state, const MouseInput& input) override;

private:
    void clickAt(Point at, std::uint32_t now);

    int panelTop_;
    bool open_ = true;
    Point strip_{400, 183};
    int toggleA_ = 1;
    int toggleB_ = 3;
    int selector_ = 5;
    bool altMarker_ = false;
    int stripShade_ = 0;
    bool result_ = false;
    int casts_ = 0;
    std::optional<Point> pressedAt_;
    std::function<void(std::uint32_t)> castListener_;
};

// The team's fishing view as one window of the team shows it.
class TeamViewLayer : public WorldLayer {
public:
    // names: the team's character names (GBK), leader first; ownColumn: this
    // window's column, 0-based. The names are written through panel in the
    // game's face and size, in pure black.
    TeamViewLayer(DrawPanel& panel, int viewTop, std::vector<std::string> names, int ownColumn);

    // How long the own spot stays busy after a cast.
    void setBusyAfterCast(std::uint32_t ms);
    // A window over the view: no name can be read.
    void cover(bool covered);
    // The names' ink drawn with every channel by this much off pure black.
    void shadeNames(int by);
    // The own spot's state: idle shows its column's idle look.
    void cast(std::uint32_t now);
    // The own spot idle again at once (the game's round there is over).
    void release();
    bool ownSpotIdle() const;
    // The idle spot shows one of its two looks (0 the first, 1 the second);
    // each time it comes back to idle after a cast the game shows the other.
    void showIdleLook(int look);
    int idleLook() const;

    void draw(Canvas& canvas, const ClientState& state) const override;
    bool step(ClientState& state) override;

private:
    void becomeIdle();  // with mutex_ held

    DrawPanel& panel_;
    int viewTop_;
    std::vector<std::string> names_;
    int own_;
    std::uint32_t busyMs_ = 3000;
    std::uint32_t busyUntil_ = 0;
    bool busy_ = false;
    int look_ = 0;
    bool covered_ = false;
    int nameShade_ = 0;
};

}  // namespace fr::sim
