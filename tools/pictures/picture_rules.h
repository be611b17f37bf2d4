// What a stored picture may write: the rows it covers and the areas the programs write over
// it later. Checked by the build on every picture it makes, and by the art tests on what ships.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "toolkit/pictures.h"
#include "toolkit/screen.h"

namespace velmora {

// Columns first..last of rows top..bottom, all counted from 1.
struct CellArea {
  int firstColumn;
  int lastColumn;
  int topRow;
  int bottomRow;
};

struct PictureRules {
  int firstRow;                // the picture writes on this row ...
  int lastRow;                 // ... and on this one, and on no row outside them
  std::vector<CellArea> free;  // cells the picture must leave alone
};

using CellMask = std::bitset<kScreenCells>;

// The cells a crunched picture writes (whatever it writes there).
CellMask WrittenCells(CrunchedImage image);

// The cells of whole screen rows that hold something: a glyph, a background or blink. A blank
// on black counts as empty, since that is what the programs' ClearScreen leaves.
CellMask FilledCells(ScreenImage image);

// "" when the cells keep the rules; otherwise what is wrong, with the first cell at fault.
std::string CheckRules(const CellMask& cells, const PictureRules& rules);

// Parses "16-30:19" or "1-80:20-25" (columns:rows) into an area; false on a malformed text.
bool ParseCellArea(const std::string& text, CellArea& area);

}  // namespace velmora
