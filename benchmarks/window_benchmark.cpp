// Prints the window's figures: the cost of composing (the pixel renderer) and of presenting a
// full frame at scale 1 and 2; then, with --session, a real joinform in a real window with the
// music kit: the time from start to the first picture shown, and the share of one core the
// program takes while it waits at its menu and on a page with the cursor blinking, with the
// pictures drawn meanwhile. Needs a display (DISPLAY, or SDL_VIDEODRIVER=offscreen).
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "joinform/art/join_art.h"
#include "joinform/join_form.h"
#include "joinform/join_look.h"
#include "music/music_kit.h"
#include "platform/headless/headless_host.h"
#include "platform/window/window_machine.h"
#include "platform/window/window_session.h"
#include "toolkit/console.h"

namespace velmora {
namespace {

Micros MonotonicMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Micros{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

Micros CpuMicros() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (Micros{usage.ru_utime.tv_sec} + usage.ru_stime.tv_sec) * 1'000'000 +
         usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// The join form's menu picture, block and shade glyphs in bands of colour.
Screen Picture() {
  Screen screen;
  screen.ClearScreen();
  UnpackCrunchedImage(screen, JoinMenuImage);
  return screen;
}

// A clock that moves one display frame each time it is waited on.
class SteppingClock : public WindowClock {
 public:
  Micros Now() override { return now_; }
  void WaitForEvents(Micros deadline) override { now_ = std::max(now_ + 14'268, deadline); }
  bool Virtual() const override { return true; }

 private:
  Micros now_ = 0;
};

void FrameFigures(const VgaFont& font) {
  const Screen screen = Picture();
  Dac dac = StandardDac();
  std::vector<Pixel> pixels(kScreenWidthPixels * kScreenHeightPixels);
  constexpr int kFrames = 300;
  Micros start = MonotonicMicros();
  for (int i = 0; i < kFrames; ++i) {
    dac[1].blue = static_cast<std::uint8_t>(i % 64);
    RenderScreen(screen, dac, kStandardCursor, static_cast<std::uint64_t>(i), font, pixels);
  }
  const double compose = static_cast<double>(MonotonicMicros() - start) / kFrames;
  std::printf("composing a full frame (pixel renderer, 720x400): %.0f us\n", compose);

  for (const int scale : {1, 2}) {
    SDL_Window* window = SDL_CreateWindow("window_benchmark", 0, 0, 720 * scale, 400 * scale, 0);
    if (window == nullptr) {
      std::printf("no window: %s\n", SDL_GetError());
      return;
    }
    {
      SteppingClock clock;
      WindowMachine machine(window, font, {}, clock);
      KeyQueue keys;
      start = MonotonicMicros();
      const Micros cpu = CpuMicros();
      for (int i = 0; i < kFrames; ++i) {
        dac[1].blue = static_cast<std::uint8_t>(i % 64);  // every frame a new picture
        machine.Present(screen, dac, kStandardCursor);
        machine.Pump(keys, machine.Now());
      }
      const double wall = static_cast<double>(MonotonicMicros() - start) / kFrames;
      const double used = static_cast<double>(CpuMicros() - cpu) / kFrames;
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(SDL_GetRenderer(window), &info);
      std::printf(
          "composing and presenting a full frame at scale %d (%s renderer, %s): %.0f us of CPU, "
          "%.0f us of wall time\n",
          scale, info.name != nullptr ? info.name : "?", SDL_GetCurrentVideoDriver(), used, wall);
    }
    SDL_DestroyWindow(window);
  }
}

// A 64-step fade in a real window on the real clock: it keeps its length whatever the display
// can show, frames it cannot show being skipped.
void FadeFigure(const VgaFont& font) {
  SDL_Window* window = SDL_CreateWindow("window_benchmark", 0, 0, 1440, 800, 0);
  if (window == nullptr) {
    return;
  }
  {
    RealWindowClock clock;
    WindowMachine machine(window, font, {}, clock);
    Console console(machine, kJoinCursorValues);
    console.screen() = Picture();
    console.SavePalette();
    console.BlackOutPalette();
    console.WaitVerticalRetrace();
    const std::uint64_t drawn = machine.picturesDrawn();
    const Micros start = MonotonicMicros();
    console.FadeToPalette();
    const double seconds = static_cast<double>(MonotonicMicros() - start) / 1e6;
    std::printf("a 64-step fade in at scale 2: %.3f s (0.913 s on the VGA), %llu pictures shown\n",
                seconds, static_cast<unsigned long long>(machine.picturesDrawn() - drawn));
  }
  SDL_DestroyWindow(window);
}

void PushKey(SDL_Scancode scancode, SDL_Keycode sym) {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    SDL_PushEvent(&event);
  }
}

void SessionFigures(Micros started) {
  RunInWindow({.title = "window_benchmark", .scale = 1}, [&](Machine& machine) {
    auto& window = dynamic_cast<WindowMachine&>(machine);
    std::thread script([&] {
      using namespace std::chrono_literals;
      while (window.picturesDrawn() == 0) {
        std::this_thread::sleep_for(1ms);
      }
      std::printf("start to the first picture shown: %.1f ms\n",
                  static_cast<double>(window.firstPictureAt() - started) / 1000);
      const auto measure = [&](const char* where) {
        const Micros cpu = CpuMicros();
        const Micros wall = MonotonicMicros();
        const std::uint64_t drawn = window.picturesDrawn();
        std::this_thread::sleep_for(10s);
        std::printf("waiting %s with music: %.2f%% of one core, %.1f pictures a second\n", where,
                    100.0 * static_cast<double>(CpuMicros() - cpu) /
                        static_cast<double>(MonotonicMicros() - wall),
                    static_cast<double>(window.picturesDrawn() - drawn) / 10);
      };
      std::this_thread::sleep_for(7s);
      PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);  // past the opening screen
      std::this_thread::sleep_for(4s);
      measure("at the menu");
      PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);  // the artist's first page
      std::this_thread::sleep_for(4s);
      measure("on a page, the cursor blinking");
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    HeadlessHost host;  // nothing is saved, and nothing reaches the disk
    auto music = OpenMusicKit();
    Console console(machine, kJoinCursorValues);
    JoinForm form(console, host, *music);
    const ProgramExit exit = form.Run();
    script.join();
    return exit;
  });
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  const velmora::Micros started = velmora::MonotonicMicros();
  const bool session = argc > 1 && std::string_view(argv[1]) == "--session";
  if (session) {
    velmora::SessionFigures(started);
    return 0;
  }
  const velmora::VgaFontResult font = velmora::LoadVgaFont();
  if (const auto* message = std::get_if<std::string>(&font)) {
    std::fprintf(stderr, "window_benchmark: %s\n", message->c_str());
    return 1;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_benchmark: %s\n", SDL_GetError());
    return 1;
  }
  velmora::FrameFigures(std::get<velmora::VgaFont>(font));
  velmora::FadeFigure(std::get<velmora::VgaFont>(font));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  std::printf("(run with --session for start-up time and the CPU used waiting in a real window)\n");
  return 0;
}
