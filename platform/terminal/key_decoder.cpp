// The key decoder. Input grammar (what terminals send, see the key tables below):
//   byte 00-7F other than ESC     one key: a control key or an ASCII character
//   bytes 80-FF                   UTF-8 text, mapped to code page 437
//   ESC [ params interm. final    CSI: params 30-3F, intermediates 20-2F, final 40-7E;
//                                 the Linux console's F1-F5 are ESC [ [ A..E, and rxvt ends
//                                 Shift keys with '$'
//   ESC O digits final            SS3: keypad, F1-F4 and cursor keys in application mode
//   ESC ESC [ / ESC ESC O         Alt and a sequence (rxvt)
//   ESC ] / P / X / ^ / _         a control string (OSC, DCS, SOS, PM, APC: replies, colour
//                                 reports), of any length, up to ST (ESC \) or BEL; CAN or
//                                 SUB break it off, and so does ESC with another sequence
//   ESC printable, ESC 7F / 08    Alt and a key
//   ESC [ 200 ~ ... ESC [ 201 ~   a paste (bracketed paste mode): the markers are no keys, the
//                                 bytes between are decoded as typed
// Each parse ends complete (bytes used, keys out), or needs more bytes. Unknown complete
// sequences are swallowed; a lone ESC waits for the escape time and is then the Esc key.
// Control strings never become keys; one left open for the escape time is over (when nothing
// came after its introducer, it was Alt and that key). So is a paste left open.
#include "platform/terminal/key_decoder.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/terminal/cp437.h"

namespace velmora {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr KeyStroke kEscKey{27, 1};
// The second bytes of ESC that open a control string.
constexpr std::string_view kStringIntroducers = "]PX^_";
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;

// Modifier bits of the xterm-style parameter (value - 1); kitty adds lock states above.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kLockBits = 64 | 128;

// The keys that carry modifiers in their sequences, and the PC scan code for each modifier.
// clang-format off
enum class Key { kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
                 kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown, kUp, kDown, kLeft, kRight };
// clang-format on

struct ScanSet {
  std::uint8_t plain, shift, ctrl, alt;
};

// Indexed by Key. PC Shift with a grey editing key gives the plain key.
constexpr ScanSet kScans[] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {82, 82, 146, 162}, {83, 83, 147, 163}, {71, 71, 119, 151},   {79, 79, 117, 159},
    {73, 73, 132, 153}, {81, 81, 118, 161}, {72, 72, 141, 152},   {80, 80, 145, 160},
    {75, 75, 115, 155}, {77, 77, 116, 157},
};

// Alt has priority over Ctrl over Shift, as in the PC BIOS.
KeyStroke Modified(Key key, int modifiers) {
  const ScanSet& s = kScans[static_cast<int>(key)];
  const std::uint8_t scan = (modifiers & kAlt)     ? s.alt
                            : (modifiers & kCtrl)  ? s.ctrl
                            : (modifiers & kShift) ? s.shift
                                                   : s.plain;
  return Extended(scan);
}

// CSI n ~ (also rxvt's n ^, n $, n @). Numbers 25-34 are rxvt's and the Linux console's
// Shift-F3..F10.
struct TildeRow {
  int number;
  Key key;
  int modifiers;
};
constexpr TildeRow kTildeRows[] = {
    {1, Key::kHome, 0},     {2, Key::kInsert, 0},   {3, Key::kDelete, 0},   {4, Key::kEnd, 0},
    {5, Key::kPageUp, 0},   {6, Key::kPageDown, 0}, {7, Key::kHome, 0},     {8, Key::kEnd, 0},
    {11, Key::kF1, 0},      {12, Key::kF2, 0},      {13, Key::kF3, 0},      {14, Key::kF4, 0},
    {15, Key::kF5, 0},      {17, Key::kF6, 0},      {18, Key::kF7, 0},      {19, Key::kF8, 0},
    {20, Key::kF9, 0},      {21, Key::kF10, 0},     {23, Key::kF11, 0},     {24, Key::kF12, 0},
    {25, Key::kF3, kShift}, {26, Key::kF4, kShift}, {28, Key::kF5, kShift}, {29, Key::kF6, kShift},
    {31, Key::kF7, kShift}, {32, Key::kF8, kShift}, {33, Key::kF9, kShift}, {34, Key::kF10, kShift},
};

