// The editable form of a picture: a UTF-8 text file with three layers of up to 25 lines each,
// one line per screen row from row 1, one character per cell from column 1:
//
//   [text]   the glyphs, as an editor in UTF-8 shows code page 437
//   [fg]     the foreground of each cell: a hex digit 0-f; blank = 7 (light grey)
//   [bg]     the background of each cell: 0-7; 8-f = background 0-7 with the blink bit;
//            blank = 0 (black)
//
// Lines before the first layer are free notes. A row writes the cells from column 1 to the last
// column that any of its three layers fills; the crunched form leaves the rest of the row as it
// was, the screen-row form makes it a light grey blank.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "toolkit/screen.h"

namespace velmora {

// What a cell the picture does not draw holds in a PictureSource.
constexpr ScreenCell kUntouchedCell{' ', 0x07};

struct PictureSource {
  std::array<ScreenCell, kScreenCells> cells{};  // untouched cells are kUntouchedCell
  std::array<int, kScreenRows> rowLength{};      // cells the row writes, from column 1

  ScreenCell& At(int column, int row) { return cells[(row - 1) * kScreenColumns + column - 1]; }
  const ScreenCell& At(int column, int row) const {
    return cells[(row - 1) * kScreenColumns + column - 1];
  }
};

struct ParsedPicture {
  PictureSource picture;
  std::string error;  // empty when the source was read whole; names the line otherwise
  std::string notes;  // the free lines before the first layer, each ending in a line feed
};
ParsedPicture ParsePictureSource(std::string_view source);

// The three layers of a picture, as ParsePictureSource reads them back (for tools that turn a
// screen into an editable picture), each down to the last row the picture draws on.
std::string WritePictureSource(const PictureSource& picture);

// Ends each row at its last cell that differs from an untouched one: for the art editors'
// formats, which fill a row out with blanks in the default colours where nothing is drawn.
void TrimUntouchedEnds(PictureSource& picture);

// "(column,row)" of a cell.
std::string CellName(int column, int row);

}  // namespace velmora
