// Code page 437 and Unicode. Picture and banner sources are UTF-8 text that shows the glyphs as
// an editor shows them; the stored forms hold the CP437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The Unicode form of a CP437 glyph (1-31 and 127 as their picture glyphs, 0 as U+0000).
char32_t UnicodeOfCp437(std::uint8_t byte);

// The CP437 byte of a code point, if it has one.
std::optional<std::uint8_t> Cp437OfUnicode(char32_t codePoint);

// One line of UTF-8 as CP437 bytes; the error names the first character with no CP437 form.
struct Cp437Line {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when the whole line converted
};
Cp437Line Cp437FromUtf8(std::string_view utf8);

// CP437 bytes back to UTF-8, for tools that print what they read.
std::string Utf8FromCp437(const std::vector<std::uint8_t>& bytes);

}  // namespace velmora
