// The single-line field editor and the two resting-look field drawers.
//
// Every redraw goes through the console's own write operations, in the same order and with the
// same colour changes as the programs always made them, because the colours a redraw leaves
// current are the ones the next writes use (the redraw after Esc runs on background 0, the one
// after joinform's save on that save's 8 on 7).
#include "toolkit/field_editor.h"

#include <algorithm>
#include <string>

#include "toolkit/text_effects.h"

namespace velmora {
namespace {

constexpr std::size_t kMaxText = 255;  // a length-prefixed string holds no more

constexpr std::uint8_t kLightShade = 176;
constexpr std::uint8_t kDarkShade = 178;

constexpr KeyCode kBackspace = 8;
constexpr KeyCode kEnter = 13;
constexpr KeyCode kCtrlY = 25;
constexpr KeyCode kEscape = 27;
constexpr KeyCode kFirstPrintable = 32;

// The extended keys' scan codes are upper-cased like letters before they are looked up, so the
// scan codes 61h..7Ah of some Ctrl and Alt combinations act as the keys 41h..5Ah.
constexpr KeyCode FoldScan(KeyCode scanCode) {
  return scanCode >= 'a' && scanCode <= 'z' ? static_cast<KeyCode>(scanCode - 32) : scanCode;
}

std::string AsText(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kMaxText)));
}

class FieldEdit {
 public:
  FieldEdit(Console& console, FormNavigation& navigation, const EditorVariant& variant,
            std::string_view value, int column, int row, int maxLength, int fieldColor,
            int fieldBackground)
      : console_(console),
        navigation_(navigation),
        variant_(variant),
        text_(AsText(value)),
        column_(column),
        row_(row),
        maxLength_(maxLength),
        fieldColor_(fieldColor),
        fieldBackground_(fieldBackground) {}

  std::string Run() {
    cursor_ = Length() + 1;
    console_.SetTextColor(fieldColor_);
    console_.SetTextBackground(fieldBackground_);
    Redraw();
    overwrite_ = false;
    while (!finished_) {
      Act(console_.GetKeyCode());
      Redraw();
    }
    return text_;
  }

 private:
  using Action = void (FieldEdit::*)();
  struct KeyAction {
    KeyCode code;
    Action action;
  };

  template <std::size_t N>
  void Dispatch(const KeyAction (&table)[N], KeyCode code) {
    for (const KeyAction& entry : table) {
      if (entry.code == code) {
        (this->*entry.action)();
        return;
      }
    }
  }

  void Act(KeyCode code) {
    static constexpr KeyAction kCharacterKeys[] = {
        {kEnter, &FieldEdit::NextField},
        {kEscape, &FieldEdit::LeaveForm},
        {kBackspace, &FieldEdit::DeleteLeft},
        {kCtrlY, &FieldEdit::Empty},
    };
    static constexpr KeyAction kExtendedKeys[] = {
        {scan::kInsert, &FieldEdit::ToggleOverwrite},
        {scan::kDelete, &FieldEdit::DeleteUnder},
        {scan::kHome, &FieldEdit::Home},
        {scan::kEnd, &FieldEdit::End},
        {scan::kLeft, &FieldEdit::Left},
        {scan::kRight, &FieldEdit::Right},
        {scan::kUp, &FieldEdit::PreviousField},
        {scan::kDown, &FieldEdit::NextField},
        {scan::kPageDown, &FieldEdit::NextPage},
        {scan::kPageUp, &FieldEdit::PreviousPage},
        {scan::kAltS, &FieldEdit::Save},
    };
    if (code == 0) {
      // A lone 0 with nothing behind it is dropped.
      if (console_.KeyWaiting()) {
        Dispatch(kExtendedKeys, FoldScan(console_.GetKeyCode()));
      }
    } else if (code >= kFirstPrintable) {
      Type(static_cast<char>(code));
    } else {
      Dispatch(kCharacterKeys, code);
    }
  }

  int Length() const { return static_cast<int>(text_.size()); }

  void Type(char c) {
    const int length = Length();
    if (length < maxLength_) {
      if (cursor_ > length) {
        text_.push_back(c);
      } else if (!overwrite_) {
        text_.insert(text_.begin() + (cursor_ - 1), c);
      } else {
        text_[cursor_ - 1] = c;
      }
      ++cursor_;
    } else if (overwrite_ && cursor_ <= maxLength_) {
      // A full field (or one given longer than it) only takes overwrites within its width.
      text_[cursor_ - 1] = c;
      ++cursor_;
    }
  }

  void NextField() {
    ++navigation_.currentField;
    finished_ = true;
  }
  void PreviousField() {
    --navigation_.currentField;
    finished_ = true;
  }
  void LeaveForm() {
    navigation_.pageDone = true;
    navigation_.formDone = true;
    if (variant_.look.escapeFades) {
      console_.FadeToBlack();
    } else {
      console_.BlackOutPalette();
    }
    console_.SetTextBackground(0);
    console_.ClearScreen();
    finished_ = true;
  }
  void DeleteLeft() {
    if (cursor_ > 1) {
      text_.erase(cursor_ - 2, 1);
      --cursor_;
    }
  }
  void Empty() {
    text_.clear();
    cursor_ = 1;
  }
  void ToggleOverwrite() { overwrite_ = !overwrite_; }
  void DeleteUnder() {
    if (cursor_ <= Length()) {
      text_.erase(cursor_ - 1, 1);
    }
  }
  void Home() { cursor_ = 1; }
  void End() { cursor_ = Length() + 1; }
  void Left() {
    if (cursor_ > 1) {
      --cursor_;
    }
  }
  void Right() {
    if (cursor_ <= Length()) {
      ++cursor_;
    }
  }
  // The page number is a byte: stepping off either end wraps, lands outside 1..N and is put
  // back on the first or last page without ending the edit.
  void NextPage() {
    ++navigation_.currentPage;
    TurnPageOr(variant_.pageCount);
  }
  void PreviousPage() {
    --navigation_.currentPage;
    TurnPageOr(1);
  }
  void TurnPageOr(std::uint8_t nearestPage) {
    if (navigation_.currentPage >= 1 && navigation_.currentPage <= variant_.pageCount) {
      navigation_.pageDone = true;
      finished_ = true;
    } else {
      navigation_.currentPage = nearestPage;
    }
  }
  void Save() {
    if (variant_.save) {
      variant_.save();
    }
    navigation_.saved = true;
  }

