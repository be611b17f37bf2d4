// Turns presented frames (cells, DAC, cursor shape) into terminal output: only the cells whose
// look changed since the last frame sent, colours resolved through the DAC (or, where the
// terminal's sixteen colours may be redefined, the DAC written into its palette), cells drawn
// colour by colour with the shortest cursor motion and the fewest SGR changes, the glyphs as
// UTF-8 (or the terminal's line drawing and ASCII, or on an ANSI-BBS terminal the CP437 bytes
// themselves), and the PC cursor as a blinking underline.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

enum class ColourDepth { kTrueColour, k256, k16 };

// How the sixteen colours may be redefined: not at all, by OSC 4 (xterm and most emulators
// since), or by ESC ] P (the Linux console).
enum class PaletteControl { kNone, kOsc4, kLinuxConsole };

// The terminal's own line-drawing set, as terminfo describes it: acsc pairs (the VT100 name,
// then what the terminal takes), and the sequences that enter, leave and enable it.
struct LineDrawing {
  std::string acsc;
  std::string enter;
  std::string exit;
  std::string enable;
};

struct TerminalTraits {
  ColourDepth depth = ColourDepth::kTrueColour;
  bool utf8 = true;
  bool linuxConsole = false;                       // cursor shape by CSI ? n c instead of DECSCUSR
  PaletteControl palette = PaletteControl::kNone;  // used with 16 colours only
  bool repeat = false;                             // REP (CSI n b) repeats the last glyph
  bool eraseCharacters = false;                    // ECH erases in the current background
  LineDrawing lineDrawing = {};                    // without UTF-8; empty acsc: none
  // An ANSI-BBS terminal: a PC screen of CP437 bytes that takes the DOS ANSI.SYS set only
  // (SGR 0, 1, 5, 30-37, 40-47; CUP, CUF, CUB; ED, EL). Its autowrap cannot be turned off, so
  // the bottom-right cell is never written (it is erased in its background), and the glyphs
  // of 00-1F and 7F, which such a terminal may act on or drop, are drawn as look-alikes.
  bool ansiBbs = false;
  // ...that is CTerm: also CHA, REP, ECH, the cursor's visibility, autowrap off, OSC 4, and
  // DoorWay mode, held on while the screen is up, in which NUL makes the next byte a glyph.
  bool cterm = false;
};

// What gives the terminal back the character set the frames changed. Made before the screen is
// taken over, so that a crash handler can write it as it stands. (The palette is given back by
// its row of the terminal modes.)
std::string OutputRestore(const TerminalTraits& traits);

// The ANSI-BBS terminal that is not CTerm: the plain ANSI.SYS set, without private modes,
// window operations or a way to stop the last cell from scrolling.
constexpr bool PlainAnsiBbs(const TerminalTraits& traits) {
  return traits.ansiBbs && !traits.cterm;
}

// Clearing the whole screen and homing the cursor: ANSI.SYS erases only the whole screen
// (ED 2), the others from the cursor down.
constexpr std::string_view EraseScreen(const TerminalTraits& traits) {
  return traits.ansiBbs ? "\x1b[2J\x1b[H" : "\x1b[H\x1b[J";
}

// How the frames redefine the terminal's sixteen colours: only with 16 colours, else not.
constexpr PaletteControl PaletteInUse(const TerminalTraits& traits) {
  return traits.depth == ColourDepth::k16 ? traits.palette : PaletteControl::kNone;
}

// The nearest xterm-256 colour (16..255, by Euclidean distance) and ANSI colour (0..15).
int Nearest256(int red, int green, int blue);
int NearestAnsi16(int red, int green, int blue);

// The ANSI colour number of a PC colour number: red and blue trade places.
constexpr int AnsiOfColour(int colour) {
  return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2) | (colour & 8);
}

class FrameWriter {
 public:
  explicit FrameWriter(TerminalTraits traits);

  // Appends what brings the terminal from the last frame sent to this one.
  void Render(const Screen& screen, const Dac& dac, CursorShape cursor, std::string& out);

  // Forgets what the terminal shows, so the next frame is drawn whole; with clear, the next
  // frame first erases the terminal (after a resize or a suspension something else drew there).
  void Invalidate(bool clear);

  const TerminalTraits& traits() const { return traits_; }

 private:
  // A cell as the eye sees it. Fields that cannot be seen (the foreground of a blank, the
  // background of a steady full block) hold kAny so that changes to them compare equal.
  struct Look {
    std::uint8_t character = 0;
    bool blink = false;
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  static constexpr std::uint32_t kAny = 0xFFFFFFFF;
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFE;

  std::uint32_t ColourCode(const DacEntry& entry) const;
  Look Resolve(const ScreenCell& cell) const;
  bool BottomRightScrolls() const { return PlainAnsiBbs(traits_); }
  bool Fits(const Look& look) const;  // drawable with the SGR state the terminal has now
  void SetPalette(const Dac& dac, std::string& out);
  void DrawChanges(std::string& out);
  int NextRendition() const;
  void DrawRun(int index, int length, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  int GapCost(int row, int from, int to) const;  // bytes to redraw the cells; -1 if they don't fit
  void SetRendition(const Look& look, std::string& out);
  void SetBbsRendition(const Look& look, std::string& out);
  std::string ColumnMove(int from, int to) const;  // on the current row
  int GlyphBytes(std::uint8_t character) const;
  void AppendColour(bool foreground, std::uint32_t code, std::string& out) const;
  void PutGlyph(std::uint8_t character, std::string& out);
  void SetCharacterSet(bool lineDrawing, std::string& out);
  // The character set a glyph needs (1: line drawing, 0: plain), or `current` where both do.
  int SetFor(std::uint8_t character, int current) const;

  TerminalTraits traits_;
  std::array<char, 256> lineGlyph_{};  // what the line-drawing set shows for a byte; 0: none
  std::array<Look, kScreenCells> shown_{};
  std::array<Look, kScreenCells> wanted_{};
  std::vector<int> todo_;                         // cells still to draw this frame, in screen order
  std::array<std::uint32_t, 16> palette_{};       // this frame's colour codes per colour number
  std::array<std::uint32_t, 16> backdrop_{};      // the same as backgrounds (ANSI-BBS: eight)
  std::array<std::uint32_t, 16> paletteShown_{};  // the terminal's palette by ANSI number
  bool clear_ = false;
  // What the terminal holds now; kUnknown / -1 until set.
  std::uint32_t foreground_ = kUnknown;
  std::uint32_t background_ = kUnknown;
  int blink_ = -1;
  int row_ = -1;  // 0-based; -1 unknown
  int column_ = -1;
  int cursorVisible_ = -1;
  bool cursorShapeSet_ = false;
  std::array<bool, 128> asciiInLineSet_{};  // ASCII that the line-drawing set leaves alone
  int lineSet_ = -1;                        // 1 while the line-drawing set is selected
  bool lineSetEnabled_ = false;
};

}  // namespace velmora
