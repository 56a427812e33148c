// Searches over a full 640 x 480 capture that holds no hit: the cost the
// cursor steering and the recognition pay per look at the screen.
#include <benchmark/benchmark.h>

#include <random>

#include "game/screen_reading.h"
#include "platform/fake/fake_platform.h"

namespace fr {
namespace {

// A capture of game-like content: smooth colour areas with noise.
std::vector<std::uint8_t> sceneBytes() {
    std::mt19937 rng(3);
    RawPixels raw{640, 480, {}};
    raw.bgr.resize(640 * 480 * 3);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* px = &raw.bgr[(static_cast<std::size_t>(y) * 640 + x) * 3];
            px[0] = static_cast<std::uint8_t>(40 + (x / 16) % 60 + rng() % 8);
            px[1] = static_cast<std::uint8_t>(60 + (y / 12) % 80 + rng() % 8);
            px[2] = static_cast<std::uint8_t>(30 + ((x + y) / 20) % 50 + rng() % 8);
        }
    }
    return buildBmp(raw);
}

// The cursor's two-pixel signature colours: nowhere in the scene.
const std::vector<std::uint8_t> kCursorRun = {152, 240, 224, 176, 156, 88};

void BM_FindBytesTolerant(benchmark::State& state) {
    const auto bmp = sceneBytes();
    const int tolerance = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(findBytesTolerant(bmp, kCursorRun, kBmpHeaderSize, tolerance));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bmp.size()));
}
BENCHMARK(BM_FindBytesTolerant)->Arg(0)->Arg(4);

void BM_FindColourSequence(benchmark::State& state) {
    FakePlatform platform{Size{1920, 1080}};
    const WindowHandle w = platform.addWindow(Point{0, 0});
    auto& win = platform.window(w);
    std::mt19937 rng(5);
    for (auto& px : win.pixels) px = rgb(40 + rng() % 60, 60 + rng() % 80, 30 + rng() % 50);
    const DeviceContext dc = platform.dcOf(w);
    const int tolerance = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(findColourSequence(platform, dc, 0, 0, 640, 480, kCursorRun, tolerance));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480 * 3);
}
BENCHMARK(BM_FindColourSequence)->Arg(0)->Arg(4);

}  // namespace
}  // namespace fr
