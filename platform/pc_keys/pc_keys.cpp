// The BIOS's keyboard pairs, one row per physical key. Columns: the key, its KeyboardEvent.code
// name, its scan code, then the pair with no modifier, with Shift, with Ctrl and with Alt. The
// keypad's digit keys have a fifth pair, the one NumLock (or Shift with NumLock off) gives.
// Characters are the US layout's; TypesText keys take theirs from the user's layout instead.
#include "platform/pc_keys/pc_keys.h"

#include <array>
#include <cassert>
#include <utility>

namespace velmora {
namespace {

// The character is wider than a byte so that -1 can stand beside all of 0 to 255. Character 0 is a
// real answer, a key told by its scan code alone, and must not be confused with -1: Ctrl-Pause is
// 0 with scan 0, while kNone is -1 with scan 0.
struct Pair {
  std::int16_t character = -1;  // -1: the BIOS gives nothing
  std::uint8_t scan = 0;
};

constexpr Pair kNone{};
// Goes through unsigned char because a plain char above 127 may be negative, and a negative
// character means no pair.
constexpr Pair C(char character, std::uint8_t scan) {
  return Pair{static_cast<std::int16_t>(static_cast<unsigned char>(character)), scan};
}
constexpr Pair B(std::uint8_t character, std::uint8_t scan) { return Pair{character, scan}; }
// An extended key: character 0, with the scan code saying which one. PressOfExtendedScan looks for
// these pairs.
constexpr Pair E(std::uint8_t scan) { return Pair{0, scan}; }

struct Row {
  PcKey key;
  std::string_view code;
  // The key's own code, which its pairs need not repeat: F11 has 87 here, but its plain pair
  // carries 133.
  std::uint8_t scan;
  Pair plain;
  Pair shift;
  Pair ctrl;
  Pair alt;
  // Left at kNone for every key but the keypad's digits and its decimal point; BiosPair takes a
  // character of 0 or more here as the sign that NumLock matters.
  Pair numLock = kNone;
  // True for the rows Letter and Symbol make. The keypad's keys stay false although they give
  // characters, so the searches by character never return them.
  bool text = false;
};

// A letter: lower case, upper case with Shift, the control character with Ctrl, Alt's scan.
constexpr Row Letter(PcKey key, std::string_view code, char upper, std::uint8_t scan) {
  // Works by ASCII distances, so the letter must be passed in upper case: 'Q' is 81, which gives
  // 113 ('q') plain and 17 (Ctrl-Q) with Ctrl.
  return Row{key,
             code,
             scan,
             C(static_cast<char>(upper + 32), scan),
             C(upper, scan),
             B(static_cast<std::uint8_t>(upper - 64), scan),
             E(scan),
             kNone,
             true};
}

// A key of the typing block that is not a letter.
constexpr Row Symbol(PcKey key, std::string_view code, std::uint8_t scan, char plain, char shift,
                     Pair ctrl, Pair alt) {
  // The Ctrl and Alt pairs are passed whole because they follow no rule: most digits give nothing
  // with Ctrl, but 2 gives E(3) and 6 gives B(30, 7), and Alt-1 has scan 120 rather than the key's
  // own 2.
  return Row{key, code, scan, C(plain, scan), C(shift, scan), ctrl, alt, kNone, true};
}

// A function key: scans for plain, Shift, Ctrl and Alt.
constexpr Row Function(PcKey key, std::string_view code, std::uint8_t scan, std::uint8_t plain,
                       std::uint8_t shift, std::uint8_t ctrl, std::uint8_t alt) {
  return Row{key, code, scan, E(plain), E(shift), E(ctrl), E(alt)};
}

// A grey editing or cursor key: Shift gives the plain pair.
constexpr Row Grey(PcKey key, std::string_view code, std::uint8_t scan, std::uint8_t ctrl,
                   std::uint8_t alt) {
  return Row{key, code, scan, E(scan), E(scan), E(ctrl), E(alt)};
}

// A keypad digit key: its cursor-key pair with NumLock off, the digit with NumLock on; with
// Alt it composes a character code instead.
constexpr Row Keypad(PcKey key, std::string_view code, std::uint8_t scan, Pair cursor, char digit,
                     std::uint8_t ctrl) {
  // The Shift column repeats the cursor pair: BiosPair looks at the NumLock column first and gets
  // here with Shift held only when NumLock is on too, where Shift turns the digit back into the
  // cursor key.
  return Row{key, code, scan, cursor, cursor, E(ctrl), kNone, C(digit, scan)};
}

using enum PcKey;

// The order is that of PcKey, since RowOf indexes by it; a new key needs its row at the same
// place. The order also settles the searches, where the first match wins: '\\' finds kBackslash
// before kIntlBackslash, and extended scan 71 finds kHome before kKeypad7.
constexpr std::array kRows = {
    Row{kEscape, "Escape", 1, B(27, 1), B(27, 1), B(27, 1), E(1)},
    Function(kF1, "F1", 59, 59, 84, 94, 104),
    Function(kF2, "F2", 60, 60, 85, 95, 105),
    Function(kF3, "F3", 61, 61, 86, 96, 106),
    Function(kF4, "F4", 62, 62, 87, 97, 107),
    Function(kF5, "F5", 63, 63, 88, 98, 108),
    Function(kF6, "F6", 64, 64, 89, 99, 109),
    Function(kF7, "F7", 65, 65, 90, 100, 110),
    Function(kF8, "F8", 66, 66, 91, 101, 111),
    Function(kF9, "F9", 67, 67, 92, 102, 112),
    Function(kF10, "F10", 68, 68, 93, 103, 113),
    Function(kF11, "F11", 87, 133, 135, 137, 139),
    Function(kF12, "F12", 88, 134, 136, 138, 140),
    Symbol(kBackquote, "Backquote", 41, '`', '~', kNone, E(41)),
    Symbol(kDigit1, "Digit1", 2, '1', '!', kNone, E(120)),
    Symbol(kDigit2, "Digit2", 3, '2', '@', E(3), E(121)),
    Symbol(kDigit3, "Digit3", 4, '3', '#', kNone, E(122)),
    Symbol(kDigit4, "Digit4", 5, '4', '$', kNone, E(123)),
    Symbol(kDigit5, "Digit5", 6, '5', '%', kNone, E(124)),
    Symbol(kDigit6, "Digit6", 7, '6', '^', B(30, 7), E(125)),
    Symbol(kDigit7, "Digit7", 8, '7', '&', kNone, E(126)),
    Symbol(kDigit8, "Digit8", 9, '8', '*', kNone, E(127)),
    Symbol(kDigit9, "Digit9", 10, '9', '(', kNone, E(128)),
    Symbol(kDigit0, "Digit0", 11, '0', ')', kNone, E(129)),
    Symbol(kMinus, "Minus", 12, '-', '_', B(31, 12), E(130)),
    Symbol(kEqual, "Equal", 13, '=', '+', kNone, E(131)),
    Row{kBackspace, "Backspace", 14, B(8, 14), B(8, 14), B(127, 14), E(14)},
    Row{kTab, "Tab", 15, B(9, 15), E(15), E(148), E(165)},
    Letter(kQ, "KeyQ", 'Q', 16),
    Letter(kW, "KeyW", 'W', 17),
    Letter(kE, "KeyE", 'E', 18),
    Letter(kR, "KeyR", 'R', 19),
    Letter(kT, "KeyT", 'T', 20),
    Letter(kY, "KeyY", 'Y', 21),
    Letter(kU, "KeyU", 'U', 22),
    Letter(kI, "KeyI", 'I', 23),
    Letter(kO, "KeyO", 'O', 24),
    Letter(kP, "KeyP", 'P', 25),
    Symbol(kBracketLeft, "BracketLeft", 26, '[', '{', B(27, 26), E(26)),
    Symbol(kBracketRight, "BracketRight", 27, ']', '}', B(29, 27), E(27)),
    Symbol(kBackslash, "Backslash", 43, '\\', '|', B(28, 43), E(43)),
    Letter(kA, "KeyA", 'A', 30),
    Letter(kS, "KeyS", 'S', 31),
    Letter(kD, "KeyD", 'D', 32),
    Letter(kF, "KeyF", 'F', 33),
    Letter(kG, "KeyG", 'G', 34),
    Letter(kH, "KeyH", 'H', 35),
    Letter(kJ, "KeyJ", 'J', 36),
    Letter(kK, "KeyK", 'K', 37),
    Letter(kL, "KeyL", 'L', 38),
    Symbol(kSemicolon, "Semicolon", 39, ';', ':', kNone, E(39)),
    Symbol(kQuote, "Quote", 40, '\'', '"', kNone, E(40)),
    Row{kEnter, "Enter", 28, B(13, 28), B(13, 28), B(10, 28), E(28)},
    Symbol(kIntlBackslash, "IntlBackslash", 86, '\\', '|', kNone, kNone),
    Letter(kZ, "KeyZ", 'Z', 44),
    Letter(kX, "KeyX", 'X', 45),
    Letter(kC, "KeyC", 'C', 46),
    Letter(kV, "KeyV", 'V', 47),
    Letter(kB, "KeyB", 'B', 48),
    Letter(kN, "KeyN", 'N', 49),
    Letter(kM, "KeyM", 'M', 50),
    Symbol(kComma, "Comma", 51, ',', '<', kNone, E(51)),
    Symbol(kPeriod, "Period", 52, '.', '>', kNone, E(52)),
    Symbol(kSlash, "Slash", 53, '/', '?', kNone, E(53)),
    Symbol(kSpace, "Space", 57, ' ', ' ', C(' ', 57), C(' ', 57)),
    Grey(kInsert, "Insert", 82, 146, 162),
    Grey(kDelete, "Delete", 83, 147, 163),
    Grey(kHome, "Home", 71, 119, 151),
    Grey(kEnd, "End", 79, 117, 159),
    Grey(kPageUp, "PageUp", 73, 132, 153),
    Grey(kPageDown, "PageDown", 81, 118, 161),
    Grey(kUp, "ArrowUp", 72, 141, 152),
    Grey(kDown, "ArrowDown", 80, 145, 160),
    Grey(kLeft, "ArrowLeft", 75, 115, 155),
    Grey(kRight, "ArrowRight", 77, 116, 157),
    // Pause alone halts a real PC until the next key; here it does nothing. With Ctrl it is
    // Ctrl-Break.
    Row{kPause, "Pause", 0, kNone, kNone, B(0, 0), kNone},
    Row{kKeypadDivide, "NumpadDivide", 53, C('/', 53), C('/', 53), E(149), E(164)},
    Row{kKeypadMultiply, "NumpadMultiply", 55, C('*', 55), C('*', 55), E(150), E(55)},
    Row{kKeypadSubtract, "NumpadSubtract", 74, C('-', 74), C('-', 74), E(142), E(74)},
    Row{kKeypadAdd, "NumpadAdd", 78, C('+', 78), C('+', 78), E(144), E(78)},
    Row{kKeypadEnter, "NumpadEnter", 28, B(13, 28), B(13, 28), B(10, 28), E(166)},
    Keypad(kKeypad7, "Numpad7", 71, E(71), '7', 119),
    Keypad(kKeypad8, "Numpad8", 72, E(72), '8', 141),
    Keypad(kKeypad9, "Numpad9", 73, E(73), '9', 132),
    Keypad(kKeypad4, "Numpad4", 75, E(75), '4', 115),
    Keypad(kKeypad5, "Numpad5", 76, kNone, '5', 143),
    Keypad(kKeypad6, "Numpad6", 77, E(77), '6', 116),
    Keypad(kKeypad1, "Numpad1", 79, E(79), '1', 117),
    Keypad(kKeypad2, "Numpad2", 80, E(80), '2', 145),
    Keypad(kKeypad3, "Numpad3", 81, E(81), '3', 118),
    Keypad(kKeypad0, "Numpad0", 82, E(82), '0', 146),
    Keypad(kKeypadDecimal, "NumpadDecimal", 83, E(83), '.', 147),
    Row{kPrintScreen, "PrintScreen", 55, kNone, kNone, E(114), kNone},
};
// The array takes its size from the rows written, so a forgotten or surplus row stops the build
// here.
static_assert(kRows.size() == static_cast<std::size_t>(PcKey::kCount));

// The size alone would not notice two rows changed about; this compares each row's key with its
// position, at compile time.
constexpr bool RowsInEnumOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].key) != i) {
      return false;
    }
  }
  return true;
}
static_assert(RowsInEnumOrder(), "kRows is indexed by PcKey");

