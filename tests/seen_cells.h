// Screens compared as the eye sees them, for tests that check a terminal's picture against the
// gallery: a .bin's cells with what cannot be seen cleared or with glyphs replaced, a .bin file
// read, and the first cell where two differ.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/screen.h"

namespace velmora {

// A blank's foreground and blink, and a steady full block's background, cannot be seen, so
// they are cleared; every blank is a space.
inline std::vector<std::uint8_t> SeenCells(std::vector<std::uint8_t> bin) {
  for (std::size_t i = 0; i + 1 < bin.size(); i += 2) {
    const std::uint8_t c = bin[i];
    const CellAttribute a = bin[i + 1];
    if (c == 0 || c == ' ' || c == 0xFF) {
      bin[i] = ' ';
      bin[i + 1] = MakeAttribute(0, BackgroundOf(a));
    } else if (c == 0xDB && !BlinksIn(a)) {
      bin[i + 1] = MakeAttribute(ForegroundOf(a), 0);
    }
  }
  return bin;
}

// The .bin with each glyph but 0 as `glyph` gives it, as a terminal that draws some glyphs as
// look-alikes shows it.
inline std::vector<std::uint8_t> WithGlyphs(std::vector<std::uint8_t> bin,
                                            std::uint8_t (*glyph)(std::uint8_t)) {
  for (std::size_t i = 0; i < bin.size(); i += 2) {
    bin[i] = bin[i] == 0 ? 0 : glyph(bin[i]);
  }
  return bin;
}

inline std::vector<std::uint8_t> ReadBin(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first cell where the two differ, as "column,row"; "" when none does.
inline std::string FirstDifference(const std::vector<std::uint8_t>& shown,
                                   const std::vector<std::uint8_t>& wanted) {
  for (std::size_t i = 0; i + 1 < shown.size() && i + 1 < wanted.size(); i += 2) {
    if (shown[i] != wanted[i] || shown[i + 1] != wanted[i + 1]) {
      return std::to_string(i / 2 % kScreenColumns + 1) + "," +
             std::to_string(i / 2 / kScreenColumns + 1);
    }
  }
  return shown.size() == wanted.size() ? "" : "size";
}

}  // namespace velmora
