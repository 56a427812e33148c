#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "platform/lock.h"
#include "platform/stop.h"

namespace fr {
namespace {

// The fake must refuse reads the way a real desktop does, or tests built on
// it would pass where the program fails.
TEST(FakePlatform, PixelsReadOnlyWhereTheWindowShows) {
    FakePlatform p{Size{800, 600}};
    const WindowHandle below = p.addWindow(Point{0, 0}, Size{640, 480}, rgb(1, 2, 3));
    const WindowHandle above = p.addWindow(Point{300, 200}, Size{640, 480}, rgb(4, 5, 6));
    const DeviceContext dc = p.dcOf(below);
    struct Case {
        const char* what;
        int x, y;
        ColorRef expected;
    } cases[] = {
        {"visible", 10, 10, rgb(1, 2, 3)},
        {"covered by the window above", 400, 300, kClrInvalid},
        {"covered by the frame above", 297, 197, kClrInvalid},
        {"outside the client", 640, 10, kClrInvalid},
        {"negative", -1, 10, kClrInvalid},
    };
    for (const Case& c : cases) EXPECT_EQ(p.getPixel(dc, c.x, c.y), c.expected) << c.what;
    const DeviceContext dcAbove = p.dcOf(above);
    EXPECT_EQ(p.getPixel(dcAbove, 500, 399), kClrInvalid) << "past the display";
    EXPECT_EQ(p.getPixel(dcAbove, 10, 10), rgb(4, 5, 6));
    p.window(above).minimised = true;
    EXPECT_EQ(p.getPixel(dcAbove, 10, 10), kClrInvalid);
    EXPECT_EQ(p.getPixel(dc, 400, 300), rgb(1, 2, 3)) << "uncovered once the other is minimised";
}

TEST(FakePlatform, ScreenIsComposedByZOrderWithTopmostFirst) {
    FakePlatform p{Size{800, 600}};
    const WindowHandle a = p.addWindow(Point{0, 0}, Size{100, 100}, rgb(10, 0, 0));
    const WindowHandle b = p.addWindow(Point{50, 0}, Size{100, 100}, rgb(20, 0, 0));
    EXPECT_EQ(p.screenPixel(60, 10), rgb(20, 0, 0));
    p.window(a).topmost = true;
    EXPECT_EQ(p.screenPixel(60, 10), rgb(10, 0, 0));
    EXPECT_EQ(p.zOrder().front(), a);
    p.window(a).visible = false;
    EXPECT_EQ(p.screenPixel(60, 10), rgb(20, 0, 0));
    EXPECT_EQ(p.screenPixel(700, 500), 0u) << "desktop";
    EXPECT_EQ(p.screenPixel(800, 10), kClrInvalid);
    RawPixels raw;
    EXPECT_FALSE(p.captureScreen(Rect{790, 0, 810, 10}, raw)) << "callers clip first";
    ASSERT_TRUE(p.captureScreen(Rect{58, 5, 60, 6}, raw));
    EXPECT_EQ(raw.bgr, (std::vector<std::uint8_t>{0, 0, 20, 0, 0, 20}));
    (void)b;
}

TEST(FakePlatform, WaitsAdvanceTheClockAndStopUnwindsThem) {
    FakePlatform p;
    std::vector<std::uint32_t> seen;
    p.onTimeAdvance([&](std::uint32_t now) { seen.push_back(now); });
    const std::uint32_t t0 = p.tickCount();
    p.sleep(100);
    p.sleep(30);
    EXPECT_EQ(p.tickCount(), t0 + 130);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{t0 + 100, t0 + 130}));

    StopSource run;
    RunBinding bind(run);
    p.sleep(5);
    run.requestStop();
    EXPECT_THROW(p.sleep(5), RunStopped);
}

TEST(FakePlatform, ScriptedRandomNumbersAreClampedIntoTheirRange) {
    FakePlatform p;
    p.scriptRandom({7, 500, -3});
    EXPECT_EQ(p.randomBetween(0, 10), 7);
    EXPECT_EQ(p.randomBetween(100, 150), 150);
    EXPECT_EQ(p.randomBetween(20, 100), 20);
    const int free = p.randomBetween(30, 50);
    EXPECT_GE(free, 30);
    EXPECT_LE(free, 50);
}

