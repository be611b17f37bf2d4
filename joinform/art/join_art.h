// The join form's pictures, banner and song. The build makes them from the sources in this
// folder (*.pic, banner.txt, join.song): tools/pictures/picture_source.h and
// tools/songs/song_notation.h describe their formats.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "toolkit/pictures.h"

namespace velmora {

extern const CrunchedImage JoinIntroImage;    // 1138 bytes, rows 3-19
extern const CrunchedImage JoinMenuImage;     // 1342 bytes, rows 1-23, then 78 row codes
extern const CrunchedImage JoinPageImage;     // 960 bytes, rows 1-16, then 85 row codes
extern const CrunchedImage JoinClosingImage;  // 1849 bytes, rows 2-23

extern const std::span<const std::uint8_t> JoinSong;  // HSC, 9 patterns, 11,955 bytes

// The group's logo at the top of every application file, in code page 437.
extern const std::array<std::string_view, 10> ApplicationBanner;

}  // namespace velmora
