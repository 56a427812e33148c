// Mouse messages, clicks at the game cursor and keys, against the simulated
// game's journal on the fake clock.
#include "game/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/stop.h"
#include "sim/fake_game_host.h"

namespace fr {
namespace {

// One mouse message as the simulated game received it, compared field by field.
struct Sent {
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
    friend bool operator==(const Sent&, const Sent&) = default;
};

// Keeps only the mouse entries of a journal, in order, so key entries don't disturb the
// comparisons.
std::vector<Sent> mouseOf(const std::vector<sim::JournalEntry>& journal) {
    std::vector<Sent> out;
    for (const auto& e : journal) {
        if (e.kind == sim::JournalEntry::Kind::Mouse) out.push_back({e.message, e.wParam, e.lParam});
    }
    return out;
}

// One simulated game whose client origin is at the top-left of the screen.
class InputTest : public ::testing::Test {
protected:
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    WindowHandle window = host.addGame(Point{0, 0}, "s", "n");
    // Returns by value, so each call is a snapshot taken after the calls before it.
    std::vector<sim::JournalEntry> journal() { return host.game(window).journal(); }
};

// Message numbers are the Win32 ones, and lParam packs y above x, so (5, 6) gives 0x60005. A click
// sends down and then up at the same point. Middle down and the wheel set wParam 0x10. The wheel's
// high word is 0x0078 (120) forward and 0xFF88 (-120) back.
TEST_F(InputTest, EachKindSendsItsMessagesWithItsParameters) {
    struct Case {
        MouseMessageKind kind;
        int x, y;
        std::vector<Sent> expected;
    } cases[] = {
        {MouseMessageKind::Move, 0, 0, {{0x200, 0, 0}}},
        {MouseMessageKind::Move, 100, 300, {{0x200, 0, 300u * 65536 + 100}}},
        {MouseMessageKind::LeftDown, 1, 2, {{0x201, 0, 0x20001}}},
        {MouseMessageKind::LeftUp, 1, 2, {{0x202, 0, 0x20001}}},
        {MouseMessageKind::LeftClick, 5, 6, {{0x201, 0, 0x60005}, {0x202, 0, 0x60005}}},
        {MouseMessageKind::RightDown, 1, 2, {{0x204, 0, 0x20001}}},
        {MouseMessageKind::RightUp, 1, 2, {{0x205, 0, 0x20001}}},
        {MouseMessageKind::RightClick, 5, 6, {{0x204, 0, 0x60005}, {0x205, 0, 0x60005}}},
        {MouseMessageKind::MiddleDown, 1, 2, {{0x207, 0x10, 0x20001}}},
        {MouseMessageKind::MiddleUp, 1, 2, {{0x208, 0, 0x20001}}},
        {MouseMessageKind::MiddleClick, 5, 6, {{0x207, 0x10, 0x60005}, {0x208, 0, 0x60005}}},
        {MouseMessageKind::WheelForward, 10, 20, {{0x20A, 0x00780010, 403u * 65536 + 595}}},
        {MouseMessageKind::WheelBack, 0, 0, {{0x20A, 0xFF880010, 383u * 65536 + 585}}},
    };
    // The wheel's point is shifted by the same amount in both cases: (10, 20) is sent as (595,
    // 403) and (0, 0) as (585, 383).
    for (const Case& c : cases) {
        const std::size_t before = mouseOf(journal()).size();
        const std::uint32_t t0 = platform.tickCount();
        sendMouseMessage(platform, window, c.x, c.y, c.kind);
        auto sent = mouseOf(journal());
        // Messages from earlier cases stay in the journal, so only those this call added are
        // compared.
        sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
        EXPECT_EQ(sent, c.expected) << "kind " << static_cast<int>(c.kind);
        EXPECT_EQ(platform.tickCount(), t0) << "no wait inside a kind";
    }
}

// Holds at both ends of their bounds: a scripted random value outside a
// range is clamped into it, so 0 and 1000 give the two bounds.
TEST_F(InputTest, ClickAtCursorHoldsWithinItsBoundsAndWaits120) {
    // The hold between down and up comes from a scripted random clamped to 100..150 ms: 0 gives
    // 100, 1000 gives 150 and 123 stays. A lone down or up holds nothing. Every kind then waits
    // 120 ms more before returning.
    struct Case {
        MouseMessageKind kind;
        int scripted;
        std::vector<std::uint32_t> messages;
        std::uint32_t hold;  // from the first message to the last
    } cases[] = {
        {MouseMessageKind::LeftClick, 0, {0x201, 0x202}, 100},
        {MouseMessageKind::LeftClick, 1000, {0x201, 0x202}, 150},
        {MouseMessageKind::RightClick, 123, {0x204, 0x205}, 123},
        {MouseMessageKind::LeftDown, 0, {0x201}, 0},
        {MouseMessageKind::LeftUp, 0, {0x202}, 0},
    };
    // Moving first puts the game cursor at (200, 150), where every button message below acts even
    // though its lParam is 0.
    sendMouseMessage(platform, window, 200, 150, MouseMessageKind::Move);
    for (const Case& c : cases) {
        platform.scriptRandom({c.scripted});
        const std::size_t before = journal().size();
        const std::uint32_t t0 = platform.tickCount();
        clickAtCursor(platform, window, c.kind);
        const auto all = journal();
        ASSERT_EQ(all.size() - before, c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const auto& e = all[before + i];
            EXPECT_EQ(e.message, c.messages[i]);
            EXPECT_EQ(e.wParam, 0u);
            EXPECT_EQ(e.lParam, 0u) << "buttons act where the game cursor stands";
            EXPECT_EQ(e.cursor, (Point{200, 150}));
        }
        EXPECT_EQ(all.back().time - all[before].time, c.hold);
        // The whole call costs the hold plus the trailing 120 ms, e.g. 150 + 120 = 270 for the
        // scripted 1000.
        EXPECT_EQ(platform.tickCount() - t0, c.hold + 120);
    }
}

// Both button messages go out with inputLock held and the game window in the foreground. With
// every random at 0, the hold is 100 ms and the whole call 200 ms, and the lock is free
// afterwards.
TEST_F(InputTest, LockedClickHoldsInputLockAndSetsTheForegroundFirst) {
    Lock inputLock;
    std::vector<bool> lockHeld;
    std::vector<bool> foreground;
    auto& w = platform.window(window);
    auto original = w.onMouseMessage;
    w.onMouseMessage = [&](std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        // Another thread must find the lock taken while the buttons are sent.
        bool free = false;
        // The probe runs on another thread and is joined before the handler goes on, so it reports
        // the lock's state while this message is handled.
        std::thread probe([&] {
            if (inputLock.try_lock()) {
                free = true;
                inputLock.unlock();
            }
        });
        probe.join();
        lockHeld.push_back(!free);
        foreground.push_back(platform.foregroundWindow() == window);
        original(m, wp, lp);
    };
    platform.scriptRandom({0, 0, 0});  // the holds must not depend on randoms
    const std::uint32_t t0 = platform.tickCount();
    lockedClickAtCursor(platform, inputLock, window, MouseMessageKind::RightClick);
    const auto all = journal();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].message, 0x204u);
    EXPECT_EQ(all[1].message, 0x205u);
    EXPECT_EQ(all[1].time - all[0].time, 100u);
    EXPECT_EQ(platform.tickCount() - t0, 200u);
    EXPECT_EQ(lockHeld, (std::vector<bool>{true, true}));
    EXPECT_EQ(foreground, (std::vector<bool>{true, true}));
    EXPECT_TRUE(inputLock.try_lock()) << "released at the end";
    inputLock.unlock();

