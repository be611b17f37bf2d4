// SDL's keyboard events as the PC's keystrokes. Physical keys go through the PC key table;
// a key that types a character waits for SDL's text input, so the character is the one the
// user's layout puts on the key (with the key's scan code); Alt with keypad digits composes a
// code page 437 byte; Alt-Enter is the window's own (full screen).
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/pc_keys/pc_keys.h"
#include "toolkit/keyboard.h"

namespace velmora {

// The physical key at an SDL scancode; nothing for keys the PC did not have (or that only
// change modifiers).
std::optional<PcKey> PcKeyOfScancode(SDL_Scancode scancode);

class WindowKeys {
 public:
  // With ctrlCIsBreak, Ctrl-C is Ctrl-Break as on the terminal (orderform); otherwise it is
  // the PC's Ctrl-C pair. Ctrl-Pause is Ctrl-Break either way.
  explicit WindowKeys(bool ctrlCIsBreak) : ctrlCIsBreak_(ctrlCIsBreak) {}

  enum class Action { kNone, kToggleFullScreen };

  // One SDL event; keystrokes are appended to `keys`.
  Action Feed(const SDL_Event& event, KeyQueue& keys);
  // After the last event of a batch: a key that waited for text that never came (AltGr on a
  // key without a third character is Alt after all; a dead key stays silent).
  void EndOfEvents(KeyQueue& keys);

 private:
  void KeyDown(const SDL_KeyboardEvent& event, KeyQueue& keys);
  void KeyUp(const SDL_KeyboardEvent& event, KeyQueue& keys);
  void Text(const char* utf8, KeyQueue& keys);
  static void Deliver(KeyStroke stroke, KeyQueue& keys);

  bool ctrlCIsBreak_;
  AltKeypadCode altCode_;
  std::optional<PcKey> textKey_;        // the key whose character the next text input is
  std::optional<KeyStroke> altGrPair_;  // what that key is if no text comes (right Alt held)
  bool dropText_ = false;               // the next text input belongs to a key already handled
};

}  // namespace velmora
