// Code page 437, the PC's character set, against Unicode: the glyph each byte shows, an ASCII
// stand-in for terminals without UTF-8, and the byte a typed character becomes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// The code point the PC shows for the byte; 0 shows as a blank, 1-31 and 127 as pictures.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte's glyph as UTF-8 (one to three bytes).
std::string_view Cp437ToUtf8(std::uint8_t byte);

// A printable ASCII character that looks as much like the glyph as ASCII allows.
char Cp437ToAscii(std::uint8_t byte);

// The byte for a typed character: 32-255 and 127 by the table above (the pictures of 1-31 are
// not typeable), plus a few look-alikes. Nothing for characters the PC cannot show.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

}  // namespace velmora
