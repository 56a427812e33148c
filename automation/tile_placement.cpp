#include "automation/tile_placement.h"

#include <mutex>

#include "game/game_windows.h"

namespace fr {

bool placeOnTile(const WorkerContext& ctx, WindowHandle window, DeviceContext dc) {
    std::lock_guard<Lock> hold(ctx.state.placementLock);
    return placeGameWindow(ctx.platform, ctx.state.cursorSignature, window, dc, 1);
}

}  // namespace fr
