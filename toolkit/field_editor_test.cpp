// The field editor on the headless machine: typing rules, key decoding, navigation, both looks,
// Esc and Alt-S, and the resting-look drawers against the look the editor leaves behind.
#include "toolkit/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "tests/screen_text.h"
#include "toolkit/test_looks.h"

namespace velmora {
namespace {

// The editor reads a typed key as one code and an extended key as 0 followed by a scan code, and
// looks the two up in separate tables, so a key built with the wrong one of these helpers reaches
// a different action or none.
const KeyStroke kEnter = Typed(13);
const KeyStroke kEsc = Typed(27);
const KeyStroke kBackspace = Typed(8);
const KeyStroke kCtrlY = Typed(25);
const KeyStroke kTab = Typed(9);
const KeyStroke kHome = Extended(scan::kHome);
const KeyStroke kEnd = Extended(scan::kEnd);
const KeyStroke kLeft = Extended(scan::kLeft);
const KeyStroke kRight = Extended(scan::kRight);
const KeyStroke kInsert = Extended(scan::kInsert);
const KeyStroke kDelete = Extended(scan::kDelete);
const KeyStroke kUp = Extended(scan::kUp);
const KeyStroke kDown = Extended(scan::kDown);
const KeyStroke kPageUp = Extended(scan::kPageUp);
const KeyStroke kPageDown = Extended(scan::kPageDown);
const KeyStroke kAltS = Extended(scan::kAltS);

// Bytes 176 and 178, which the shaded look writes as its fill and its end mark, held as
// one-character strings so that expected rows can be built with +.
const std::string kShade(1, '\xB0');
const std::string kDarkShade(1, '\xB2');

// Joins key lists in order, so a case can mix named keys with typed text: {kHome} and Text("x")
// become Home, then x.
std::vector<KeyStroke> Keys(std::initializer_list<std::vector<KeyStroke>> parts) {
  std::vector<KeyStroke> keys;
  for (const auto& part : parts) {
    keys.insert(keys.end(), part.begin(), part.end());
  }
  return keys;
}

std::vector<KeyStroke> Text(std::string_view text) {
  std::vector<KeyStroke> keys;
  for (const char c : text) {
    // Where char is signed, '\xFF' is negative; the cast keeps it as code 255, which the editor
    // types as a printable character.
    keys.push_back(Typed(static_cast<std::uint8_t>(c)));
  }
  return keys;
}

// One editor setup on a cleared screen. The console is constructed from the machine, so the
// machine must stay declared before it. The save hook captures this, so a Rig has to stay where it
// was built and must not be copied.
struct Rig {
  explicit Rig(FieldLook look)
      : console(machine, look == kShadedLook ? kShadedCursorValues : kBracketedCursorValues) {
    variant.look = look;
    variant.pageCount = look == kShadedLook ? 3 : 2;
    variant.save = [this] { ++saves; };
    // Starting on field 1 lets a test tell from currentField how an edit ended: Enter or Down
    // leaves 2, Up leaves 0, and a page turn leaves 1.
    navigation.currentPage = 1;
    navigation.currentField = 1;
    // The colours are set before the clear so that blanks carry attribute 07. The attribute checks
    // below rely on this to recognise cells the editor did not touch.
    console.SetTextColor(7);
    console.SetTextBackground(0);
    console.ClearScreen();
  }

  // The colours each program passes.
  std::string Edit(std::string_view value, std::string_view label, int column, int row,
                   int maxLength, std::vector<KeyStroke> keys) {
    // A test that wants a frame presented before the final key schedules that key at a later time
    // before calling Edit; keys given here come first because their time is 0.
    machine.KeysAt(0, std::move(keys));
    const bool join = variant.look == kShadedLook;
    return EditField(console, navigation, variant, value, label, column, row, maxLength,
                     join ? 8 : 10, join ? 7 : 0);
  }

  const Screen& screen() const { return console.screen(); }

