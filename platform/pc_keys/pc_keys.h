// The PC keyboard as data: every physical key of a 101/102-key keyboard, and the (character,
// scan code) pair the BIOS hands out for it with Shift, Ctrl or Alt held and NumLock on or off.
// Every source of keys (terminal bytes, SDL's events, a browser's events) only decodes what it
// gets into a PcInput, a physical key with its modifiers or a typed character; what the PC
// makes of that is decided here, once, by BiosPair.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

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
  kPrintScreen,  // only Ctrl-PrtSc is a key; the others print the screen or are SysRq
  kCount
};

struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  friend bool operator==(const PcModifiers&, const PcModifiers&) = default;
};

// A physical key pressed with these modifiers held.
struct PcKeyPress {
  PcKey key;
  PcModifiers modifiers;
  friend bool operator==(const PcKeyPress&, const PcKeyPress&) = default;
};

// A character the user's layout (or the terminal) typed, as its CP437 byte, with the key that
// typed it where the source knows one; without a key its scan code is 0.
struct TypedCharacter {
  std::uint8_t character;
  std::optional<PcKey> key;
  friend bool operator==(const TypedCharacter&, const TypedCharacter&) = default;
};

// What every source of keys decodes to.
using PcInput = std::variant<PcKeyPress, TypedCharacter>;

// The pair the BIOS's keyboard read returns for the key with these modifiers held, or nothing
// when the BIOS drops the combination. Alt wins over Ctrl, Ctrl over Shift, as in the BIOS.
// Ctrl-Pause is Ctrl-Break, the (0, 0) pair. Keypad digits with Alt give nothing here: they
// compose a character code (AltKeypadCode). A typed character is itself with its key's scan.
std::optional<KeyStroke> BiosPair(const PcInput& input);
inline std::optional<KeyStroke> BiosPair(PcKey key, PcModifiers modifiers) {
  return BiosPair(PcInput{PcKeyPress{key, modifiers}});
}

// The press that gives the extended pair (0, scan), for sources that send the BIOS's scan
// codes themselves (a DoorWay terminal's 00 and a scan code): BiosPair gives the pair back.
// Nothing for a scan code no key of the table gives as an extended pair.
std::optional<PcKeyPress> PressOfExtendedScan(std::uint8_t scan);

// True for the keys that type a character of the user's layout when neither Ctrl nor Alt is
// held (letters, digits, punctuation, space): a backend takes that character from the
// platform's text input and pairs it with the key's scan code (TypedPair), rather than the US
// layout's character from BiosPair.
bool TypesText(PcKey key);

// The key's scan code (its make code in scan code set 1).
std::uint8_t ScanCodeOf(PcKey key);

// The physical key for a web page's KeyboardEvent.code ("KeyA", "Numpad7", "ArrowUp", ...).
std::optional<PcKey> PcKeyOfCode(std::string_view code);
std::string_view CodeOf(PcKey key);

// The key that types this character without Shift on the US layout ('s' is kS, '1' kDigit1).
std::optional<PcKey> KeyOfUnshifted(char character);

// The key that types this ASCII character on the US layout, with or without Shift ('S' is kS,
// '!' kDigit1); nothing for control characters and bytes 80-FF. A terminal sends characters,
// not keys: this is the key it is taken to have come from.
std::optional<PcKey> KeyTyping(std::uint8_t character);

// The key policy for Ctrl and Alt: with either held, a key that types text counts as the key
// that prints the same character on the US layout, so Alt-S is the key marked S and Ctrl-Y
// the key marked Y, wherever the user's layout puts them (QWERTZ, Dvorak). `printed` is the
// character the layout prints on the key unshifted (a letter may come in upper case); 0 or a
// character the US layout has on no key leaves the physical key. Without Ctrl and Alt, or for
// keys that type no text, the key is the physical one.
PcKey PrintedKey(PcKey physical, PcModifiers modifiers, char32_t printed);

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
