// SDL's key and text events, as a desktop sends them, turned into BIOS pairs: the layout's
// characters, Shift, Ctrl, Alt and AltGr, the keypad with NumLock on and off, Alt with keypad
// digits, Ctrl-Break, and Alt-Enter kept for the window.
#include "platform/window/window_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Feeds hand-built SDL events to a WindowKeys and compares what it queues with the expected
// keystrokes, so no window, keyboard or SDL event queue takes part. Single key and text events are
// put in the order press, text, release, then joined into longer sequences where a case needs
// several keys. Each sequence runs through a translator and queue of its own, and the result
// gathers the keystrokes, the break flag and the full-screen requests. One test walks a table of
// keystrokes; the other checks the flag and the requests, which a keystroke list alone cannot
// show.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  SDL_Event event{};
  event.type = type;
  // SDL_Event is a union whose members all begin with the type, so this stores the same value in
  // the same place as the line above.
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // strncpy fills what the text leaves over with zeros, so the short strings used here end in a
  // terminator: "\xC3\xA4" is two bytes and then zeros.
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

// A press and release, with the text the desktop types for it ("" for none).
std::vector<SDL_Event> Press(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                             const char* text = "") {
  std::vector<SDL_Event> events{Key(SDL_KEYDOWN, scancode, sym, mod)};
  // An empty string adds no event at all, which is how a dead key or a plain function key is
  // played.
  if (*text != '\0') {
    events.push_back(Text(text));
  }
  // The release carries the same modifiers as the press, so a held Alt stays held; letting go of
  // Alt takes a separate key-up event.
  events.push_back(Key(SDL_KEYUP, scancode, sym, mod));
  return events;
}

