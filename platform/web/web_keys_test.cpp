// Key events as a page sees them to the keystrokes the programs get: the user's layout for
// typed characters, Alt Gr, Ctrl-Break in both programs' forms, Alt with keypad digits, and
// keys the PC does not have.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

struct Event {
  BrowserKey key;
  bool altUp = false;  // Alt released instead of a key pressed
};

std::vector<WebKeyResult> Feed(WebKeyboard& keyboard, const std::vector<Event>& events) {
  std::vector<WebKeyResult> results;
  for (const Event& event : events) {
    results.push_back(event.altUp ? keyboard.AltUp() : keyboard.KeyDown(event.key));
  }
  return results;
}

WebKeyResult Key(KeyStroke stroke) { return {stroke, false}; }
const WebKeyResult kNothing{};
const WebKeyResult kBreak{std::nullopt, true};

}  // namespace

void PrintTo(const WebKeyResult& result, std::ostream* out) {
  if (result.ctrlBreak) {
    *out << "Ctrl-Break";
  } else if (result.key) {
    *out << "(" << int(result.key->character) << ", " << int(result.key->scan) << ")";
  } else {
    *out << "nothing";
  }
}

namespace {

TEST(WebKeys, MapsKeyEvents) {
  struct Case {
    const char* what;
    bool ctrlCIsBreak;
    std::vector<Event> events;
    std::vector<WebKeyResult> results;
  };
  const Case cases[] = {
      {"a letter", false, {{{"KeyA", U'a'}}}, {Key({'a', 30})}},
      {"shifted", false, {{{"KeyA", U'A', true}}}, {Key({'A', 30})}},
      // French layout: the key in the US Q place types 'a'; the scan code stays the key's.
      {"the user's layout", false, {{{"KeyQ", U'a'}}}, {Key({'a', 16})}},
      {"a Latin-1 letter by its CP437 byte",
       false,
       {{{"Semicolon", U'\u00f6'}}},
       {Key({0x94, 39})}},
      {"a character the PC cannot show", false, {{{"KeyE", U'\u20ac'}}}, {kNothing}},
      {"a dead key", false, {{{"BracketLeft", 0}}}, {kNothing}},
      {"Alt Gr types the layout's character",
       false,
       {{{"Digit2", U'@', false, true, true, true}}},
       {Key({'@', 3})}},
      {"a key the PC lacks, by its character", false, {{{"IntlRo", U'/'}}}, {Key({'/', 0})}},
      {"an unknown key without a character", false, {{{"LaunchMail", 0}}}, {kNothing}},
      {"F1", false, {{{"F1", 0}}}, {Key(Extended(59))}},
      {"Alt-S", false, {{{"KeyS", U's', false, false, true}}}, {Key(Extended(31))}},
      {"Ctrl-Y", false, {{{"KeyY", U'y', false, true}}}, {Key({25, 21})}},
      // Ctrl and Alt go by the printed letter, as in the window: on a German layout the key
      // in the US Z place prints Y, on Dvorak the US semicolon place prints S.
      {"Ctrl-Y on a German layout", false, {{{"KeyZ", U'y', false, true}}}, {Key({25, 21})}},
      {"Ctrl-Z on a German layout", false, {{{"KeyY", U'z', false, true}}}, {Key({26, 44})}},
      {"Alt-S on Dvorak", false, {{{"Semicolon", U's', false, false, true}}}, {Key(Extended(31))}},
      {"Alt-Shift-S on Dvorak",
       false,
       {{{"Semicolon", U'S', true, false, true}}},
       {Key(Extended(31))}},
      {"Ctrl-C on Dvorak is Ctrl-Break in orderform",
       true,
       {{{"KeyI", U'c', false, true}}},
       {kBreak}},
      {"Alt-Shift and a symbol keeps its key",
       false,
       {{{"Digit7", U'/', true, false, true}}},
       {Key(Extended(126))}},
      {"Enter", false, {{{"Enter", 0}}}, {Key({13, 28})}},
      // The same pairs as from a terminal's ESC and space, or its Ctrl-PrtSc report.
      {"Alt-Space", false, {{{"Space", U' ', false, false, true}}}, {Key({' ', 57})}},
      {"Ctrl-PrtSc and PrtSc",
       false,
       {{{"PrintScreen", 0, false, true}}, {{"PrintScreen", 0}}},
       {Key(Extended(114)), kNothing}},
      {"Backspace", false, {{{"Backspace", 0}}}, {Key({8, 14})}},
      {"PgDn", false, {{{"PageDown", 0}}}, {Key(Extended(81))}},
      {"Ctrl-C as a key in joinform", false, {{{"KeyC", U'c', false, true}}}, {Key({3, 46})}},
      {"Ctrl-C as Ctrl-Break in orderform", true, {{{"KeyC", U'c', false, true}}}, {kBreak}},
      {"Ctrl-Pause is Ctrl-Break", false, {{{"Pause", 0, false, true}}}, {kBreak}},
      {"Alt with keypad digits types a byte on release",
       false,
       {{{"Numpad2", 0, false, false, true}},
        {{"Numpad1", 0, false, false, true}},
        {{"Numpad9", 0, false, false, true}},
        {{}, true}},
       {kNothing, kNothing, kNothing, Key({219, 0})}},
      {"Alt released after no digit", false, {{{}, true}}, {kNothing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebKeyboard keyboard(c.ctrlCIsBreak);
    EXPECT_EQ(Feed(keyboard, c.events), c.results);
  }
}

}  // namespace
}  // namespace velmora
