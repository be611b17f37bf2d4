// UTF-8 text as code page 437 bytes. Picture and banner sources are UTF-8 text that shows the
// glyphs as an editor shows them (the control bytes as their pictures); the stored forms hold the
// CP437 bytes. The table itself is the toolkit's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/cp437.h"

namespace velmora {

// One line of UTF-8 as CP437 bytes; the error names the first character with no CP437 form.
struct Cp437Line {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when the whole line converted
};
Cp437Line Cp437OfUtf8Line(std::string_view utf8);

// CP437 bytes back to UTF-8, for tools that print what they read.
std::string Utf8OfCp437Line(const std::vector<std::uint8_t>& bytes);

}  // namespace velmora
