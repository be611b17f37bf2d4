// The PC keyboard as data: every physical key of a 101/102-key keyboard, and the (character,
// scan code) pair the BIOS hands out for it with Shift, Ctrl or Alt held and NumLock on or off.
// Display backends only name the physical key (the window from SDL's scancodes, the web page
// from KeyboardEvent.code); what the PC makes of it is decided here, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/keyboard.h"

namespace velmora {

enum class PcKey : std::uint8_t {
  kEscape,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackquote,
  kDigit1,
  kDigit2,
  kDigit3,
  kDigit4,
  kDigit5,
  kDigit6,
  kDigit7,
  kDigit8,
  kDigit9,
  kDigit0,
  kMinus,
  kEqual,
  kBackspace,
  kTab,
  kQ,
  kW,
  kE,
  kR,
  kT,
  kY,
  kU,
  kI,
  kO,
  kP,
  kBracketLeft,
  kBracketRight,
  kBackslash,
  kA,
  kS,
  kD,
  kF,
  kG,
  kH,
  kJ,
  kK,
  kL,
  kSemicolon,
  kQuote,
  kEnter,
  kIntlBackslash,  // the 102nd key, left of Z
  kZ,
  kX,
  kC,
  kV,
  kB,
  kN,
  kM,
  kComma,
  kPeriod,
  kSlash,
  kSpace,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPause,
  kKeypadDivide,
  kKeypadMultiply,
  kKeypadSubtract,
  kKeypadAdd,
  kKeypadEnter,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad0,
  kKeypadDecimal,
  kCount
};

struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
};

// The pair the BIOS's keyboard read returns for the key with these modifiers held, or nothing
// when the BIOS drops the combination. Alt wins over Ctrl, Ctrl over Shift, as in the BIOS.
// Ctrl-Pause is Ctrl-Break, the (0, 0) pair. Keypad digits with Alt give nothing here: they
// compose a character code (AltKeypadCode).
std::optional<KeyStroke> BiosPair(PcKey key, PcModifiers modifiers);

// True for the keys that type a character of the user's layout when neither Ctrl nor Alt is
// held (letters, digits, punctuation, space): a backend takes that character from the
// platform's text input and pairs it with the key's scan code (TypedPair), rather than the US
// layout's character from BiosPair.
bool TypesText(PcKey key);

// The key's scan code (its make code in scan code set 1).
std::uint8_t ScanCodeOf(PcKey key);

// A typed CP437 character with the scan code of the key that typed it.
inline KeyStroke TypedPair(PcKey key, std::uint8_t character) {
  return KeyStroke{character, ScanCodeOf(key)};
}

// The physical key for a web page's KeyboardEvent.code ("KeyA", "Numpad7", "ArrowUp", ...).
std::optional<PcKey> PcKeyOfCode(std::string_view code);
std::string_view CodeOf(PcKey key);

// The key that types this character without Shift on the US layout ('s' is kS, '1' kDigit1).
// Ctrl and Alt combinations go by the letter the user's layout puts on a key, so Alt-S is the
// key that says S, wherever the layout has it.
std::optional<PcKey> KeyOfUnshifted(char character);

// 0-9 for the keypad's digit keys, nothing for every other key.
std::optional<int> KeypadDigitOf(PcKey key);

// Alt held while keypad digits are typed: on release of Alt the BIOS queues the character
// whose code the digits spell, kept to a byte (Alt-219 a full block, Alt-300 is 44), with
// scan code 0. Releasing Alt with no digit typed queues nothing.
class AltKeypadCode {
 public:
  void Digit(int digit) {
    value_ = static_cast<std::uint8_t>(value_ * 10 + digit);
    typed_ = true;
  }
  std::optional<KeyStroke> ReleaseAlt() {
    const std::optional<KeyStroke> result =
        typed_ ? std::optional(KeyStroke{value_, 0}) : std::nullopt;
    value_ = 0;
    typed_ = false;
    return result;
  }

 private:
  std::uint8_t value_ = 0;
  bool typed_ = false;
};

}  // namespace velmora
