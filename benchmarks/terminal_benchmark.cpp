// Prints the terminal backend's figures: bytes per fade frame of a full-screen picture against
// a full repaint and against a lower bound of the visible change (24-bit, with repeats, and in
// 16 colours with the palette set), the two menus' fade-ins, the bytes of the gallery's whole
// sessions on a 16-colour xterm and on ANSI-BBS terminals, bytes for one typed character,
// keystroke-to-output latency through a pseudo-terminal, and (with --cpu) the CPU used over
// 10 s blocked in GetKeyCode.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "joinform/art/join_art.h"
#include "joinform/join_look.h"
#include "orderform/art/order_art.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_traits.h"
#include "toolkit/console.h"
#include "toolkit/pictures.h"
#include "tools/gallery/scenes.h"

namespace velmora {
namespace {

// A picture like the programs' own: block and shade glyphs in bands of colour.
Screen Picture() {
  Screen screen;
  const std::uint8_t glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, ' ', 'V'};
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const int band = (column / 6 + row / 3) % 16;
      screen.At(column, row) = {glyphs[(column * 7 + row * 3) % 10],
                                MakeAttribute(band, (band + row / 5) % 8)};
    }
  }
  return screen;
}

void Darken(Dac& dac) {
  for (int i = 1; i < 256; ++i) {
    for (std::uint8_t* level : {&dac[i].red, &dac[i].green, &dac[i].blue}) {
      *level = *level > 0 ? *level - 1 : 0;
    }
  }
}

// One fade step up towards the target, as the palette routines do.
void Brighten(Dac& dac, const Dac& target) {
  for (int i = 0; i < 256; ++i) {
    for (auto [level, goal] :
         {std::pair{&dac[i].red, target[i].red}, std::pair{&dac[i].green, target[i].green},
          std::pair{&dac[i].blue, target[i].blue}}) {
      *level = *level < goal ? *level + 1 : *level;
    }
  }
}

// A lower bound for a frame: one glyph per visibly changed cell, and the shortest 24-bit colour
// change (one component, all levels one digit) for each changed cell whose colours differ from
// the changed cell before it. Cursor movement is free.
std::size_t LowerBound(const Screen& screen, const Dac& before, const Dac& after) {
  std::size_t bytes = 0;
  int lastPair = -1;
  for (const ScreenCell& cell : screen.cells) {
    const int fg = ForegroundOf(cell.attribute);
    const int bg = BackgroundOf(cell.attribute);
    const bool blank = cell.character == 0 || cell.character == ' ' || cell.character == 0xFF;
    const bool fgChanged = !blank && ColourOf(before, fg) != ColourOf(after, fg);
    const bool bgChanged = cell.character != 0xDB && ColourOf(before, bg) != ColourOf(after, bg);
    if (!fgChanged && !bgChanged) {
      continue;
    }
    bytes += ShownUtf8OfCp437(cell.character).size();
    const int pair = cell.attribute & 0x7F;
    if (pair != lastPair) {
      bytes += std::string_view("\x1b[38;2;0;0;0m").size();
      lastPair = pair;
    }
  }
  return bytes;
}

struct FadeResult {
  std::size_t fullFrame = 0;
  std::size_t written = 0;
  std::size_t bound = 0;
  int frames = 0;
};

// Out to black and back in, one DAC step a frame, as the programs' fades go.
FadeResult Fade(const TerminalTraits& traits) {
  const Screen screen = Picture();
  Dac dac = StandardDac();
  const Dac saved = dac;
  FrameWriter writer(traits);
  std::string out;
  writer.Render(screen, dac, {0x20, 0}, out);
  FadeResult result;
  result.fullFrame = out.size();
  for (int step = 0; step < 126; ++step) {
    const Dac before = dac;
    if (step < 63) {
      Darken(dac);
    } else {
      Brighten(dac, saved);
    }
    out.clear();
    writer.Render(screen, dac, {0x20, 0}, out);
    result.written += out.size();
    result.bound += LowerBound(screen, before, dac);
    ++result.frames;
  }
  return result;
}