// The letter finals of CSI and SS3 (CSI 1;m X with a modifier).
struct FinalRow {
  char final;
  Key key;
};
constexpr FinalRow kFinalRows[] = {
    {'A', Key::kUp},  {'B', Key::kDown}, {'C', Key::kRight}, {'D', Key::kLeft}, {'H', Key::kHome},
    {'F', Key::kEnd}, {'P', Key::kF1},   {'Q', Key::kF2},    {'R', Key::kF3},   {'S', Key::kF4},
};

// The kitty protocol's numbers for keypad and other functional keys.
struct FunctionalRow {
  int number;
  Key key;
};
constexpr FunctionalRow kFunctionalRows[] = {
    {57417, Key::kLeft},   {57418, Key::kRight},    {57419, Key::kUp},   {57420, Key::kDown},
    {57421, Key::kPageUp}, {57422, Key::kPageDown}, {57423, Key::kHome}, {57424, Key::kEnd},
    {57425, Key::kInsert}, {57426, Key::kDelete},
};
constexpr std::string_view kKeypadText = "0123456789./*-+\r=";  // 57399..57415
constexpr int kKeypadFirst = 57399;
// The numbers of CSI n ~ that open and close a paste.
constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;
constexpr int kPrintScreen = 57361;
constexpr int kPause = 57362;

// The US keyboard: the scan code of the key that types each ASCII character.
struct KeyRowText {
  std::string_view characters;
  std::uint8_t firstScan;
};
constexpr KeyRowText kKeyRows[] = {
    {"1234567890-=", 2},   {"qwertyuiop[]", 16}, {"asdfghjkl;'`", 30},
    {"\\zxcvbnm,./", 43},  {"!@#$%^&*()_+", 2},  {"QWERTYUIOP{}", 16},
    {"ASDFGHJKL:\"~", 30}, {"|ZXCVBNM<>?", 43},  {" ", 57},
};

constexpr std::array<std::uint8_t, 128> kScanOf = [] {
  std::array<std::uint8_t, 128> table{};
  for (const KeyRowText& row : kKeyRows) {
    for (std::size_t i = 0; i < row.characters.size(); ++i) {
      table[static_cast<unsigned char>(row.characters[i])] =
          static_cast<std::uint8_t>(row.firstScan + i);
    }
  }
  return table;
}();

KeyStroke Typed437(std::uint8_t c) { return KeyStroke{c, c < 0x80 ? kScanOf[c] : std::uint8_t{0}}; }

// Alt and a character key: the key's scan code, except the digit row, whose Alt codes are
// 120..131 (Alt-1..Alt-0, Alt-minus, Alt-equals).
KeyStroke AltOf(std::uint8_t c) {
  const std::uint8_t scan = kScanOf[c & 0x7F];
  return Extended(scan >= 2 && scan <= 13 ? static_cast<std::uint8_t>(scan + 118) : scan);
}

// The control bytes. 03 is Ctrl-C, which stands for the PC's Ctrl-Break; 00 is Ctrl-@ (0, 3);
// 7F is Backspace and 08 Ctrl-H (which also acts as Backspace); 0A is what tmux sends for the
// keypad's Enter.
struct ControlRow {
  std::uint8_t byte;
  KeyStroke key;
};
constexpr ControlRow kControlRows[] = {
    {0x00, Extended(3)}, {0x03, kCtrlBreak}, {0x09, {9, 15}}, {0x0A, {13, 28}}, {0x0D, {13, 28}},
    {0x1C, {28, 43}},    {0x1D, {29, 27}},   {0x1E, {30, 7}}, {0x1F, {31, 12}}, {0x7F, {8, 14}},
};

std::optional<KeyStroke> ControlKey(std::uint8_t b) {
  for (const ControlRow& row : kControlRows) {
    if (row.byte == b) {
      return row.key;
    }
  }
  if (b >= 0x01 && b <= 0x1A) {  // Ctrl and a letter: the letter's key
    return KeyStroke{b, kScanOf['a' + b - 1]};
  }
  return std::nullopt;
}