// Keeps the parts in order within one sequence, so state left by one key, such as the digits of an
// Alt code, is still there for the next.
std::vector<SDL_Event> Join(std::initializer_list<std::vector<SDL_Event>> parts) {
  std::vector<SDL_Event> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

struct Outcome {
  std::vector<KeyStroke> keys;
  bool breakRaised = false;
  int fullScreenToggles = 0;
};

// The whole sequence counts as one batch: EndOfEvents runs once after the last event, not between
// the joined presses.
Outcome FeedAll(const std::vector<SDL_Event>& events, bool ctrlCIsBreak = false) {
  WindowKeys translator(ctrlCIsBreak);
  KeyQueue queue;
  Outcome outcome;
  for (const SDL_Event& event : events) {
    if (translator.Feed(event, queue) == WindowKeys::Action::kToggleFullScreen) {
      ++outcome.fullScreenToggles;
    }
  }
  // Settles a key still waiting for text. Right Alt with S and no text becomes {0, 31} through
  // this rule.
  translator.EndOfEvents(queue);
  // Copied before the queue is drained, so the result does not depend on what Pop does to the
  // flag.
  outcome.breakRaised = queue.breakRaised;
  while (!queue.Empty()) {
    outcome.keys.push_back(queue.Pop());
  }
  return outcome;
}

TEST(WindowKeys, TurnsEventsIntoBiosPairs) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    // Character first, then scan code, in the order typed. The character is 0 for keys such as F1,
    // {0, 59}, and an empty list means nothing may be queued.
    std::vector<KeyStroke> keys;
  };
  // Left Alt only: its text is dropped, while right Alt may type a third character, as Q with "@"
  // gives {'@', 16}.
  const Uint16 lalt = KMOD_LALT;
  // NumLock decides what keypad 8 gives, {0, 72} without it and {'8', 72} with it. Under Alt it
  // makes no difference: 2 and 1 with NumLock and 9 without still compose 219, queued with scan
  // code 0.
  const Uint16 num = KMOD_NUM;
  const Case cases[] = {
      {"a letter", Press(SDL_SCANCODE_S, SDLK_s, KMOD_NONE, "s"), {{'s', 31}}},
      {"Shift", Press(SDL_SCANCODE_S, SDLK_s, KMOD_LSHIFT, "S"), {{'S', 31}}},
      {"Alt-S, the text SDL adds dropped", Press(SDL_SCANCODE_S, SDLK_s, lalt, "s"), {{0, 31}}},
      {"Alt-S where the layout puts S (Dvorak)",
       Press(SDL_SCANCODE_SEMICOLON, SDLK_s, lalt),
       {{0, 31}}},
      {"Ctrl-Y", Press(SDL_SCANCODE_Y, SDLK_y, KMOD_LCTRL), {{25, 21}}},
      {"Ctrl-Y on a German layout (Z and Y swapped)",
       Press(SDL_SCANCODE_Z, SDLK_y, KMOD_RCTRL),
       {{25, 21}}},
      {"Ctrl-C is the PC's Ctrl-C in joinform",
       Press(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
       {{3, 46}}},
      {"a layout's own character",
       Press(SDL_SCANCODE_APOSTROPHE, 0xE4, KMOD_NONE, "\xC3\xA4"),
       {{0x84, 40}}},
      {"AltGr types the third character",
       Press(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@"),
       {{'@', 16}}},
      {"AltGr with no third character is Alt", Press(SDL_SCANCODE_S, SDLK_s, KMOD_RALT), {{0, 31}}},
      {"a dead key, then the composed letter",
       Join({Press(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE),
             Press(SDL_SCANCODE_E, SDLK_e, 0, "\xC3\xA8")}),
       {{0x8A, 18}}},
      {"a character the PC cannot show", Press(SDL_SCANCODE_E, SDLK_e, 0, "\xE2\x82\xAC"), {}},
      // The same pairs as from a terminal's ESC and space, or its Ctrl-PrtSc report.
      {"Alt-Space is the space with its scan code",
       Press(SDL_SCANCODE_SPACE, SDLK_SPACE, lalt, " "),
       {{' ', 57}}},
      {"Ctrl-PrtSc, which the field editor takes as Insert",
       Join({Press(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LCTRL),
             Press(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN)}),
       {{0, 114}}},
      {"F1 and its modifiers",
       Join({Press(SDL_SCANCODE_F1, SDLK_F1), Press(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT),
             Press(SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL), Press(SDL_SCANCODE_F1, SDLK_F1, lalt),
             Press(SDL_SCANCODE_F12, SDLK_F12)}),
       {{0, 59}, {0, 84}, {0, 94}, {0, 104}, {0, 134}}},
      {"the editing keys",
       Join({Press(SDL_SCANCODE_HOME, SDLK_HOME), Press(SDL_SCANCODE_END, SDLK_END),
             Press(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
             Press(SDL_SCANCODE_INSERT, SDLK_INSERT), Press(SDL_SCANCODE_DELETE, SDLK_DELETE),
             Press(SDL_SCANCODE_UP, SDLK_UP), Press(SDL_SCANCODE_DOWN, SDLK_DOWN),
             Press(SDL_SCANCODE_LEFT, SDLK_LEFT), Press(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}),
       {{0, 71}, {0, 79}, {0, 73}, {0, 81}, {0, 82}, {0, 83}, {0, 72}, {0, 80}, {0, 75}, {0, 77}}},
      {"Backspace, Tab, Shift-Tab, Enter, Esc",
       Join({Press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), Press(SDL_SCANCODE_TAB, SDLK_TAB),
             Press(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT),
             Press(SDL_SCANCODE_RETURN, SDLK_RETURN), Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}),
       {{8, 14}, {9, 15}, {0, 15}, {13, 28}, {27, 1}}},
      {"the keypad, NumLock off then on (its text dropped)",
       Join({Press(SDL_SCANCODE_KP_8, SDLK_KP_8), Press(SDL_SCANCODE_KP_8, SDLK_KP_8, num, "8"),
             Press(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, num, "."),
             Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}),
       {{0, 72}, {'8', 72}, {'.', 83}, {13, 28}}},
      {"Alt with keypad digits: a full block",
       Join({{Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, lalt)},
             Press(SDL_SCANCODE_KP_2, SDLK_KP_2, lalt | num),
             Press(SDL_SCANCODE_KP_1, SDLK_KP_1, lalt | num),
             Press(SDL_SCANCODE_KP_9, SDLK_KP_9, lalt),
             {Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE)}}),
       {{219, 0}}},
      {"Alt alone types nothing",
       Join({{Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, lalt)},
             {Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE)}}),
       {}},
      {"keys the PC did not have", Press(SDL_SCANCODE_LGUI, SDLK_LGUI), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs with ctrlCIsBreak false, which is why the table expects {3, 46} for Ctrl-C.
    EXPECT_EQ(FeedAll(c.events).keys, c.keys);
  }
}

TEST(WindowKeys, CtrlBreakAndFullScreen) {
  const Outcome pause = FeedAll(Press(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL));
  EXPECT_TRUE(pause.breakRaised);
  // The break is queued as a keystroke as well as raising the flag.
  EXPECT_EQ(pause.keys, (std::vector<KeyStroke>{kCtrlBreak}));

  EXPECT_FALSE(FeedAll(Press(SDL_SCANCODE_PAUSE, SDLK_PAUSE)).breakRaised);
  EXPECT_FALSE(FeedAll(Press(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)).breakRaised);
  // The same events as the line above; only the constructor's setting turns them into a break.
  const Outcome ctrlC = FeedAll(Press(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), true);
  EXPECT_TRUE(ctrlC.breakRaised);
  EXPECT_EQ(ctrlC.keys, (std::vector<KeyStroke>{kCtrlBreak}));

  const Outcome altEnter = FeedAll(Join({Press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
                                         Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT)}));
  // One toggle for each Enter key, with either Alt; the two releases add none.
  EXPECT_EQ(altEnter.fullScreenToggles, 2);
  EXPECT_TRUE(altEnter.keys.empty());
}

}  // namespace
}  // namespace velmora
