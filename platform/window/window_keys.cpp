// SDL scancodes to physical PC keys (one row per key), and the rules that turn SDL's key and
// text events into the BIOS's pairs.
#include "platform/window/window_keys.h"

#include <array>
#include <string_view>

#include "toolkit/cp437.h"
#include "toolkit/utf8.h"

namespace velmora {
namespace {

// Pairs a physical key position, whatever the layout prints there, with the PC key in the same
// place.
struct ScancodeRow {
  SDL_Scancode scancode;
  PcKey key;
};

using enum PcKey;

// Each scancode has one row, so the order of rows does not matter, though two scancodes may share
// a PC key. Shift, Ctrl, Alt and the lock keys have no row: their state comes with other keys'
// modifier bits.
constexpr ScancodeRow kScancodeRows[] = {
    {SDL_SCANCODE_ESCAPE, kEscape},
    {SDL_SCANCODE_F1, kF1},
    {SDL_SCANCODE_F2, kF2},
    {SDL_SCANCODE_F3, kF3},
    {SDL_SCANCODE_F4, kF4},
    {SDL_SCANCODE_F5, kF5},
    {SDL_SCANCODE_F6, kF6},
    {SDL_SCANCODE_F7, kF7},
    {SDL_SCANCODE_F8, kF8},
    {SDL_SCANCODE_F9, kF9},
    {SDL_SCANCODE_F10, kF10},
    {SDL_SCANCODE_F11, kF11},
    {SDL_SCANCODE_F12, kF12},
    {SDL_SCANCODE_GRAVE, kBackquote},
    {SDL_SCANCODE_1, kDigit1},
    {SDL_SCANCODE_2, kDigit2},
    {SDL_SCANCODE_3, kDigit3},
    {SDL_SCANCODE_4, kDigit4},
    {SDL_SCANCODE_5, kDigit5},
    {SDL_SCANCODE_6, kDigit6},
    {SDL_SCANCODE_7, kDigit7},
    {SDL_SCANCODE_8, kDigit8},
    {SDL_SCANCODE_9, kDigit9},
    {SDL_SCANCODE_0, kDigit0},
    {SDL_SCANCODE_MINUS, kMinus},
    {SDL_SCANCODE_EQUALS, kEqual},
    {SDL_SCANCODE_BACKSPACE, kBackspace},
    {SDL_SCANCODE_TAB, kTab},
    {SDL_SCANCODE_Q, kQ},
    {SDL_SCANCODE_W, kW},
    {SDL_SCANCODE_E, kE},
    {SDL_SCANCODE_R, kR},
    {SDL_SCANCODE_T, kT},
    {SDL_SCANCODE_Y, kY},
    {SDL_SCANCODE_U, kU},
    {SDL_SCANCODE_I, kI},
    {SDL_SCANCODE_O, kO},
    {SDL_SCANCODE_P, kP},
    {SDL_SCANCODE_LEFTBRACKET, kBracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, kBracketRight},
    {SDL_SCANCODE_BACKSLASH, kBackslash},
    {SDL_SCANCODE_NONUSHASH, kBackslash},  // the ISO key beside Enter shares its scan code
    {SDL_SCANCODE_A, kA},
    {SDL_SCANCODE_S, kS},
    {SDL_SCANCODE_D, kD},
    {SDL_SCANCODE_F, kF},
    {SDL_SCANCODE_G, kG},
    {SDL_SCANCODE_H, kH},
    {SDL_SCANCODE_J, kJ},
    {SDL_SCANCODE_K, kK},
    {SDL_SCANCODE_L, kL},
    {SDL_SCANCODE_SEMICOLON, kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, kQuote},
    {SDL_SCANCODE_RETURN, kEnter},
    {SDL_SCANCODE_NONUSBACKSLASH, kIntlBackslash},
    {SDL_SCANCODE_Z, kZ},
    {SDL_SCANCODE_X, kX},
    {SDL_SCANCODE_C, kC},
    {SDL_SCANCODE_V, kV},
    {SDL_SCANCODE_B, kB},
    {SDL_SCANCODE_N, kN},
    {SDL_SCANCODE_M, kM},
    {SDL_SCANCODE_COMMA, kComma},
    {SDL_SCANCODE_PERIOD, kPeriod},
    {SDL_SCANCODE_SLASH, kSlash},
    {SDL_SCANCODE_SPACE, kSpace},
    {SDL_SCANCODE_INSERT, kInsert},
    {SDL_SCANCODE_DELETE, kDelete},
    {SDL_SCANCODE_HOME, kHome},
    {SDL_SCANCODE_END, kEnd},
    {SDL_SCANCODE_PAGEUP, kPageUp},
    {SDL_SCANCODE_PAGEDOWN, kPageDown},
    {SDL_SCANCODE_UP, kUp},
    {SDL_SCANCODE_DOWN, kDown},
    {SDL_SCANCODE_LEFT, kLeft},
    {SDL_SCANCODE_RIGHT, kRight},
    {SDL_SCANCODE_PAUSE, kPause},
    {SDL_SCANCODE_PRINTSCREEN, kPrintScreen},
    {SDL_SCANCODE_KP_DIVIDE, kKeypadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, kKeypadMultiply},
    {SDL_SCANCODE_KP_MINUS, kKeypadSubtract},
    {SDL_SCANCODE_KP_PLUS, kKeypadAdd},
    {SDL_SCANCODE_KP_ENTER, kKeypadEnter},
    {SDL_SCANCODE_KP_7, kKeypad7},
    {SDL_SCANCODE_KP_8, kKeypad8},
    {SDL_SCANCODE_KP_9, kKeypad9},
    {SDL_SCANCODE_KP_4, kKeypad4},
    {SDL_SCANCODE_KP_5, kKeypad5},
    {SDL_SCANCODE_KP_6, kKeypad6},
    {SDL_SCANCODE_KP_1, kKeypad1},
    {SDL_SCANCODE_KP_2, kKeypad2},
    {SDL_SCANCODE_KP_3, kKeypad3},
    {SDL_SCANCODE_KP_0, kKeypad0},
    {SDL_SCANCODE_KP_PERIOD, kKeypadDecimal},
};

}  // namespace

// Searches the rows in turn; a key without a row gives nullopt, which KeyDown takes as "no
// keystroke of its own".
std::optional<PcKey> PcKeyOfScancode(SDL_Scancode scancode) {
  for (const ScancodeRow& row : kScancodeRows) {
    if (row.scancode == scancode) {
      return row.key;
    }
  }
  return std::nullopt;
}

// Keystrokes go into the queue, and only the full-screen request is returned. A key's press and
// its text are separate events, so what the press decided is held in members until a later call.
WindowKeys::Action WindowKeys::Feed(const SDL_Event& event, KeyQueue& keys) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const PcKey enter = PcKey::kEnter;
      const std::optional<PcKey> key = PcKeyOfScancode(event.key.keysym.scancode);
      // Tested before KeyDown so that Alt with either Enter never reaches the program as a
      // keystroke.
      if ((event.key.keysym.mod & KMOD_ALT) != 0 && (key == enter || key == PcKey::kKeypadEnter)) {
        dropText_ = true;
        return Action::kToggleFullScreen;
      }
      KeyDown(event.key, keys);
      break;
    }
    case SDL_KEYUP:
      KeyUp(event.key, keys);
      break;
    case SDL_TEXTINPUT:
      Text(event.text.text, keys);
      break;
    default:
      break;
  }
  return Action::kNone;
}

