// Code page 437 on a terminal, on top of the toolkit's table.
#include "platform/terminal/cp437.h"

#include "toolkit/cp437.h"

namespace velmora {
namespace {

// One ASCII character per byte: accents dropped, lines to + - | =, blocks and shades to #.
constexpr std::string_view kAscii =
    " OOv+++ooooMFdd*><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFTOdifen=+><()/~o..vn2# ";
static_assert(kAscii.size() == 256);

// Characters that look like a CP437 glyph without being its code point.
struct LookAlike {
  char32_t codePoint;
  std::uint8_t byte;
};
constexpr LookAlike kLookAlikes[] = {
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x2211, 0xE4},
    {0x03D5, 0xED}, {0x2205, 0xED}, {0x2208, 0xEE},
};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return byte == 0 ? U' ' : UnicodeOfCp437(byte); }

std::string_view Cp437ToUtf8(std::uint8_t byte) { return byte == 0 ? " " : Utf8OfCp437(byte); }

char Cp437ToAscii(std::uint8_t byte) { return kAscii[byte]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint) {
  if (const std::optional<std::uint8_t> byte = Cp437OfUnicode(codePoint); byte && *byte >= 0x20) {
    return byte;
  }
  for (const LookAlike& l : kLookAlikes) {
    if (l.codePoint == codePoint) {
      return l.byte;
    }
  }
  return std::nullopt;
}

}  // namespace velmora
