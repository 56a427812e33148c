// One window's message area as the run loop reads it every 100 ms: the eight
// cells of columns 1 and 2, lines 1 to 4, pixel by pixel through the platform,
// each compared with the reference masks.
#include <benchmark/benchmark.h>

#include "automation/message_lines.h"
#include "game/recognition_texts.h"
#include "platform/fake/fake_draw_panel.h"
#include "platform/fake/fake_platform.h"
#include "sim/canvas.h"
#include "sim/draw/recognition_draw.h"

namespace fr {
namespace {

void BM_ReadMessageArea(benchmark::State& state) {
    FakePlatform platform{Size{1920, 1080}};
    const WindowHandle window = platform.addWindow(Point{100, 50}, Size{640, 480}, rgb(90, 120, 60));
    const DeviceContext dc = platform.dcOf(window);
    sim::Canvas canvas{640, 480, platform.window(window).pixels.data()};
    FakeDrawPanel panel;
    const MessageMasks masks = buildMessageMasks(panel);
    sim::drawFishingView(canvas, 22);
    for (int line = 1; line <= 4; ++line) {
        const std::string text = std::string(texts::kMessageChars[line * 5]) + texts::kMessageChars[line * 5 + 1];
        sim::drawMessageLine(canvas, panel, 12, 22, line, text);
    }
    for (auto _ : state) {
        int recognised = 0;
        for (int column = 1; column <= 2; ++column) {
            for (int line = 1; line <= 4; ++line) {
                const CellMask cell = readCellMask(platform, dc, 12, 22, column, line);
                for (const CellMask& m : masks.chars) recognised += cellMasksEqual(cell, m);
            }
        }
        benchmark::DoNotOptimize(recognised);
    }
}
BENCHMARK(BM_ReadMessageArea)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace fr