// BiosPair can yield kCtrlBreak, as for Ctrl-Pause; the queue takes a break through its own call,
// not as a stroke.
void WindowKeys::Deliver(KeyStroke stroke, KeyQueue& keys) {
  if (stroke == kCtrlBreak) {
    keys.PushBreak();
  } else {
    keys.Push(stroke);
  }
}

void WindowKeys::KeyDown(const SDL_KeyboardEvent& event, KeyQueue& keys) {
  // A new key settles the one before it: its text, if any, has come by now.
  EndOfEvents(keys);
  // The flag is meant for the text of the key that set it. If that key brought none, leaving it
  // set would swallow this key's character.
  dropText_ = false;
  std::optional<PcKey> key = PcKeyOfScancode(event.keysym.scancode);
  // Text that follows such a key is still queued, with no key to give it a scan code.
  if (!key) {
    return;
  }
  const SDL_Keymod mod = static_cast<SDL_Keymod>(event.keysym.mod);
  const bool leftAlt = (mod & KMOD_LALT) != 0;
  // KMOD_MODE counts as right Alt here but does not set modifiers.alt, so keypad digits under it
  // are not collected as a character code.
  const bool rightAlt = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  PcModifiers modifiers{.shift = (mod & KMOD_SHIFT) != 0,
                        .ctrl = (mod & KMOD_CTRL) != 0,
                        .alt = leftAlt || (mod & KMOD_RALT) != 0,
                        .numLock = (mod & KMOD_NUM) != 0};

  if (modifiers.alt) {
    if (const std::optional<int> digit = KeypadDigitOf(*key)) {
      // Auto-repeat must not add digits: 2, 1, 9 typed with Alt held give byte 219 on release,
      // however long each key is down.
      if (event.repeat == 0) {
        altCode_.Digit(*digit);
      }
      dropText_ = true;
      return;
    }
  }
  // Nothing is queued yet: the layout's character arrives as a text event, and textKey_ keeps the
  // key for its scan code. The US Q place typing 'a' on a French layout gives ('a', 16).
  if (TypesText(*key) && !modifiers.ctrl && !leftAlt) {
    textKey_ = key;
    if (rightAlt) {
      // AltGr types the layout's third character on most keys; only where it types none is
      // the right Alt an Alt.
      altGrPair_ = BiosPair(*key, modifiers);
    }
    return;
  }
  // With Ctrl or Alt, a key goes by what the layout prints on it: SDL's key code is that
  // character, unshifted.
  const SDL_Keycode sym = event.keysym.sym;
  // Key codes outside 1 to 127 are passed as 0, which leaves the physical key in charge. On a
  // German layout, Ctrl with the US Z place has sym 'y' and so becomes Ctrl-Y.
  key = PrintedKey(*key, modifiers, sym > 0 && sym < 128 ? static_cast<char32_t>(sym) : 0);
  // The keystroke is decided here, so text sent for the same press would enter it twice.
  dropText_ = true;
  // Tested after PrintedKey, so the break follows the printed C rather than its US position.
  if (ctrlCIsBreak_ && modifiers.ctrl && !modifiers.alt && *key == PcKey::kC) {
    keys.PushBreak();
    return;
  }
  // Some combinations have no pair, such as PrtSc alone, and queue nothing.
  if (const std::optional<KeyStroke> pair = BiosPair(*key, modifiers)) {
    Deliver(*pair, keys);
  }
}