    // A Move is not a click kind, so the locked click sends nothing.
    lockedClickAtCursor(platform, inputLock, window, MouseMessageKind::Move);
    EXPECT_EQ(journal().size(), 2u) << "only the two click kinds are locked clicks";
}

// The stop is requested right after the down message is handled. The click throws RunStopped, yet
// the up message is still sent and the lock is free again.
TEST_F(InputTest, AStopDuringAHoldStillReleasesTheButtonAndTheLock) {
    Lock inputLock;
    StopSource run;
    RunBinding bind(run);
    auto& w = platform.window(window);
    auto original = w.onMouseMessage;
    w.onMouseMessage = [&](std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        original(m, wp, lp);
        if (m == 0x201) run.requestStop();
    };
    EXPECT_THROW(lockedClickAtCursor(platform, inputLock, window, MouseMessageKind::LeftClick), RunStopped);
    const auto all = journal();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].message, 0x202u);
    EXPECT_TRUE(inputLock.try_lock());
    inputLock.unlock();
}

// The drag sends the down at the game cursor, waits 120 ms, runs the steering, waits another 120
// ms and sends the up. The steering's own move lands between the two button messages.
TEST_F(InputTest, ADragHoldsTheButtonAroundItsSteeringAndAStopThereStillReleasesIt) {
    const std::uint32_t begun = platform.tickCount();
    std::uint32_t steeredAt = 0;
    dragAtCursor(platform, window, [&] {
        steeredAt = platform.tickCount();
        sendMouseMessage(platform, window, 50, 60, MouseMessageKind::Move);
    });
    EXPECT_EQ(mouseOf(journal()), (std::vector<Sent>{{0x201, 0, 0}, {0x200, 0, 60u * 65536 + 50}, {0x202, 0, 0}}));
    EXPECT_EQ(steeredAt - begun, 120u);
    EXPECT_EQ(platform.tickCount() - steeredAt, 120u);

    // Stopped in the middle of the steering: the button comes up all the same.
    StopSource run;
    RunBinding bind(run);
    // The steering requests a stop and then sleeps. The drag throws RunStopped but still sends
    // both its button messages, entries 4 and 5 after the first drag's three.
    EXPECT_THROW(dragAtCursor(platform, window,
                              [&] {
                                  run.requestStop();
                                  platform.sleep(10);
                              }),
                 RunStopped);
    const auto sent = mouseOf(journal());
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3].message, 0x201u);
    EXPECT_EQ(sent[4].message, 0x202u);
}

