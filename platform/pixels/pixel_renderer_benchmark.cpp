// The cost of composing one full 720x400 frame: a busy screen of every glyph and colour, with
// blinking cells and the cursor on, in both halves of the blink.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "platform/pixels/pixel_renderer.h"

namespace velmora {
namespace {

void ComposeFullFrame(benchmark::State& state) {
  const VgaFontResult loaded = LoadVgaFont();
  if (const auto* error = std::get_if<std::string>(&loaded)) {
    state.SkipWithError(error->c_str());
    return;
  }
  const VgaFont& font = std::get<VgaFont>(loaded);
  Screen screen;
  for (int i = 0; i < kScreenCells; ++i) {
    screen.cells[i] = {static_cast<std::uint8_t>(i * 7), static_cast<CellAttribute>(i * 13)};
  }
  screen.MoveCursor(40, 12);
  const Dac dac = StandardDac();
  std::vector<Pixel> pixels(kScreenPixels);
  std::uint64_t frame = 0;
  for (auto _ : state) {
    RenderScreen(screen, dac, kStandardCursor, frame++, font, pixels);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ComposeFullFrame);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
