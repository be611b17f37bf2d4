// Turns a picture into its stored forms: the crunched codes at an exact length, or whole screen
// rows. Decoding the result with UnpackCrunchedImage or ShowScreenImage gives the picture back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pictures/picture_source.h"

namespace velmora {

struct EncodedPicture {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty on success
};

// The crunched codes of the picture, exactly `length` bytes, ending with `trailingRowCodes`
// codes 24 after the last written row (some stored pictures move the position far below the
// screen that way). Spare bytes go first into writing runs as single characters, then into
// colour codes that restate the current colour at row starts. Fails when even the shortest
// coding is longer than `length`.
EncodedPicture EncodeCrunched(const PictureSource& picture, std::size_t length,
                              int trailingRowCodes = 0);

// The shortest crunched coding, for reports.
std::size_t ShortestCrunchedLength(const PictureSource& picture);

// The top `rows` rows as (character, attribute) pairs, 160 bytes a row.
std::vector<std::uint8_t> EncodeScreenRows(const PictureSource& picture, int rows);

// Whether two cells look the same: a blank's foreground and a full block's background do not
// show, so the crunched coding is free to leave them as they come.
bool LooksSame(ScreenCell a, ScreenCell b);

}  // namespace velmora
