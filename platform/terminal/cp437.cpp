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

// PrintableCp437 for 00-1F (7F, the house, is '^'): ASCII mostly, and a CP437 glyph where one
// is nearer: the diamond as the small square, the bullet as the middle dot, the inverse bullet
// and circle as full blocks, the bar as the lower half block, the right angle as a corner.
constexpr std::string_view kPrintableControls =
    " OOv\xFE++\xF9\xDBo\xDBMFdd*><|!PS\xDC|^v><\xC0-^v";
static_assert(kPrintableControls.size() == 32);

// Characters that look like a CP437 glyph without being its code point.
struct LookAlike {
  char32_t codePoint;
  std::uint8_t byte;
};
constexpr LookAlike kLookAlikes[] = {
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x2211, 0xE4},
    {0x03D5, 0xED}, {0x2205, 0xED}, {0x2208, 0xEE},
};

// The glyphs that the VT100 line-drawing set (by terminfo's names for it) shows, or shows
// closely enough: the double and mixed frames as single lines, all three shades as the
// checkerboard, the suit's diamond for the set's; and terminfo's additions to the set (the
// block, the arrows), which some terminals have (the Linux console, screen).
struct LineRow {
  std::uint8_t byte;
  char name;
};
constexpr LineRow kLineRows[] = {
    {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'},
    {0xD6, 'l'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'},
    {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'},
    {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'}, {0xB0, 'a'}, {0xB1, 'a'},
    {0xB2, 'a'}, {0xDB, '0'}, {0x04, '`'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'},
    {0xE3, '{'}, {0x9C, '}'}, {0xFA, '~'}, {0xF9, '~'}, {0x07, '~'}, {0x1A, '+'}, {0x10, '+'},
    {0x1B, ','}, {0x11, ','}, {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},
};

}  // namespace

char32_t ShownUnicodeOfCp437(std::uint8_t byte) { return byte == 0 ? U' ' : UnicodeOfCp437(byte); }

std::string_view ShownUtf8OfCp437(std::uint8_t byte) { return byte == 0 ? " " : Utf8OfCp437(byte); }

char AsciiOfCp437(std::uint8_t byte) { return kAscii[byte]; }

std::uint8_t PrintableCp437(std::uint8_t byte) {
  if (byte < 0x20) {
    return static_cast<std::uint8_t>(kPrintableControls[byte]);
  }
  return byte == 0x7F ? '^' : byte;
}

char LineDrawingOfCp437(std::uint8_t byte) {
  for (const LineRow& row : kLineRows) {
    if (row.byte == byte) {
      return row.name;
    }
  }
  return 0;
}

std::optional<std::uint8_t> TypedCp437OfUnicode(char32_t codePoint) {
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