// A button message that timed out may still be handled later, so a click to
// a hung window is sent once, never again, and its up message follows all the
// same so no button stays held.
TEST_F(InputTest, AHungWindowsClickIsSentOnceAndStillReleased) {
    // A plain click waits out kMouseMessageTimeoutMs for each of its two messages. A click at the
    // cursor adds the 100 ms hold for random 0 and the trailing 120 ms. The locked click pays
    // kWindowAnswerTimeoutMs once for the foreground switch, plus its 100 ms hold and 100 ms end.
    Lock inputLock;
    const std::uint32_t bound = kMouseMessageTimeoutMs;
    struct Case {
        const char* name;
        std::function<void()> click;
        std::vector<std::uint32_t> timedOut;
        std::uint32_t spent;
    } cases[] = {
        {"message",
         [&] { EXPECT_FALSE(sendMouseMessage(platform, window, 5, 6, MouseMessageKind::LeftClick)); },
         {0x201, 0x202},
         2 * bound},
        {"at cursor",
         [&] { clickAtCursor(platform, window, MouseMessageKind::LeftClick); },
         {0x201, 0x202},
         2 * bound + 100 + 120},
        // Its switch waits for the thread first and finds it hung; the down
        // and the up then join that thread's line and go on at once.
        {"locked",
         [&] { lockedClickAtCursor(platform, inputLock, window, MouseMessageKind::RightClick); },
         {0x204, 0x205},
         kWindowAnswerTimeoutMs + 200},
    };
    platform.setHung(window, true);
    for (const Case& c : cases) {
        // The list of timed-out messages is cleared so each case sees only its own.
        platform.window(window).timedOut.clear();
        platform.scriptRandom({0});
        const std::uint32_t t0 = platform.tickCount();
        c.click();
        EXPECT_EQ(platform.window(window).timedOut, c.timedOut) << c.name;
        EXPECT_EQ(platform.tickCount() - t0, c.spent) << c.name;
    }
    // No message reached the hung game. Once the game answers again, a move succeeds.
    EXPECT_TRUE(journal().empty());
    platform.setHung(window, false);
    EXPECT_TRUE(sendMouseMessage(platform, window, 5, 6, MouseMessageKind::Move));
}

// The stop comes while a click on a hung window holds its button: the thread
// unwinds through the release, which waits for the hung window too; that wait
// ends at once and throws nothing (a throw there, out of the release's
// destructor, ended the whole program).
TEST_F(InputTest, AStopDuringTheHoldOfAClickOnAHungWindowSendsTheReleaseAndUnwinds) {
    // The down message waits out kMouseMessageTimeoutMs, then the 150 ms hold begins and the stop
    // comes 50 ms into it. The release is still sent and times out without adding time, and
    // RunStopped reaches the catch.
    platform.setHung(window, true);
    StopSource run;
    bool stopped = false;
    std::uint32_t spent = 0;
    std::thread clicker = platform.startThread([&] {
        RunBinding bind(run);
        platform.scriptRandom({150});
        const std::uint32_t t0 = platform.tickCount();
        try {
            clickAtCursor(platform, window, MouseMessageKind::LeftClick);
        } catch (const RunStopped&) {
            stopped = true;
        }
        spent = platform.tickCount() - t0;
    });
    // The down message waits out its bound, then the hold begins.
    std::thread stopper = platform.startThread([&] {
        platform.sleep(kMouseMessageTimeoutMs + 50);
        run.requestStop();
    });
    platform.joinThread(clicker);
    platform.joinThread(stopper);
    EXPECT_TRUE(stopped);
    // The time spent is exactly the down's bound plus 50 ms: the hold ended at the stop and the
    // release cost nothing.
    EXPECT_EQ(spent, static_cast<std::uint32_t>(kMouseMessageTimeoutMs + 50));
    EXPECT_EQ(platform.window(window).timedOut, (std::vector<std::uint32_t>{0x201, 0x202}));
}

