// The BIOS pairs of the keys the programs read and of their modifier forms, the keypad with
// NumLock on and off, the layout helpers and Alt with keypad digits.
#include "platform/pc_keys/pc_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using enum PcKey;

constexpr PcModifiers kPlain{};
constexpr PcModifiers kShift{.shift = true};
constexpr PcModifiers kCtrl{.ctrl = true};
constexpr PcModifiers kAlt{.alt = true};
constexpr PcModifiers kNumLock{.numLock = true};

TEST(PcKeys, GivesTheBiosPairs) {
  struct Case {
    PcKey key;
    PcModifiers modifiers;
    std::optional<KeyStroke> pair;
  };
  const Case cases[] = {
      {kA, kPlain, KeyStroke{'a', 30}},
      {kA, kShift, KeyStroke{'A', 30}},
      {kS, kAlt, Extended(31)},                          // Alt-S saves
      {kS, {.shift = true, .alt = true}, Extended(31)},  // Alt wins over Shift
      {kY, kCtrl, KeyStroke{25, 21}},                    // Ctrl-Y empties a field
      {kC, kCtrl, KeyStroke{3, 46}},
      {kC, {.ctrl = true, .alt = true}, Extended(46)},  // Alt wins over Ctrl
      {kDigit1, kShift, KeyStroke{'!', 2}},
      {kDigit2, kCtrl, Extended(3)},
      {kDigit3, kCtrl, std::nullopt},
      {kDigit1, kAlt, Extended(120)},
      {kEqual, kAlt, Extended(131)},
      {kSlash, kShift, KeyStroke{'?', 53}},
      {kSpace, kCtrl, KeyStroke{' ', 57}},
      {kEscape, kPlain, KeyStroke{27, 1}},
      {kEnter, kPlain, KeyStroke{13, 28}},
      {kEnter, kCtrl, KeyStroke{10, 28}},
      {kKeypadEnter, kPlain, KeyStroke{13, 28}},
      {kBackspace, kPlain, KeyStroke{8, 14}},
      {kBackspace, kCtrl, KeyStroke{127, 14}},
      {kTab, kPlain, KeyStroke{9, 15}},
      {kTab, kShift, Extended(15)},
      {kF1, kPlain, Extended(59)},
      {kF1, kShift, Extended(84)},
      {kF1, kCtrl, Extended(94)},
      {kF1, kAlt, Extended(104)},    // the field editor folds it onto Up
      {kF10, kCtrl, Extended(103)},  // ... and this onto Home
      {kF11, kPlain, Extended(133)},
      {kF12, kAlt, Extended(140)},
      {kHome, kPlain, Extended(71)},
      {kHome, kShift, Extended(71)},
      {kHome, kCtrl, Extended(119)},
      {kEnd, kPlain, Extended(79)},
      {kPageUp, kPlain, Extended(73)},
      {kPageDown, kPlain, Extended(81)},
      {kUp, kPlain, Extended(72)},
      {kDown, kPlain, Extended(80)},
      {kLeft, kPlain, Extended(75)},
      {kLeft, kCtrl, Extended(115)},
      {kRight, kPlain, Extended(77)},
      {kInsert, kPlain, Extended(82)},
      {kDelete, kPlain, Extended(83)},
      {kPause, kPlain, std::nullopt},
      {kPause, kCtrl, kCtrlBreak},
      // The keypad: cursor keys with NumLock off, digits with it on, Shift turning it round.
      {kKeypad8, kPlain, Extended(72)},
      {kKeypad8, kNumLock, KeyStroke{'8', 72}},
      {kKeypad8, kShift, KeyStroke{'8', 72}},
      {kKeypad8, {.shift = true, .numLock = true}, Extended(72)},
      {kKeypad7, kCtrl, Extended(119)},
      {kKeypad5, kPlain, std::nullopt},
      {kKeypad0, kPlain, Extended(82)},
      {kKeypadDecimal, kPlain, Extended(83)},
      {kKeypadDecimal, kNumLock, KeyStroke{'.', 83}},
      {kKeypad3, kAlt, std::nullopt},  // composes a code instead
      {kKeypadAdd, kPlain, KeyStroke{'+', 78}},
      {kKeypadDivide, kNumLock, KeyStroke{'/', 53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CodeOf(c.key));
    SCOPED_TRACE(testing::Message()
                 << "shift " << c.modifiers.shift << " ctrl " << c.modifiers.ctrl << " alt "
                 << c.modifiers.alt << " num " << c.modifiers.numLock);
    EXPECT_EQ(BiosPair(c.key, c.modifiers), c.pair);
  }
}

TEST(PcKeys, NamesAndTextKeys) {
  for (int i = 0; i < static_cast<int>(kCount); ++i) {
    const auto key = static_cast<PcKey>(i);
    EXPECT_EQ(PcKeyOfCode(CodeOf(key)), key) << CodeOf(key);
  }
  EXPECT_EQ(PcKeyOfCode("KeyS"), kS);
  EXPECT_EQ(PcKeyOfCode("Numpad0"), kKeypad0);
  EXPECT_EQ(PcKeyOfCode("MetaLeft"), std::nullopt);

  EXPECT_TRUE(TypesText(kQ));
  EXPECT_TRUE(TypesText(kSpace));
  EXPECT_TRUE(TypesText(kIntlBackslash));
  EXPECT_FALSE(TypesText(kKeypad1));
  EXPECT_FALSE(TypesText(kEnter));
  EXPECT_EQ(BiosPair(TypedCharacter{0x84, kQuote}), (KeyStroke{0x84, 40}));  // ä, German layout

  EXPECT_EQ(KeyOfUnshifted('s'), kS);
  EXPECT_EQ(KeyOfUnshifted('1'), kDigit1);
  EXPECT_EQ(KeyOfUnshifted('S'), std::nullopt);
}

TEST(PcKeys, TakesCtrlAndAltByThePrintedLetter) {
  struct Case {
    PcKey physical;
    PcModifiers modifiers;
    char32_t printed;
    PcKey key;
  };
  const Case cases[] = {
      {kZ, kCtrl, U'y', kY},               // German: Ctrl-Y is the key marked Y
      {kY, kCtrl, U'Z', kZ},               // a letter may come in upper case
      {kSemicolon, kAlt, U's', kS},        // Dvorak: Alt-S
      {kQ, kCtrl, U'\'', kQuote},          // Dvorak's quote where US has Q
      {kDigit1, kAlt, U'&', kDigit1},      // French: no US key is unshifted '&'
      {kQuote, kCtrl, U'\u00e4', kQuote},  // a character the US layout lacks
      {kZ, kPlain, U'y', kZ},              // without Ctrl and Alt the key is the physical one
      {kZ, kShift, U'y', kZ},
      {kF1, kAlt, U'y', kF1},  // a key that types no text
      {kZ, kCtrl, 0, kZ},      // nothing known of the layout
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintedKey(c.physical, c.modifiers, c.printed), c.key) << CodeOf(c.physical);
  }
}

