// orderform's typing effect and form-area clear.
#include "orderform/order_look.h"

namespace velmora {
namespace {

// Wraps the toolkit's TypeOut with fixed colour steps, and blanks the form rows one line at a
// time.
constexpr std::uint16_t kRisingPauseMs = 160;
constexpr int kFirstFormRow = 16;
constexpr int kLastFormRow = 23;

}  // namespace

void TypeOutRising(Console& console, int column, int row, std::string_view text) {
  // Only the first step waits, so each letter costs 160 ms in all.
  TypeOut(console, text, column, row, {{8, kRisingPauseMs}, {7, 0}});
}

void ClearFormArea(Console& console) {
  for (int row = kFirstFormRow; row <= kLastFormRow; ++row) {
    console.MoveCursor(1, row);
    console.ClearToEndOfLine();
  }
}

}  // namespace velmora
