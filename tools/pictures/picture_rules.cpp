// Checking the cells a picture writes against its rules.
#include "tools/pictures/picture_rules.h"

#include <cstdio>

namespace velmora {

// Draws pictures on scratch screens, turns the result into masks of cells and tests a mask against
// row limits and free areas. WrittenCells marks what a crunched picture stores, FilledCells only
// what shows in a screen image, and CheckRules takes either mask and reports the first broken rule
// as text. ParseCellArea yields areas in the 1-based form that CheckRules indexes with.
CellMask WrittenCells(CrunchedImage image) {
  // Decode on two different backgrounds: a written cell cannot match both.
  Screen first;
  Screen second;
  first.cells.fill(ScreenCell{0, 0x00});
  second.cells.fill(ScreenCell{1, 0xFF});
  UnpackCrunchedImage(first, image);
  UnpackCrunchedImage(second, image);
  CellMask written;
  for (int i = 0; i < kScreenCells; ++i) {
    // A picture cell of {0, 0x00} looks unchanged on the first screen but differs from the second
    // one's fill, so the OR still marks it.
    written[i] = first.cells[i] != ScreenCell{0, 0x00} || second.cells[i] != ScreenCell{1, 0xFF};
  }
  return written;
}

CellMask FilledCells(ScreenImage image) {
  Screen screen;
  screen.cells.fill(ScreenCell{' ', 0x07});
  ShowScreenImage(screen, image);
  CellMask filled;
  for (int i = 0; i < kScreenCells; ++i) {
    const ScreenCell cell = screen.cells[i];
    const bool blank = cell.character == ' ' || cell.character == 0 || cell.character == 255;
    // The high nibble alone makes a blank count: a space with 0x17 gives 0x10 and is filled, with
    // 0x07 it gives 0.
    filled[i] = !blank || (cell.attribute & 0xF0) != 0;
  }
  return filled;
}

std::string CheckRules(const CellMask& cells, const PictureRules& rules) {
  const auto place = [](int i) {
    return "(" + std::to_string(i % kScreenColumns + 1) + "," +
           std::to_string(i / kScreenColumns + 1) + ")";
  };
  for (int i = 0; i < kScreenCells; ++i) {
    const int row = i / kScreenColumns + 1;
    if (cells[i] && (row < rules.firstRow || row > rules.lastRow)) {
      return "writes cell " + place(i) + " outside rows " + std::to_string(rules.firstRow) + "-" +
             std::to_string(rules.lastRow);
    }
  }
  // Rows between these two may stay empty. Both must lie in 1..kScreenRows, as they index the mask
  // directly.
  for (const int row : {rules.firstRow, rules.lastRow}) {
    bool any = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      any = any || cells[(row - 1) * kScreenColumns + column - 1];
    }
    if (!any) {
      return "writes nothing on row " + std::to_string(row);
    }
  }
  for (const CellArea& area : rules.free) {
    for (int row = area.topRow; row <= area.bottomRow; ++row) {
      for (int column = area.firstColumn; column <= area.lastColumn; ++column) {
        const int i = (row - 1) * kScreenColumns + column - 1;
        if (cells[i]) {
          return "writes cell " + place(i) + ", which must stay free";
        }
      }
    }
  }
  return "";
}

bool ParseCellArea(const std::string& text, CellArea& area) {
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
  char tail = 0;
  // The final %c converts only if text follows the last number, so "1-80:20-25x" gives 5 and is
  // refused.
  if (std::sscanf(text.c_str(), "%d-%d:%d-%d%c", &a, &b, &c, &d, &tail) == 4) {
    area = {a, b, c, d};
  } else if (std::sscanf(text.c_str(), "%d-%d:%d%c", &a, &b, &c, &tail) == 3) {
    area = {a, b, c, c};
  } else {
    return false;
  }
  // The area is already overwritten when this range test fails, so use it only on true.
  return a >= 1 && a <= b && b <= kScreenColumns && area.topRow >= 1 &&
         area.topRow <= area.bottomRow && area.bottomRow <= kScreenRows;
}

}  // namespace velmora