  HeadlessMachine machine;
  Console console;
  FormNavigation navigation;
  EditorVariant variant;
  int saves = 0;
};

// Checks the text and cursor that each key sequence leaves. The cursor is an index from 1 to
// length + 1, where length + 1 is the cell just after the text.
TEST(FieldEditor, TypingRulesAndCursorKeys) {
  struct Case {
    const char* name;
    std::string value;
    int maxLength;
    std::vector<KeyStroke> keys;  // Enter follows
    std::string text;
    int cursor;  // 1-based index in the text where the cursor ends
  };
  // A new edit starts in insert mode with the cursor after the text. In "full field overwrites the
  // last", Left moves the cursor from 5 to 4, x replaces d and moves it to 5, and y is dropped
  // because 5 is beyond maxLength 4. A value longer than the field follows the same limit: v, w, x
  // and y replace cells 1 to 4 of "abcdef", z is dropped, and "ef" stays.
  const Case cases[] = {
      {"typing appends", "", 8, Text("abc"), "abc", 4},
      {"insert before the cursor", "abc", 8, Keys({{kHome}, Text("x")}), "xabc", 2},
      {"overwrite replaces", "abc", 8, Keys({{kHome, kInsert}, Text("xy")}), "xyc", 3},
      {"overwrite at the end appends", "abc", 8, Keys({{kInsert}, Text("d")}), "abcd", 5},
      {"insert toggles back", "abc", 8, Keys({{kHome, kInsert, kInsert}, Text("x")}), "xabc", 2},
      {"full field ignores insert", "abcd", 4, Text("x"), "abcd", 5},
      {"full field overwrites the last", "abcd", 4, Keys({{kLeft, kInsert}, Text("xy")}), "abcx",
       5},
      {"right stops after the text", "ab", 8, Keys({{kHome, kRight, kRight, kRight}}), "ab", 3},
      {"left stops at the start", "ab", 8, Keys({{kLeft, kLeft, kLeft}}), "ab", 1},
      {"backspace at the start", "ab", 8, Keys({{kHome, kBackspace}}), "ab", 1},
      {"backspace in the middle", "abc", 8, Keys({{kLeft, kBackspace}}), "ac", 2},
      {"delete at the end", "ab", 8, Keys({{kDelete}}), "ab", 3},
      {"delete under the cursor", "abc", 8, Keys({{kHome, kDelete}}), "bc", 1},
      {"home and end", "abc", 8, Keys({{kHome, kEnd}}), "abc", 4},
      {"ctrl-y empties and goes on", "abc", 8, Keys({{kCtrlY}, Text("z")}), "z", 2},
      {"ctrl-y alone", "abc", 8, Keys({{kCtrlY}}), "", 1},
      {"longer value: insert ignored", "abcdef", 4, Text("x"), "abcdef", 7},
      {"longer value: overwrite within the width", "abcdef", 4,
       Keys({{kHome, kInsert}, Text("vwxyz")}), "vwxyef", 5},
      {"ctrl-backspace and high characters are typed", "", 8, Text("\x7F\x80\xFF"), "\x7F\x80\xFF",
       4},
      {"tab and function keys do nothing",
       "ab",
       8,
       {kTab, Extended(scan::kF1), Extended(68)},
       "ab",
       3},
      // Scan codes 61h..7Ah are upper-cased: Ctrl-F10 is Home, Ctrl-Left Delete, Alt-F4 Left,
      // Alt-F6 Right, Alt-F8 End, Ctrl-PrtSc Insert.
      {"ctrl-f10 acts as home", "abc", 8, Keys({{Extended(0x67)}, Text("x")}), "xabc", 2},
      {"ctrl-left deletes", "abc", 8, {Extended(0x67), Extended(0x73)}, "bc", 1},
      {"alt-f4 and alt-f6 move",
       "abc",
       8,
       {Extended(0x6B), Extended(0x6B), Extended(0x6D)},
       "abc",
       3},
      {"alt-f8 acts as end", "abc", 8, {kHome, Extended(0x6F)}, "abc", 4},
      {"ctrl-prtsc toggles overwrite", "abc", 8, Keys({{kHome, Extended(0x72)}, Text("x")}), "xbc",
       2},
      {"alt-s goes on editing", "ab", 8, Keys({{kAltS}, Text("c")}), "abc", 4},
      {"pgup on page 1 goes on editing", "ab", 8, Keys({{kPageUp}, Text("c")}), "abc", 4},
  };
  // Key handling does not depend on the look, so both looks must give the same text and cursor for
  // the whole table.
  for (const FieldLook look : {kShadedLook, kBracketedLook}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (look == kShadedLook ? " (join)" : " (order)"));
      Rig rig(look);
      // Enter comes later, so the frame presented while waiting for it shows the cursor.
      rig.machine.KeysAt(10, {kEnter});
      EXPECT_EQ(rig.Edit(c.value, "q", 10, 5, c.maxLength, c.keys), c.text);
      // The cursor is taken from the last presented frame because the final label write moves it
      // away from the field on the live screen. Index 4 in a field at column 10 is column 13.
      EXPECT_EQ(rig.machine.last.screen.cursorColumn, 10 + c.cursor - 1);
      EXPECT_EQ(rig.machine.last.screen.cursorRow, 5);
      EXPECT_EQ(ScreenText(rig.screen(), 10, 5, static_cast<int>(c.text.size())), c.text);
      // One step from field 1 to 2 shows that the closing Enter ended the edit; a page key that
      // ended it early would have left 1.
      EXPECT_EQ(rig.navigation.currentField, 2);
    }
  }
}

