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

struct PictureSource {
  std::array<ScreenCell, kScreenCells> cells{};  // untouched cells are light grey blanks
  std::array<int, kScreenRows> rowLength{};      // cells the row writes, from column 1

  ScreenCell& At(int column, int row) { return cells[(row - 1) * kScreenColumns + column - 1]; }
  const ScreenCell& At(int column, int row) const {
    return cells[(row - 1) * kScreenColumns + column - 1];
  }
};

struct ParsedPicture {
  PictureSource picture;
  std::string error;  // empty when the source was read whole; names the line otherwise
};
ParsedPicture ParsePictureSource(std::string_view source);

// The three layers of a picture, as ParsePictureSource reads them back (for tools that turn a
// screen into an editable picture).
std::string WritePictureSource(const PictureSource& picture);

}  // namespace velmora