// A key given by code point and modifiers (kitty's CSI cp;m u, xterm's CSI 27;m;cp ~).
std::optional<KeyStroke> OtherKey(int code, int modifiers) {
  const bool alt = modifiers & kAlt;
  const bool ctrl = modifiers & kCtrl;
  if (code >= kKeypadFirst && code < kKeypadFirst + static_cast<int>(kKeypadText.size())) {
    code = static_cast<unsigned char>(kKeypadText[code - kKeypadFirst]);
  }
  for (const FunctionalRow& row : kFunctionalRows) {
    if (row.number == code) {
      return Modified(row.key, modifiers);
    }
  }
  switch (code) {
    case kPrintScreen:
      return ctrl ? std::optional(Extended(114)) : std::nullopt;
    case kPause:
      return ctrl ? std::optional(kCtrlBreak) : std::nullopt;
    case 13:
      return alt ? Extended(28) : KeyStroke{static_cast<std::uint8_t>(ctrl ? 10 : 13), 28};
    case 9:
      return (modifiers & kShift) ? Extended(15) : KeyStroke{9, 15};
    case 27:
      return alt ? Extended(1) : kEscKey;
    case 8:
    case 127:
      return alt ? Extended(14) : KeyStroke{static_cast<std::uint8_t>(ctrl ? 127 : 8), 14};
    case 32:
      return KeyStroke{32, 57};
    default:
      break;
  }
  if (code > 32 && code < 127) {
    const auto c = static_cast<std::uint8_t>(code);
    if (alt) {
      return AltOf(c);
    }
    if (ctrl) {
      if (c == 'c' || c == 'C') {
        return kCtrlBreak;  // as the terminal's own Ctrl-C
      }
      if (c == '2' || c == '@') {
        return Extended(3);
      }
      if (c == '6') {
        return KeyStroke{30, 7};
      }
      if (c == '-') {
        return KeyStroke{31, 12};
      }
      if ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z')) {
        return KeyStroke{static_cast<std::uint8_t>(c & 0x1F), kScanOf[c]};
      }
      return std::nullopt;
    }
    return Typed437(c);
  }
  if (code >= 128 && !alt && !ctrl) {
    if (const auto byte = UnicodeToCp437(static_cast<char32_t>(code))) {
      return Typed437(*byte);
    }
  }
  return std::nullopt;
}

// A byte 80-FF read by itself in the locale's 8-bit character set.
std::optional<KeyStroke> SingleByte(const InputCharset& charset, std::uint8_t byte) {
  const char32_t codePoint = charset.single[byte & 0x7F];
  if (codePoint == 0) {
    return std::nullopt;
  }
  if (const auto cp437 = UnicodeToCp437(codePoint)) {
    return Typed437(*cp437);
  }
  return std::nullopt;
}

struct Parsed {
  bool needMore = false;
  std::size_t used = 0;
  bool opensString = false;  // the bytes used are a control string's introducer
};
constexpr Parsed kNeedMore{true, 0};

// What a parse tells besides keys: replies to the start-up queries.
struct Replies {
  bool& protocolOffered;
  bool& attributesAnswered;
  std::vector<ModeReport>& modeReports;
  bool& pasting;
};

class Parser {
 public:
  Parser(std::vector<KeyStroke>& out, Replies replies, const InputCharset& charset)
      : out_(out), replies_(replies), charset_(charset) {}

  Parsed Parse(std::span<const std::uint8_t> b) {
    if (b[0] == kEsc) {
      return Escape(b);
    }
    if (b[0] < 0x80) {
      if (const auto key = ControlKey(b[0])) {
        Emit(*key);
      } else {
        Emit(Typed437(b[0]));
      }
      return {false, 1};
    }
    return Utf8(b);
  }

 private:
  void Emit(KeyStroke key) { out_.push_back(key); }
  void Emit(std::optional<KeyStroke> key) {
    if (key) {
      out_.push_back(*key);
    }
  }