  void Redraw() {
    if (variant_.look.frame == FieldLook::Frame::kShadedBar) {
      RedrawShadedBar();
    } else {
      RedrawBrackets();
    }
  }

  // The text goes out in whatever colours are current; only the fill and end mark set theirs.
  void RedrawShadedBar() {
    console_.MoveCursor(column_, row_);
    console_.WriteText(text_);
    console_.SetTextColor(fieldColor_);
    console_.SetTextBackground(fieldBackground_);
    for (int index = Length() + 1; index <= maxLength_; ++index) {
      console_.WriteChar(kLightShade);
    }
    console_.SetTextBackground(0);
    console_.WriteChar(kDarkShade);
    console_.SetTextBackground(fieldBackground_);
    console_.MoveCursor(column_ + cursor_ - 1, row_);
  }

  // Only foregrounds change until the end, so the whole field is drawn on the current background.
  void RedrawBrackets() {
    console_.SetTextColor(8);
    console_.MoveCursor(column_ - 1, row_);
    console_.WriteChar('<');
    console_.MoveCursor(column_, row_);
    console_.SetTextColor(7);
    console_.WriteText(text_);
    console_.SetTextColor(8);
    for (int index = Length() + 1; index <= maxLength_; ++index) {
      console_.WriteChar('.');
    }
    console_.WriteChar('>');
    console_.SetTextBackground(fieldBackground_);
    console_.MoveCursor(column_ + cursor_ - 1, row_);
    console_.SetTextColor(fieldColor_);
    console_.SetTextBackground(fieldBackground_);
  }

  Console& console_;
  FormNavigation& navigation_;
  const EditorVariant& variant_;
  std::string text_;
  const int column_;
  const int row_;
  const int maxLength_;
  const int fieldColor_;
  const int fieldBackground_;
  int cursor_ = 1;  // index in text_ of the cell under the cursor, 1..length + 1
  bool overwrite_ = false;
  bool finished_ = false;
};

void WriteRepeated(Console& console, std::uint8_t character, int count) {
  for (int i = 0; i < count; ++i) {
    console.WriteChar(character);
  }
}

}  // namespace

std::string EditField(Console& console, FormNavigation& navigation, const EditorVariant& variant,
                      std::string_view value, std::string_view label, int column, int row,
                      int maxLength, int fieldColor, int fieldBackground) {
  const std::string labelText = AsText(label);
  const FieldLook& look = variant.look;
  const int labelColumn = column - static_cast<int>(labelText.size()) - look.labelOffset;
  if (look.cursorWhileEditing) {
    console.RestoreCursor();
  }
  WriteAt(console, labelColumn, row, look.labelEditingColour, 0, labelText);
  FieldEdit edit(console, navigation, variant, value, column, row, maxLength, fieldColor,
                 fieldBackground);
  std::string result = edit.Run();
  WriteAt(console, labelColumn, row, look.labelRestingColour, 0, labelText);
  if (look.cursorWhileEditing) {
    console.HideCursor();
  }
  return result;
}

void FlashField(Console& console, int labelColumn, int row, std::string_view label,
                std::string_view value, int width) {
  // Label bright green with a white bar, then green on a plain grey strip, then the resting
  // dark grey; the middle pass hides the value grey on grey for a moment.
  struct Pass {
    int labelColour;
    int barColour;
  };
  constexpr Pass kPasses[] = {{10, 15}, {2, 7}, {8, 8}};
  const int valueColumn = labelColumn + static_cast<int>(label.size()) + 1;
  for (std::size_t pass = 0; pass < std::size(kPasses); ++pass) {
    WriteAt(console, labelColumn, row, kPasses[pass].labelColour, 0, label);
    console.WriteChar(' ');
    console.SetTextBackground(7);
    console.SetTextColor(kPasses[pass].barColour);
    WriteRepeated(console, kLightShade, width);
    console.SetTextBackground(0);
    console.WriteChar(kDarkShade);
    console.SetTextBackground(7);
    console.SetTextColor(kPasses[pass].barColour);
    console.MoveCursor(valueColumn, row);
    console.WriteText(value);
    if (pass + 1 < std::size(kPasses)) {
      console.DelayMs(250);
    }
  }
  console.SetTextBackground(0);
}

void ShowField(Console& console, int column, int row, int width, std::string_view value,
               std::string_view label) {
  WriteAt(console, column - static_cast<int>(label.size()) - 2, row, 4, 0, label);
  WriteAt(console, column - 1, row, 8, 0, "<");
  WriteAt(console, column + width, row, 8, 0, ">");
  console.SetTextColor(8);
  console.MoveCursor(column, row);
  WriteRepeated(console, '.', width);
  WriteAt(console, column, row, 7, 0, value);
}

}  // namespace velmora
