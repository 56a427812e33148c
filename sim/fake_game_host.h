// Runs simulated game clients as windows of the fake desktop: each game gets a
// "WSGAME" window titled "梦幻西游ONLINE - <server> - <name>[<id>]" and a chat
// window "梦幻西游 聊天窗口" on the same thread. Mouse messages to the window and
// keys while it is in the foreground go to its GameClient, disabled or not;
// each fake sleep is one frame; pixels are redrawn when they are read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "sim/game_client.h"

namespace fr::sim {

// The GBK title of a game window.
std::string gameWindowTitle(std::string_view server, std::string_view name, std::string_view id);

class FakeGameHost {
public:
    explicit FakeGameHost(FakePlatform& platform);
    ~FakeGameHost();
    FakeGameHost(const FakeGameHost&) = delete;
    FakeGameHost& operator=(const FakeGameHost&) = delete;

    // A game window with its client origin at clientOrigin (screen), on a
    // thread of its own; texts are GBK.
    WindowHandle addGame(Point clientOrigin, std::string_view server, std::string_view name, std::string_view id = "1");
    GameClient& game(WindowHandle window);
    WindowHandle chatWindow(WindowHandle window) const;

    // --- Desktop knobs ---------------------------------------------------
    void minimise(WindowHandle window, bool minimised = true);
    // A plain window above the game's client area; gives its handle.
    WindowHandle cover(WindowHandle window);
    // The game closes its window and chat window, as when its client ends; the
    // game itself stays for the test to read, no longer drawn.
    void close(WindowHandle window);

    // Brings the window pixels up to date (reads do it by themselves).
    void refresh();

private:
    struct Hosted {
        WindowHandle window = 0;
        WindowHandle chat = 0;
        std::unique_ptr<GameClient> game;
        std::vector<ColorRef> frame;
        std::uint64_t drawnRevision = 0;
        bool closed = false;  // under the desktop's lock, where the read hook runs
    };

    HostView viewOf(WindowHandle window);
    void redrawStale();

    FakePlatform& platform_;
    std::map<WindowHandle, Hosted> games_;
    int timeListener_ = 0;
    std::uint32_t nextThread_ = 100;
};

}  // namespace fr::sim