  Parsed Escape(std::span<const std::uint8_t> b) {
    if (b.size() < 2) {
      return kNeedMore;
    }
    const std::uint8_t b1 = b[1];
    if (b1 == '[') {
      return Csi(b, 0);
    }
    if (b1 == 'O') {
      return Ss3(b, 0);
    }
    if (kStringIntroducers.find(static_cast<char>(b1)) != std::string_view::npos) {
      return {false, 2, true};
    }
    if (b1 == kEsc) {
      if (b.size() < 3) {
        return kNeedMore;
      }
      if (b[2] == '[' || b[2] == 'O') {
        const Parsed inner = b[2] == '[' ? Csi(b.subspan(1), kAlt) : Ss3(b.subspan(1), kAlt);
        return inner.needMore ? inner : Parsed{false, inner.used + 1};
      }
      Emit(kEscKey);
      return {false, 1};
    }
    if (b1 == 0x7F || b1 == 0x08) {
      Emit(Extended(14));
      return {false, 2};
    }
    if (b1 >= 0x20 && b1 < 0x7F) {
      Emit(AltOf(b1));
      return {false, 2};
    }
    // Esc followed by another key typed in the same instant.
    Emit(kEscKey);
    return {false, 1};
  }

  // b starts with ESC [.
  Parsed Csi(std::span<const std::uint8_t> b, int extraModifiers) {
    if (b.size() < 3) {
      return kNeedMore;
    }
    if (b[2] == '[') {  // Linux console F1..F5
      if (b.size() < 4) {
        return kNeedMore;
      }
      if (b[3] >= 'A' && b[3] <= 'E') {
        Emit(Modified(static_cast<Key>(b[3] - 'A'), extraModifiers));
      }
      return {false, 4};
    }
    std::size_t i = 2;
    const bool privateMarker = b[i] >= '<' && b[i] <= '?';
    if (privateMarker) {
      ++i;
    }
    const std::size_t paramsStart = i;
    while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) {
      ++i;
    }
    const std::size_t paramsEnd = i;
    bool intermediates = false;
    while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) {
      if (b[i] == '$' && !intermediates && !privateMarker && paramsEnd > paramsStart) {
        break;  // rxvt: '$' ends a Shift key
      }
      intermediates = true;
      ++i;
    }
    if (i == b.size()) {
      return kNeedMore;
    }
    const std::uint8_t final = b[i];
    if (final != '$' && (final < 0x40 || final > 0x7E)) {
      return {false, i};  // broken off: drop what came before and read the byte afresh
    }
    const std::vector<int> params = Params(b.subspan(paramsStart, paramsEnd - paramsStart));
    if (privateMarker || intermediates) {
      // Replies to the start-up queries: keyboard protocol flags, a mode's state, then device
      // attributes.
      if (b[2] == '?' && final == 'u') {
        replies_.protocolOffered = true;
      } else if (b[2] == '?' && final == 'y' && b[i - 1] == '$') {
        replies_.modeReports.push_back({Param(params, 0, 0), Param(params, 1, 0)});
      } else if (b[2] == '?' && final == 'c') {
        replies_.attributesAnswered = true;
      }
    } else if (final == '~' && params.size() == 1 &&
               (params[0] == kPasteStart || params[0] == kPasteEnd)) {
      replies_.pasting = params[0] == kPasteStart;
    } else {
      Emit(CsiKey(final, params, extraModifiers));
    }
    return {false, i + 1};
  }

  static std::vector<int> Params(std::span<const std::uint8_t> text) {
    // Fields split by ';'; of a field's ':' parts (kitty's alternates, event types) only the
    // first counts.
    std::vector<int> params(1, -1);
    bool inSubField = false;
    for (const std::uint8_t c : text) {
      if (c == ';') {
        params.push_back(-1);
        inSubField = false;
      } else if (c == ':') {
        inSubField = true;
      } else if (c >= '0' && c <= '9' && !inSubField) {
        int& p = params.back();
        p = p < 0 ? c - '0' : (p > 100000 ? p : p * 10 + (c - '0'));
      }
    }
    return params;
  }

  static int Param(const std::vector<int>& params, std::size_t index, int fallback) {
    return index < params.size() && params[index] >= 0 ? params[index] : fallback;
  }

  static int ModifiersOf(int parameter) { return (parameter - 1) & ~kLockBits; }

  static std::optional<KeyStroke> CsiKey(std::uint8_t final, const std::vector<int>& params,
                                         int extraModifiers) {
    const int number = Param(params, 0, 1);
    int modifiers = extraModifiers | ModifiersOf(std::max(1, Param(params, 1, 1)));
    switch (final) {
      case '~':
      case '^':
      case '$':
      case '@': {
        if (number == 27 && params.size() >= 3) {
          return OtherKey(Param(params, 2, 0), modifiers);
        }
        modifiers |= final == '^'   ? kCtrl
                     : final == '$' ? kShift
                     : final == '@' ? kCtrl | kShift
                                    : 0;
        for (const TildeRow& row : kTildeRows) {
          if (row.number == number) {
            return Modified(row.key, modifiers | row.modifiers);
          }
        }
        return std::nullopt;
      }
      case 'u':
        return OtherKey(number, modifiers);
      case 'Z':
        return Extended(15);
      case 'a':
      case 'b':
      case 'c':
      case 'd':  // rxvt Shift-arrows: PC Shift leaves the arrow plain
        return Modified(ArrowOf(final), extraModifiers);
      default:
        break;
    }
    for (const FinalRow& row : kFinalRows) {
      if (row.final == final) {
        return Modified(row.key, modifiers);
      }
    }
    return std::nullopt;  // keypad 5, focus reports and the like
  }

  static Key ArrowOf(std::uint8_t lowerFinal) {
    constexpr Key kArrows[] = {Key::kUp, Key::kDown, Key::kRight, Key::kLeft};
    return kArrows[lowerFinal - 'a'];
  }

  // b starts with ESC O.
  Parsed Ss3(std::span<const std::uint8_t> b, int extraModifiers) {
    std::size_t i = 2;
    int modifierParameter = 1;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
      modifierParameter = b[i] - '0';  // Konsole's ESC O 2 P
      ++i;
    }
    if (i == b.size()) {
      return kNeedMore;
    }
    const std::uint8_t final = b[i];
    if (final < 0x40 || final > 0x7E) {
      return {false, i};
    }
    const int modifiers = extraModifiers | ModifiersOf(std::max(1, modifierParameter));
    if (final >= 'a' && final <= 'd') {  // rxvt Ctrl-arrows
      Emit(Modified(ArrowOf(final), modifiers | kCtrl));
    } else if (final >= 'p' && final <= 'y') {  // application keypad digits
      Emit(Typed437(static_cast<std::uint8_t>('0' + final - 'p')));
    } else if (const auto keypad = KeypadChar(final)) {
      Emit(*keypad);
    } else {
      for (const FinalRow& row : kFinalRows) {
        if (row.final == final) {
          Emit(Modified(row.key, modifiers));
        }
      }
    }
    return {false, i + 1};
  }

  static std::optional<KeyStroke> KeypadChar(std::uint8_t final) {
    constexpr std::string_view kFinals = "jkmnoMX";
    constexpr std::string_view kText = "*+-./\r=";
    const auto at = kFinals.find(static_cast<char>(final));
    if (at == std::string_view::npos) {
      return std::nullopt;
    }
    const auto c = static_cast<std::uint8_t>(kText[at]);
    return c == '\r' ? KeyStroke{13, 28} : Typed437(c);
  }

  Parsed Utf8(std::span<const std::uint8_t> b) {
    const std::uint8_t lead = b[0];
    const std::size_t length = !charset_.utf8                 ? 0
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0) {
      Emit(SingleByte(charset_, lead));
      return {false, 1};
    }
    // The second byte's range also rules out overlong forms, surrogates and values past 10FFFF.
    const std::uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if (i >= b.size()) {
        return kNeedMore;
      }
      const std::uint8_t lo = i == 1 ? low : 0x80;
      const std::uint8_t hi = i == 1 ? high : 0xBF;
      if (b[i] < lo || b[i] > hi) {
        // Not UTF-8: the lead byte by itself, then what follows afresh.
        Emit(SingleByte(charset_, lead));
        return {false, 1};
      }
      codePoint = (codePoint << 6) | (b[i] & 0x3F);
    }
    if (const auto byte = UnicodeToCp437(codePoint)) {
      Emit(Typed437(*byte));
    }
    return {false, length};
  }

  std::vector<KeyStroke>& out_;
  Replies replies_;
  const InputCharset& charset_;
};

}  // namespace

