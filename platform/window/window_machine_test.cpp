// The window backend on SDL's offscreen driver with a virtual clock: whole joinform sessions
// typed as SDL events, the window's pixels read back against the renderer's frame of the same
// screen, whole-number scaling, the 4:3 rows, and closing the window.
#include "platform/window/window_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "joinform/join_form.h"
#include "joinform/join_look.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_machine.h"
#include "platform/window/window_view.h"
#include "tests/fake_music_kit.h"
#include "toolkit/console.h"

namespace velmora {
namespace {

TEST(WindowView, PlacesTheScreenAtAWholeScale) {
  struct Case {
    int width;
    int height;
    bool aspect43;
    ViewRect view;
  };
  const Case cases[] = {
      {720, 400, false, {0, 0, 720, 400}},        {1440, 800, false, {0, 0, 1440, 800}},
      {1439, 800, false, {359, 200, 720, 400}},  // one pixel short of 2: 1, centred
      {1920, 1080, false, {240, 140, 1440, 800}}, {3840, 2160, false, {120, 80, 3600, 2000}},
      {600, 300, false, {-60, -50, 720, 400}},  // never below 1
      {720, 540, true, {0, 0, 720, 540}},         {1920, 1080, true, {240, 0, 1440, 1080}},
      {1920, 1079, true, {600, 269, 720, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " 4:3 " << c.aspect43);
    EXPECT_EQ(PlaceScreen(c.width, c.height, c.aspect43), c.view);
  }
  EXPECT_EQ(LargestScale(1600, 1000 - 48, false), 2);
  EXPECT_EQ(LargestScale(1600, 1000 - 48, true), 1);
}

// Hands the machine the next stage of SDL events whenever the program waits for a key with
// nothing queued; waits with a deadline just move the clock.
class StagedClock : public WindowClock {
 public:
  Micros Now() override { return now_; }
  void WaitForEvents(Micros deadline) override {
    if (deadline != kForever) {
      now_ = std::max(now_, deadline);
      return;
    }
    if (next_ == stages.size()) {
      throw ScriptEnded(now_);
    }
    for (SDL_Event& event : stages[next_++]) {
      SDL_PushEvent(&event);
    }
  }
  bool Virtual() const override { return true; }

  std::vector<std::vector<SDL_Event>> stages;

 private:
  Micros now_ = 0;
  std::size_t next_ = 0;
};

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

void AddKey(std::vector<SDL_Event>& events, SDL_Scancode scancode, SDL_Keycode sym,
            Uint16 mod = KMOD_NONE, const char* text = nullptr) {
  events.push_back(KeyEvent(SDL_KEYDOWN, scancode, sym, mod));
  if (text != nullptr) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
    events.push_back(typed);
  }
  events.push_back(KeyEvent(SDL_KEYUP, scancode, sym, mod));
}

// Keys pressed one after the other, none of them typing text.
std::vector<SDL_Event> Presses(std::initializer_list<std::pair<SDL_Scancode, SDL_Keycode>> keys) {
  std::vector<SDL_Event> events;
  for (const auto& [scancode, sym] : keys) {
    AddKey(events, scancode, sym);
  }
  return events;
}

// Lower-case ASCII letters as their keys, each with its text.
void AddLetters(std::vector<SDL_Event>& events, std::string_view letters) {
  for (const char letter : letters) {
    const char text[2] = {letter, '\0'};
    AddKey(events, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a')), letter, KMOD_NONE,
           text);
  }
}

class OffscreenWindow : public testing::Test {
 protected:
  // SDL's software renderer, the one used wherever GL would rasterise on the processor: a GL
  // library, once unloaded, leaves what it kept as leaks of unknown origin.
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void SetUp() override {
    const VgaFontResult loaded = LoadVgaFont();
    if (const auto* message = std::get_if<std::string>(&loaded)) {
      FAIL() << *message;
    }
    font_ = std::get<VgaFont>(loaded);
  }
  void TearDown() override {
    if (window_ != nullptr) {
      SDL_DestroyWindow(window_);
    }
  }