// Checks which keys end an edit and what they leave in the navigation record for the loops around
// the editor.
TEST(FieldEditor, NavigationKeys) {
  struct Case {
    const char* name;
    FieldLook look;
    std::uint8_t page;
    std::uint8_t field;
    std::vector<KeyStroke> keys;  // the last key must end editing
    std::uint8_t endPage;
    std::uint8_t endField;
    bool pageDone;
    std::string text;  // typed after a key that did not end editing, or ""
  };
  // The editor does not clamp the field number, so Up on field 1 leaves 0. It does repair the
  // page: on page 2 of 2, Page Down gives 3, which is put back to 2 without setting pageDone, and
  // the edit goes on until Enter. A page of 7 becomes 8 and also ends as 2. The Alt keys work
  // through upper-casing: scan code 70h becomes 50h, which is Down.
  const Case cases[] = {
      {"enter", kShadedLook, 1, 4, {kEnter}, 1, 5, false, ""},
      {"down", kBracketedLook, 2, 4, {kDown}, 2, 5, false, ""},
      {"alt-f9 is down", kShadedLook, 1, 4, {Extended(0x70)}, 1, 5, false, ""},
      {"up", kShadedLook, 1, 4, {kUp}, 1, 3, false, ""},
      {"up on field 1 gives 0", kBracketedLook, 1, 1, {kUp}, 1, 0, false, ""},
      {"alt-f1 is up", kBracketedLook, 1, 2, {Extended(0x68)}, 1, 1, false, ""},
      {"pgdn from page 1", kShadedLook, 1, 3, {kPageDown}, 2, 3, true, ""},
      {"alt-f10 is pgdn", kShadedLook, 2, 3, {Extended(0x71)}, 3, 3, true, ""},
      {"pgup from page 3", kShadedLook, 3, 3, {kPageUp}, 2, 3, true, ""},
      {"alt-f2 is pgup", kBracketedLook, 2, 1, {Extended(0x69)}, 1, 1, true, ""},
      {"pgdn on the last join page", kShadedLook, 3, 1, Keys({{kPageDown}, Text("x"), {kEnter}}), 3,
       2, false, "x"},
      {"pgdn on the last order page", kBracketedLook, 2, 1,
       Keys({{kPageDown}, Text("x"), {kEnter}}), 2, 2, false, "x"},
      {"pgup on page 1", kBracketedLook, 1, 1, Keys({{kPageUp}, Text("x"), {kEnter}}), 1, 2, false,
       "x"},
      {"pgdn past the end lands on the last page", kBracketedLook, 7, 1,
       Keys({{kPageDown}, {kEnter}}), 2, 2, false, ""},
      {"ctrl-break read as 3 is ignored", kShadedLook, 1, 1, {kCtrlBreak, kEnter}, 1, 2, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.look);
    rig.navigation.currentPage = c.page;
    rig.navigation.currentField = c.field;
    // The value starts empty, so an x in the result can only have been typed after a page key that
    // did not end the edit.
    EXPECT_EQ(rig.Edit("", "q", 10, 5, 8, c.keys), c.text);
    EXPECT_EQ(rig.navigation.currentPage, c.endPage);
    EXPECT_EQ(rig.navigation.currentField, c.endField);
    EXPECT_EQ(rig.navigation.pageDone, c.pageDone);
    // Of the editor's keys, only Esc sets formDone and only Alt-S sets saved, so neither may
    // change here.
    EXPECT_FALSE(rig.navigation.formDone);
    EXPECT_FALSE(rig.navigation.saved);
    EXPECT_EQ(rig.saves, 0);
  }
}

