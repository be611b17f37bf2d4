// Pictures as binary text: the screen's own (character, attribute) pairs, row after row.
//
// .BIN: nothing but the pairs, 160 bytes a row at 80 columns. A SAUCE record (sauce.h) of data
// type 5 gives the width as twice its file type, and its iCE flag; without one the width is 80.
//
// .XB (XBin): an 11-byte header, then what its flags announce, then the pairs:
//
//   offset size  field
//        0    4  "XBIN"
//        4    1  1A
//        5    2  width in columns, little-endian
//        7    2  height in rows
//        9    1  font height in pixel lines (with a font)
//       10    1  flags: bit 0 a palette follows, bit 1 a font follows, bit 2 the pairs are
//                compressed, bit 3 iCE colours, bit 4 the font has 512 characters
//   then         palette: 16 x (red, green, blue), 6 bits each, in colour-number order
//   then         font: 256 (or 512) characters x font height bytes
//   then         width x height pairs; compressed, as runs of one count byte (bits 7-6 kind,
//                bits 5-0 length - 1) followed by
//                  00 length pairs            01 one character, length attributes
//                  10 one attribute, length characters   11 one pair for all
//
// A picture must fit the 80x25 screen, carry the programs' standard palette (a palette that
// equals it is fine) and no font of its own, and without iCE colours: attribute bit 7 blinks
// on the programs' screen. The rows are the picture's from column 1 to their last cell that
// is not a light grey blank; any fault is an error naming its byte offset or cell.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/pictures/picture_source.h"
#include "tools/pictures/sauce.h"

namespace velmora {

ParsedPicture ReadBinaryText(std::span<const std::uint8_t> file);
ParsedPicture ReadXbin(std::span<const std::uint8_t> file);

// The picture's rows down to its last drawn one, 80 cells each, as ReadBinaryText reads them
// back; untouched cells are light grey blanks. Then a SAUCE record with `credits`: without one,
// a picture whose pairs happened to spell "SAUCE" 128 bytes before the end would read back as
// a record.
std::vector<std::uint8_t> WriteBinaryText(const PictureSource& picture,
                                          const SauceRecord& credits);

}  // namespace velmora