const Row& RowOf(PcKey key) {
  // kCount is no key and has no row. The check is gone in builds with NDEBUG, so callers must pass
  // a real key.
  assert(key < PcKey::kCount);
  return kRows[static_cast<std::size_t>(key)];
}

std::optional<KeyStroke> StrokeOf(Pair pair) {
  // Tested before the cast to a byte, which would turn -1 into 255. Character 0 passes as a
  // stroke.
  if (pair.character < 0) {
    return std::nullopt;
  }
  return KeyStroke{static_cast<std::uint8_t>(pair.character), pair.scan};
}

// Returns the first row that matches, in table order, or nullopt when none does.
template <typename Predicate>
std::optional<PcKey> FindKey(Predicate matches) {
  for (const Row& row : kRows) {
    if (matches(row)) {
      return row.key;
    }
  }
  return std::nullopt;
}

}  // namespace

// A character that was typed passes through as it is, with the scan code of its key, or 0 when the
// key is not known. A key press is looked up in its row, where one modifier decides the column:
// Alt before Ctrl, and Ctrl before NumLock and Shift. Ctrl-Alt-F1 therefore gives Alt's scan, 104.
// An empty column gives nullopt, with no fallback to the plain pair.
std::optional<KeyStroke> BiosPair(const PcInput& input) {
  if (const auto* typed = std::get_if<TypedCharacter>(&input)) {
    return KeyStroke{typed->character, typed->key ? ScanCodeOf(*typed->key) : std::uint8_t{0}};
  }
  const auto [key, modifiers] = std::get<PcKeyPress>(input);
  const Row& row = RowOf(key);
  if (modifiers.alt) {
    return StrokeOf(row.alt);
  }
  if (modifiers.ctrl) {
    return StrokeOf(row.ctrl);
  }
  // NumLock and Shift cancel each other. Keypad 7 gives '7' with just one of them, and the cursor
  // pair, scan 71, with both or neither.
  if (row.numLock.character >= 0 && modifiers.numLock != modifiers.shift) {
    return StrokeOf(row.numLock);
  }
  return StrokeOf(modifiers.shift ? row.shift : row.plain);
}

