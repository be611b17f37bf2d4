// Pictures as ANSI art (.ANS), the text the scene's editors save: code page 437 bytes drawn by
// a cursor that starts at the top left, with these escape sequences (ESC = 1B, numbers in
// decimal, an empty number meaning the default):
//
//   ESC[n;...m   colours: 0 light grey on black, no bold, no blink, not reversed; 1 bold (bright
//                foreground); 5 blink (with iCE colours: a bright background); 7 reversed;
//                30-37 foreground, 40-47 background, in ANSI order (black, red, green, yellow,
//                blue, magenta, cyan, white)
//   ESC[nA/B/C/D cursor up, down, right, left n cells (default 1), stopping at the edges
//   ESC[r;cH, f  cursor to row r, column c (default 1)
//   ESC[s, u     save and restore the cursor
//   ESC[2J       clear the picture; ESC[?7h  wrap at the width (always on here)
//   CR           column 1;  LF  the next row, column 1
//   1A (Ctrl-Z)  the end of the text; a SAUCE record may follow (sauce.h)
//
// Every other byte is a glyph, written in the current colours. After the last column (the
// SAUCE width, else 80) the next glyph goes to column 1 of the next row; a CR or LF straight
// after the last column does not add a row of its own. The cells the text writes are the
// picture; the rest stay untouched. Anything else (another sequence, a bell, a tab) or a glyph
// below row 25 is an error naming its byte offset.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/pictures/picture_source.h"
#include "tools/pictures/sauce.h"

namespace velmora {

ParsedPicture ReadAnsiArt(std::span<const std::uint8_t> file);

struct WrittenArt {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty on success
};

// The picture as ANSI art that ReadAnsiArt reads back cell for cell, with a SAUCE record of
// the title, author, group, date and comments of `credits` (80 columns, the picture's rows,
// blink rather than iCE colours, the VGA font's 9-pixel cells on a 4:3 screen). Fails on a
// glyph that ANSI text cannot carry (bytes 07-0A, 0D, 1A, 1B are controls there).
WrittenArt WriteAnsiArt(const PictureSource& picture, const SauceRecord& credits);

}  // namespace velmora