// Compares the label and field at the first wait for a key with what remains after Enter.
TEST(FieldEditor, JoinLookWhileAndAfterEditing) {
  Rig rig(kShadedLook);
  rig.machine.captureFrames = true;
  EXPECT_EQ(rig.Edit("ab", "handle", 20, 17, 6, Keys({Text("c"), {kEnter}})), "abc");
  // The first frame waits for the first key: label green, cursor after the text.
  const Screen& editing = rig.machine.frames.front().screen;
  EXPECT_EQ(ScreenText(editing, 13, 17, 6), "handle");
  EXPECT_EQ(AttributeText(editing, 13, 17, 6), SameAttribute(0x02, 6));
  // "ab" puts the cursor at index 3, so it stands in column 20 + 3 - 1 = 22.
  EXPECT_EQ(editing.cursorColumn, 22);
  const Screen& after = rig.screen();
  // Three letters and three fill cells make up the width of 6; the end mark comes after them in
  // column 26.
  EXPECT_EQ(ScreenText(after, 12, 17, 16),
            " handle abc" + kShade + kShade + kShade + kDarkShade + " ");
  // The 07 cells on either side of the field are untouched blanks. Text and fill are 8 on 7, while
  // the end mark keeps foreground 8 but is written on background 0.
  EXPECT_EQ(AttributeText(after, 13, 17, 15),
            SameAttribute(0x08, 6) + " 07 " + SameAttribute(0x78, 6) + " 08 07");
  // The last write is the label in its resting colours, so 8 on 0 stays current for whatever is
  // written next.
  EXPECT_EQ(after.attribute, 0x08);
  EXPECT_EQ(rig.console.cursorShape(), kStandardCursor);  // joinform's pages set the shape
}

TEST(FieldEditor, JoinEmptyFieldIsAllShadeWithTheCursorOnItsFirstCell) {
  Rig rig(kShadedLook);
  rig.machine.KeysAt(10, {kEnter});
  rig.Edit("", "", 5, 2, 4, {});
  EXPECT_EQ(ScreenText(rig.screen(), 5, 2, 5), kShade + kShade + kShade + kShade + kDarkShade);
  EXPECT_EQ(rig.machine.last.screen.cursorColumn, 5);
}

TEST(FieldEditor, JoinValueLongerThanTheFieldHasNoFillAndTheMarkAfterIt) {
  Rig rig(kShadedLook);
  rig.machine.KeysAt(10, {kEnter});
  rig.Edit("abcdef", "q", 5, 2, 4, {});
  // The fill loop would start at cell 7 and stop at 4, so it writes nothing. The mark lands in
  // column 5 + 6 = 11, which is also where the cursor stands.
  EXPECT_EQ(ScreenText(rig.screen(), 5, 2, 7), "abcdef" + kDarkShade);
  EXPECT_EQ(rig.machine.last.screen.cursorColumn, 11);
}

TEST(FieldEditor, OrderLookWhileAndAfterEditing) {
  Rig rig(kBracketedLook);
  rig.machine.captureFrames = true;
  EXPECT_EQ(rig.Edit("ab", "name", 20, 5, 5, {kEnter}), "ab");
  const CapturedFrame& editing = rig.machine.frames.front();
  EXPECT_EQ(editing.cursor, kBracketedCursorValues.visible);
  EXPECT_EQ(AttributeText(editing.screen, 14, 5, 4), SameAttribute(0x0C, 4));
  EXPECT_EQ(editing.screen.cursorColumn, 22);
  const Screen& after = rig.screen();
  EXPECT_EQ(ScreenText(after, 13, 5, 14), " name <ab...> ");
  // From column 14: the label in 4, an untouched blank, "<" in 8, the text in 7, then three dots
  // and ">" in 8. The brackets lie outside the width of 5, in columns 19 and 25.
  EXPECT_EQ(AttributeText(after, 14, 5, 12), SameAttribute(0x04, 4) + " 07 08 07 07 08 08 08 08");
  EXPECT_EQ(after.attribute, 0x04);
  EXPECT_EQ(rig.console.cursorShape(), kBracketedCursorValues.hidden);
}

