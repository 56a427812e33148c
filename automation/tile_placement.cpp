#include "automation/tile_placement.h"

#include <mutex>

#include "game/game_windows.h"

namespace fr {

bool placeOnTile(const WorkerContext& ctx, WindowHandle window, DeviceContext dc) {
    std::lock_guard<Lock> hold(ctx.state.placementLock);
    // Making a window topmost activates it: never in the middle of another
    // worker's key chord, whose keys would then land in this window.
    std::lock_guard<Lock> input(ctx.state.inputLock);
    return placeGameWindow(ctx.platform, ctx.state.cursorSignature, window, dc, 1);
}

}  // namespace fr
