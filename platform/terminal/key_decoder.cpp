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
//   00 scan                       on CTerm in DoorWay mode: the extended key of the scan code
//   ESC [ 200 ~ ... ESC [ 201 ~   a paste (bracketed paste mode): the markers are no keys, the
//                                 bytes between are text (characters, line ends, tabs)
// Each parse ends complete (bytes used, keys out), or needs more bytes. Unknown complete
// sequences are swallowed; a lone ESC waits for the escape time and is then the Esc key.
// Control strings ended by their terminator never become keys; one still open when the escape
// time runs out was typed: Alt and the introducer's key, then the keys typed after it. A paste
// left open is over then too.
//
// What a sequence or byte stands for is a PcInput (a PC key with modifiers, or a typed
// character); the PC key table (BiosPair) makes the BIOS's pair of it.
#include "platform/terminal/key_decoder.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/pc_keys/pc_keys.h"
#include "platform/terminal/cp437.h"
#include "toolkit/utf8.h"

namespace velmora {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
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

using enum PcKey;

PcModifiers ModifiersOf(int bits) {
  return PcModifiers{
      .shift = (bits & kShift) != 0, .ctrl = (bits & kCtrl) != 0, .alt = (bits & kAlt) != 0};
}

PcInput Press(PcKey key, int modifiers = 0) { return PcKeyPress{key, ModifiersOf(modifiers)}; }

// A character as a terminal sends it: from the US layout's key that types it, if any.
PcInput Typed437(std::uint8_t c) { return TypedCharacter{c, KeyTyping(c)}; }

// The terminal's Ctrl-C stands for the PC's Ctrl-Break (Ctrl-Pause).
const PcInput kBreak = Press(kPause, kCtrl);

// CSI n ~ (also rxvt's n ^, n $, n @). Numbers 25-34 are rxvt's and the Linux console's
// Shift-F3..F10.
struct TildeRow {
  int number;
  PcKey key;
  int modifiers;
};
constexpr TildeRow kTildeRows[] = {
    {1, kHome, 0},     {2, kInsert, 0},   {3, kDelete, 0},    {4, kEnd, 0},      {5, kPageUp, 0},
    {6, kPageDown, 0}, {7, kHome, 0},     {8, kEnd, 0},       {11, kF1, 0},      {12, kF2, 0},
    {13, kF3, 0},      {14, kF4, 0},      {15, kF5, 0},       {17, kF6, 0},      {18, kF7, 0},
    {19, kF8, 0},      {20, kF9, 0},      {21, kF10, 0},      {23, kF11, 0},     {24, kF12, 0},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift},  {29, kF6, kShift}, {31, kF7, kShift},
    {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

// The letter finals of CSI and SS3 (CSI 1;m X with a modifier). K, V and U are CTerm's End,
// PgUp and PgDn (its Insert, a bare CSI @, is among the '@' keys).
struct FinalRow {
  char final;
  PcKey key;
};
constexpr FinalRow kFinalRows[] = {
    {'A', kUp},  {'B', kDown},   {'C', kRight},    {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1},     {'Q', kF2},       {'R', kF3},   {'S', kF4},
    {'K', kEnd}, {'V', kPageUp}, {'U', kPageDown},
};

// The kitty protocol's numbers for keypad and other functional keys.
struct FunctionalRow {
  int number;
  PcKey key;
};
constexpr FunctionalRow kFunctionalRows[] = {
    {57417, kLeft},   {57418, kRight},    {57419, kUp},          {57420, kDown},
    {57421, kPageUp}, {57422, kPageDown}, {57423, kHome},        {57424, kEnd},
    {57425, kInsert}, {57426, kDelete},   {57361, kPrintScreen}, {57362, kPause},
};
constexpr std::string_view kKeypadText = "0123456789./*-+\r=";  // 57399..57415
constexpr int kKeypadFirst = 57399;
// The numbers of CSI n ~ that open and close a paste.
constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;

// The control bytes that are not Ctrl and a letter's key. 03 is Ctrl-C, which stands for the
// PC's Ctrl-Break; 00 is Ctrl-@ (Ctrl-2); 7F is Backspace; 0A is what tmux sends for the
// keypad's Enter. 01-1A are Ctrl and a letter (08 Ctrl-H, which also acts as Backspace).
struct ControlByte {
  std::uint8_t byte;
  PcKey key;
  int modifiers;
};
constexpr ControlByte kControlBytes[] = {
    {0x00, kDigit2, kCtrl},
    {0x03, kPause, kCtrl},
    {0x09, kTab, 0},
    {0x0A, kEnter, 0},
    {0x0D, kEnter, 0},
    {0x1C, kBackslash, kCtrl},
    {0x1D, kBracketRight, kCtrl},
    {0x1E, kDigit6, kCtrl},
    {0x1F, kMinus, kCtrl},
    {0x7F, kBackspace, 0},
};

// CTerm's own: 7F is its Delete key, and 08 its Backspace.
constexpr ControlByte kCTermControlBytes[] = {
    {0x08, kBackspace, 0},
    {0x7F, kDelete, 0},
};

std::optional<PcInput> ControlKey(std::uint8_t b, bool cterm) {
  for (const ControlByte& row :
       cterm ? std::span(kCTermControlBytes) : std::span<const ControlByte>{}) {
    if (row.byte == b) {
      return Press(row.key, row.modifiers);
    }
  }
  for (const ControlByte& row : kControlBytes) {
    if (row.byte == b) {
      return Press(row.key, row.modifiers);
    }
  }
  if (b >= 0x01 && b <= 0x1A) {
    return PcKeyPress{*KeyTyping(static_cast<std::uint8_t>('a' + b - 1)), {.ctrl = true}};
  }
  return std::nullopt;
}

// A key given by code point and modifiers (kitty's CSI cp;m u, xterm's CSI 27;m;cp ~).
std::optional<PcInput> OtherKey(int code, int modifiers) {
  if (code >= kKeypadFirst && code < kKeypadFirst + static_cast<int>(kKeypadText.size())) {
    code = static_cast<unsigned char>(kKeypadText[code - kKeypadFirst]);
  }
  for (const FunctionalRow& row : kFunctionalRows) {
    if (row.number == code) {
      return Press(row.key, modifiers);
    }
  }
  switch (code) {
    case 13:
      return Press(kEnter, modifiers);
    case 9:
      return Press(kTab, modifiers & kShift);  // Shift-Tab; the others as the plain Tab
    case 27:
      return Press(kEscape, modifiers);
    case 8:
    case 127:
      return Press(kBackspace, modifiers);
    default:
      break;
  }
  if (code >= 32 && code < 127) {
    const auto c = static_cast<std::uint8_t>(code);
    if ((modifiers & kCtrl) && !(modifiers & kAlt) && (c == 'c' || c == 'C')) {
      return kBreak;  // as the terminal's own Ctrl-C
    }
    if (modifiers & (kAlt | kCtrl)) {
      return PcKeyPress{*KeyTyping(c), ModifiersOf(modifiers & (kAlt | kCtrl))};
    }
    return Typed437(c);
  }
  if (code >= 128 && !(modifiers & (kAlt | kCtrl))) {
    if (const auto byte = TypedCp437OfUnicode(static_cast<char32_t>(code))) {
      return Typed437(*byte);
    }
  }
  return std::nullopt;
}

// A byte 80-FF read by itself in the locale's 8-bit character set.
std::optional<PcInput> SingleByte(const InputCharset& charset, std::uint8_t byte) {
  const char32_t codePoint = charset.single[byte & 0x7F];
  if (codePoint == 0) {
    return std::nullopt;
  }
  if (const auto cp437 = TypedCp437OfUnicode(codePoint)) {
    return Typed437(*cp437);
  }
  return std::nullopt;
}

void Put(std::optional<PcInput> input, std::vector<KeyStroke>& out) {
  if (input) {
    if (const std::optional<KeyStroke> pair = BiosPair(*input)) {
      out.push_back(*pair);
    }
  }
}

struct Parsed {
  bool needMore = false;
  std::size_t used = 0;
  bool opensString = false;  // the bytes used are a control string's introducer
};
constexpr Parsed kNeedMore{true, 0};

// What a parse tells besides keys: replies to the start-up queries, and the paste state.
struct Replies {
  bool& protocolOffered;
  bool& attributesAnswered;
  std::vector<ModeReport>& modeReports;
  bool& pasting;
  bool& pastedCr;  // the paste's last byte was CR: a LF after it ends the same line
};

class Parser {
 public:
  Parser(std::vector<KeyStroke>& out, Replies replies, const InputCharset& charset, bool cterm)
      : out_(out), replies_(replies), charset_(charset), cterm_(cterm) {}

  Parsed Parse(std::span<const std::uint8_t> b) {
    if (replies_.pasting) {
      return Pasted(b);
    }
    if (b[0] == kEsc) {
      return Escape(b);
    }
    if (b[0] == 0x00 && cterm_) {
      // DoorWay: the BIOS's pair itself; a lone 00 whose scan code never comes is dropped.
      if (b.size() < 2) {
        return kNeedMore;
      }
      if (const std::optional<PcKeyPress> press = PressOfExtendedScan(b[1])) {
        Emit(PcInput{*press});
      }
      return {false, 2};
    }
    if (b[0] < 0x80) {
      const std::optional<PcInput> key = ControlKey(b[0], cterm_);
      Emit(key ? *key : Typed437(b[0]));
      return {false, 1};
    }
    return Utf8(b);
  }

 private:
  void Emit(std::optional<PcInput> input) {
    if (!muted_) {
      Put(input, out_);
    }
  }

  // Inside the paste markers the bytes are text: characters, one Enter per line end (CR LF,
  // CR or LF), tabs; every other control byte and every escape sequence but the end marker is
  // parsed to its end and dropped, so a pasted Ctrl-C, ESC s or lone ESC does nothing.
  Parsed Pasted(std::span<const std::uint8_t> b) {
    const bool afterCr = std::exchange(replies_.pastedCr, false);
    if (b[0] == '\r' || b[0] == '\n') {
      if (b[0] == '\n' && afterCr) {
        return {false, 1};
      }
      replies_.pastedCr = b[0] == '\r';
      Emit(Press(kEnter));
      return {false, 1};
    }
    if (b[0] == '\t') {
      Emit(Press(kTab));
      return {false, 1};
    }
    if (b[0] == kEsc) {
      muted_ = true;
      const Parsed parsed = Escape(b);
      muted_ = false;
      if (parsed.needMore) {
        replies_.pastedCr = afterCr;  // the same byte is parsed again once more has come
      }
      return parsed;
    }
    if (b[0] >= 0x80) {
      return Utf8(b);
    }
    if (b[0] >= 0x20 && b[0] < 0x7F) {
      Emit(Typed437(b[0]));
    }
    return {false, 1};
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
      Emit(Press(kEscape));
      return {false, 1};
    }
    if (b1 == 0x7F || b1 == 0x08) {
      Emit(Press(kBackspace, kAlt));
      return {false, 2};
    }
    if (b1 >= 0x20 && b1 < 0x7F) {
      Emit(Press(*KeyTyping(b1), kAlt));
      return {false, 2};
    }
    // Esc followed by another key typed in the same instant.
    Emit(Press(kEscape));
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
        Emit(Press(static_cast<PcKey>(static_cast<int>(kF1) + (b[3] - 'A')), extraModifiers));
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
      replies_.pastedCr = false;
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

  static int BitsOf(int parameter) { return (parameter - 1) & ~kLockBits; }

  static std::optional<PcInput> CsiKey(std::uint8_t final, const std::vector<int>& params,
                                       int extraModifiers) {
    const int number = Param(params, 0, 1);
    int modifiers = extraModifiers | BitsOf(std::max(1, Param(params, 1, 1)));
    switch (final) {
      case '~':
      case '^':
      case '$':
      case '@': {
        if (number == 27 && params.size() >= 3) {
          return OtherKey(Param(params, 2, 0), modifiers);
        }
        if (final == '@' && params.size() == 1 && params[0] < 0) {
          return Press(kInsert);  // CTerm's Insert: rxvt's '@' keys always have a number
        }
        modifiers |= final == '^'   ? kCtrl
                     : final == '$' ? kShift
                     : final == '@' ? kCtrl | kShift
                                    : 0;
        for (const TildeRow& row : kTildeRows) {
          if (row.number == number) {
            return Press(row.key, modifiers | row.modifiers);
          }
        }
        return std::nullopt;
      }
      case 'u':
        return OtherKey(number, modifiers);
      case 'Z':
        return Press(kTab, kShift);
      case 'a':
      case 'b':
      case 'c':
      case 'd':  // rxvt Shift-arrows: PC Shift leaves the arrow plain
        return Press(ArrowOf(final), extraModifiers);
      default:
        break;
    }
    for (const FinalRow& row : kFinalRows) {
      if (row.final == final) {
        return Press(row.key, modifiers);
      }
    }
    return std::nullopt;  // keypad 5, focus reports and the like
  }

  static PcKey ArrowOf(std::uint8_t lowerFinal) {
    constexpr PcKey kArrows[] = {kUp, kDown, kRight, kLeft};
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
    const int modifiers = extraModifiers | BitsOf(std::max(1, modifierParameter));
    if (final >= 'a' && final <= 'd') {  // rxvt Ctrl-arrows
      Emit(Press(ArrowOf(final), modifiers | kCtrl));
    } else if (final >= 'p' && final <= 'y') {  // application keypad digits
      Emit(Typed437(static_cast<std::uint8_t>('0' + final - 'p')));
    } else if (const auto keypad = KeypadChar(final)) {
      Emit(*keypad);
    } else {
      for (const FinalRow& row : kFinalRows) {
        if (row.final == final) {
          Emit(Press(row.key, modifiers));
        }
      }
    }
    return {false, i + 1};
  }

  static std::optional<PcInput> KeypadChar(std::uint8_t final) {
    constexpr std::string_view kFinals = "jkmnoMX";
    constexpr std::string_view kText = "*+-./\r=";
    const auto at = kFinals.find(static_cast<char>(final));
    if (at == std::string_view::npos) {
      return std::nullopt;
    }
    const auto c = static_cast<std::uint8_t>(kText[at]);
    return c == '\r' ? Press(kEnter) : Typed437(c);
  }

  Parsed Utf8(std::span<const std::uint8_t> b) {
    const Utf8Read read = charset_.utf8 ? ReadUtf8(b) : Utf8Read{};
    switch (read.status) {
      case Utf8Read::Status::kNeedMore:
        return kNeedMore;
      case Utf8Read::Status::kInvalid:
        // Not UTF-8: the lead byte by itself, then what follows afresh.
        Emit(SingleByte(charset_, b[0]));
        return {false, 1};
      case Utf8Read::Status::kComplete:
        break;
    }
    if (const auto byte = TypedCp437OfUnicode(read.codePoint)) {
      Emit(Typed437(*byte));
    }
    return {false, read.length};
  }

  std::vector<KeyStroke>& out_;
  Replies replies_;
  const InputCharset& charset_;
  bool cterm_;
  bool muted_ = false;  // parsing a sequence inside a paste: its keys are dropped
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
  Parser parser(out, Replies{protocolOffered, attributesAnswered, modeReports, pasting_, pastedCr_},
                charset_, cterm_);
  std::size_t start = 0;
  while (start < held_.size()) {
    const Parsed parsed = parser.Parse(std::span(held_).subspan(start));
    if (parsed.opensString) {
      start += parsed.used;
      inString_ = true;
      stringEscape_ = false;
      stringIntroducer_ = held_[start - 1];
      stringInPaste_ = pasting_;
      stringBytes_.clear();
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
    if (++stringLength_ <= kMaxGivenBack) {
      stringBytes_.push_back(byte);
    }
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
    // Terminals send a string in one piece, with its terminator: one still open is not a
    // string but keys typed after Alt and the introducer (Alt-Shift-P and what followed it).
    // In a paste, or longer than anyone types within the wait, it is dropped.
    inString_ = false;
    if (!stringInPaste_ && stringLength_ <= kMaxGivenBack) {
      Put(Press(*KeyTyping(stringIntroducer_), kAlt), out);
      held_ = std::move(stringBytes_);
      Drain(out);
    }
    stringBytes_.clear();
    if (std::exchange(stringEscape_, false)) {
      held_.push_back(kEsc);
    }
    if (held_.empty()) {
      return;
    }
  }
  if (held_.front() >= 0x80) {
    // The start of a UTF-8 character that never came whole: each byte by itself.
    for (const std::uint8_t byte : held_) {
      Put(byte == kEsc ? std::optional(Press(kEscape)) : SingleByte(charset_, byte), out);
    }
    held_.clear();
    return;
  }
  // Nothing more came: each leading ESC was the Esc key; a sequence broken off is dropped
  // (nobody types ESC [ within the escape time).
  std::size_t escapes = 0;
  while (escapes < held_.size() && held_[escapes] == kEsc &&
         (escapes + 1 == held_.size() || held_[escapes + 1] == kEsc)) {
    Put(Press(kEscape), out);
    ++escapes;
  }
  held_.clear();
}

}  // namespace velmora
