// The picture tools: source layers, the crunched coding at exact lengths (decoded back with the
// toolkit's decoder), screen rows, and the rules a stored picture is checked against.
#include "tools/pictures/picture_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/pictures.h"
#include "tools/pictures/banner_rules.h"
#include "tools/pictures/cp437.h"
#include "tools/pictures/picture_rules.h"
#include "tools/pictures/picture_source.h"

namespace velmora {
namespace {

// Checks with EXPECT because gtest's ASSERT macros need a function returning void. After a parse
// error the test therefore carries on with whatever picture came back.
PictureSource Parse(const std::string& text) {
  const ParsedPicture parsed = ParsePictureSource(text);
  EXPECT_EQ(parsed.error, "");
  return parsed.picture;
}

// A picture with everything the coding treats specially: long runs (over 256 cells), blanks
// with and without colour, characters below 32, blink, full blocks on any background, rows
// left out and a row written only in part.
PictureSource Busy() {
  // Starts from a source with no glyphs, so each row length set below is the whole of what counts
  // as written.
  PictureSource p = Parse("[text]\n\n\n");
  p.cells.fill(ScreenCell{' ', 0x07});
  // Row 7 stays empty between written rows and row 9 stops at column 17. The fill below still puts
  // content in the cells past those lengths, which a crunched picture must leave out and screen
  // rows must keep.
  for (int row = 3; row <= 12; ++row) {
    p.rowLength[row - 1] = row == 7 ? 0 : (row == 9 ? 17 : 80);
  }
  for (int i = 2 * 80; i < 12 * 80; ++i) {
    const int column = i % 80;
    // Columns count from 0 here. The foreground changes at each cell, so each 0x10 becomes a run
    // of one at 3 bytes, since characters below 32 are codes on their own. Blink is set in a
    // single column, which costs one flip to enter and another to leave.
    std::uint8_t c = column < 20 ? 219 : column < 30 ? ' ' : column < 34 ? 0x10 : 'a' + i % 7;
    CellAttribute a = MakeAttribute(i % 16, (i / 80) % 8, column == 40);
    p.cells[i] = ScreenCell{c, a};
  }
  p.rowLength[11] = 80;
  for (int column = 1; column <= 80; ++column) {
    p.At(column, 12) = ScreenCell{177, 0x19};  // a run across the whole row
  }
  return p;
}

// Decodes over a screen filled with a marker cell, so a cell the stream should have skipped shows
// up as soon as it is overwritten. The ASSERTs end this helper, not the test that called it.
void ExpectDecodesTo(const std::vector<std::uint8_t>& bytes, const PictureSource& p) {
  Screen screen;
  screen.cells.fill(ScreenCell{'x', 0x5A});
  UnpackCrunchedImage(screen, CrunchedImage{bytes});
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      SCOPED_TRACE(testing::Message() << "cell " << column << "," << row);
      if (column <= p.rowLength[row - 1]) {
        // Compares by look, since the encoder leaves a blank's foreground and a full block's
        // background at whatever is in force.
        ASSERT_TRUE(LooksSame(p.At(column, row), screen.At(column, row)));
      } else {
        ASSERT_EQ(screen.At(column, row), (ScreenCell{'x', 0x5A}));
      }
    }
  }
}

TEST(PictureEncoder, CrunchedRoundTripsAtEveryLength) {
  const PictureSource busy = Busy();
  // Has no runs: two blanks, then a colour code and a letter twice, make 6 bytes, and the code
  // that steps over row 1 makes 7. All padding must then go into colour codes at the start of row
  // 2.
  const PictureSource one = Parse("[text]\n\n  ab\n[fg]\n\n  c\n");
  for (const PictureSource* p : {&busy, &one}) {
    const std::size_t shortest = ShortestCrunchedLength(*p);
    // Small extras are taken from runs, while 5000 is more than the runs can give up and so
    // reaches the second stage of the padding, over several rounds.
    for (const std::size_t extra : {0, 1, 2, 3, 50, 700, 5000}) {
      SCOPED_TRACE(testing::Message() << "extra " << extra);
      const EncodedPicture encoded = EncodeCrunched(*p, shortest + extra);
      ASSERT_EQ(encoded.error, "");
      EXPECT_EQ(encoded.bytes.size(), shortest + extra);
      ExpectDecodesTo(encoded.bytes, *p);
    }
  }
}

