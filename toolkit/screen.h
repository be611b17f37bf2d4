// The PC's 80x25 colour text screen as plain data: cells of (CP437 character, attribute),
// the current attribute and the cursor, with the write rules of the BIOS teletype output.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>

namespace velmora {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenColumns * kScreenRows;

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
using CellAttribute = std::uint8_t;

constexpr CellAttribute MakeAttribute(int foreground, int background, bool blink = false) {
  return static_cast<CellAttribute>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                    (blink ? 0x80 : 0));
}
constexpr int ForegroundOf(CellAttribute a) { return a & 0x0F; }
constexpr int BackgroundOf(CellAttribute a) { return (a >> 4) & 0x07; }
constexpr bool BlinksIn(CellAttribute a) { return (a & 0x80) != 0; }

struct ScreenCell {
  std::uint8_t character = ' ';
  CellAttribute attribute = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};
static_assert(sizeof(ScreenCell) == 2);

// What WriteChar did, so the console can sound the bell without the screen knowing about it.
enum class WriteEffect { kWritten, kMoved, kBell };

class Screen {
 public:
  // Cells row after row; the cell at (column, row) is (row - 1) * 80 + (column - 1).
  std::array<ScreenCell, kScreenCells> cells{};
  CellAttribute attribute = 0x07;  // the current attribute
  int cursorColumn = 1;            // 1..80
  int cursorRow = 1;               // 1..25

  ScreenCell& At(int column, int row) { return cells[CellIndex(column, row)]; }
  const ScreenCell& At(int column, int row) const { return cells[CellIndex(column, row)]; }

  void ClearScreen();
  void ClearToEndOfLine();
  void MoveCursor(int column, int row);  // ignored outside 1..80, 1..25
  int CursorRow() const { return cursorRow; }
  void SetTextColor(int colour);
  void SetTextBackground(int colour);
  WriteEffect WriteChar(std::uint8_t character);

 private:
  static int CellIndex(int column, int row) {
    assert(column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows);
    return (row - 1) * kScreenColumns + (column - 1);
  }
  void ScrollUp();
};

}  // namespace velmora