// The window rules the game-window code relies on, as a real desktop has them.
TEST(FakePlatform, WindowListsFollowVisibilityThreadsAndZOrder) {
    FakePlatform p{Size{1920, 1080}};
    const WindowHandle a = p.addTitledWindow("A", "a", 5, Point{0, 0});
    const WindowHandle b = p.addTitledWindow("B", "b", 5, Point{10, 0});
    const WindowHandle c = p.addTitledWindow("C", "c", 6, Point{20, 0});
    EXPECT_EQ(p.visibleTopLevelWindows(), (std::vector<WindowHandle>{c, b, a}));
    p.showWindow(b, false);
    p.window(a).minimised = true;
    EXPECT_EQ(p.visibleTopLevelWindows(), (std::vector<WindowHandle>{c, a})) << "minimised is still visible";
    EXPECT_EQ(p.threadWindows(5), (std::vector<WindowHandle>{b, a})) << "hidden ones too";
    p.showWindow(a, true);
    EXPECT_FALSE(p.isIconic(a)) << "shown in its normal size";
    p.setTopmost(a, true);
    EXPECT_EQ(p.visibleTopLevelWindows().front(), a);
    EXPECT_EQ(p.foregroundWindow(), a) << "a band change made at once activates the window";
    p.setTopmost(a, false);
    EXPECT_EQ(p.foregroundWindow(), a);
    p.setForegroundWindow(c);
    EXPECT_EQ(p.foregroundWindow(), c);

    struct Case {
        const char* what;
        bool known;
    } cases[] = {{"existing", true}, {"destroyed", false}};
    for (const Case& k : cases) {
        if (!k.known) p.destroyWindow(c);
        Rect r;
        EXPECT_EQ(p.windowRect(c, r), k.known) << k.what;
        EXPECT_EQ(p.windowClassName(c).empty(), !k.known) << k.what;
        EXPECT_EQ(p.windowThreadId(c) == 6, k.known) << k.what;
        EXPECT_EQ(p.getWindowDc(c) != 0, k.known) << k.what;
    }
    EXPECT_EQ(p.foregroundWindow(), 0u) << "the destroyed foreground window is gone";
    p.keyEvent(0x41, false);
    EXPECT_EQ(p.lostKeyCount(), 1);
}

TEST(FakePlatform, MessagesAndKeysReachHandlersOfDisabledWindows) {
    FakePlatform p;
    const WindowHandle w = p.addTitledWindow("A", "a", 5, Point{0, 0});
    std::vector<std::uint32_t> seen;
    p.window(w).onMouseMessage = [&](std::uint32_t m, std::uint32_t, std::uint32_t) { seen.push_back(m); };
    p.window(w).onKey = [&](int vk, bool) { seen.push_back(static_cast<std::uint32_t>(vk)); };
    p.enableWindow(w, false);
    p.sendMouseMessage(w, 0x201, 0, 0);
    p.keyEvent(0x41, false);  // not in the foreground: lost
    p.setForegroundWindow(w);
    p.keyEvent(0x42, false);
    p.sendMouseMessage(0xBAD, 0x201, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x201, 0x42}));
    EXPECT_FALSE(p.isWindowEnabled(w));

    Rect r;
    p.windowRect(w, r);
    p.moveWindow(w, Rect{-20, 30, -20 + r.width(), 30 + r.height()});
    Point o;
    p.dcOrigin(p.dcOf(w), o);
    EXPECT_EQ(o, (Point{-16, 34}));
    Rect client;
    p.clientRect(w, client);
    EXPECT_EQ(client, (Rect{0, 0, 640, 480}));
}