// A field drawn at rest must look the same as one that was just edited, for an empty, a partly
// filled and a full value.
TEST(FieldEditor, RestingLookDrawersMatchWhatTheEditorLeaves) {
  for (const std::string value : {"", "ab", "abcde"}) {
    SCOPED_TRACE(value);
    // FlashField writes the blank before the field in the label's colours; the editor leaves
    // it alone, so both start from blanks in those colours.
    Rig edited(kShadedLook);
    edited.console.SetTextColor(8);
    edited.console.ClearScreen();
    edited.Edit(value, "handle", 20, 17, 5, {kEnter});
    Rig flashed(kShadedLook);
    flashed.console.SetTextColor(8);
    flashed.console.ClearScreen();
    // FlashField takes the label's column and the editor takes the field's. With a label of 6 and
    // one blank, 13 + 6 + 1 gives the same field column, 20.
    FlashField(flashed.console, 13, 17, "handle", value, 5);
    EXPECT_EQ(flashed.screen().cells, edited.screen().cells);
    EXPECT_EQ(flashed.screen().attribute, edited.screen().attribute);

    Rig editedOrder(kBracketedLook);
    editedOrder.Edit(value, "name", 20, 5, 5, {kEnter});
    Rig shown(kBracketedLook);
    ShowField(shown.console, 20, 5, 5, value, "name");
    // Only the cells are compared, because the current colours differ: ShowField ends on the value
    // in 7 on 0, the editor on the label in 4 on 0.
    EXPECT_EQ(shown.screen().cells, editedOrder.screen().cells);
  }
}

