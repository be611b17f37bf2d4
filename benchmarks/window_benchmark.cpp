// Prints the window's figures: the cost of composing (the pixel renderer) and of presenting a
// full frame at scale 1 and 2; then, with --session [ROUNDS], a real joinform in a real window
// with the music kit beside its floor, a bare SDL window on the software renderer redrawn
// every 16 frames, each a process of its own, in turn, ROUNDS times (5 by default): the time
// from starting the process to the first picture shown, the resident memory at the menu (the
// floor's after two seconds of redrawing), and the share of one core the program takes while
// it waits at its menu and on a page with the cursor blinking. Each round's ratio to the floor
// is printed, and their spread. Needs a display (DISPLAY, or SDL_VIDEODRIVER=offscreen).
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

// This process's resident memory in kilobytes.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) {
      return std::atol(line.c_str() + 6);
    }
  }
  return -1;
}

// What a child process reports to the rounds, one line.
void Report(Micros firstPicture, long residentKb) {
  std::printf("figures first=%lld rss=%ld\n", static_cast<long long>(firstPicture), residentKb);
  std::fflush(stdout);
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

// The floor: what any SDL window on the software renderer costs, its screen-sized texture
// redrawn on the cursor's 16-frame timer for two seconds.
void FloorFigures() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_benchmark: %s\n", SDL_GetError());
    std::exit(1);
  }
  SDL_Window* window =
      SDL_CreateWindow("window_benchmark floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kScreenWidthPixels, kScreenHeightPixels, 0);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                        kScreenWidthPixels, kScreenHeightPixels);
  if (texture == nullptr) {
    std::fprintf(stderr, "window_benchmark: %s\n", SDL_GetError());
    std::exit(1);
  }
  std::vector<Pixel> pixels(kScreenPixels);
  Micros first = -1;
  const Micros start = MonotonicMicros();
  for (std::int64_t frame = 0; MonotonicMicros() - start < 2'000'000; frame += 16) {
    std::fill(pixels.begin(), pixels.end(), frame % 32 == 0 ? 0xAAAAAA : 0x0000AA);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kScreenWidthPixels * sizeof(Pixel));
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    if (first < 0) {
      first = MonotonicMicros();
    }
    const Micros next = start + Console::FrameStart(frame + 16);
    while (MonotonicMicros() < next) {
      SDL_WaitEventTimeout(nullptr, static_cast<int>((next - MonotonicMicros() + 999) / 1000));
    }
  }
  Report(first, ResidentKb());
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ProgramFigures() {
  RunInWindow({.title = "window_benchmark", .scale = 1}, [&](Machine& machine) {
    auto& window = dynamic_cast<WindowMachine&>(machine);
    std::thread script([&] {
      using namespace std::chrono_literals;
      while (window.picturesDrawn() == 0) {
        std::this_thread::sleep_for(1ms);
      }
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
      Report(window.firstPictureAt(), ResidentKb());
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

struct Figures {
  double firstMs = 0;
  double residentMb = 0;
};

// Runs this program again as `role` (--floor or --program), passing its other lines on.
Figures RunChild(const char* role) {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    std::perror("window_benchmark: /proc/self/exe");
    std::exit(1);
  }
  const std::string command =
      "'" + std::string(self, static_cast<std::size_t>(length)) + "' " + role;
  const Micros started = MonotonicMicros();
  FILE* child = popen(command.c_str(), "r");
  Figures figures{-1, -1};
  char line[512];
  while (child != nullptr && std::fgets(line, sizeof line, child) != nullptr) {
    long long first = 0;
    long rss = 0;
    if (std::sscanf(line, "figures first=%lld rss=%ld", &first, &rss) == 2) {
      figures = {static_cast<double>(first - started) / 1000, static_cast<double>(rss) / 1024};
    } else {
      std::printf("  %s", line);
    }
  }
  if (child == nullptr || pclose(child) != 0 || figures.firstMs < 0) {
    std::fprintf(stderr, "window_benchmark: %s gave no figures\n", role);
    std::exit(1);
  }
  return figures;
}

// The rounds' ratios as their median and their range.
void Spread(const char* what, std::vector<double> values, const char* goal) {
  std::sort(values.begin(), values.end());
  std::printf("%s: %.2fx the floor's (median of %zu rounds; %.2f-%.2fx; goal at most %s)\n", what,
              values[values.size() / 2], values.size(), values.front(), values.back(), goal);
}

void SessionRounds(int rounds) {
  std::vector<double> firstRatio;
  std::vector<double> memoryRatio;
  for (int round = 1; round <= rounds; ++round) {
    // In turn, so that the load of other work on the machine falls on both alike.
    Figures floor{};
    Figures program{};
    if (round % 2 == 1) {
      floor = RunChild("--floor");
      program = RunChild("--program");
    } else {
      program = RunChild("--program");
      floor = RunChild("--floor");
    }
    std::printf(
        "round %d: first picture %.1f ms (floor %.1f ms), resident memory %.1f MB (floor %.1f "
        "MB)\n",
        round, program.firstMs, floor.firstMs, program.residentMb, floor.residentMb);
    std::fflush(stdout);
    firstRatio.push_back(program.firstMs / floor.firstMs);
    memoryRatio.push_back(program.residentMb / floor.residentMb);
  }
  Spread("window: start to the first picture", firstRatio, "1.5x");
  Spread("window: resident memory at the menu", memoryRatio, "1.6x");
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "--floor") {
    velmora::FloorFigures();
    return 0;
  }
  if (mode == "--program") {
    velmora::ProgramFigures();
    return 0;
  }
  if (mode == "--session") {
    velmora::SessionRounds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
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