// A hung window's thread never answers: the sender gets false after the bound
// of fake time, and the message is not delivered.
TEST(FakePlatform, MouseMessagesToAHungOrVanishedWindowReportFalse) {
    FakePlatform p;
    const WindowHandle w = p.addWindow(Point{0, 0});
    int handled = 0;
    p.window(w).onMouseMessage = [&](std::uint32_t, std::uint32_t, std::uint32_t) { ++handled; };
    EXPECT_TRUE(p.sendMouseMessage(w, 0x200, 0, 0));
    p.setHung(w, true);
    const std::uint32_t t0 = p.tickCount();
    EXPECT_FALSE(p.sendMouseMessage(w, 0x201, 0, 0));
    EXPECT_EQ(p.tickCount() - t0, static_cast<std::uint32_t>(kMouseMessageTimeoutMs));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(p.window(w).timedOut, (std::vector<std::uint32_t>{0x201}));
    EXPECT_FALSE(p.sendMouseMessage(0xBAD, 0x200, 0, 0));
}

// The wait for a hung window is the sender's own: another thread's sleep ends
// at its own time, not when the bound has passed (the whole clock once jumped
// by the bound, and every other window's worker missed its deadlines).
TEST(FakePlatform, AHungWindowDelaysOnlyTheSender) {
    FakePlatform p;
    const WindowHandle w = p.addWindow(Point{0, 0});
    p.setHung(w, true);
    const std::uint32_t t0 = p.tickCount();
    std::uint32_t otherWoke = 0;
    std::uint32_t senderDone = 0;
    std::thread other = p.startThread([&] {
        p.sleep(300);
        otherWoke = p.tickCount();
    });
    std::thread sender = p.startThread([&] {
        EXPECT_FALSE(p.sendMouseMessage(w, 0x201, 0, 0));
        senderDone = p.tickCount();
    });
    p.joinThread(other);
    p.joinThread(sender);
    EXPECT_EQ(otherWoke - t0, 300u);
    EXPECT_EQ(senderDone - t0, static_cast<std::uint32_t>(kMouseMessageTimeoutMs));
}

// Showing, placing and enabling a window go through its thread, as on a real
// desktop: on a hung thread the first caller waits out the bound, the later
// ones (mouse messages too) join its line and go on at once, another thread's
// windows are not held up, and what waited takes effect, in order, when the
// thread answers again; a band change made then takes no foreground.
TEST(FakePlatform, OperationsOnAHungThreadsWindowsWaitOnceAndTakeEffectInOrderWhenItAnswers) {
    FakePlatform p{Size{1920, 1080}};
    const WindowHandle game = p.addTitledWindow("WSGAME", "g", 7, Point{100, 100});
    const WindowHandle chat = p.addTitledWindow("WSCHAT", "c", 7, Point{100, 600}, Size{320, 120});
    const WindowHandle other = p.addTitledWindow("WSGAME", "o", 8, Point{900, 100});
    p.setHung(game, true);
    const Rect moved{10, 20, 658, 508};
    struct Case {
        const char* what;
        std::function<void()> call;
        std::uint32_t spent;
    } cases[] = {
        {"disable: the first to wait for the thread", [&] { p.enableWindow(game, false); }, 1000},
        {"topmost", [&] { p.setTopmost(game, true); }, 0},
        {"move", [&] { p.moveWindow(game, moved); }, 0},
        {"hide its chat window", [&] { p.showWindow(chat, false); }, 0},
        {"button up", [&] { EXPECT_FALSE(p.sendMouseMessage(game, 0x202, 0, 0)); }, 0},
        {"the switch asked for", [&] { p.setForegroundWindow(game); }, 0},
        {"enable again", [&] { p.enableWindow(game, true); }, 0},
        {"another thread's window", [&] { p.enableWindow(other, false); }, 0},
    };
    for (const Case& c : cases) {
        const std::uint32_t t0 = p.tickCount();
        c.call();
        EXPECT_EQ(p.tickCount() - t0, c.spent) << c.what;
    }
    EXPECT_FALSE(p.isWindowEnabled(other)) << "not held up by the hung thread";
    EXPECT_TRUE(p.isWindowEnabled(game) && !p.isTopmost(game) && p.window(chat).visible) << "nothing taken effect";
    EXPECT_NE(p.foregroundWindow(), game) << "not switched to";
    Rect r;
    ASSERT_TRUE(p.windowRect(game, r));
    EXPECT_EQ(r, (Rect{96, 96, 744, 584}));

    // However long it hangs, a caller finds the line stuck and goes on.
    p.advance(5000);
    std::uint32_t t0 = p.tickCount();
    p.setTopmost(game, false);
    EXPECT_EQ(p.tickCount() - t0, 0u);

    p.setForegroundWindow(other);
    p.setHung(game, false);
    EXPECT_EQ(p.foregroundWindow(), other) << "the band changes that waited activate nothing, nor lands the switch";
    EXPECT_TRUE(p.isWindowEnabled(game)) << "disabled, then enabled again, in that order";
    EXPECT_FALSE(p.isTopmost(game)) << "topmost, then not";
    ASSERT_TRUE(p.windowRect(game, r));
    EXPECT_EQ(r, moved);
    EXPECT_FALSE(p.window(chat).visible);
    EXPECT_EQ(p.window(game).timedOut, (std::vector<std::uint32_t>{0x202})) << "listed, never delivered";
    t0 = p.tickCount();
    p.enableWindow(game, false);
    EXPECT_EQ(p.tickCount() - t0, 0u);
    EXPECT_FALSE(p.isWindowEnabled(game)) << "at once again";
    p.setTopmost(game, true);
    EXPECT_EQ(p.foregroundWindow(), game) << "a band change made at once activates";

    p.setHung(game, true);
    p.destroyWindow(game);
    p.destroyWindow(chat);
    const WindowHandle next = p.addTitledWindow("WSGAME", "n", 7, Point{100, 100});
    t0 = p.tickCount();
    p.enableWindow(next, false);
    EXPECT_EQ(p.tickCount() - t0, 0u) << "a thread whose windows are all gone has ended";
}