int ChooseEscapeMs(const char* escDelay, bool remote) {
  const std::string_view text = escDelay != nullptr ? escDelay : "";
  int ms = 0;
  bool number = !text.empty() && text.size() <= 5;
  for (const char c : text) {
    number = number && c >= '0' && c <= '9';
    ms = ms * 10 + (c - '0');
  }
  if (number && ms <= kMaxEscapeMs) {
    return ms;
  }
  return remote ? kRemoteEscapeMs : kLocalEscapeMs;
}

void KeyDecoder::Drain(std::vector<KeyStroke>& out) {
  Parser parser(out, Replies{protocolOffered, attributesAnswered, modeReports, pasting_}, charset_);
  std::size_t start = 0;
  while (start < held_.size()) {
    const Parsed parsed = parser.Parse(std::span(held_).subspan(start));
    if (parsed.opensString) {
      start += parsed.used;
      inString_ = true;
      stringEscape_ = false;
      stringIntroducer_ = held_[start - 1];
      stringLength_ = 0;
      const std::vector<std::uint8_t> rest(held_.begin() + static_cast<std::ptrdiff_t>(start),
                                           held_.end());
      held_.clear();
      for (const std::uint8_t byte : rest) {
        Feed(byte, out);
      }
      return;
    }
    if (parsed.needMore) {
      if (held_.size() - start > kMaxSequence) {
        // Too long for any key: noise, swallowed up to the sequence's end.
        discarding_ = held_[start + 1] == '[' || held_[start + 1] == 'O';
        start = held_.size();
      }
      break;
    }
    start += parsed.used;
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(start));
}

