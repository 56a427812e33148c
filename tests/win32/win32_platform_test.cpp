// The Win32 platform against real windows: it must read what the fake reads
// for the same pixels, byte for byte.
#include "platform/win32/win32_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "game/screen_reading.h"
#include "platform/fake/fake_platform.h"
#include "platform/resources.h"
#include "platform/win32/gbk_text.h"
#include "tests/support/gbk.h"
#include "tests/win32/test_window.h"

namespace fr {
namespace {

std::vector<ColorRef> noisePixels(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<ColorRef> px(static_cast<std::size_t>(w) * h);
    for (auto& c : px) c = rgb(rng() % 256, rng() % 256, rng() % 256);
    return px;
}

struct PaintedPair {
    testing::PaintedWindow real;
    FakePlatform fake;
    WindowHandle fakeWindow;

    PaintedPair(int x, int y, int w, int h, unsigned seed, Size display)
        : real(x, y, w, h, noisePixels(w, h, seed)), fake(display) {
        fakeWindow = fake.addWindow(Point{x, y}, Size{w, h});
        fake.window(fakeWindow).pixels = noisePixels(w, h, seed);
    }
};

TEST(Win32Platform, ReadsPixelsAndTheClientOriginOfARealWindow) {
    Win32Platform platform;
    const Size display = platform.displaySize();
    PaintedPair pair(200, 150, 64, 48, 1, display);
    win32::ScopedGetDC dc(pair.real.handle());
    const auto d = reinterpret_cast<DeviceContext>(dc.get());
    Point origin;
    ASSERT_TRUE(platform.dcOrigin(d, origin));
    EXPECT_EQ(origin, (Point{200, 150}));
    const std::vector<ColorRef> px = noisePixels(64, 48, 1);
    for (const Point at : {Point{0, 0}, Point{63, 0}, Point{0, 47}, Point{63, 47}, Point{31, 20}}) {
        EXPECT_EQ(platform.getPixel(d, at.x, at.y), px[static_cast<std::size_t>(at.y) * 64 + at.x])
            << at.x << "," << at.y;
    }
}

TEST(Win32Platform, CapturesAreByteIdenticalToTheFakes) {
    Win32Platform platform;
    const Size display = platform.displaySize();
    struct Case {
        const char* what;
        Point at;     // client origin on the screen
        Rect region;  // client rectangle captured
    } cases[] = {
        {"inside the screen", {300, 200}, {3, 2, 40, 30}},
        {"odd width, padded rows", {300, 200}, {5, 5, 12, 9}},
        {"sticking out past the right edge", {display.width - 20, 100}, {0, 0, 50, 10}},
        {"sticking out past the bottom edge", {100, display.height - 8}, {0, 0, 30, 20}},
    };
    unsigned seed = 10;
    for (const Case& c : cases) {
        PaintedPair pair(c.at.x, c.at.y, 64, 48, seed++, display);
        win32::ScopedGetDC dc(pair.real.handle());
        const RegionCapture real = captureRegion(platform, reinterpret_cast<DeviceContext>(dc.get()), c.region.left,
                                                 c.region.top, c.region.right, c.region.bottom);
        const RegionCapture fake = captureRegion(pair.fake, pair.fake.dcOf(pair.fakeWindow), c.region.left,
                                                 c.region.top, c.region.right, c.region.bottom);
        ASSERT_FALSE(real.empty()) << c.what;
        EXPECT_EQ(real, fake) << c.what;
    }
}

TEST(Win32Platform, EmbeddedResourcesComeFromTheResourceScript) {
    const auto wav = embeddedResource("ALARM_WAV");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_TRUE(embeddedResource("NO_SUCH_THING").empty());
}

TEST(Win32Platform, VersionResourceSaysOneZeroSixOne) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\FileVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), L"1.0.6.1");
}

TEST(Win32Platform, SleepOutsideARunWaitsAndRandomStaysInBounds) {
    Win32Platform platform;
    const std::uint32_t t0 = platform.tickCount();
    platform.sleep(30);
    EXPECT_GE(platform.tickCount() - t0, 20u);
    for (int i = 0; i < 200; ++i) {
        const int v = platform.randomBetween(100, 150);
        ASSERT_GE(v, 100);
        ASSERT_LE(v, 150);
    }
}

