// The frame writer. Cells are compared by look, not by bytes: a fade changes the DAC and not
// the cells, so each frame resolves every cell's colours through the DAC and compares them
// with what was sent last, the way a terminal multiplexer compares against its last cell.
#include "platform/terminal/frame_writer.h"

#include <cstdlib>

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

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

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

int NearestAnsi16(int red, int green, int blue) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int d = Distance(kAnsiRgb[i], red, green, blue);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void FrameWriter::Invalidate(bool clear) {
  shown_.fill(Look{0, false, kUnknown, kUnknown});
  clear_ = clear_ || clear;
  foreground_ = kUnknown;
  background_ = kUnknown;
  blink_ = -1;
  row_ = -1;
  column_ = -1;
  cursorVisible_ = -1;
  cursorShapeSet_ = false;
}

std::uint32_t FrameWriter::ColourCode(const DacEntry& entry) const {
  const int red = ScaleLevel(entry.red & 63);
  const int green = ScaleLevel(entry.green & 63);
  const int blue = ScaleLevel(entry.blue & 63);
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
  Look look{cell.character, BlinksIn(a), palette_[ForegroundOf(a)], palette_[BackgroundOf(a)]};
  if (IsBlank(cell.character)) {
    // A blinking blank shows its background steadily, so neither blink nor foreground shows.
    look.character = kBlank;
    look.blink = false;
    look.foreground = kAny;
  } else if (cell.character == kFullBlock && !look.blink) {
    look.background = kAny;
  }
  return look;
}

bool FrameWriter::Fits(const Look& look) const {
  return (look.foreground == kAny || look.foreground == foreground_) &&
         (look.background == kAny || look.background == background_) &&
         (look.foreground == kAny || (look.blink ? 1 : 0) == blink_);
}

void FrameWriter::MoveTo(int row, int column, std::string& out) {
  if (row_ == row && column_ == column) {
    return;
  }
  if (row_ == row && row_ >= 0) {
    // On the same row: a short gap of unchanged cells is cheaper redrawn than jumped, if the
    // colours allow. The jump is to an absolute column (CHA), so a glyph that some terminal
    // draws wide (East Asian ambiguous width) cannot shift the cells after it.
    if (column_ >= 0 && column > column_) {
      const int jumpCost = column + 1 < 10 ? 4 : 5;
      int redrawCost = 0;
      bool fits = true;
      for (int c = column_; c < column && fits; ++c) {
        const Look& look = shown_[row * kScreenColumns + c];
        fits = Fits(look);
        redrawCost += traits_.utf8 ? static_cast<int>(Cp437ToUtf8(look.character).size()) : 1;
      }
      if (fits && redrawCost <= jumpCost) {
        for (int c = column_; c < column; ++c) {
          PutGlyph(shown_[row * kScreenColumns + c].character, out);
        }
        return;
      }
    }
    out += "\x1b[";
    AppendNumber(column + 1, out);
    out += 'G';
    column_ = column;
    return;
  }
  out += "\x1b[";
  if (row != 0 || column != 0) {
    AppendNumber(row + 1, out);
    if (column != 0) {
      out += ';';
      AppendNumber(column + 1, out);
    }
  }
  out += 'H';
  row_ = row;
  column_ = column;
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

void FrameWriter::PutGlyph(std::uint8_t character, std::string& out) {
  if (traits_.utf8) {
    out += Cp437ToUtf8(character);
  } else {
    out += Cp437ToAscii(character);
  }
  // With autowrap off the cursor stays on the last column after writing it.
  column_ = column_ + 1 < kScreenColumns ? column_ + 1 : -1;
}

void FrameWriter::Render(const Screen& screen, const Dac& dac, CursorShape cursor,
                         std::string& out) {
  for (int colour = 0; colour < 16; ++colour) {
    palette_[colour] = ColourCode(ColourOf(dac, colour));
  }
  if (clear_) {
    out += "\x1b[0m\x1b[H\x1b[J";
    foreground_ = kUnknown;
    background_ = kUnknown;
    blink_ = 0;
    row_ = 0;
    column_ = 0;
    clear_ = false;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const int index = row * kScreenColumns + column;
      const Look look = Resolve(screen.cells[index]);
      if (look == shown_[index]) {
        continue;
      }
      MoveTo(row, column, out);
      SetRendition(look, out);
      PutGlyph(look.character, out);
      shown_[index] = look;
    }
  }
  if (cursor.Hidden()) {
    if (cursorVisible_ != 0) {
      out += "\x1b[?25l";
      cursorVisible_ = 0;
    }
    return;
  }
  if (!cursorShapeSet_) {
    // The PC's hardware cursor always blinks; its shapes are all shown as the underline.
    out += traits_.linuxConsole ? "\x1b[?2c" : "\x1b[3 q";
    cursorShapeSet_ = true;
  }
  MoveTo(screen.cursorRow - 1, screen.cursorColumn - 1, out);
  if (cursorVisible_ != 1) {
    out += "\x1b[?25h";
    cursorVisible_ = 1;
  }
}

}  // namespace velmora