// A stop ends the wait for a hung thread at once and throws nothing there: it
// may be the release of a held button while the caller unwinds.
TEST(FakePlatform, AStopEndsTheWaitForAHungThreadWithoutAThrow) {
    FakePlatform p;
    const WindowHandle w = p.addWindow(Point{0, 0});
    p.setHung(w, true);
    StopSource run;
    std::uint32_t spent = 0;
    bool threw = false;
    std::thread caller = p.startThread([&] {
        RunBinding bind(run);
        const std::uint32_t t0 = p.tickCount();
        try {
            p.enableWindow(w, false);
        } catch (const RunStopped&) {
            threw = true;
        }
        spent = p.tickCount() - t0;
    });
    std::thread stopper = p.startThread([&] {
        p.sleep(300);
        run.requestStop();
    });
    p.joinThread(caller);
    p.joinThread(stopper);
    EXPECT_FALSE(threw);
    EXPECT_EQ(spent, 300u);
    p.setHung(w, false);
    EXPECT_FALSE(p.isWindowEnabled(w)) << "still made, in its turn";
}

TEST(FakePlatform, SoundAndBeepsAreRecordedAtTheirFakeTimes) {
    FakePlatform p;
    const std::uint8_t image[10] = {};
    EXPECT_FALSE(p.soundPlaying());
    p.playSoundLoop(image);
    EXPECT_TRUE(p.soundPlaying());
    p.advance(50);
    p.beep(555, 200);
    EXPECT_EQ(p.tickCount(), 1250u) << "a beep blocks for its tone";
    p.stopAllSound();
    p.stopAllSound();
    EXPECT_FALSE(p.soundPlaying());
    ASSERT_EQ(p.soundLoops().size(), 1u);
    EXPECT_EQ(p.soundLoops()[0].bytes, 10u);
    EXPECT_EQ(p.soundLoops()[0].at, 1000u);
    EXPECT_EQ(p.soundStops(), (std::vector<std::uint32_t>{1250, 1250}));
    ASSERT_EQ(p.beeps().size(), 1u);
    EXPECT_EQ(p.beeps()[0].frequency, 555);
    EXPECT_EQ(p.beeps()[0].durationMs, 200);
    EXPECT_EQ(p.beeps()[0].at, 1050u);

    // A beep during a stopped run still returns normally: it is no wait.
    StopSource run;
    RunBinding bind(run);
    run.requestStop();
    EXPECT_NO_THROW(p.beep(555, 150));
    EXPECT_EQ(p.beeps().size(), 2u);
}