void FadeFigures() {
  const FadeResult plain = Fade({});
  std::printf("fade of a full-screen picture (%d frames, 24-bit colour):\n", plain.frames);
  std::printf("  full repaint            %8zu bytes/frame\n", plain.fullFrame);
  std::printf("  written (diff)          %8zu bytes/frame  (%.2f of a full repaint)\n",
              plain.written / plain.frames,
              static_cast<double>(plain.written) / plain.frames / plain.fullFrame);
  std::printf("  lower bound of change   %8zu bytes/frame  (written/bound %.2f)\n",
              plain.bound / plain.frames,
              static_cast<double>(plain.written) / static_cast<double>(plain.bound));
  TerminalTraits rich;
  rich.repeat = true;
  rich.eraseCharacters = true;
  const FadeResult withRepeats = Fade(rich);
  std::printf("  with REP and ECH        %8zu bytes/frame  (written/bound %.2f)\n",
              withRepeats.written / withRepeats.frames,
              static_cast<double>(withRepeats.written) / static_cast<double>(withRepeats.bound));
  TerminalTraits sixteen;
  sixteen.depth = ColourDepth::k16;
  sixteen.palette = PaletteControl::kOsc4;
  const FadeResult palette = Fade(sixteen);
  std::printf("  16 colours, DAC in the terminal's palette (OSC 4): %zu bytes/frame\n",
              palette.written / palette.frames);
}

// A menu as the programs show it: drawn while the palette is black, then faded in, one DAC
// step a frame (64 frames).
std::size_t FadeInBytes(const Screen& screen, const TerminalTraits& traits) {
  const Dac target = StandardDac();
  Dac dac{};
  FrameWriter writer(traits);
  std::string out;
  writer.Render(screen, dac, {0x20, 0}, out);
  std::size_t bytes = out.size();
  for (int step = 0; step < 64; ++step) {
    Brighten(dac, target);
    out.clear();
    writer.Render(screen, dac, {0x20, 0}, out);
    bytes += out.size();
  }
  return bytes;
}

void MenuFadeFigures() {
  Screen join;
  UnpackCrunchedImage(join, JoinMenuImage);
  Screen order;
  ShowScreenImage(order, OrderMenuImage);
  TerminalTraits sixteen;
  sixteen.depth = ColourDepth::k16;
  sixteen.palette = PaletteControl::kOsc4;
  std::printf(
      "menu fade-in, 24-bit colour: joinform %.1f KB, orderform %.1f KB; 16 colours with "
      "the palette set: %.1f KB, %.1f KB\n",
      FadeInBytes(join, {}) / 1000.0, FadeInBytes(order, {}) / 1000.0,
      FadeInBytes(join, sixteen) / 1000.0, FadeInBytes(order, sixteen) / 1000.0);
}

// Every frame of the gallery's runs through both programs, as one terminal session each would
// get them over a link fast enough that no frame is dropped.
void SessionFigures() {
  TerminalFacts xterm;
  xterm.term = "xterm";
  xterm.codeset = "UTF-8";
  xterm.terminfoColours = 8;
  xterm.paletteTerminal = true;
  const struct {
    const char* name;
    TerminalTraits traits;
  } kinds[] = {
      {"16-colour xterm (OSC 4)", ChooseTraits(xterm)},
      {"ANSI-BBS, CTerm (OSC 4)", ChooseTraits({}, AnsiBbs::kCTerm)},
      {"ANSI-BBS, ANSI.SYS set", ChooseTraits({}, AnsiBbs::kPlain)},
  };
  std::printf("whole sessions (the gallery's scenes, every frame):\n");
  for (const auto& kind : kinds) {
    std::size_t bytes = 0;
    std::size_t frames = 0;
    for (const Scene& scene : GalleryScenes()) {
      FrameWriter writer(kind.traits);
      writer.Invalidate(true);
      std::string out;
      RunScene(scene, [&](const Screen& screen, const Dac& dac, CursorShape cursor) {
        out.clear();
        writer.Render(screen, dac, cursor, out);
        bytes += out.size();
        ++frames;
      });
    }
    std::printf("  %-26s %8.1f KB over %zu frames\n", kind.name, bytes / 1000.0, frames);
  }
}

