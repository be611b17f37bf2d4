// A web page's key events as the PC's keystrokes. The page names the physical key
// (KeyboardEvent.code) and the character the user's layout typed (KeyboardEvent.key); the PC's
// key table decides the pair, and typed characters keep the layout's choice.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc_keys/pc_keys.h"
#include "toolkit/keyboard.h"

namespace velmora {

struct BrowserKey {
  std::string_view code;  // "KeyA", "ArrowUp", "Numpad7", ...
  char32_t text = 0;      // the one character KeyboardEvent.key names, 0 for "Enter", "Dead"...
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;  // Alt Gr typing a character of the layout (Ctrl and Alt may show too)
  bool numLock = false;
};

// What one key event gives: a keystroke, Ctrl-Break, or nothing.
struct WebKeyResult {
  std::optional<KeyStroke> key;
  bool ctrlBreak = false;
  friend bool operator==(const WebKeyResult&, const WebKeyResult&) = default;
};

class WebKeyboard {
 public:
  // With ctrlCIsBreak, Ctrl-C is Ctrl-Break as it is on the terminal (orderform).
  explicit WebKeyboard(bool ctrlCIsBreak) : ctrlCIsBreak_(ctrlCIsBreak) {}

  WebKeyResult KeyDown(const BrowserKey& key);
  // Alt released: the character that keypad digits typed with Alt held, if any.
  WebKeyResult AltUp();

 private:
  bool ctrlCIsBreak_;
  AltKeypadCode altCode_;
};

}  // namespace velmora