bool TypesText(PcKey key) { return RowOf(key).text; }

std::uint8_t ScanCodeOf(PcKey key) { return RowOf(key).scan; }

// The name must match exactly, capitals included; an unknown one gives nullopt.
std::optional<PcKey> PcKeyOfCode(std::string_view code) {
  return FindKey([code](const Row& row) { return row.code == code; });
}

std::string_view CodeOf(PcKey key) { return RowOf(key).code; }

// Looks at the plain column only: 'q' finds kQ, while 'Q' and '!' find nothing. PrintedKey
// therefore lowers capitals before it calls this.
std::optional<PcKey> KeyOfUnshifted(char character) {
  const int wanted = static_cast<unsigned char>(character);
  return FindKey([wanted](const Row& row) { return row.text && row.plain.character == wanted; });
}

// Takes the plain or the shifted character, so '1' and '!' both give kDigit1. Space is answered
// apart from the search; control characters and everything from 0x7F up have no key.
std::optional<PcKey> KeyTyping(std::uint8_t character) {
  if (character <= 0x20 || character >= 0x7F) {
    return character == ' ' ? std::optional(kSpace) : std::nullopt;
  }
  return FindKey([character](const Row& row) {
    return row.text && (row.plain.character == character || row.shift.character == character);
  });
}