TEST(PictureEncoder, UsesRunsAndKeepsColoursWhereTheyDoNotShow) {
  // 300 blue blocks on a changing background need one colour code and a run per row.
  PictureSource p = Parse("[text]\n");
  p.rowLength[0] = 80;
  for (int i = 0; i < 300; ++i) {
    p.cells[i] = ScreenCell{219, MakeAttribute(1, i % 8)};
    p.rowLength[i / 80] = 80;
  }
  // 300 cells are three rows of 80 and 60 more, but the loop marked row 4 as full. Without this
  // the encoder would also code 20 cells that are not blocks.
  p.rowLength[3] = 60;
  // That makes 16 bytes. If the hidden background counted, each block would differ from its
  // neighbour and no run could form.
  EXPECT_EQ(ShortestCrunchedLength(p), 1u + 4 * 3 + 3);  // colour, four runs, three row codes
}

TEST(PictureEncoder, TrailingRowCodesEndTheStream) {
  // One colour code, four letters, two codes to reach row 3 and 78 trailing codes need 85 bytes.
  // The 15 spare ones become colour codes, 8 before row 1 and 7 before row 3, so the end of the
  // stream is not disturbed.
  const PictureSource p = Parse("[text]\nab\n\ncd\n");
  const EncodedPicture encoded = EncodeCrunched(p, 100, 78);
  ASSERT_EQ(encoded.error, "");
  ASSERT_EQ(encoded.bytes.size(), 100u);
  EXPECT_EQ(std::string(encoded.bytes.end() - 79, encoded.bytes.end()),
            "d" + std::string(78, '\x18'));
  ExpectDecodesTo(encoded.bytes, p);
}

TEST(PictureEncoder, FailsWhenThePictureCannotFit) {
  const PictureSource busy = Busy();
  const std::size_t shortest = ShortestCrunchedLength(busy);
  // One byte under the minimum must fail with no bytes at all, not with a cut stream.
  const EncodedPicture encoded = EncodeCrunched(busy, shortest - 1);
  EXPECT_TRUE(encoded.bytes.empty());
  EXPECT_NE(encoded.error.find("1 too many"), std::string::npos) << encoded.error;
  EXPECT_NE(EncodeCrunched(Parse("[text]\n"), 10).error, "");  // nothing to pad
}

TEST(PictureEncoder, ScreenRowsKeepEveryCellExactly) {
  const PictureSource busy = Busy();
  // 23 rows of 160 bytes are 3680. The pairs are stored raw, so this test compares cells exactly,
  // hidden colours included, and expects rows 24 and 25 to keep the marker.
  const std::vector<std::uint8_t> rows = EncodeScreenRows(busy, 23);
  ASSERT_EQ(rows.size(), 3680u);
  Screen screen;
  screen.cells.fill(ScreenCell{'x', 0x5A});
  ShowScreenImage(screen, ScreenImage{rows});
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(screen.cells[i], i < 23 * 80 ? busy.cells[i] : (ScreenCell{'x', 0x5A})) << i;
  }
}

