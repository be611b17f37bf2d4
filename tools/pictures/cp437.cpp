// The CP437 glyph table and UTF-8 conversion in both directions.
#include "tools/pictures/cp437.h"

#include <array>

namespace velmora {
namespace {

// Code points of bytes 0-31, then of 127-255 (32-126 are ASCII).
constexpr std::array<char32_t, 32> kLow = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr std::array<char32_t, 129> kHigh = {
    0x2302,                                                                          // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,  // 128
    0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4,  // 138
    0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5,  // 148
    0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 158
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592,  // 168
    0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,  // 178
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,  // 188
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 198
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,  // 208
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,  // 218
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,  // 228
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 238
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};                 // 248

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t UnicodeOfCp437(std::uint8_t byte) {
  if (byte < 32) {
    return kLow[byte];
  }
  if (byte < 127) {
    return byte;
  }
  return kHigh[byte - 127];
}

std::optional<std::uint8_t> Cp437OfUnicode(char32_t codePoint) {
  for (int byte = 0; byte < 256; ++byte) {
    if (UnicodeOfCp437(static_cast<std::uint8_t>(byte)) == codePoint) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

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
    AppendUtf8(out, UnicodeOfCp437(byte));
  }
  return out;
}

}  // namespace velmora