// Follows the user's layout for Ctrl and Alt combinations: if the key at kQ prints 'a', Ctrl with
// it becomes kA. The physical key stands when neither modifier is held, when the key types no
// text, when nothing or a character beyond ASCII is printed, and when no key has that character
// unshifted.
PcKey PrintedKey(PcKey physical, PcModifiers modifiers, char32_t printed) {
  if (!(modifiers.ctrl || modifiers.alt) || !TypesText(physical) || printed == 0 ||
      printed >= 0x80) {
    return physical;
  }
  const char unshifted =
      static_cast<char>(printed >= 'A' && printed <= 'Z' ? printed - 'A' + 'a' : printed);
  return KeyOfUnshifted(unshifted).value_or(physical);
}

// The way back from an extended scan code to a key and its modifier: 84 gives Shift-F1 and 30
// gives Alt-A. Within a row the plain form is tried first, so a grey key, whose Shift pair is the
// same, comes back without Shift.
std::optional<PcKeyPress> PressOfExtendedScan(std::uint8_t scan) {
  for (const Row& row : kRows) {
    const std::pair<Pair, PcModifiers> forms[] = {
        {row.plain, {}},
        {row.shift, {.shift = true}},
        {row.ctrl, {.ctrl = true}},
        {row.alt, {.alt = true}},
    };
    for (const auto& [pair, modifiers] : forms) {
      // Scan 0 is left out because it would match Ctrl-Pause, whose pair is 0 and 0.
      if (pair.character == 0 && pair.scan == scan && scan != 0) {
        return PcKeyPress{row.key, modifiers};
      }
    }
  }
  return std::nullopt;
}

// Reads the NumLock column, which the digits of the top row leave empty, so kKeypad7 gives 7 and
// kDigit7 nothing. The decimal point has a pair there but fails the range check.
std::optional<int> KeypadDigitOf(PcKey key) {
  const Pair digit = RowOf(key).numLock;
  if (digit.character >= '0' && digit.character <= '9') {
    return digit.character - '0';
  }
  return std::nullopt;
}

}  // namespace velmora