  std::unique_ptr<WindowMachine> Open(int width, int height, bool aspect43 = false) {
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    EXPECT_NE(window_, nullptr) << SDL_GetError();
    auto machine = std::make_unique<WindowMachine>(window_, font_,
                                                   WindowSettings{.aspect43 = aspect43}, clock_);
    EXPECT_TRUE(machine->Ready()) << SDL_GetError();
    machine->KeepReadBack();
    return machine;
  }

  // The renderer's own frame of what the machine last drew.
  std::vector<Pixel> Expected(const Screen& screen, const Dac& dac, CursorShape cursor,
                              std::uint64_t frame) const {
    std::vector<Pixel> pixels(kScreenWidthPixels * kScreenHeightPixels);
    RenderScreen(screen, dac, cursor, frame, font_, pixels);
    return pixels;
  }

  // The window's pixel at (x, y), without the unused top byte.
  static Pixel At(const WindowMachine& machine, const std::vector<Pixel>& readBack, int x, int y) {
    return readBack[static_cast<std::size_t>(y * machine.readBackWidth() + x)] & 0xFFFFFF;
  }

  StagedClock clock_;
  VgaFont font_;
  SDL_Window* window_ = nullptr;
};

TEST_F(OffscreenWindow, RunsAWholeSessionFromKeyEvents) {
  auto machine = Open(720, 400);
  const auto opening = Presses({{SDL_SCANCODE_RETURN, SDLK_RETURN}});
  const auto menu = Presses({{SDL_SCANCODE_DOWN, SDLK_DOWN}, {SDL_SCANCODE_RETURN, SDLK_RETURN}});
  std::vector<SDL_Event> page;
  AddLetters(page, "ann");
  AddKey(page, SDL_SCANCODE_APOSTROPHE, 0xF6, KMOD_NONE, "\xC3\xB6");  // o umlaut, CP437 94h
  AddKey(page, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
  AddKey(page, SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM, "2");
  AddKey(page, SDL_SCANCODE_RETURN, SDLK_RETURN);
  AddKey(page, SDL_SCANCODE_S, SDLK_s, KMOD_LALT, "s");
  const auto escape = Presses({{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}});
  clock_.stages = {opening, menu, page, escape, escape};

  HeadlessHost host;
  FakeMusicKit music(*machine);
  Console console(*machine, kJoinCursorValues);
  JoinForm form(console, host, music);
  const ProgramExit exit = form.Run();
  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(music.Names().back(), "StopSong");
  ASSERT_TRUE(host.files.contains("VEL_CODE.APP"));
  EXPECT_NE(host.files.at("VEL_CODE.APP").find("\r\nhandle/nick - ann2\r\n"), std::string::npos)
      << host.files.at("VEL_CODE.APP");

  // The closing screen, as the window shows it, is the renderer's frame of the same screen.
  KeyQueue keys;
  machine->Pump(keys, machine->Now());
  const std::vector<Pixel> readBack = machine->ReadBack();
  ASSERT_EQ(machine->readBackWidth(), kScreenWidthPixels);
  ASSERT_EQ(machine->readBackHeight(), kScreenHeightPixels);
  const std::vector<Pixel> expected =
      Expected(console.screen(), console.dac(), console.cursorShape(), machine->lastFrameDrawn());
  int differing = 0;
  for (int y = 0; y < kScreenHeightPixels; ++y) {
    for (int x = 0; x < kScreenWidthPixels; ++x) {
      differing += At(*machine, readBack, x, y) != expected[static_cast<std::size_t>(y * 720 + x)];
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(machine->picturesDrawn(), 100U);  // every step of the fades
}

TEST_F(OffscreenWindow, ClosingTheWindowEndsTheProgramWithNothingSaved) {
  auto machine = Open(720, 400);
  const auto enter = Presses({{SDL_SCANCODE_RETURN, SDLK_RETURN}});
  std::vector<SDL_Event> page;
  AddLetters(page, "bob");
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  page.push_back(close);
  clock_.stages = {enter, enter, page};

  HeadlessHost host;
  FakeMusicKit music(*machine);
  Console console(*machine, kJoinCursorValues);
  JoinForm form(console, host, music);
  const Micros closedAt = [&] {
    const ProgramExit exit = form.Run();
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(exit.signal, 0);
    return machine->Now();
  }();
  EXPECT_EQ(music.Names().back(), "StopSong");
  EXPECT_EQ(music.calls.back().time, closedAt);  // at once: no fade, no closing screen
  EXPECT_TRUE(host.files.empty());
}

// The repaint clock as the window keeps it: a picture only when a phase flips, each showing its
// frame's phase. Blinking characters under a hidden cursor flip every 16 frames, a cursor
// every 8.
TEST_F(OffscreenWindow, RedrawsWhenTheRepaintClockSays) {
  Screen screen;
  screen.At(1, 1) = {'A', MakeAttribute(15, 1, true)};
  const Dac dac = StandardDac();
  KeyQueue keys;
  struct Case {
    CursorShape cursor;
    std::vector<std::uint64_t> frames;  // the frames drawn in the first 64
  };
  const Case cases[] = {
      {kJoinCursorValues.hidden, {0, 16, 32, 48}},
      {kStandardCursor, {0, 8, 16, 24, 32, 40, 48, 56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.cursor.start});
    const Micros opened = clock_.Now();
    auto machine = Open(720, 400);
    machine->Present(screen, dac, c.cursor);
    std::vector<std::uint64_t> drawn;
    for (std::int64_t frame = 0; frame < 64; ++frame) {
      const std::uint64_t before = machine->picturesDrawn();
      machine->Pump(keys, opened + Console::FrameStart(frame));
      if (machine->picturesDrawn() != before) {
        drawn.push_back(machine->lastFrameDrawn());
        std::vector<Pixel> readBack = machine->ReadBack();
        for (Pixel& pixel : readBack) {
          pixel &= 0xFFFFFF;
        }
        EXPECT_EQ(readBack, Expected(screen, dac, c.cursor, machine->lastFrameDrawn()));
      }
    }
    EXPECT_EQ(drawn, c.frames);
    machine.reset();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(OffscreenWindow, ScalesByWholePixelsAndStretchesWholeRows) {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      screen.At(column, row) = ScreenCell{static_cast<std::uint8_t>(row * 7 + column),
                                          static_cast<CellAttribute>(row * 3 + column)};
    }
  }
  const Dac dac = StandardDac();
  const CursorShape hidden{0x20, 0};
  KeyQueue keys;

  {
    auto machine = Open(1600, 900);  // scale 2, 80 and 50 pixels of black round it
    machine->Present(screen, dac, hidden);
    machine->Pump(keys, machine->Now());
    const std::vector<Pixel> readBack = machine->ReadBack();
    const std::vector<Pixel> expected = Expected(screen, dac, hidden, machine->lastFrameDrawn());
    int differing = 0;
    for (int y = 0; y < 900; ++y) {
      for (int x = 0; x < 1600; ++x) {
        const bool inside = x >= 80 && x < 1520 && y >= 50 && y < 850;
        const Pixel want =
            inside ? expected[static_cast<std::size_t>((y - 50) / 2 * 720 + (x - 80) / 2)] : 0;
        differing += At(*machine, readBack, x, y) != want;
      }
    }
    EXPECT_EQ(differing, 0);
    machine.reset();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  {
    // 4:3: 540 rows, each a whole copy of one of the 400, in order, none left out.
    auto machine = Open(720, 540, true);
    machine->Present(screen, dac, hidden);
    machine->Pump(keys, machine->Now());
    const std::vector<Pixel> readBack = machine->ReadBack();
    const std::vector<Pixel> expected = Expected(screen, dac, hidden, machine->lastFrameDrawn());
    std::vector<bool> covered(400, false);
    for (int y = 0; y < 540; ++y) {
      bool whole = false;
      for (int candidate = std::max(0, y * 400 / 540 - 1);
           candidate <= std::min(399, y * 400 / 540 + 1); ++candidate) {
        bool same = true;
        for (int x = 0; x < 720 && same; ++x) {
          same = At(*machine, readBack, x, y) ==
                 expected[static_cast<std::size_t>(candidate * 720 + x)];
        }
        if (same) {
          whole = true;
          covered[static_cast<std::size_t>(candidate)] = true;
        }
      }
      ASSERT_TRUE(whole) << "row " << y << " is no whole row of the screen";
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0);
  }
}

}  // namespace
}  // namespace velmora