// The window operations on a real window and on the fake, step by step: the
// fake must give the answers the desktop gives.
TEST(Win32Platform, WindowOperationsAgreeWithTheFake) {
    Win32Platform real;
    PaintedPair pair(300, 200, 64, 48, 3, real.displaySize());
    FakePlatform& fake = pair.fake;
    const WindowHandle r = reinterpret_cast<WindowHandle>(pair.real.handle());
    const WindowHandle f = pair.fakeWindow;
    const std::string title = testing::gbk("梦幻西游 聊天窗口");
    SetWindowTextW(pair.real.handle(), win32::widenGbk(title).c_str());
    fake.window(f).title = title;
    fake.window(f).threadId = real.windowThreadId(r);
    EXPECT_EQ(real.windowTitle(r), title);
    EXPECT_EQ(real.windowClassName(r), "FennrakePaintedWindow");

    const auto listed = [](Platform& p, WindowHandle w) {
        const auto v = p.visibleTopLevelWindows();
        return std::find(v.begin(), v.end(), w) != v.end();
    };
    const auto ofThread = [](Platform& p, WindowHandle w) {
        const auto v = p.threadWindows(p.windowThreadId(w));
        return std::find(v.begin(), v.end(), w) != v.end();
    };
    struct Step {
        const char* what;
        std::function<void(Platform&, WindowHandle)> act;
        std::function<bool(Platform&, WindowHandle)> holds;
    } steps[] = {
        {"listed while visible", [](Platform&, WindowHandle) {}, listed},
        {"hidden: not listed", [](Platform& p, WindowHandle w) { p.showWindow(w, false); },
         [&](Platform& p, WindowHandle w) { return !listed(p, w) && ofThread(p, w); }},
        {"shown again", [](Platform& p, WindowHandle w) { p.showWindow(w, true); }, listed},
        {"topmost off", [](Platform& p, WindowHandle w) { p.setTopmost(w, false); },
         [](Platform& p, WindowHandle w) { return !p.isTopmost(w); }},
        {"topmost on", [](Platform& p, WindowHandle w) { p.setTopmost(w, true); },
         [](Platform& p, WindowHandle w) { return p.isTopmost(w); }},
        {"disabled", [](Platform& p, WindowHandle w) { p.enableWindow(w, false); },
         [](Platform& p, WindowHandle w) { return !p.isWindowEnabled(w); }},
        {"enabled", [](Platform& p, WindowHandle w) { p.enableWindow(w, true); },
         [](Platform& p, WindowHandle w) { return p.isWindowEnabled(w) && !p.isIconic(w); }},
    };
    for (const Step& step : steps) {
        step.act(real, r);
        step.act(fake, f);
        testing::PaintedWindow::pump();
        EXPECT_TRUE(step.holds(real, r)) << "real: " << step.what;
        EXPECT_TRUE(step.holds(fake, f)) << "fake: " << step.what;
    }

    // A move keeps the size; the DC got before it reads the new place.
    const DeviceContext dc = real.getWindowDc(r);
    Rect before;
    ASSERT_TRUE(real.windowRect(r, before));
    real.moveWindow(r, Rect{before.left + 30, before.top + 20, before.right + 30, before.bottom + 20});
    testing::PaintedWindow::pump();
    Rect after;
    ASSERT_TRUE(real.windowRect(r, after));
    EXPECT_EQ(after, (Rect{before.left + 30, before.top + 20, before.right + 30, before.bottom + 20}));
    Point origin;
    ASSERT_TRUE(real.dcOrigin(dc, origin));
    EXPECT_EQ(origin, (Point{330, 220}));
    Rect client;
    ASSERT_TRUE(real.clientRect(r, client));
    EXPECT_EQ(client, (Rect{0, 0, 64, 48}));
    EXPECT_EQ(real.getPixel(dc, 0, 0), fake.getPixel(fake.dcOf(f), 0, 0));
    real.releaseWindowDc(r, dc);
}

}  // namespace
}  // namespace fr
