// The frame writer. Cells are compared by look, not by bytes: a fade changes the DAC and not
// the cells, so each frame resolves every cell's colours through the DAC and compares them
// with what was sent last, the way a terminal multiplexer compares against its last cell.
//
// A fade step changes nearly every cell's colours, and in 24-bit colour a rendition costs two
// dozen bytes, more than the glyphs it colours. So the changed cells are not drawn in screen
// order but colour by colour: every changed cell that the current rendition fits is drawn (in
// screen order, with the cheapest cursor motion), then the rendition changes to the first cell
// left, and so on. A jump costs a few bytes; a rendition is paid once per colour pair.
//
// An ANSI-BBS terminal is a PC screen of its own: each cell is one CP437 byte, the colours are
// the eight ANSI.SYS colours with SGR 1 for the bright foregrounds (bright backgrounds cannot
// arise: attribute bit 7 is blink, sent as SGR 5), and what is drawn is the VGA palette only
// where the terminal takes OSC 4 (CTerm). ANSI.SYS knows no SGR 22 or 25: bright and blink end
// only with everything else, by SGR 0.
#include "platform/terminal/frame_writer.h"

#include <cstdlib>
#include <string_view>

#include "platform/terminal/cp437.h"

namespace velmora {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kFullBlock = 0xDB;

// Glyphs that light no pixel: only their background shows.
constexpr bool IsBlank(std::uint8_t c) { return c == 0 || c == ' ' || c == 0xFF; }

// The sixteen CGA colours in ANSI order (red is 1, blue is 4) as 8-bit RGB.
constexpr std::array<std::array<int, 3>, 16> kAnsiRgb = {{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

std::array<int, 3> Xterm256Rgb(int index) {
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int i = index - 16;
  return {kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6], kCubeLevels[i % 6]};
}

int Distance(const std::array<int, 3>& a, int red, int green, int blue) {
  const int dr = a[0] - red;
  const int dg = a[1] - green;
  const int db = a[2] - blue;
  return dr * dr + dg * dg + db * db;
}

// The nearest of the first `colours` ANSI colours.
int NearestAnsi(int red, int green, int blue, int colours) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < colours; ++i) {
    const int d = Distance(kAnsiRgb[i], red, green, blue);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

int Digits(int value) { return value < 10 ? 1 : value < 100 ? 2 : 3; }

// The bytes CTerm acts on instead of drawing their glyph: NUL, BEL, BS, HT, LF, CR and ESC.
// (Other ANSI-BBS terminals may act on or drop any of 00-1F and 7F, PuTTY in CP437 shows none
// of them, so there every one is drawn as a look-alike.)
bool ActsOnCTerm(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

bool UsesPalette(const TerminalTraits& traits) {
  return PaletteInUse(traits) != PaletteControl::kNone;
}

bool UsesLineDrawing(const TerminalTraits& traits) {
  return !traits.utf8 && !traits.lineDrawing.acsc.empty();
}

void AppendHex(int value, std::string& out) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += kHex[(value >> 4) & 15];
  out += kHex[value & 15];
}

}  // namespace

int Nearest256(int red, int green, int blue) {
  int best = 16;
  int bestDistance = 1 << 30;
  for (int i = 16; i < 256; ++i) {
    const int d = Distance(Xterm256Rgb(i), red, green, blue);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

std::string OutputRestore(const TerminalTraits& traits) {
  std::string restore;
  if (UsesLineDrawing(traits)) {
    restore += traits.lineDrawing.exit;
  }
  return restore;
}

int NearestAnsi16(int red, int green, int blue) { return NearestAnsi(red, green, blue, 16); }

FrameWriter::FrameWriter(TerminalTraits traits) : traits_(std::move(traits)) {
  if (UsesLineDrawing(traits_)) {
    std::array<char, 128> terminalChar{};
    const std::string& acsc = traits_.lineDrawing.acsc;
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
      terminalChar[static_cast<unsigned char>(acsc[i]) & 127] = acsc[i + 1];
    }
    for (int byte = 0; byte < 256; ++byte) {
      const char name = LineDrawingOfCp437(static_cast<std::uint8_t>(byte));
      lineGlyph_[byte] = name != 0 ? terminalChar[static_cast<unsigned char>(name)] : 0;
    }
    // In the line-drawing set, 0x5F-0x7E are lines and signs, and whatever acsc names too:
    // other ASCII characters look the same in both sets and need no switch.
    for (int c = 0x20; c < 0x7F; ++c) {
      asciiInLineSet_[c] = c < 0x5F;
    }
    for (std::size_t i = 1; i < acsc.size(); i += 2) {
      asciiInLineSet_[static_cast<unsigned char>(acsc[i]) & 127] = false;
    }
  }
  Invalidate(false);
}

void FrameWriter::Invalidate(bool clear) {
  shown_.fill(Look{0, false, kUnknown, kUnknown});
  paletteShown_.fill(kUnknown);
  clear_ = clear_ || clear;
  foreground_ = kUnknown;
  background_ = kUnknown;
  blink_ = -1;
  row_ = -1;
  column_ = -1;
  cursorVisible_ = -1;
  cursorShapeSet_ = false;
  lineSet_ = -1;
  lineSetEnabled_ = false;
}

std::uint32_t FrameWriter::ColourCode(const DacEntry& entry) const {
  const int red = EightBitLevel(entry.red);
  const int green = EightBitLevel(entry.green);
  const int blue = EightBitLevel(entry.blue);
  switch (traits_.depth) {
    case ColourDepth::kTrueColour:
      return static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
    case ColourDepth::k256:
      return static_cast<std::uint32_t>(Nearest256(red, green, blue));
    case ColourDepth::k16:
      return static_cast<std::uint32_t>(NearestAnsi16(red, green, blue));
  }
  return 0;
}

FrameWriter::Look FrameWriter::Resolve(const ScreenCell& cell) const {
  const CellAttribute a = cell.attribute;
  Look look{cell.character, BlinksIn(a), palette_[ForegroundOf(a)], backdrop_[BackgroundOf(a)]};
  if (IsBlank(cell.character)) {
    // A blinking blank shows its background steadily, so neither blink nor foreground shows.
    look.character = kBlank;
    look.blink = false;
    look.foreground = kAny;
  } else if (cell.character == kFullBlock && !look.blink) {
    look.background = kAny;
    if (!traits_.utf8 && !traits_.ansiBbs && lineGlyph_[kFullBlock] == 0) {
      // No block glyph without UTF-8: a blank in the block's colour is the block.
      look = {kBlank, false, kAny, look.foreground};
    }
  }
  return look;
}

bool FrameWriter::Fits(const Look& look) const {
  return (look.foreground == kAny || look.foreground == foreground_) &&
         (look.background == kAny || look.background == background_) &&
         (look.foreground == kAny || (look.blink ? 1 : 0) == blink_);
}

void FrameWriter::SetPalette(const Dac& dac, std::string& out) {
  for (int colour = 0; colour < 16; ++colour) {
    const DacEntry e = ColourOf(dac, colour);
    const int rgb[3] = {EightBitLevel(e.red), EightBitLevel(e.green), EightBitLevel(e.blue)};
    const auto code = static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    const int ansi = AnsiOfColour(colour);
    if (paletteShown_[ansi] == code) {
      continue;
    }
    paletteShown_[ansi] = code;
    if (traits_.palette == PaletteControl::kLinuxConsole) {
      out += "\x1b]P";
      out += "0123456789abcdef"[ansi];
      for (const int level : rgb) {
        AppendHex(level, out);
      }
    } else {
      out += "\x1b]4;";
      AppendNumber(ansi, out);
      out += ";rgb:";
      for (int i = 0; i < 3; ++i) {
        AppendHex(rgb[i], out);
        out += i < 2 ? '/' : '\x1b';
      }
      out += '\\';
    }
  }
}

int FrameWriter::SetFor(std::uint8_t character, int current) const {
  if (!UsesLineDrawing(traits_)) {
    return current;
  }
  if (lineGlyph_[character] != 0) {
    return 1;
  }
  const auto ascii = static_cast<unsigned char>(AsciiOfCp437(character));
  return current == 1 && asciiInLineSet_[ascii] ? 1 : 0;
}

int FrameWriter::GapCost(int row, int from, int to) const {
  int cost = 0;
  int lineSet = lineSet_;
  for (int c = from; c < to; ++c) {
    const Look& look = shown_[row * kScreenColumns + c];
    if (!Fits(look)) {
      return -1;
    }
    const std::uint8_t ch = look.character;
    if (traits_.ansiBbs || traits_.utf8) {
      cost += GlyphBytes(ch);
      continue;
    }
    const int set = SetFor(ch, lineSet);
    if (set != lineSet) {
      cost += static_cast<int>(
          (set == 1 ? traits_.lineDrawing.enter : traits_.lineDrawing.exit).size());
      lineSet = set;
    }
    cost += 1;
  }
  return cost;
}

void FrameWriter::MoveTo(int row, int column, std::string& out) {
  if (row_ == row && column_ == column) {
    return;
  }
  // Every way there, cheapest first wins. Columns are only ever reached absolutely (CR, CHA,
  // CUP) after glyphs, so a glyph that some terminal draws wide (East Asian ambiguous width)
  // cannot shift the cells after it; rows are safe to step, as autowrap is off.
  std::string best = "\x1b[";
  if (row != 0 || column != 0) {
    AppendNumber(row + 1, best);
    if (column != 0) {
      best += ';';
      AppendNumber(column + 1, best);
    }
  }
  best += 'H';
  if (row_ == row && row_ >= 0) {
    const std::string along = ColumnMove(column_, column);
    if (along.size() < best.size()) {
      best = along;
    }
    if (column_ >= 0 && column > column_) {
      // A short gap of unchanged cells is cheaper redrawn than jumped, if the colours allow.
      const int gap = GapCost(row, column_, column);
      if (gap >= 0 && gap <= static_cast<int>(best.size())) {
        for (int c = column_; c < column; ++c) {
          PutGlyph(shown_[row * kScreenColumns + c].character, out);
        }
        return;
      }
    }
  } else if (row_ >= 0 && row > row_) {
    // Line feeds go straight down (output processing is off); the bottom row is never left
    // by one, so nothing scrolls.
    std::string down(static_cast<std::size_t>(row - row_), '\n');
    down += ColumnMove(column_, column);
    if (down.size() < best.size()) {
      best = down;
    }
  }
  out += best;
  row_ = row;
  column_ = column;
}

std::string FrameWriter::ColumnMove(int from, int to) const {
  if (!traits_.ansiBbs) {
    // CR for the first column, else CHA: absolute, whatever width the glyphs before had.
    return to == 0 ? std::string(1, '\r') : "\x1b[" + std::to_string(to + 1) + "G";
  }
  // Every byte is one cell here, so the cursor's column is known and may be stepped from.
  if (from == to) {
    return {};
  }
  std::string best = "\r";
  if (to != 0) {
    best += "\x1b[" + std::to_string(to) + "C";
  }
  auto consider = [&best](std::string way) {
    if (way.size() < best.size()) {
      best = std::move(way);
    }
  };
  if (traits_.cterm && to != 0) {
    consider("\x1b[" + std::to_string(to + 1) + "G");
  }
  if (from >= 0) {
    const int steps = std::abs(to - from);
    consider("\x1b[" + (steps > 1 ? std::to_string(steps) : "") + (to > from ? "C" : "D"));
  }
  return best;
}

void FrameWriter::AppendColour(bool foreground, std::uint32_t code, std::string& out) const {
  switch (traits_.depth) {
    case ColourDepth::kTrueColour:
      out += foreground ? "38;2;" : "48;2;";
      AppendNumber(static_cast<int>(code >> 16), out);
      out += ';';
      AppendNumber(static_cast<int>((code >> 8) & 0xFF), out);
      out += ';';
      AppendNumber(static_cast<int>(code & 0xFF), out);
      break;
    case ColourDepth::k256:
      out += foreground ? "38;5;" : "48;5;";
      AppendNumber(static_cast<int>(code), out);
      break;
    case ColourDepth::k16: {
      const int base = code >= 8 ? (foreground ? 90 : 100) : (foreground ? 30 : 40);
      AppendNumber(base + static_cast<int>(code & 7), out);
      break;
    }
  }
}

void FrameWriter::SetRendition(const Look& look, std::string& out) {
  if (traits_.ansiBbs) {
    SetBbsRendition(look, out);
    return;
  }
  std::string parameters;
  auto separate = [&parameters] {
    if (!parameters.empty()) {
      parameters += ';';
    }
  };
  if (look.foreground != kAny && (look.blink ? 1 : 0) != blink_) {
    separate();
    parameters += look.blink ? "5" : "25";
    blink_ = look.blink ? 1 : 0;
  }
  if (look.foreground != kAny && look.foreground != foreground_) {
    separate();
    AppendColour(true, look.foreground, parameters);
    foreground_ = look.foreground;
  }
  if (look.background != kAny && look.background != background_) {
    separate();
    AppendColour(false, look.background, parameters);
    background_ = look.background;
  }
  if (!parameters.empty()) {
    out += "\x1b[";
    out += parameters;
    out += 'm';
  }
}

void FrameWriter::SetBbsRendition(const Look& look, std::string& out) {
  std::string parameters;
  auto add = [&parameters](int number) {
    if (!parameters.empty()) {
      parameters += ';';
    }
    AppendNumber(number, parameters);
  };
  const bool inked = look.foreground != kAny;
  // Unknown codes are neither below 8 nor equal to any: they count as "maybe bright".
  const bool brightNow = !(foreground_ < 8);
  if (inked && ((look.foreground < 8 && brightNow) || (!look.blink && blink_ != 0))) {
    add(0);
    foreground_ = 7;
    background_ = 0;
    blink_ = 0;
  }
  if (inked) {
    if (look.foreground >= 8 && !(foreground_ >= 8 && foreground_ < 16)) {
      add(1);
    }
    if (foreground_ >= 16 || (look.foreground & 7) != (foreground_ & 7)) {
      add(30 + static_cast<int>(look.foreground & 7));
    }
    foreground_ = look.foreground;
    if (look.blink && blink_ != 1) {
      add(5);
    }
    blink_ = look.blink ? 1 : 0;
  }
  if (look.background != kAny && look.background != background_) {
    add(40 + static_cast<int>(look.background & 7));
    background_ = look.background;
  }
  if (!parameters.empty()) {
    out += "\x1b[";
    out += parameters;
    out += 'm';
  }
}

void FrameWriter::SetCharacterSet(bool lines, std::string& out) {
  if (lineSet_ == (lines ? 1 : 0)) {
    return;
  }
  if (lines && !lineSetEnabled_) {
    out += traits_.lineDrawing.enable;
    lineSetEnabled_ = true;
  }
  out += lines ? traits_.lineDrawing.enter : traits_.lineDrawing.exit;
  lineSet_ = lines ? 1 : 0;
}

int FrameWriter::GlyphBytes(std::uint8_t character) const {
  if (traits_.ansiBbs) {
    return traits_.cterm && ActsOnCTerm(character) ? 2 : 1;
  }
  return traits_.utf8 ? static_cast<int>(ShownUtf8OfCp437(character).size()) : 1;
}

void FrameWriter::PutGlyph(std::uint8_t character, std::string& out) {
  if (traits_.ansiBbs) {
    if (traits_.cterm && ActsOnCTerm(character)) {
      out += '\0';  // DoorWay's literal prefix
    }
    out += static_cast<char>(traits_.cterm ? character : PrintableCp437(character));
    if (column_ + 1 == kScreenColumns && !traits_.cterm) {
      // Autowrap is on: the cursor is on the next row now, or still on this one.
      row_ = -1;
    }
  } else if (traits_.utf8) {
    out += ShownUtf8OfCp437(character);
  } else {
    const int set = SetFor(character, lineSet_);
    if (set != lineSet_) {
      SetCharacterSet(set == 1, out);
    }
    out += set == 1 && lineGlyph_[character] != 0 ? lineGlyph_[character] : AsciiOfCp437(character);
  }
  // With autowrap off the cursor stays on the last column after writing it.
  column_ = column_ >= 0 && column_ + 1 < kScreenColumns ? column_ + 1 : -1;
}

void FrameWriter::DrawRun(int index, int length, std::string& out) {
  const int row = index / kScreenColumns;
  const int column = index % kScreenColumns;
  const std::uint8_t character = wanted_[index].character;
  for (int i = index; i < index + length; ++i) {
    shown_[i] = wanted_[i];
  }
  if (BottomRightScrolls() && index + length == kScreenCells) {
    // Writing the bottom-right cell would scroll the whole screen: it is erased instead, in
    // the current background, the only colour it shows (see Render).
    if (length > 1) {
      DrawRun(index, length - 1, out);
    }
    MoveTo(kScreenRows - 1, kScreenColumns - 1, out);
    out += "\x1b[K";
    return;
  }
  MoveTo(row, column, out);
  const int glyphBytes = GlyphBytes(character);
  const int plain = glyphBytes * length;
  constexpr int kNever = 1 << 30;
  const int repeatCost =
      length > 1 && traits_.repeat ? glyphBytes + 3 + Digits(length - 1) : kNever;
  // Erasing leaves the cursor where it was, so the jump past the run is part of its price,
  // except at the row's end, where the next cell is reached by a jump anyway. (Not EL: on a
  // terminal wider than 80 columns it would colour the cells beyond the screen.)
  const int eraseCost = character == kBlank && traits_.eraseCharacters
                            ? 3 + Digits(length) + (column + length == kScreenColumns ? 0 : 5)
                            : kNever;
  if (eraseCost < plain && eraseCost <= repeatCost) {
    out += "\x1b[";
    AppendNumber(length, out);
    out += 'X';
    return;
  }
  if (repeatCost < plain) {
    PutGlyph(character, out);
    out += "\x1b[";
    AppendNumber(length - 1, out);
    out += 'b';
    column_ = column + length < kScreenColumns ? column + length : -1;
    return;
  }
  for (int i = 0; i < length; ++i) {
    PutGlyph(character, out);
  }
}

int FrameWriter::NextRendition() const {
  // The cell left whose rendition changes least of the current one (a colour kept saves a
  // dozen bytes in 24-bit colour); the first of them on the screen.
  int best = todo_.front();
  int bestChanges = 4;
  for (const int index : todo_) {
    const Look& look = wanted_[index];
    const int changes = (look.foreground != kAny && look.foreground != foreground_) +
                        (look.background != kAny && look.background != background_) +
                        (look.foreground != kAny && (look.blink ? 1 : 0) != blink_);
    if (changes < bestChanges) {
      best = index;
      bestChanges = changes;
      if (changes <= 1) {
        break;
      }
    }
  }
  return best;
}

void FrameWriter::DrawChanges(std::string& out) {
  while (!todo_.empty()) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < todo_.size();) {
      const int index = todo_[k];
      if (!Fits(wanted_[index])) {
        todo_[kept++] = index;
        ++k;
        continue;
      }
      // The run of following cells on this row that take the same glyph in this rendition.
      std::size_t length = 1;
      while (k + length < todo_.size()) {
        const int next = index + static_cast<int>(length);
        if (todo_[k + length] != next || next % kScreenColumns == 0 ||
            wanted_[next].character != wanted_[index].character || !Fits(wanted_[next])) {
          break;
        }
        ++length;
      }
      DrawRun(index, static_cast<int>(length), out);
      k += length;
    }
    todo_.resize(kept);
    if (!todo_.empty()) {
      SetRendition(wanted_[NextRendition()], out);
    }
  }
}

