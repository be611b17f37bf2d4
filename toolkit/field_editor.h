// The single-line field editor that every answer is typed into, the navigation record through
// which it steers the page and form loops, the look a program gives its fields, and the two
// resting-look field drawers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/console.h"

namespace velmora {

struct FormNavigation {
  std::uint8_t currentPage = 0;   // 1..pageCount
  std::uint8_t currentField = 0;  // the editor adds or subtracts 1; the page clamps it
  bool pageDone = false;
  bool formDone = false;
  bool saved = false;
};

// How a program's fields look while edited (the keys and typing rules are the same for every
// look): each program passes its own. The editor draws the two frames:
//   kShadedBar   the text in fieldColor, the rest 176 in fieldColor, a 178 end mark on 0
//   kBrackets    "<" and ">" in 8 around the text in 7, the rest "." in 8
struct FieldLook {
  enum class Frame { kShadedBar, kBrackets };
  int labelOffset;  // the label starts at column - length(label) - labelOffset
  int labelEditingColour;
  int labelRestingColour;
  Frame frame;
  bool cursorWhileEditing;  // RestoreCursor at entry, HideCursor at exit; else untouched
  bool escapeFades;         // Esc fades the palette to black; else blacks it out at once
  friend bool operator==(const FieldLook&, const FieldLook&) = default;
};

struct EditorVariant {
  FieldLook look{};
  std::uint8_t pageCount = 3;
  // The program's save operation for its current role or kind (Alt-S); may end the program.
  std::function<void()> save;
};

// Edits one field until Enter, Esc, Up, Down or a page change; returns the edited text.
std::string EditField(Console& console, FormNavigation& navigation, const EditorVariant& variant,
                      std::string_view value, std::string_view label, int column, int row,
                      int maxLength, int fieldColor, int fieldBackground);

// joinform: the label and its field in the resting look, after a three-pass colour flash.
void FlashField(Console& console, int labelColumn, int row, std::string_view label,
                std::string_view value, int width);

// orderform: the label and its field in the resting look, at once.
void ShowField(Console& console, int column, int row, int width, std::string_view value,
               std::string_view label);

}  // namespace velmora
