// Decorated text: letter-by-letter typing through colour stages (each program's effects are
// made of it), and the coloured text writer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "toolkit/console.h"

namespace velmora {

// One colour stage of a typed letter: write it in the colour, then wait (0: go on at once).
struct TypeStage {
  int colour;
  std::uint16_t pauseMs;
};

// Each letter of the text at (column, row) on, through every stage before the next letter; the
// current background is kept.
void TypeOut(Console& console, std::string_view text, int column, int row,
             std::initializer_list<TypeStage> stages);

// Move, set both colours, write.
void WriteAt(Console& console, int column, int row, int foreground, int background,
             std::string_view text);

}  // namespace velmora
