// Code page 437 on a terminal: the glyph each byte shows, the line-drawing glyph or ASCII
// stand-in for terminals without UTF-8, and the byte a typed character becomes. The table is the
// toolkit's; what is the terminal's own is here (byte 0 drawn blank, ASCII stand-ins, typing
// look-alikes).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// The code point the terminal shows for the byte: the PC's glyph, with 0 as a blank (a terminal
// shows U+0000 as nothing at all or as garbage).
char32_t ShownUnicodeOfCp437(std::uint8_t byte);

// The byte's glyph as UTF-8 (one to three bytes), 0 as a blank.
std::string_view ShownUtf8OfCp437(std::uint8_t byte);

// A printable ASCII character that looks as much like the glyph as ASCII allows.
char AsciiOfCp437(std::uint8_t byte);

// The byte to send for the glyph to a CP437 terminal that may act on or drop every byte 01-1F
// and 7F (ANSI.SYS-set terminals such as PuTTY in CP437 do): those become the nearest glyph
// outside them (a blank for 00), every other byte is itself.
std::uint8_t PrintableCp437(std::uint8_t byte);

// The glyph's name in the VT100 line-drawing set as terminfo's acsc names it ('q' for the
// horizontal line), where that set shows it or something close to it; 0 where it does not.
char LineDrawingOfCp437(std::uint8_t byte);

// The byte for a typed character: 32-255 by the PC's glyphs (the pictures of 0-31 are not
// typeable), plus a few look-alikes. Nothing for characters the PC cannot show.
std::optional<std::uint8_t> TypedCp437OfUnicode(char32_t codePoint);

}  // namespace velmora
