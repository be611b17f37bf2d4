// Typing through colour stages and the coloured writer. Each letter is written again into the
// same cell in every colour it takes, so keys typed meanwhile simply wait in the queue for the
// next key read.
#include "toolkit/text_effects.h"

namespace velmora {

void TypeOut(Console& console, std::string_view text, int column, int row,
             std::initializer_list<TypeStage> stages) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = column + static_cast<int>(i);
    for (const TypeStage& stage : stages) {
      console.MoveCursor(cell, row);
      console.SetTextColor(stage.colour);
      console.WriteChar(static_cast<std::uint8_t>(text[i]));
      console.DelayMs(stage.pauseMs);
    }
  }
}

void WriteAt(Console& console, int column, int row, int foreground, int background,
             std::string_view text) {
  console.MoveCursor(column, row);
  console.SetTextColor(foreground);
  console.SetTextBackground(background);
  console.WriteText(text);
}

}  // namespace velmora
