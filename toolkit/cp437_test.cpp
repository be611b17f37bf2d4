// The code page 437 table: known glyphs and their UTF-8, and the exact inverse.
#include "toolkit/cp437.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Cp437, GlyphsAndTheirUtf8) {
  struct Case {
    std::uint8_t byte;
    char32_t codePoint;
    std::string_view utf8;
  };
  const Case cases[] = {
      {0x00, 0x0000, std::string_view("\0", 1)},
      {0x01, 0x263A, "\xe2\x98\xba"},  // ☺, the ROM's picture of a control byte
      {0x41, 0x0041, "A"},
      {0x7F, 0x2302, "\xe2\x8c\x82"},  // ⌂
      {0x9B, 0x00A2, "\xc2\xa2"},      // ¢
      {0xDB, 0x2588, "\xe2\x96\x88"},  // █
      {0xFF, 0x00A0, "\xc2\xa0"},      // no-break space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeOfCp437(c.byte), c.codePoint) << int{c.byte};
    EXPECT_EQ(Utf8OfCp437(c.byte), c.utf8) << int{c.byte};
  }
}

TEST(Cp437, ReadsBackBothWays) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(Cp437OfUnicode(UnicodeOfCp437(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_FALSE(Cp437OfUnicode(0x20AC));   // € is not on the PC
  EXPECT_FALSE(Cp437OfUnicode(0x1F600));  // nor anything past U+FFFF
}

}  // namespace
}  // namespace velmora
