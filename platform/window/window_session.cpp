// Opening and closing the window. Signals from outside only set a flag; the machine looks at it
// inside Pump (within a tenth of a second), where ending the program unwinds it properly.
#include "platform/window/window_session.h"

#include <errno.h>
#include <signal.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/launch/program_end.h"
#include "platform/launch/quiet_stderr.h"
#include "platform/pixels/vga_font.h"
#include "platform/window/window_machine.h"
#include "platform/window/window_view.h"

namespace velmora {
namespace {

constexpr std::array kSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

volatile sig_atomic_t pendingSignal = 0;

void NoteSignal(int signal) {
  if (pendingSignal == 0) {
    pendingSignal = signal;
  }
}

int Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, detail);
  return 1;
}

}  // namespace

int RunInWindow(const WindowOptions& options, const std::function<ProgramExit(Machine&)>& body) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  VgaFontResult font = LoadVgaFont();
  if (const auto* message = std::get_if<std::string>(&font)) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message->c_str());
    return 1;
  }
  // With no display SDL falls back on a driver that draws into memory, where nobody would
  // see the window; that one only when asked for by name. The display libraries' own lines
  // while SDL tries each (Wayland's about XDG_RUNTIME_DIR) stay off the terminal: ours says it.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool named = asked != nullptr && *asked != '\0';
  if (!named && !options.displayNamed) {
    return Fail("cannot open a window", "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  int initialised = 0;
  {
    QuietStderr quiet;
    initialised = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (initialised != 0) {
    return Fail("cannot open a window", SDL_GetError());
  }
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!named && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Fail("cannot open a window",
                "the display that DISPLAY or WAYLAND_DISPLAY names does not answer");
  }

  const int minWidth = ViewWidth(options.aspect43);
  const int minHeight = ViewHeight(options.aspect43);
  int scale = options.scale;
  if (scale <= 0) {
    // The desktop's usable area, less a title bar's worth for the window manager's frame.
    constexpr int kFrameAllowance = 48;
    SDL_Rect usable{};
    scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                ? LargestScale(usable.w, usable.h - kFrameAllowance, options.aspect43)
                : 1;
  }
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, minWidth * scale, minHeight * scale,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    const int code = Fail("cannot open a window", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return code;
  }
  SDL_SetWindowMinimumSize(window, minWidth, minHeight);
  SDL_ShowWindow(window);
  SDL_StartTextInput();

  std::array<struct sigaction, kSignals.size()> oldActions{};
  struct sigaction note {};
  note.sa_handler = NoteSignal;
  sigemptyset(&note.sa_mask);
  pendingSignal = 0;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &note, &oldActions[i]);
  }

  ProgramExit result;
  bool opened = false;
  {
    RealWindowClock clock;
    WindowMachine machine(window, std::get<VgaFont>(font),
                          {.aspect43 = options.aspect43, .ctrlCIsBreak = options.ctrlCIsBreak},
                          clock);
    opened = machine.Ready();
    machine.checkSignals = [&options](KeyQueue& keys) {
      const int signal = pendingSignal;
      if (signal == 0) {
        return;
      }
      pendingSignal = 0;
      if (signal == SIGINT && options.ctrlCIsBreak) {
        keys.PushBreak();
      } else {
        throw SignalExit(signal);
      }
    };
    if (opened) {
      const QuietStderr quiet;
      try {
        result = body(machine);
      } catch (const ProgramExit& exit) {
        result = exit;
      }
    }
  }
  if (!opened) {
    result = ProgramExit{Fail("cannot draw in the window", SDL_GetError()), {}, 0};
  }
  if (result.signal == 0 && pendingSignal != 0 &&
      !(pendingSignal == SIGINT && options.ctrlCIsBreak)) {
    result = SignalExit(pendingSignal, result.consoleLine);
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &oldActions[i], nullptr);
  }

  return EndProgram(result);
}

}  // namespace velmora
