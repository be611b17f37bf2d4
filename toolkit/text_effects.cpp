// The typing effects, the group-name pulse step, the coloured writer and the form-area clear.
// Each letter of a typing effect is written again into the same cell in every colour it takes,
// so keys typed meanwhile simply wait in the queue for the next key read.
#include "toolkit/text_effects.h"

#include <initializer_list>

namespace velmora {
namespace {

constexpr std::string_view kSpacedGroupName = "v e l m o r a !";
constexpr int kGroupNameColumn = 16;
constexpr int kGroupNameRow = 19;
constexpr std::uint16_t kGroupNamePauseMs = 220;
constexpr std::uint16_t kRisingPauseMs = 160;
constexpr int kFirstFormRow = 16;
constexpr int kLastFormRow = 23;

// One colour stage of a letter: write it in the colour, then wait (0: go on at once).
struct Stage {
  int colour;
  std::uint16_t pauseMs;
};

void TypeOut(Console& console, std::string_view text, int column, int row,
             std::initializer_list<Stage> stages) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = column + static_cast<int>(i);
    for (const Stage& stage : stages) {
      console.MoveCursor(cell, row);
      console.SetTextColor(stage.colour);
      console.WriteChar(static_cast<std::uint8_t>(text[i]));
      console.DelayMs(stage.pauseMs);
    }
  }
}

}  // namespace

void TypeOutFading(Console& console, std::string_view text, int column, int row,
                   std::uint8_t delayMs) {
  TypeOut(console, text, column, row, {{15, delayMs}, {7, delayMs}, {8, 0}});
}

void TypeOutRising(Console& console, int column, int row, std::string_view text) {
  TypeOut(console, text, column, row, {{8, kRisingPauseMs}, {7, 0}});
}

void GroupNameStep(Console& console, int colour) {
  console.MoveCursor(kGroupNameColumn, kGroupNameRow);
  console.SetTextColor(colour);
  console.WriteText(kSpacedGroupName);
  console.DelayMs(kGroupNamePauseMs);
}

void WriteAt(Console& console, int column, int row, int foreground, int background,
             std::string_view text) {
  console.MoveCursor(column, row);
  console.SetTextColor(foreground);
  console.SetTextBackground(background);
  console.WriteText(text);
}

void ClearFormArea(Console& console) {
  for (int row = kFirstFormRow; row <= kLastFormRow; ++row) {
    console.MoveCursor(1, row);
    console.ClearToEndOfLine();
  }
}

}  // namespace velmora
