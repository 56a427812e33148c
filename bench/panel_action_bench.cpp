// The time the program itself spends on one fishing-panel action, from the
// request to the click: the worker's request, the click thread's turn and
// claim, the steering's captures and searches, the click. On the fake
// desktop every prescribed wait (steering's pauses, the click's hold) costs no
// real time, so what is measured is the program's own work plus the simulated
// game's drawing of the frames it looks at.
#include <benchmark/benchmark.h>

#include <array>

#include "automation/automation_state.h"
#include "automation/panel_actions.h"
#include "sim/fake_game_host.h"
#include "tests/support/driven_window.h"

namespace fr {
namespace {

void BM_PanelActionRequestToClick(benchmark::State& state) {
    FakePlatform platform{Size{1920, 1080}};
    sim::FakeGameHost host{platform};
    const WindowHandle window = host.addGame(Point{0, 0}, "s", "n");
    AutomationState shared;
    shared.cursorSignature.set({152, 240, 224, 176, 156, 88});
    test::addDrivenWindow(shared, window, platform.dcOf(window));
    // Alternating between two buttons, so every action really steers.
    const std::array<std::int32_t, 2> actions{kToggleAButton, kSelectorMiddle};
    std::uint32_t ticket = 0;
    for (auto _ : state) {
        const auto block = buildActionThreadBlock(1, actions[ticket % 2], 22);
        shared.actionOrders.at(1).nextTicket.fetch_add(1);
        runQueuedAction(platform, shared, 1, QueuedAction::Press, block, ticket++, 0);
    }
    benchmark::DoNotOptimize(shared.actionDoneCounters.at(1).load());
}
BENCHMARK(BM_PanelActionRequestToClick)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace fr