void TypedCharacterFigure() {
  Screen screen = Picture();
  for (int column = 10; column <= 40; ++column) {
    screen.At(column, 12) = {' ', MakeAttribute(15, 1)};
  }
  screen.MoveCursor(10, 12);
  const Dac dac = StandardDac();
  FrameWriter writer({});
  std::string out;
  writer.Render(screen, dac, kStandardCursor, out);
  screen.attribute = MakeAttribute(15, 1);
  std::size_t sizes[2] = {};
  for (std::size_t& size : sizes) {
    screen.WriteChar('a');
    out.clear();
    writer.Render(screen, dac, kStandardCursor, out);
    size = out.size();
  }
  std::printf("one typed character in a field: %zu bytes (the first after a repaint: %zu)\n",
              sizes[1], sizes[0]);
}

void RawMode(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

void LatencyFigure() {
  int master = -1;
  int slave = -1;
  openpty(&master, &slave, nullptr, nullptr, nullptr);
  RawMode(slave);
  TerminalMachine machine(slave, slave, -1, {});
  Screen screen;
  const Dac dac = StandardDac();
  KeyQueue keys;
  machine.Present(screen, dac, kStandardCursor);
  char buffer[65536];
  pollfd drain{master, POLLIN, 0};
  while (poll(&drain, 1, 50) > 0 && read(master, buffer, sizeof buffer) > 0) {
  }
  std::vector<double> micros;
  for (int i = 0; i < 2000; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const char key = static_cast<char>('a' + i % 26);
    [[maybe_unused]] const ssize_t w = write(master, &key, 1);
    machine.Pump(keys, kForever);
    screen.WriteChar(keys.Pop().character);
    if (screen.cursorColumn == 80) {
      screen.MoveCursor(1, screen.cursorRow % 25 + 1);
    }
    machine.Present(screen, dac, kStandardCursor);
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 1000);
    [[maybe_unused]] const ssize_t r = read(master, buffer, sizeof buffer);
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("keystroke to output through a pseudo-terminal: median %.0f us, 99th %.0f us\n",
              micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
  close(master);
  close(slave);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BlockedCpuFigure() {
  int master = -1;
  int slave = -1;
  openpty(&master, &slave, nullptr, nullptr, nullptr);
  RawMode(slave);
  TerminalMachine machine(slave, slave, -1, {});
  Console console(machine, kJoinCursorValues);
  std::thread typist([master] {
    std::this_thread::sleep_for(std::chrono::seconds(10));
    [[maybe_unused]] const ssize_t w = write(master, "\r", 1);
  });
  std::thread reader([master] {  // keeps the pty's output from filling up
    char buffer[65536];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  });
  const double cpuBefore = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  console.GetKeyCode();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuBefore;
  typist.join();
  std::printf("blocked in GetKeyCode for %.1f s: %.1f ms of CPU (%.4f%% of a core)\n", wall,
              cpu * 1000, cpu / wall * 100);
  close(slave);
  close(master);
  reader.join();
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  velmora::FadeFigures();
  velmora::MenuFadeFigures();
  velmora::SessionFigures();
  velmora::TypedCharacterFigure();
  velmora::LatencyFigure();
  if (argc > 1 && std::string_view(argv[1]) == "--cpu") {
    velmora::BlockedCpuFigure();
  } else {
    std::printf("(run with --cpu for the CPU used over 10 s blocked in GetKeyCode)\n");
  }
  return 0;
}
