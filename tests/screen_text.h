// A rectangle of the screen as text, for assertions that compare only the cells that matter:
// ScreenText gives the characters (a row per line, character 0 shown as the blank it looks like),
// AttributeText the attribute bytes as two hex digits per cell, separated by blanks.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "toolkit/screen.h"

namespace velmora {

// Each row of the rectangle through `cellText`, rows joined by line ends, cells by `separator`.
template <typename CellText>
std::string RectangleText(const Screen& screen, int column, int row, int width, int height,
                          std::string_view separator, CellText cellText) {
  std::string text;
  for (int r = row; r < row + height; ++r) {
    if (r > row) {
      text += '\n';
    }
    for (int c = column; c < column + width; ++c) {
      if (c > column) {
        text += separator;
      }
      text += cellText(screen.At(c, r));
    }
  }
  return text;
}

inline std::string ScreenText(const Screen& screen, int column, int row, int width,
                              int height = 1) {
  return RectangleText(screen, column, row, width, height, "", [](const ScreenCell& cell) {
    return std::string(1, static_cast<char>(cell.character == 0 ? ' ' : cell.character));
  });
}

inline std::string AttributeHex(CellAttribute attribute) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", attribute);
  return hex;
}

inline std::string AttributeText(const Screen& screen, int column, int row, int width,
                                 int height = 1) {
  return RectangleText(screen, column, row, width, height, " ",
                       [](const ScreenCell& cell) { return AttributeHex(cell.attribute); });
}

// The attribute text of `count` cells that all hold the same attribute.
inline std::string SameAttribute(CellAttribute attribute, int count) {
  const std::string hex = AttributeHex(attribute);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += (i > 0 ? " " : "");
    text += hex;
  }
  return text;
}

}  // namespace velmora
