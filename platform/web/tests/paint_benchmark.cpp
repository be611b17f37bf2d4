// web_paint_benchmark (node): the page's painted frame against the renderer alone, both in
// WebAssembly, in turn, five rounds. A painted frame is what WebMachine::Paint does before it
// hands the bytes to the canvas: the frame in the canvas's byte order and the next repaint
// frame; the floor is the renderer drawing the same busy screen in its own pixel format.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/pixels/built_in_vga_font.h"
#include "platform/pixels/pixel_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 300;
constexpr int kRounds = 5;

template <typename Draw>
double MicrosPerFrame(Draw draw) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kFrames; ++i) {
    draw(static_cast<std::uint64_t>(i));
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
}

}  // namespace

int main() {
  using namespace velmora;
  Screen screen;
  for (int i = 0; i < kScreenCells; ++i) {
    screen.cells[i] = {static_cast<std::uint8_t>(i * 7), static_cast<CellAttribute>(i * 13)};
  }
  screen.MoveCursor(40, 12);
  const Dac dac = StandardDac();
  const VgaFont& font = BuiltInVgaFont();
  std::vector<Pixel> pixels(kScreenPixels);
  volatile std::uint64_t sink = 0;
  std::vector<double> ratios;
  for (int round = 1; round <= kRounds; ++round) {
    const double floor = MicrosPerFrame([&](std::uint64_t frame) {
      RenderScreen(screen, dac, kStandardCursor, frame, font, pixels);
      sink = sink + pixels[frame % pixels.size()];
    });
    const double painted = MicrosPerFrame([&](std::uint64_t frame) {
      RenderScreen(screen, dac, kStandardCursor, frame, font, pixels, PixelFormat::kRgbaBytes);
      sink = sink + pixels[frame % pixels.size()] +
             NextRepaintFrame(screen, kStandardCursor, frame).value_or(0);
    });
    std::printf("round %d: a painted frame %.0f us, the renderer alone %.0f us\n", round, painted,
                floor);
    ratios.push_back(painted / floor);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "page: a painted frame %.2fx the renderer alone (median of %d rounds; %.2f-%.2fx; goal at "
      "most 1.3x)\n",
      ratios[ratios.size() / 2], kRounds, ratios.front(), ratios.back());
  return 0;
}
