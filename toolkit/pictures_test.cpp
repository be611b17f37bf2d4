// The crunched-picture decoder code by code, its malformed streams, and the row copy.
#include "toolkit/pictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/screen_text.h"

namespace velmora {
namespace {

// A screen of '~' in attribute 0x07, so every cell the decoder writes shows.
Screen MarkedScreen() {
  Screen screen;
  screen.cells.fill(ScreenCell{'~', 0x07});
  // A cursor away from the home position, so that a routine which moved or reset it would be
  // noticed.
  screen.cursorColumn = 33;
  screen.cursorRow = 12;
  return screen;
}

Screen Unpacked(const std::vector<std::uint8_t>& bytes) {
  Screen screen = MarkedScreen();
  // The image is only a view of the vector's bytes, which stay alive for the whole call.
  UnpackCrunchedImage(screen, CrunchedImage{bytes});
  return screen;
}

std::vector<std::uint8_t> Repeated(std::uint8_t byte, std::size_t count) {
  return std::vector<std::uint8_t>(count, byte);
}

TEST(CrunchedImage, DecodesEachCode) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int row;  // the row compared, from column 1
    std::string text;
    std::string attributes;
  };
  // Texts that end in '~' with attribute 07 also check that the cell after the last write was left
  // alone. In the operands case, 25 65 gives 66 blanks and 26 0 66 gives one 'B'; were 65 taken as
  // a character, an 'A' would appear. In the background case, 12 then 17 makes 0x1C, and 23
  // replaces only the background, giving 0x7C.
  const Case cases[] = {
      {"colours, then two rows down", {15, 16, 24, 24, 'A'}, 3, "A~", "0F 07"},
      {"a character before any colour is black on black", {'A', 'B'}, 1, "AB~", "00 00 07"},
      {"background keeps the foreground", {12, 17, 'A', 23, 'B'}, 1, "AB", "1C 7C"},
      {"a blank run of one", {14, 25, 0, 'A'}, 1, " A~", "0E 0E 07"},
      {"a character run",
       {2, 26, 2, 219, 'A'},
       1,
       "\xDB\xDB\xDB"
       "A~",
       "02 02 02 02 07"},
      {"the run operands are not characters",
       {25, 65, 26, 0, 66},
       1,
       std::string(66, ' ') + "B~",
       SameAttribute(0x00, 67) + " 07"},
      {"blink flips and flips back", {27, 'A', 27, 'B'}, 1, "AB", "80 00"},
      {"foreground codes keep blink", {27, 9, 'A'}, 1, "A", "89"},
      {"28 to 31 do nothing and count one byte each", {4, 28, 29, 30, 31, 'A'}, 1, "A~", "04 07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Screen screen = Unpacked(c.bytes);
    const int width = static_cast<int>(c.text.size());
    EXPECT_EQ(ScreenText(screen, 1, c.row, width), c.text);
    EXPECT_EQ(AttributeText(screen, 1, c.row, width), c.attributes);
    EXPECT_EQ(screen.cursorColumn, 33);
    EXPECT_EQ(screen.cursorRow, 12);
  }
}

TEST(CrunchedImage, RowStartAfterAWrap) {
  // 100 x's wrap to row 2; 24 goes to row 2 (below the row start at row 1) and writes y there.
  const Screen screen = Unpacked({26, 99, 'x', 24, 'y'});
  // The run leaves 100 - 80 = 20 x's in row 2; y replaces the first, so 19 remain before the
  // untouched cell.
  EXPECT_EQ(ScreenText(screen, 1, 2, 21), "y" + std::string(19, 'x') + "~");
}

TEST(CrunchedImage, LongRunSpansRows) {
  // The longest run one code can give is 255 + 1 = 256 cells: three full rows of 80 and 16 cells
  // of the fourth.
  const Screen screen = Unpacked({26, 255, 219});
  EXPECT_EQ(
      ScreenText(screen, 1, 1, 80, 3),
      std::string(80, '\xDB') + '\n' + std::string(80, '\xDB') + '\n' + std::string(80, '\xDB'));
  EXPECT_EQ(ScreenText(screen, 1, 4, 17), std::string(16, '\xDB') + "~");
}

TEST(CrunchedImage, WritesNothingForEmptyOrTrailingRowMoves) {
  const Screen untouched = MarkedScreen();
  EXPECT_EQ(Unpacked({}).cells, untouched.cells);
  // A hundred row moves put the position at cell 8000, far past the screen's 2000, yet moving
  // alone touches no cell.
  EXPECT_EQ(Unpacked(Repeated(24, 100)).cells, untouched.cells);
  // A run without its operands at the end of the stream writes nothing.
  EXPECT_EQ(Unpacked({25}).cells, untouched.cells);
  // One operand of the two is there, but the run still has to be dropped whole.
  EXPECT_EQ(Unpacked({26, 5}).cells, untouched.cells);
}

TEST(CrunchedImage, StopsAtTheScreensEnd) {
  // Row 25 full of z; the rest of the run and everything below row 25 is dropped.
  std::vector<std::uint8_t> bytes = Repeated(24, 24);
  // The 24 row moves lead to cell 1920, the start of row 25. Of the 256 z's 80 fit; q and, after
  // two more row moves, the w's start past cell 2000. The int{} around the characters gives the
  // list a single element type, which the loop needs.
  for (const int b : {26, 255, int{'z'}, int{'q'}, 24, 24, 26, 255, int{'w'}}) {
    bytes.push_back(static_cast<std::uint8_t>(b));
  }
  const Screen screen = Unpacked(bytes);
  EXPECT_EQ(ScreenText(screen, 1, 25, 80), std::string(80, 'z'));
  EXPECT_EQ(ScreenText(screen, 1, 24, 80), std::string(80, '~'));
  // The top left cell would be overwritten if the surplus wrapped round to the start of the
  // screen.
  EXPECT_EQ(screen.cells[0].character, '~');
}

TEST(ScreenImage, ReplacesWholeRowsAndLeavesTheRest) {
  for (const int rows : {17, 23, 25}) {
    SCOPED_TRACE(rows);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < rows * kScreenColumns; ++i) {
      // Integer division gives every cell of a row the same letter: 'a' for row 1, 'q' for row 17,
      // 'y' for row 25. A copy shifted by a row would therefore show the wrong letter below.
      bytes.push_back(static_cast<std::uint8_t>('a' + i / kScreenColumns));
      bytes.push_back(0x1E);
    }
    Screen screen = MarkedScreen();
    ShowScreenImage(screen, ScreenImage{bytes});
    EXPECT_EQ(ScreenText(screen, 1, rows, 80), std::string(80, static_cast<char>('a' + rows - 1)));
    EXPECT_EQ(AttributeText(screen, 1, rows, 80), SameAttribute(0x1E, 80));
    // With 25 rows the picture fills the screen and this loop has nothing left to check.
    for (int row = rows + 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(ScreenText(screen, 1, row, 80), std::string(80, '~')) << row;
    }
    EXPECT_EQ(screen.cursorColumn, 33);
  }
}

}  // namespace
}  // namespace velmora