TEST(PcKeys, FindsTheKeyOfAnExtendedScanCodeAndOfATypedCharacter) {
  // Every extended pair the table gives is found again, and only those.
  int found = 0;
  for (int scan = 0; scan < 256; ++scan) {
    const std::optional<PcKeyPress> press = PressOfExtendedScan(static_cast<std::uint8_t>(scan));
    if (press) {
      EXPECT_EQ(BiosPair(*press), Extended(static_cast<std::uint8_t>(scan))) << scan;
      ++found;
    }
  }
  EXPECT_GT(found, 80);
  EXPECT_EQ(PressOfExtendedScan(31), (PcKeyPress{kS, kAlt}));  // a DoorWay Alt-S, 00 1F
  EXPECT_EQ(PressOfExtendedScan(59), (PcKeyPress{kF1, kPlain}));
  EXPECT_EQ(PressOfExtendedScan(0), std::nullopt);
  EXPECT_EQ(PressOfExtendedScan(200), std::nullopt);

  EXPECT_EQ(KeyTyping('s'), kS);
  EXPECT_EQ(KeyTyping('S'), kS);
  EXPECT_EQ(KeyTyping('!'), kDigit1);
  EXPECT_EQ(KeyTyping('|'), kBackslash);
  EXPECT_EQ(KeyTyping(' '), kSpace);
  EXPECT_EQ(KeyTyping(0x1B), std::nullopt);
  EXPECT_EQ(KeyTyping(0x82), std::nullopt);
  EXPECT_EQ(BiosPair(TypedCharacter{0x82, std::nullopt}), (KeyStroke{0x82, 0}));
}

TEST(PcKeys, AltWithKeypadDigitsTypesACode) {
  struct Case {
    std::vector<int> digits;
    std::optional<KeyStroke> typed;
  };
  const Case cases[] = {
      {{2, 1, 9}, KeyStroke{219, 0}},  // a full block
      {{6, 5}, KeyStroke{'A', 0}},    {{0, 0, 6, 5}, KeyStroke{'A', 0}},
      {{3, 0, 0}, KeyStroke{44, 0}},                       // kept to a byte
      {{0}, KeyStroke{0, 0}},         {{}, std::nullopt},  // Alt pressed and released alone
  };
  AltKeypadCode code;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.digits));
    for (const int digit : c.digits) {
      code.Digit(digit);
    }
    EXPECT_EQ(code.ReleaseAlt(), c.typed);
  }
  std::vector<int> digits;
  for (const PcKey key : {kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6,
                          kKeypad7, kKeypad8, kKeypad9, kKeypadDecimal, kDigit1}) {
    digits.push_back(KeypadDigitOf(key).value_or(-1));
  }
  EXPECT_EQ(digits, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1}));
}

}  // namespace
}  // namespace velmora
