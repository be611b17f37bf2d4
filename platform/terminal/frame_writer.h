// Turns presented frames (cells, DAC, cursor shape) into terminal output: only the cells whose
// look changed since the last frame sent, colours resolved through the DAC, the fewest SGR
// changes, the glyphs as UTF-8 (or ASCII), and the PC cursor as a blinking underline.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

enum class ColourDepth { kTrueColour, k256, k16 };

struct TerminalTraits {
  ColourDepth depth = ColourDepth::kTrueColour;
  bool utf8 = true;
  bool linuxConsole = false;  // cursor shape by CSI ? n c instead of DECSCUSR
};

// A DAC level (0..63) as an 8-bit level, rounded.
constexpr int ScaleLevel(int level) { return (level * 255 + 31) / 63; }

// The nearest xterm-256 colour (16..255, by Euclidean distance) and ANSI colour (0..15).
int Nearest256(int red, int green, int blue);
int NearestAnsi16(int red, int green, int blue);

class FrameWriter {
 public:
  explicit FrameWriter(TerminalTraits traits) : traits_(traits) { Invalidate(false); }

  // Appends what brings the terminal from the last frame sent to this one.
  void Render(const Screen& screen, const Dac& dac, CursorShape cursor, std::string& out);

  // Forgets what the terminal shows, so the next frame is drawn whole; with clear, the next
  // frame first erases the terminal (after a resize or a suspension something else drew there).
  void Invalidate(bool clear);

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
  bool Fits(const Look& look) const;  // drawable with the SGR state the terminal has now
  void MoveTo(int row, int column, std::string& out);
  void SetRendition(const Look& look, std::string& out);
  void AppendColour(bool foreground, std::uint32_t code, std::string& out) const;
  void PutGlyph(std::uint8_t character, std::string& out);

  TerminalTraits traits_;
  std::array<Look, kScreenCells> shown_{};
  std::array<std::uint32_t, 16> palette_{};  // this frame's colour codes per colour number
  bool clear_ = false;
  // What the terminal holds now; kUnknown / -1 until set.
  std::uint32_t foreground_ = kUnknown;
  std::uint32_t background_ = kUnknown;
  int blink_ = -1;
  int row_ = -1;  // 0-based; -1 unknown
  int column_ = -1;
  int cursorVisible_ = -1;
  bool cursorShapeSet_ = false;
};

}  // namespace velmora
