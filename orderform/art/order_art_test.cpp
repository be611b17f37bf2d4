// What the order form ships: each picture's size, rows and empty cells, the fixed texts of the
// menu prompt and the contact page, the request logo's lines and the song's layout.
#include "orderform/art/order_art.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/pictures/banner_rules.h"
#include "tools/pictures/picture_rules.h"
#include "tools/songs/song_notation.h"
#include "tools/songs/song_playthrough.h"

namespace velmora {
namespace {

// Each cell starts as 'x' on attribute 5Ah, so a cell that the picture leaves unwritten fails the
// row checks and cannot pass for a blank or for expected text.
Screen Shown(ScreenImage image) {
  Screen screen;
  screen.cells.fill(ScreenCell{'x', 0x5A});
  ShowScreenImage(screen, image);
  return screen;
}

TEST(OrderArt, PicturesKeepTheirSizesRowsAndEmptyCells) {
  struct Case {
    const char* name;
    ScreenImage image;
    std::size_t bytes;
    PictureRules rules;
  };
  // The sizes follow from 80 cells of two bytes a row: 23 rows make 23 x 160 = 3680 bytes, 25 make
  // 4000 and 17 make 2720.
  const Case cases[] = {
      {"OrderMenuImage", OrderMenuImage, 3680, {1, 23, {{45, 80, 22, 22}}}},
      {"OrderPageImage", OrderPageImage, 4000, {1, 25, {}}},
      {"OrderClosingImage", OrderClosingImage, 2720, {1, 17, {{1, 18, 17, 17}, {27, 80, 17, 17}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.image.bytes.size(), c.bytes);
    // The result is compared as text, so a failing picture prints the broken rule and not just a
    // false.
    EXPECT_EQ(CheckRules(FilledCells(c.image), c.rules), "");
  }
}

// Cells from `column` on: the text in one colour on black.
void Put(Screen& screen, int column, int row, std::string_view text, int colour) {
  for (const char c : text) {
    screen.At(column++, row) = ScreenCell{static_cast<std::uint8_t>(c), MakeAttribute(colour, 0)};
  }
}

// Compares the cells `first` to `last`, both included. The expected cell picks the rule: where it
// wants a blank, the foreground is free because it cannot be seen; elsewhere character and
// attribute must both match.
void ExpectRow(const Screen& expected, const Screen& actual, int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    SCOPED_TRACE(testing::Message() << "cell " << column << "," << row);
    const ScreenCell want = expected.At(column, row);
    const ScreenCell got = actual.At(column, row);
    if (want.character == ' ') {
      EXPECT_EQ(got.character, ' ');
      EXPECT_EQ(got.attribute & 0xF0, 0);  // a blank on black, whatever its foreground
    } else {
      EXPECT_EQ(got, want);
    }
  }
}

TEST(OrderArt, MenuPromptStandsOnRow23) {
  Screen expected;
  // The three pieces join without a gap: 20 characters from column 9 end at 28, "f1" takes 29-30
  // and " now!" takes 31-35, so each compared cell has been set.
  Put(expected, 9, 23, "for more info press ", 3);
  Put(expected, 29, 23, "f1", 11);
  Put(expected, 31, 23, " now!", 3);
  ExpectRow(expected, Shown(OrderMenuImage), 23, 9, 35);
}

TEST(OrderArt, ContactPageRowsAreExact) {
  Screen expected;
  // Cells that no text below covers must be blank in the page too, such as the whole of row 24.
  expected.cells.fill(ScreenCell{' ', 0x00});
  struct Field {
    int row;
    std::string_view label;
    int labelColumn;
    int open;  // "<" here, "." up to close - 1, ">" at close
    int close;
  };
  const Field fields[] = {
      {16, "handle", 6, 13, 60},
      {17, "groups", 6, 13, 60},
      {18, "email/fido", 2, 13, 66},
      {19, "country", 5, 13, 60},
      {20, "where did you get this velmora release?", 3, 43, 79},
      {21, "why did you choose velmora and not some other group?", 2, 0, 0},
      {22, "1", 2, 4, 80},
      {23, "2", 2, 4, 80},
  };
  for (const Field& f : fields) {
    Put(expected, f.labelColumn, f.row, f.label, 4);
    // An open column of 0 marks a row with a label but no input field.
    if (f.open > 0) {
      // For 13 and 60 this gives "<" at 13, 46 dots at 14-59 and ">" at 60.
      Put(expected, f.open, f.row, "<" + std::string(f.close - f.open - 1, '.') + ">", 8);
    }
  }
  const std::string_view help =
      "[pgup]/[pgdn]-change pages, [up]/[down]-change fields, [esc]-menu, [alt-s]-save";
  bool inside = false;
  for (std::size_t i = 0; i < help.size(); ++i) {
    // True from a "[" up to the character before the next "]". In "[esc]-menu" the letters "esc"
    // get colour 7, while both brackets and "-menu" get 8.
    inside = (inside || help[i] == '[') && help[i] != ']';
    const bool keyName = inside && help[i] != '[';
    Put(expected, static_cast<int>(i) + 1, 25, help.substr(i, 1), keyName ? 7 : 8);
  }
  const Screen page = Shown(OrderPageImage);
  for (int row = 16; row <= 25; ++row) {
    ExpectRow(expected, page, row, 1, 80);
  }
}

TEST(OrderArt, RequestLogoHasItsLines) {
  const std::size_t lengths[] = {47, 68, 70, 74, 78, 79, 78, 79, 79, 70, 69, 68, 63, 46};
  for (std::size_t i = 0; i < RequestLogo.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(RequestLogo[i].size(), lengths[i]);
    for (const char c : RequestLogo[i]) {
      // Bytes from 128 up fail whether char is signed or not: they are either negative or above
      // 126.
      EXPECT_TRUE(c >= 32 && c < 127) << int{c};
    }
  }
  const std::string eleventh(RequestLogo[10]);
  EXPECT_TRUE(SpacedOut(eleventh, "velmora")) << eleventh;
}

TEST(OrderArt, SongIsThreePatternsWithAnOrderListThatStaysInside) {
  EXPECT_EQ(OrderSong.size(), 5043u);
  EXPECT_EQ(CheckHscSong({OrderSong.begin(), OrderSong.end()}, 3), "");
}

TEST(OrderArt, SongPlaysItsOrderListThroughAndIsHeard) {
  const Playthrough pass = PlayThrough(OrderSong);
  EXPECT_EQ(PlaythroughFault(pass), "");
  EXPECT_GT(pass.seconds, 10);
  EXPECT_EQ(LevelFault(pass), "") << "peak " << Dbfs(pass.peak) << ", RMS " << Dbfs(pass.rms);
}

}  // namespace
}  // namespace velmora
