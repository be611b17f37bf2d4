// joinform's typing effect and group-name pulse step.
#include "joinform/join_look.h"

namespace velmora {
namespace {

constexpr std::string_view kSpacedGroupName = "v e l m o r a !";
constexpr int kGroupNameColumn = 16;
constexpr int kGroupNameRow = 19;
constexpr std::uint16_t kGroupNamePauseMs = 220;

}  // namespace

void TypeOutFading(Console& console, std::string_view text, int column, int row,
                   std::uint8_t delayMs) {
  // The last colour has no wait, so a letter takes twice delayMs: "ab" at 100 ms takes 400 ms.
  TypeOut(console, text, column, row, {{15, delayMs}, {7, delayMs}, {8, 0}});
}

void GroupNameStep(Console& console, int colour) {
  // The text goes to the cursor in the current colour, so both are set first. The background stays
  // as it was.
  console.MoveCursor(kGroupNameColumn, kGroupNameRow);
  console.SetTextColor(colour);
  console.WriteText(kSpacedGroupName);
  console.DelayMs(kGroupNamePauseMs);
}

}  // namespace velmora
