// Any key sequence into the field editor, in either look, for a field of any size and place that
// fits its row and a start value that may be longer than the field. After every redraw the
// cursor must stand inside the field; typing must never make the text longer than the field (or
// than the start value, if that was longer); and nothing outside the field's row may change,
// except through Esc's ClearScreen.
//
// Input: look, row, maxLength, label length, value length, column choice, page, field, then the
// value and label bytes, then keys: 0 s = extended key with scan code s, any other byte b = the
// typed character b (so 13 is Enter, 27 Esc, 8 Backspace, 25 Ctrl-Y).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "toolkit/field_editor.h"
#include "toolkit/test_looks.h"

namespace velmora {
namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Next() { return Empty() ? 0 : data_[at_++]; }
  // Text as typing could have made it: bytes below 32 are moved up into the printable range.
  std::string Printable(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length && !Empty(); ++i) {
      const std::uint8_t b = Next();
      text.push_back(static_cast<char>(b < 32 ? b + 32 : b));
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Checks every frame the editor presents while it waits for a key.
class CheckingMachine : public HeadlessMachine {
 public:
  int row = 1;
  int firstColumn = 1;
  int lastColumn = 80;
  void Present(const Screen& screen, const Dac& dac, CursorShape cursor) override {
    Require(screen.cursorRow == row);
    Require(screen.cursorColumn >= firstColumn && screen.cursorColumn <= lastColumn);
    HeadlessMachine::Present(screen, dac, cursor);
  }
};

void Run(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const FieldLook look = (in.Next() & 1) != 0 ? kShadedLook : kBracketedLook;
  const int row = 1 + in.Next() % kScreenRows;
  int maxLength = in.Next() % 79;
  const int labelLength = in.Next() % 20;
  int valueLength = in.Next() % 80;
  const int columnChoice = in.Next();
  const int labelOffset = look.labelOffset;
  // The label fits left of the field, the end mark in column 80 (79 on the last row, whose
  // last cell would scroll the screen).
  const int firstColumn = labelLength + labelOffset + 1;
  const int lastMark = row == kScreenRows ? kScreenColumns - 1 : kScreenColumns;
  const int span = lastMark - firstColumn;
  maxLength = std::min(maxLength, span);
  valueLength = std::min(valueLength, span);
  const int extent = std::max(maxLength, valueLength);
  const int column = firstColumn + columnChoice % (span - extent + 1);

  EditorVariant variant;
  variant.look = look;
  variant.pageCount = look == kShadedLook ? 3 : 2;
  CheckingMachine machine;
  Console console(machine, look == kShadedLook ? kShadedCursorValues : kBracketedCursorValues);
  // joinform's save leaves its own colours current; orderform's leaves them as they were.
  if (look == kShadedLook) {
    variant.save = [&console] {
      console.SetTextColor(8);
      console.SetTextBackground(7);
    };
  }
  FormNavigation navigation;
  navigation.currentPage = static_cast<std::uint8_t>(1 + in.Next() % variant.pageCount);
  navigation.currentField = in.Next();
  std::string value = in.Printable(static_cast<std::size_t>(valueLength));
  const std::string label = in.Printable(static_cast<std::size_t>(labelLength));
  const std::size_t startLength = value.size();

  // One key a second, so the editor presents a frame after each redraw (an Esc fade included).
  Micros at = 0;
  while (!in.Empty()) {
    const std::uint8_t b = in.Next();
    machine.KeysAt(at, {b == 0 ? Extended(in.Next()) : Typed(b)});
    at += 1000;
  }
  machine.KeysAt(at, {Typed(13)});

  machine.row = row;
  machine.firstColumn = column;
  machine.lastColumn = column + std::max<int>(maxLength, static_cast<int>(startLength));
  const int rowFirst = column - labelLength - labelOffset;
  const int rowLast = machine.lastColumn;

  console.SetTextColor(7);
  console.SetTextBackground(0);
  console.ClearScreen();
  for (int c = 0; c < kScreenCells; ++c) {
    console.screen().cells[c] = ScreenCell{static_cast<std::uint8_t>('A' + c % 26), 0x1E};
  }
  for (;;) {
    const Screen before = console.screen();
    navigation.pageDone = false;
    navigation.formDone = false;
    try {
      value = EditField(console, navigation, variant, value, label, column, row, maxLength,
                        look == kShadedLook ? 8 : 10, look == kShadedLook ? 7 : 0);
    } catch (const ScriptEnded&) {
      return;
    }
    Require(value.size() <= std::max<std::size_t>(maxLength, startLength));
    Require(navigation.currentPage >= 1 && navigation.currentPage <= variant.pageCount);
    const Screen& after = console.screen();
    const ScreenCell blank = after.At(1, row == 1 ? 2 : 1);
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        if (r == row && c >= rowFirst && c <= rowLast) {
          continue;
        }
        if (navigation.formDone) {
          Require(after.At(c, r).character == ' ' && after.At(c, r) == blank);
        } else {
          Require(after.At(c, r) == before.At(c, r));
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmora::Run(data, size);
  return 0;
}
