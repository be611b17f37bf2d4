// Lines of UTF-8 to CP437 bytes and back, through the toolkit's table.
#include "tools/pictures/cp437.h"

namespace velmora {

Cp437Line Cp437FromUtf8(std::string_view utf8) {
  Cp437Line line;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    if (i + extra >= utf8.size() && extra > 0) {
      line.error = "a UTF-8 sequence is cut off";
      return line;
    }
    for (int k = 1; k <= extra; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    const std::optional<std::uint8_t> byte = Cp437OfUnicode(c);
    if (!byte) {
      line.error = "character " + std::string(utf8.substr(i, extra + 1)) + " at byte " +
                   std::to_string(i + 1) + " has no code page 437 form";
      return line;
    }
    line.bytes.push_back(*byte);
    i += extra + 1;
  }
  return line;
}

std::string Utf8FromCp437(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::uint8_t byte : bytes) {
    out += Utf8OfCp437(byte);
  }
  return out;
}

}  // namespace velmora
