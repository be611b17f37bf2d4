// The write rules of the PC text screen: control characters 7, 8, 10 and 13 act, every other
// byte is a glyph, the cursor wraps after column 80 and the screen scrolls below row 25.
#include "toolkit/screen.h"

#include <algorithm>

namespace velmora {

void Screen::ClearScreen() {
  cells.fill(ScreenCell{' ', attribute});
  cursorColumn = 1;
  cursorRow = 1;
}

void Screen::ClearToEndOfLine() {
  for (int column = cursorColumn; column <= kScreenColumns; ++column) {
    At(column, cursorRow) = ScreenCell{' ', attribute};
  }
}

void Screen::MoveCursor(int column, int row) {
  if (column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows) {
    cursorColumn = column;
    cursorRow = row;
  }
}

void Screen::SetTextColor(int colour) {
  // A value with any of bits 4-7 set selects the low nibble as foreground and turns blink on.
  const bool blink = (colour & 0xF0) != 0;
  attribute = static_cast<CellAttribute>((attribute & 0x70) | (colour & 0x0F) | (blink ? 0x80 : 0));
}

void Screen::SetTextBackground(int colour) {
  attribute = static_cast<CellAttribute>((attribute & 0x8F) | ((colour & 0x07) << 4));
}

void Screen::ScrollUp() {
  std::copy(cells.begin() + kScreenColumns, cells.end(), cells.begin());
  std::fill(cells.end() - kScreenColumns, cells.end(), ScreenCell{' ', attribute});
}

WriteEffect Screen::WriteChar(std::uint8_t character) {
  switch (character) {
    case 7:
      return WriteEffect::kBell;
    case 8:
      cursorColumn = std::max(1, cursorColumn - 1);
      return WriteEffect::kMoved;
    case 10:
      if (cursorRow == kScreenRows) {
        ScrollUp();
      } else {
        ++cursorRow;
      }
      return WriteEffect::kMoved;
    case 13:
      cursorColumn = 1;
      return WriteEffect::kMoved;
    default:
      break;
  }
  At(cursorColumn, cursorRow) = ScreenCell{character, attribute};
  if (++cursorColumn > kScreenColumns) {
    cursorColumn = 1;
    if (cursorRow == kScreenRows) {
      ScrollUp();
    } else {
      ++cursorRow;
    }
  }
  return WriteEffect::kWritten;
}

}  // namespace velmora