TEST(PictureSource, ReadsTheThreeLayers) {
  const PictureSource p = Parse("notes are free\n[text]\n\n░█ x\n[fg]\n\nf9\n[bg]\n\n 1  9\n");
  EXPECT_EQ(p.rowLength[0], 0);
  EXPECT_EQ(p.rowLength[1], 5);  // the background layer reaches furthest
  EXPECT_EQ(p.At(1, 2), (ScreenCell{176, 0x0F}));
  EXPECT_EQ(p.At(2, 2), (ScreenCell{219, 0x19}));
  EXPECT_EQ(p.At(4, 2), (ScreenCell{'x', 0x07}));
  // Background digit 9 is 8 + 1: blink over background 1, which with the default foreground 7
  // gives 0x97.
  EXPECT_EQ(p.At(5, 2), (ScreenCell{' ', 0x97}));  // 8-f: blink
  EXPECT_EQ(Parse(WritePictureSource(p)).cells, p.cells);
}

TEST(PictureSource, NamesTheLineAtFault) {
  struct Case {
    std::string source;
    std::string error;
  };
  const Case cases[] = {
      {"[text]\n" + std::string(81, 'a') + "\n", "line 2: the text is wider than 80 columns"},
      {"[text]\na\n[fg]\ng\n", "line 4: 'g' is not a hex digit"},
      {"[text]\n€\n", "line 2: character € at byte 1 has no code page 437 form"},
      {"[text]\nab\xc0\xaf\n", "line 2: byte 3 is not UTF-8"},  // an overlong slash
      {"[text]\n" + std::string(26, '\n') + "a\n", "line 28: a layer has more than 25 rows"},
      {"a\n", "no [text] layer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePictureSource(c.source).error, c.error);
  }
}

TEST(PictureRules, FindsWritesOutsideTheRowsAndOnFreeCells) {
  // Colour 15, down to row 2, an 'a', down two rows, then a blank run whose count byte 39 means 40
  // cells. Row 3 gets nothing, which the first case below accepts.
  const std::vector<std::uint8_t> rowTwoToFour = {15, 24, 'a', 24, 24, 25, 39};  // (1..40,4)
  const CellMask cells = WrittenCells(CrunchedImage{rowTwoToFour});
  struct Case {
    PictureRules rules;
    std::string error;
  };
  // An area is left column, right column, top row, bottom row. Column 41 just clears the blank
  // run, and column 40 hits its last cell.
  const Case cases[] = {
      {{2, 4, {{41, 80, 2, 4}}}, ""},
      {{2, 3, {}}, "writes cell (1,4) outside rows 2-3"},
      {{1, 4, {}}, "writes nothing on row 1"},
      {{2, 4, {{40, 80, 4, 4}}}, "writes cell (40,4), which must stay free"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckRules(cells, c.rules), c.error);
  }
  CellArea area{};
  EXPECT_TRUE(ParseCellArea("16-30:19", area));
  // A single row number stands for both the top and the bottom row.
  EXPECT_EQ(area.bottomRow, 19);
  EXPECT_FALSE(ParseCellArea("16-81:19", area));
}

TEST(BannerRules, FindsTheSpacedOutName) {
  struct Case {
    std::string_view line;
    bool spaced;
  };
  // Uneven gaps and a doubled first letter still count as spaced out; the closed-up name, a
  // missing last letter and a foreign letter in between do not.
  const Case cases[] = {
      {"--[  v   e   l   m   o   r   a  ]--", true},
      {"vv e l m o r a", true},
      {"velmora", false},
      {"v e l m o r", false},
      {"v e l  m o r x a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpacedOut(c.line, "velmora"), c.spaced) << c.line;
  }
}

TEST(Cp437, ReadsTheDrawingGlyphsOfAUtf8Line) {
  // Codes 1 and 127 are controls in ASCII but have glyphs in code page 437, so both directions
  // must map them too.
  const std::vector<std::uint8_t> bytes{223, 220, 219, 176, 177, 178, 171, 172, 253, 1, 127};
  EXPECT_EQ(Cp437OfUtf8Line("▀▄█░▒▓½¼²☺⌂").bytes, bytes);
  EXPECT_EQ(Utf8OfCp437Line(bytes), "▀▄█░▒▓½¼²☺⌂");
}

}  // namespace
}  // namespace velmora