// Keys go to whichever window is in the foreground, even a disabled one, and each journal entry
// records that state. The other game gets nothing until it becomes the foreground window.
TEST_F(InputTest, KeysReachTheForegroundWindowEvenWhenDisabled) {
    const WindowHandle other = host.addGame(Point{640, 0}, "s", "m");
    platform.enableWindow(window, false);
    platform.setForegroundWindow(window);
    // The scripted 20 is the hold between the tap's down and up.
    platform.scriptRandom({20});
    keyTap(platform, 0x41);
    ASSERT_EQ(journal().size(), 2u);
    EXPECT_FALSE(journal()[0].enabled);
    EXPECT_TRUE(journal()[0].foreground);
    EXPECT_TRUE(host.game(other).journal().empty());

    platform.setForegroundWindow(other);
    keyDown(platform, 0x42);
    keyUp(platform, 0x42);
    EXPECT_EQ(host.game(other).journal().size(), 2u);
    EXPECT_EQ(journal().size(), 2u);
}

// The first random is the gap before and after the tap, and the second is the tap's hold. With
// {77, 31}, Alt goes down at t0, C at +77, C comes up at +108, Alt at +185, and the call returns
// at +285.
TEST_F(InputTest, KeyChordUsesOneGapOnBothSidesOfTheTapAndEndsWith100) {
    platform.setForegroundWindow(window);
    struct Case {
        int gap, hold;
    } cases[] = {{50, 20}, {100, 100}, {77, 31}};
    for (const Case& c : cases) {
        platform.scriptRandom({c.gap, c.hold});
        const std::size_t before = journal().size();
        const std::uint32_t t0 = platform.tickCount();
        pressKeyChord(platform, kVkAlt, 0x43);
        const auto all = journal();
        ASSERT_EQ(all.size() - before, 4u);
        const sim::JournalEntry* e = &all[before];
        EXPECT_EQ(e[0].virtualKey, kVkAlt);
        EXPECT_FALSE(e[0].up);
        EXPECT_EQ(e[1].virtualKey, 0x43);
        EXPECT_FALSE(e[1].up);
        EXPECT_EQ(e[2].virtualKey, 0x43);
        EXPECT_TRUE(e[2].up);
        EXPECT_EQ(e[3].virtualKey, kVkAlt);
        EXPECT_TRUE(e[3].up);
        EXPECT_EQ(e[1].time - e[0].time, static_cast<std::uint32_t>(c.gap));
        EXPECT_EQ(e[2].time - e[1].time, static_cast<std::uint32_t>(c.hold));
        EXPECT_EQ(e[3].time - e[2].time, static_cast<std::uint32_t>(c.gap));
        // After Alt comes up, the chord waits a fixed 100 ms.
        EXPECT_EQ(platform.tickCount() - e[3].time, 100u);
        EXPECT_EQ(e[0].time, t0);
    }
}

// A tap returns at its key-up with no wait after it. A chord stopped just after C goes down still
// releases C and then Alt before RunStopped leaves it.
TEST_F(InputTest, KeyTapEndsAtTheReleaseAndAStopReleasesHeldKeys) {
    platform.setForegroundWindow(window);
    platform.scriptRandom({55});
    keyTap(platform, 0x09);
    EXPECT_EQ(platform.tickCount(), journal().back().time) << "no wait after the release";

    StopSource run;
    RunBinding bind(run);
    auto& w = platform.window(window);
    auto original = w.onKey;
    w.onKey = [&](int vk, bool up) {
        original(vk, up);
        if (vk == 0x43 && !up) run.requestStop();
    };
    EXPECT_THROW(pressKeyChord(platform, kVkAlt, 0x43), RunStopped);
    const auto all = journal();
    // At least Alt down, C down and both ups.
    ASSERT_GE(all.size(), 4u);
    // C and then Alt come up again although the stop cut the chord short.
    EXPECT_EQ(all[all.size() - 2].virtualKey, 0x43);
    EXPECT_TRUE(all[all.size() - 2].up);
    EXPECT_EQ(all.back().virtualKey, kVkAlt);
    EXPECT_TRUE(all.back().up);
}

}  // namespace
}  // namespace fr