TEST(FieldEditor, FlashFieldPassesTakeHalfASecond) {
  Rig rig(kShadedLook);
  rig.machine.captureFrames = true;
  FlashField(rig.console, 3, 10, "ab", "x", 2);
  // There is a delay of 250 ms after the first and second passes but none after the third, which
  // makes 500,000 microseconds and two presented frames. The third pass is therefore read from the
  // live screen below.
  EXPECT_EQ(rig.machine.Now(), 500'000);
  ASSERT_EQ(rig.machine.frames.size(), 2u);
  // label, blank, value over the bar, bar, end mark
  EXPECT_EQ(AttributeText(rig.machine.frames[0].screen, 3, 10, 6), "0A 0A 0A 7F 7F 0F");
  // Attribute 77 is grey on grey, so the value is written but cannot be seen during this pass.
  EXPECT_EQ(AttributeText(rig.machine.frames[1].screen, 3, 10, 6), "02 02 02 77 77 07");
  EXPECT_EQ(AttributeText(rig.screen(), 3, 10, 6), "08 08 08 78 78 08");
  EXPECT_EQ(rig.screen().attribute, 0x08);
}

TEST(FieldEditor, FlashFieldOfWidthZeroWritesTheValueOverTheEndMark) {
  Rig rig(kShadedLook);
  FlashField(rig.console, 3, 10, "ab", "xy", 0);
  // With no bar, the end mark is written in column 6, which is also the value's column, so x
  // replaces it. An empty value leaves the mark standing.
  EXPECT_EQ(ScreenText(rig.screen(), 3, 10, 5), "ab xy");
  EXPECT_EQ(AttributeText(rig.screen(), 3, 10, 5), "08 08 08 78 78");
  Rig empty(kShadedLook);
  FlashField(empty.console, 3, 10, "ab", "", 0);
  EXPECT_EQ(ScreenText(empty.screen(), 3, 10, 4), "ab " + kDarkShade);
}

TEST(FieldEditor, EscapeKeepsTheTextFadesAndRedrawsOnACleanScreen) {
  Rig rig(kShadedLook);
  rig.console.WriteText("elsewhere");
  // The loop redraws after each key, including Esc, so the field appears again on the screen that
  // Esc has just cleared, and the text typed so far is still returned.
  EXPECT_EQ(rig.Edit("ab", "q", 10, 5, 4, Keys({Text("c"), {kEsc}})), "abc");
  EXPECT_TRUE(rig.navigation.pageDone);
  EXPECT_TRUE(rig.navigation.formDone);
  // The fade has to take about 914,286 microseconds, within 15,000 either way.
  EXPECT_NEAR(static_cast<double>(rig.machine.Now()), 64e6 / 70, 15'000);
  EXPECT_EQ(rig.console.dac()[0], DacEntry{});
  EXPECT_EQ(rig.console.dac()[kColourToDacEntry[15]], DacEntry{});
  EXPECT_EQ(ScreenText(rig.screen(), 1, 1, 9), std::string(9, ' '));
  // The redraw after Esc runs on background 0: the text in 8 on 0, the fill in 8 on 7.
  EXPECT_EQ(ScreenText(rig.screen(), 8, 5, 8), "q abc" + kShade + kDarkShade + " ");
  // The blanks are 08 here instead of 07 because Esc clears the screen while the field's
  // foreground 8 is current on background 0.
  EXPECT_EQ(AttributeText(rig.screen(), 8, 5, 8), "08 08 08 08 08 78 08 08");
}

TEST(FieldEditor, OrderEscapeBlacksOutAtOnce) {
  Rig rig(kBracketedLook);
  EXPECT_EQ(rig.Edit("ab", "q", 10, 5, 3, {kEsc}), "ab");
  EXPECT_TRUE(rig.navigation.formDone);
  // The limit is one seventieth of a second, 14,285 microseconds, plus 1, which a gradual fade
  // could not meet.
  EXPECT_LE(rig.machine.Now(), 1'000'000 / 70 + 1);
  for (const DacEntry& entry : rig.console.dac()) {
    EXPECT_EQ(entry, DacEntry{});
  }
  EXPECT_EQ(ScreenText(rig.screen(), 7, 5, 7), "q <ab.>");
  // Esc leaves through the same end of EditField as Enter does, so the cursor is hidden again.
  EXPECT_EQ(rig.console.cursorShape(), kBracketedCursorValues.hidden);
}

TEST(FieldEditor, AltSSavesAndTheNextRedrawUsesTheColoursTheSaveLeft) {
  Rig rig(kShadedLook);
  // Like joinform's save, this one leaves its own colours current: 3 on 5 here.
  rig.variant.save = [&] {
    ++rig.saves;
    rig.console.SetTextColor(3);
    rig.console.SetTextBackground(5);
  };
  // The two keys are scheduled apart so that the redraw after the save is presented while the
  // editor waits for Enter. EditField is called directly to pass 10 on 0, which differs from the
  // colours the save leaves.
  rig.machine.KeysAt(0, {kAltS});
  rig.machine.KeysAt(10, {kEnter});
  rig.machine.captureFrames = true;
  EXPECT_EQ(EditField(rig.console, rig.navigation, rig.variant, "ab", "q", 10, 5, 3, 10, 0), "ab");
  EXPECT_EQ(rig.saves, 1);
  EXPECT_TRUE(rig.navigation.saved);
  EXPECT_FALSE(rig.navigation.pageDone);
  const Screen& afterSave = rig.machine.frames.back().screen;
  // The text is written before the redraw sets any colour, so "ab" takes the save's 3 on 5. The
  // one fill cell and the end mark follow in the field's own 10 on 0.
  EXPECT_EQ(AttributeText(afterSave, 10, 5, 4), "53 53 0A 0A");

  Rig noHook(kBracketedLook);
  // Calling an empty std::function throws, so the editor tests the hook first; saved is set even
  // when there is no hook to run.
  noHook.variant.save = nullptr;
  noHook.Edit("", "q", 10, 5, 3, {kAltS, kEnter});
  EXPECT_TRUE(noHook.navigation.saved);
}

}  // namespace
}  // namespace velmora
