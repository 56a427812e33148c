/*
 * Hosts simulated GameClients as windows of a FakePlatform desktop. Each game added gets a titled
 * game window and a chat window on a thread id of its own, an owned GameClient and a frame buffer;
 * the window's mouse and key callbacks pass input to the client together with the host's view
 * (tick count, enabled state, foreground). A time listener advances every client, and the
 * platform's read hook redraws only the open clients whose revision has changed, copying the frame
 * into the window's pixels. Closing destroys the windows but keeps the client.
 */
#include "sim/fake_game_host.h"

#include <stdexcept>

#include "sim/sim_texts.h"

namespace fr::sim {

namespace {
constexpr char kChatWindowClass[] = "WSCHAT";
constexpr Size kChatSize{320, 120};
}  // namespace

std::string gameWindowTitle(std::string_view server, std::string_view name, std::string_view id) {
    // The title is the prefix, separator, server, separator, then name followed by the id in
    // brackets.
    std::string title = sim_texts::kGameTitlePrefix;
    title += sim_texts::kTitleSeparator;
    title += server;
    title += sim_texts::kTitleSeparator;
    title += name;
    title += '[';
    title += id;
    title += ']';
    return title;
}

FakeGameHost::FakeGameHost(FakePlatform& platform) : platform_(platform) {
    timeListener_ = platform_.onTimeAdvance([this](std::uint32_t now) {
        // Closed games are advanced too, so a test can still read their state.
        for (auto& [window, hosted] : games_) hosted.game->advanceTo(now);
    });
    platform_.setReadHook([this] { redrawStale(); });
}

FakeGameHost::~FakeGameHost() {
    // The listener and hook capture this host, so they are removed before the windows are
    // destroyed.
    platform_.removeTimeListener(timeListener_);
    platform_.setReadHook(nullptr);
    for (auto& [window, hosted] : games_) {
        // A closed game's windows were destroyed by close already.
        if (hosted.closed) continue;
        platform_.destroyWindow(hosted.window);
        platform_.destroyWindow(hosted.chat);
    }
}

WindowHandle FakeGameHost::addGame(Point clientOrigin, std::string_view server, std::string_view name,
                                   std::string_view id) {
    // Thread ids count up from 100, one per game; the game and chat windows share it.
    const std::uint32_t thread = nextThread_++;
    const WindowHandle window =
        platform_.addTitledWindow(sim_texts::kGameWindowClass, gameWindowTitle(server, name, id), thread, clientOrigin,
                                  Size{kClientWidth, kClientHeight});
    const WindowHandle chat = platform_.addTitledWindow(
        kChatWindowClass, sim_texts::kChatWindowTitle, thread,
        Point{clientOrigin.x, clientOrigin.y + kClientHeight - kChatSize.height}, kChatSize, bgr(200, 200, 200));
    // The chat window starts below its game window, as the game opens it.
    platform_.bringToTop(window);

    Hosted hosted;
    hosted.window = window;
    hosted.chat = chat;
    // Owned through a pointer, so the raw pointer the callbacks capture stays valid after the move
    // into the map.
    hosted.game = std::make_unique<GameClient>();
    hosted.frame.assign(static_cast<std::size_t>(kClientWidth) * kClientHeight, 0);
    GameClient* game = hosted.game.get();
    games_.emplace(window, std::move(hosted));

    FakeWindow& w = platform_.window(window);
    w.onMouseMessage = [this, window, game](std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
        game->mouseMessage(message, wParam, lParam, viewOf(window));
    };
    w.onKey = [this, window, game](int virtualKey, bool up) { game->key(virtualKey, up, viewOf(window)); };
    // Draws the new game at once, so the first read finds its pixels.
    refresh();
    return window;
}

GameClient& FakeGameHost::game(WindowHandle window) {
    auto it = games_.find(window);
    // Asking for a window that holds no simulated game throws.
    if (it == games_.end()) throw std::out_of_range("no simulated game in this window");
    return *it->second.game;
}

WindowHandle FakeGameHost::chatWindow(WindowHandle window) const {
    auto it = games_.find(window);
    // Gives 0 for a window that holds no simulated game.
    return it == games_.end() ? 0 : it->second.chat;
}

void FakeGameHost::minimise(WindowHandle window, bool minimised) {
    platform_.window(window).minimised = minimised;
}

WindowHandle FakeGameHost::cover(WindowHandle window) {
    Point origin;
    platform_.dcOrigin(platform_.dcOf(window), origin);
    // A black window the size of the client area, placed at the game's DC origin on thread 1.
    return platform_.addTitledWindow("Cover", "cover", 1, origin, Size{kClientWidth, kClientHeight}, bgr(0, 0, 0));
}

// Through the desktop's read hook, under its lock like the reads, so the two
// locks are always taken desktop first, then game.
void FakeGameHost::close(WindowHandle window) {
    auto it = games_.find(window);
    // An unknown window is ignored.
    if (it == games_.end()) return;
    // Under the desktop's lock, so no read redraws the window as it goes.
    platform_.withDesktopLocked([&] {
        it->second.closed = true;
        platform_.destroyWindow(it->second.window);
        platform_.destroyWindow(it->second.chat);
    });
}

void FakeGameHost::refresh() {
    platform_.refreshPixels();
}

HostView FakeGameHost::viewOf(WindowHandle window) {
    // The view a client sees with each input: the current tick, whether its window is enabled, and
    // whether it is in the foreground.
    return HostView{platform_.tickCount(), platform_.isWindowEnabled(window), platform_.foregroundWindow() == window};
}

void FakeGameHost::redrawStale() {
    for (auto& [window, hosted] : games_) {
        if (hosted.closed) continue;
        const std::uint64_t revision = hosted.game->revision();
        // A game whose revision is unchanged keeps its last pixels.
        if (revision == hosted.drawnRevision) continue;
        // The client draws into its own frame, which is then copied whole into the window's
        // pixels.
        Canvas canvas{kClientWidth, kClientHeight, hosted.frame.data()};
        hosted.game->draw(canvas);
        platform_.window(window).pixels = hosted.frame;
        hosted.drawnRevision = revision;
    }
}

}  // namespace fr::sim
