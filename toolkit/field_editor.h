// The single-line field editor that every answer is typed into, the navigation record through
// which it steers the page and form loops, and the two resting-look field drawers.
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

// The two programs' editors share keys and typing rules and differ in look and behaviour:
//                      join                       order
//   label at           column - len - 1           column - len - 2
//   label colours      2 on 0 editing, 8 after    12 on 0 editing, 4 after
//   marks              none / 178 end mark        "<" and ">" in 8
//   fill               176 in fieldColor          "." in 8
//   text               fieldColor                 7
//   cursor shape       untouched                  RestoreCursor at entry, HideCursor at exit
//   Esc palette        FadeToBlack                BlackOutPalette
enum class FieldLook { kJoin, kOrder };

struct EditorVariant {
  FieldLook look = FieldLook::kJoin;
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
