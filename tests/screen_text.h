// A rectangle of the screen as text, for assertions that compare only the cells that matter:
// ScreenText gives the characters (a row per line, character 0 shown as the blank it looks like),
// AttributeText the attribute bytes as two hex digits per cell, separated by blanks.
#pragma once

#include <cstdio>
#include <string>

#include "toolkit/screen.h"

namespace velmora {

inline std::string ScreenText(const Screen& screen, int column, int row, int width,
                              int height = 1) {
  std::string text;
  for (int r = row; r < row + height; ++r) {
    if (r > row) {
      text += '\n';
    }
    for (int c = column; c < column + width; ++c) {
      const std::uint8_t character = screen.At(c, r).character;
      text += static_cast<char>(character == 0 ? ' ' : character);
    }
  }
  return text;
}

inline std::string AttributeText(const Screen& screen, int column, int row, int width,
                                 int height = 1) {
  std::string text;
  for (int r = row; r < row + height; ++r) {
    if (r > row) {
      text += '\n';
    }
    for (int c = column; c < column + width; ++c) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", screen.At(c, r).attribute);
      if (c > column) {
        text += ' ';
      }
      text += hex;
    }
  }
  return text;
}

// The attribute text of `count` cells that all hold the same attribute.
inline std::string SameAttribute(CellAttribute attribute, int count) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", attribute);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += (i > 0 ? " " : "");
    text += hex;
  }
  return text;
}

}  // namespace velmora