void FrameWriter::Render(const Screen& screen, const Dac& dac, CursorShape cursor,
                         std::string& out) {
  const bool palette = UsesPalette(traits_);
  for (int colour = 0; colour < 16; ++colour) {
    palette_[colour] = palette ? static_cast<std::uint32_t>(AnsiOfColour(colour))
                               : ColourCode(ColourOf(dac, colour));
    backdrop_[colour] = palette_[colour];
    if (traits_.ansiBbs && !palette) {
      const DacEntry e = ColourOf(dac, colour);
      backdrop_[colour] = static_cast<std::uint32_t>(
          NearestAnsi(EightBitLevel(e.red), EightBitLevel(e.green), EightBitLevel(e.blue), 8));
    }
  }
  if (clear_) {
    // ANSI.SYS's default colours are the PC's 7 on 0.
    out += "\x1b[0m";
    out += EraseScreen(traits_);
    foreground_ = traits_.ansiBbs ? 7 : kUnknown;
    background_ = traits_.ansiBbs ? 0 : kUnknown;
    blink_ = 0;
    row_ = 0;
    column_ = 0;
    clear_ = false;
  }
  if (palette) {
    SetPalette(dac, out);
  }
  todo_.clear();
  for (int index = 0; index < kScreenCells; ++index) {
    wanted_[index] = Resolve(screen.cells[index]);
    if (index == kScreenCells - 1 && BottomRightScrolls()) {
      Look& last = wanted_[index];
      // Only its colour can be shown: a steady block's is its foreground.
      last = {kBlank, false, kAny, last.background != kAny ? last.background : last.foreground};
    }
    if (wanted_[index] != shown_[index]) {
      todo_.push_back(index);
    }
  }
  DrawChanges(out);
  if (lineSet_ == 1) {
    SetCharacterSet(false, out);  // whatever is written between frames is plain text
  }
  const bool cursorControl = !PlainAnsiBbs(traits_);
  if (cursor.Hidden()) {
    if (cursorVisible_ != 0 && cursorControl) {
      out += "\x1b[?25l";
      cursorVisible_ = 0;
    }
    return;
  }
  if (!cursorShapeSet_ && !traits_.ansiBbs) {
    // The PC's hardware cursor always blinks; its shapes are all shown as the underline.
    out += traits_.linuxConsole ? "\x1b[?2c" : "\x1b[3 q";
    cursorShapeSet_ = true;
  }
  MoveTo(screen.cursorRow - 1, screen.cursorColumn - 1, out);
  if (cursorVisible_ != 1 && cursorControl) {
    out += "\x1b[?25h";
    cursorVisible_ = 1;
  }
}

}  // namespace velmora
