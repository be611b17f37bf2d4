// Code page 437, the PC's character set, as Unicode: the glyph the character ROM draws for each
// byte, its UTF-8 form, and the byte back from a code point.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// The code point of the byte's glyph: 1-31 and 127 as the pictures the ROM draws for them,
// 0 as U+0000 (the ROM draws it blank; how to show it is the caller's choice).
char32_t UnicodeOfCp437(std::uint8_t byte);

// The same code point as UTF-8 (one to three bytes; byte 0 gives one NUL).
std::string_view Utf8OfCp437(std::uint8_t byte);

// The byte whose glyph the code point is, the exact inverse of UnicodeOfCp437; nothing for a
// code point the PC cannot show.
std::optional<std::uint8_t> Cp437OfUnicode(char32_t codePoint);

}  // namespace velmora