void KeyDecoder::StringByte(std::uint8_t byte, std::vector<KeyStroke>& out) {
  if (stringEscape_) {
    // ESC \ ends the string; ESC and anything else ends it too and begins a new sequence.
    inString_ = false;
    stringEscape_ = false;
    if (byte != '\\') {
      held_.push_back(kEsc);
      held_.push_back(byte);
      Drain(out);
    }
    return;
  }
  if (byte == kEsc) {
    stringEscape_ = true;
  } else if (byte == kBel || byte == kCan || byte == kSub) {
    inString_ = false;
  } else {
    ++stringLength_;
  }
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<KeyStroke>& out) {
  idleMs_ = 0;
  if (inString_) {
    StringByte(byte, out);
    return;
  }
  if (discarding_) {
    if (byte >= 0x20 && byte != kEsc) {
      discarding_ = !(byte >= 0x40 && byte <= 0x7E);
      return;
    }
    discarding_ = false;
  }
  held_.push_back(byte);
  Drain(out);
}

void KeyDecoder::Elapsed(int milliseconds, std::vector<KeyStroke>& out) {
  if (!Holding()) {
    return;
  }
  idleMs_ += milliseconds;
  if (idleMs_ < escapeMs_) {
    return;
  }
  idleMs_ = 0;
  pasting_ = false;  // a terminal sends a paste in one stream: the end marker was lost
  if (!inString_ && held_.empty()) {
    return;
  }
  if (inString_) {
    // Terminals send a string in one piece: one still open is not a string.
    if (stringEscape_) {
      out.push_back(kEscKey);
    } else if (stringLength_ == 0) {
      out.push_back(AltOf(stringIntroducer_));
    }
    inString_ = false;
    stringEscape_ = false;
    return;
  }
  if (held_.front() >= 0x80) {
    // The start of a UTF-8 character that never came whole: each byte by itself.
    for (const std::uint8_t byte : held_) {
      if (const auto key = SingleByte(charset_, byte)) {
        out.push_back(*key);
      }
    }
    held_.clear();
    return;
  }
  // Nothing more came: each leading ESC was the Esc key; a sequence broken off is dropped
  // (nobody types ESC [ within the escape time).
  std::size_t escapes = 0;
  while (escapes < held_.size() && held_[escapes] == kEsc &&
         (escapes + 1 == held_.size() || held_[escapes + 1] == kEsc)) {
    out.push_back(kEscKey);
    ++escapes;
  }
  held_.clear();
}

}  // namespace velmora