void WindowKeys::KeyUp(const SDL_KeyboardEvent& event, KeyQueue& keys) {
  if (event.keysym.scancode == SDL_SCANCODE_LALT || event.keysym.scancode == SDL_SCANCODE_RALT) {
    // A pending AltGr pair was pressed before this release, so it must enter the queue ahead of
    // the keypad character.
    EndOfEvents(keys);
    if (const std::optional<KeyStroke> typed = altCode_.ReleaseAlt()) {
      keys.Push(*typed);
    }
  }
}

void WindowKeys::Text(const char* utf8, KeyQueue& keys) {
  // One whole text event is dropped, then the flag is spent.
  if (dropText_) {
    dropText_ = false;
    return;
  }
  std::string_view text(utf8);
  // One event may carry several characters; all of them get the scan code of the same key.
  while (!text.empty()) {
    const Utf8Read read = ReadUtf8(text);
    const bool whole = read.status == Utf8Read::Status::kComplete;
    // A malformed or cut-off sequence is skipped a byte at a time, so the loop always advances and
    // picks up the next whole character.
    text.remove_prefix(whole ? read.length : 1);
    // Control bytes and characters outside CP437, such as the euro sign, are passed over without a
    // substitute.
    if (const std::optional<std::uint8_t> byte = Cp437OfUnicode(read.codePoint);
        whole && byte && *byte >= 32) {
      keys.Push(*BiosPair(TypedCharacter{*byte, textKey_}));
    }
  }
  // Cleared even when no character was accepted: AltGr typing a euro sign queues nothing, rather
  // than falling back to the Alt pair.
  textKey_.reset();
  altGrPair_.reset();
}

// A pair still held here means that AltGr typed no text, so it counts as Alt. Calling this between
// a press and its text event would queue the Alt pair and then the character too, without its scan
// code.
void WindowKeys::EndOfEvents(KeyQueue& keys) {
  if (altGrPair_) {
    Deliver(*altGrPair_, keys);
  }
  textKey_.reset();
  altGrPair_.reset();
}

}  // namespace velmora
