// A small screen for trying the terminal backend by hand and for the end-to-end tests: every
// glyph of the character set, the sixteen colours, the last key read as its codes, a palette
// fade on F and each way out (Esc, E for an error line, Ctrl-C with --break, X for a crash, Q
// for a second of closing screen that reads no keys).
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_session.h"
#include "toolkit/console.h"

namespace {

using velmora::Console;

void WriteAt(Console& console, int column, int row, int colour, std::string_view text) {
  console.MoveCursor(column, row);
  console.SetTextColor(colour);
  console.WriteText(text);
}

void Draw(Console& console) {
  console.SetTextBackground(0);
  console.ClearScreen();
  WriteAt(console, 1, 1, 15, "terminal demo");
  velmora::Screen& screen = console.screen();
  for (int c = 0; c < 256; ++c) {
    const auto attribute = velmora::MakeAttribute(c % 15 + 1, (c / 32) % 8 == 1 ? 1 : 0);
    screen.At(c % 32 + 1, c / 32 + 3) = {static_cast<std::uint8_t>(c), attribute};
  }
  for (int colour = 0; colour < 16; ++colour) {
    for (int i = 0; i < 3; ++i) {
      screen.At(colour * 3 + i + 1, 12) = {0xDB, velmora::MakeAttribute(colour, 0)};
      screen.At(colour * 3 + i + 1, 13) = {' ', velmora::MakeAttribute(7, colour & 7)};
    }
  }
  screen.At(60, 3) = {'B', velmora::MakeAttribute(14, 4, true)};
  WriteAt(console, 1, 22, 7, "Esc quits, F fades, E ends with an error line, C shows the cursor");
  WriteAt(console, 1, 23, 7, "Q closes in a second, reading no more keys");
  WriteAt(console, 1, 20, 10, "last key:");
}

// Hidden as the CGA's "no cursor", shown as the standard underline.
constexpr velmora::CursorValues kDemoCursorValues{{0x20, 0x00}, velmora::kStandardCursor};

}  // namespace

int main(int argc, char** argv) {
  const bool breakMode = argc > 1 && std::string_view(argv[1]) == "--break";
  return velmora::RunOnTerminal(
      {.sigintIsCtrlBreak = breakMode}, [&](velmora::Machine& machine) -> velmora::ProgramExit {
        Console console(machine, kDemoCursorValues);
        if (!breakMode) {
          console.DisableBreakKey();
        }
        try {
          console.HideCursor();
          Draw(console);
          for (;;) {
            const velmora::KeyCode key = console.GetKeyCode();
            std::string text = std::to_string(key);
            if (key == 0) {
              text += "," + std::to_string(console.GetKeyCode());
            }
            console.MoveCursor(11, 20);
            console.SetTextColor(11);
            console.WriteText(text + "      ");
            console.MoveCursor(11 + static_cast<int>(text.size()), 20);
            if (key == 27) {
              console.Present();
              return {0, {}, 0};
            }
            if (key == 'f' || key == 'F') {
              console.FadeToBlack();
              console.FadeToPalette();
            } else if (key == 'e' || key == 'E') {
              console.Present();
              return {5, "Runtime error 5 at demo.", 0};
            } else if (key == 'x' || key == 'X') {
              std::abort();  // the crash path: the terminal must still come back
            } else if (key == 'c' || key == 'C') {
              console.RestoreCursor();
            } else if (key == 'q' || key == 'Q') {
              console.StopReadingKeys();
              WriteAt(console, 1, 24, 12, "closing");
              for (int step = 0; step < 10; ++step) {
                console.DelayMs(100);
                console.WriteText(".");
              }
              console.Present();
              return {0, {}, 0};
            }
          }
        } catch (const velmora::ProgramExit& exit) {
          return exit;
        }
      });
}
