// The order form's pictures, request logo and song. The build makes them from the sources in
// this folder (*.pic, logo.txt, order.song): tools/pictures/picture_source.h and
// tools/songs/song_notation.h describe their formats.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "toolkit/pictures.h"

namespace velmora {

extern const ScreenImage OrderMenuImage;     // 3680 bytes: rows 1-23
extern const ScreenImage OrderPageImage;     // 4000 bytes: rows 1-25, the contact page's text
extern const ScreenImage OrderClosingImage;  // 2720 bytes: rows 1-17

extern const std::span<const std::uint8_t> OrderSong;  // HSC, 3 patterns, 5,043 bytes

// The group's logo at the top of every request file, ASCII.
extern const std::array<std::string_view, 14> RequestLogo;

}  // namespace velmora