TEST(FakePlatform, ABlockingBoxWaitsForItsAnswerAndAsyncBoxesDoNot) {
    FakePlatform p;
    p.showMessageBoxAsync("a", "c", 0);
    auto shown = std::async(std::launch::async, [&] { p.showMessageBox("b", "d", 0x1000); });
    ASSERT_TRUE(p.waitForMessageBoxes(2, 5000));
    EXPECT_EQ(shown.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "waits for the user";
    EXPECT_EQ(p.answerMessageBoxes(), 2);
    shown.get();
    const auto boxes = p.messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].async);
    EXPECT_EQ(boxes[0].text, "a");
    EXPECT_FALSE(boxes[1].async);
    EXPECT_EQ(boxes[1].caption, "d");
    EXPECT_EQ(boxes[1].flags, 0x1000u);
    EXPECT_FALSE(boxes[0].open || boxes[1].open);
    EXPECT_EQ(p.answerMessageBoxes(), 0);
}

// A box about a window comes up centred on it, moved onto the display where
// it would stick out; one about no window, or a window that is gone, in the
// display's middle.
TEST(FakePlatform, ABoxComesUpCentredOnItsWindowAndOnTheDisplay) {
    FakePlatform p(Size{1920, 1080});
    const WindowHandle middle = p.addWindow(Point{644, 304});    // window (640, 300)-(1288, 788)
    const WindowHandle corner = p.addWindow(Point{1604, 904});   // window (1600, 900)-(2248, 1388), half off
    const WindowHandle leftUp = p.addWindow(Point{-300, -200});  // window (-304, -204)-(344, 284)
    const WindowHandle gone = p.addWindow(Point{4, 4});
    p.destroyWindow(gone);
    struct Case {
        const char* what;
        WindowHandle over;
        Rect rect;  // 360 x 150
    } cases[] = {
        {"centred on its window", middle, {784, 469, 1144, 619}},
        {"moved in at the right and the bottom", corner, {1560, 930, 1920, 1080}},
        {"moved in at the left and the top", leftUp, {0, 0, 360, 150}},
        {"about no window", 0, {780, 465, 1140, 615}},
        {"about a window that is gone", gone, {780, 465, 1140, 615}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = p.messageBoxes().size();
        p.showMessageBoxAsync("t", "c", 0, c.over);
        const auto boxes = p.messageBoxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().rect, c.rect);
        EXPECT_EQ(boxes.back().over, c.over);
    }
}

// A worker's box never waits on a person once its run is stopped, whether the
// stop comes while the box is open or before it is shown.
TEST(FakePlatform, AStopClosesAWorkersBoxAndThrows) {
    FakePlatform p;
    StopSource run;
    auto worker = std::async(std::launch::async, [&] {
        RunBinding bind(run);
        p.showMessageBox("t", "c", 0);
    });
    ASSERT_TRUE(p.waitForMessageBoxes(1, 5000));
    run.requestStop();
    EXPECT_THROW(worker.get(), RunStopped);
    EXPECT_FALSE(p.messageBoxes()[0].open);

    RunBinding bind(run);
    EXPECT_THROW(p.showMessageBox("t", "c", 0), RunStopped);
    EXPECT_EQ(p.messageBoxes().size(), 1u) << "no box for a run already stopped";
}

// A box shown for a holder of the lock that orders key chords gives the lock
// up once the box is up, not when it is answered, and on every way out.
TEST(FakePlatform, ABoxShownUnderALockUnlocksItOnceUpAndOnAStopBeforeIt) {
    FakePlatform p;
    Lock held;
    auto shown = std::async(std::launch::async, [&] {
        held.lock();
        p.showMessageBoxUnlocking("t", "c", 0, held);
    });
    ASSERT_TRUE(p.waitForMessageBoxes(1, 5000));
    EXPECT_TRUE(held.try_lock()) << "free while the box waits for its answer";
    held.unlock();
    EXPECT_EQ(p.answerMessageBoxes(), 1);
    shown.get();

    StopSource run;
    run.requestStop();
    held.lock();
    RunBinding bind(run);
    EXPECT_THROW(p.showMessageBoxUnlocking("t", "c", 0, held), RunStopped);
    EXPECT_TRUE(held.try_lock()) << "free though no box came up";
    held.unlock();
    EXPECT_EQ(p.messageBoxes().size(), 1u);
}

}  // namespace
}  // namespace fr
