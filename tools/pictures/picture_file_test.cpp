// The art editors' formats: SAUCE records, ANSI art's sequences, .BIN and .XB, their faults,
// and the shipped pictures taken out to .ans and .bin and back.
#include "tools/pictures/picture_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pictures/binary_art.h"
#include "tools/pictures/generated_source.h"

namespace velmora {
namespace {

// Copies the characters as they are, zero bytes included, because a string_view carries its
// length.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

ParsedPicture ReadAnsi(std::string_view text) { return ReadAnsiArt(Bytes(text)); }

// A SAUCE record laid out by hand, field by field, so the reader is checked against the layout
// and not only against our own writer.
std::string HandMadeSauce(std::uint8_t dataType, std::uint8_t fileType, std::uint16_t width,
                          std::uint8_t flags) {
  // The field widths add up to 128 bytes: 7 for the mark and version, 35, 20 and 20 for the padded
  // texts and 8 for the date put the size at offset 90, the types at 94 and 95, the width at 96,
  // the comment count at 104, the flags at 105 and the font name at 106. A change in one padding
  // shifts all that follows.
  std::string record = "SAUCE00";
  record += std::string("a title") + std::string(28, ' ');
  record += std::string("an artist") + std::string(11, ' ');
  record += std::string("a group") + std::string(13, ' ');
  record += "19960412";
  // Built by count, since a literal of zero bytes would be taken as an empty string.
  record += std::string(4, '\0');  // size: unknown
  record += static_cast<char>(dataType);
  record += static_cast<char>(fileType);
  // Low byte first, as SAUCE stores its numbers.
  record += static_cast<char>(width & 0xFF);
  record += static_cast<char>(width >> 8);
  record += std::string(6, '\0');
  record += '\0';  // no comments
  record += static_cast<char>(flags);
  record += std::string("IBM VGA") + std::string(15, '\0');
  // The end-of-text byte stands before the record and is not one of its 128 bytes.
  return "\x1a" + record;
}

// Gives the characters up to the row's written length and leaves the colours out, so a test can
// compare a row with a plain string.
std::string RowText(const PictureSource& picture, int row) {
  std::string text;
  for (int column = 1; column <= picture.rowLength[row - 1]; ++column) {
    text += static_cast<char>(picture.At(column, row).character);
  }
  return text;
}

TEST(Sauce, ReadsTheFieldsWhereTheLayoutPutsThem) {
  const std::vector<std::uint8_t> file = Bytes("text" + HandMadeSauce(1, 1, 40, 0x01));
  const SplitFile split = SplitSauce(file);
  ASSERT_TRUE(split.sauce.has_value());
  // The split takes off the record but leaves the end-of-text byte with the content; the readers
  // must stop there themselves.
  EXPECT_EQ(Text({split.content.begin(), split.content.end()}), "text\x1a");
  EXPECT_EQ(split.sauce->title, "a title");
  EXPECT_EQ(split.sauce->author, "an artist");
  EXPECT_EQ(split.sauce->group, "a group");
  EXPECT_EQ(split.sauce->date, "19960412");
  EXPECT_EQ(split.sauce->width, 40);
  EXPECT_TRUE(split.sauce->iceColours());
  EXPECT_EQ(split.sauce->fontName, "IBM VGA");
  EXPECT_FALSE(SplitSauce(Bytes("no record here")).sauce.has_value());
}

TEST(Sauce, WritesARecordAndCommentsThatReadBack) {
  SauceRecord record;
  record.title = "intro";
  record.author = "skarn";
  record.group = "velmora";
  record.date = "20261224";
  record.width = 80;
  record.rows = 17;
  // The second comment is longer than the 64 bytes a comment line holds, so it must come back cut
  // to 64.
  record.comments = {"first line", std::string(70, 'x')};
  const std::vector<std::uint8_t> trailer = SauceTrailer(record, 1234);
  // End-of-text byte, "COMNT", two comment lines and the record: 1 + 5 + 128 + 128 = 262 bytes.
  ASSERT_EQ(trailer.size(), 1u + 5 + 2 * 64 + 128);
  EXPECT_EQ(trailer[0], 0x1A);
  EXPECT_EQ(Text(trailer).substr(1, 5), "COMNT");
  // Counted from the end, because the comment block in front of the record varies in length. The
  // offsets below are those of the hand-made record.
  const std::size_t at = trailer.size() - 128;
  EXPECT_EQ(Text(trailer).substr(at, 7), "SAUCE00");
  EXPECT_EQ(trailer[at + 90] | (trailer[at + 91] << 8), 1234);
  EXPECT_EQ(trailer[at + 96], 80);
  EXPECT_EQ(trailer[at + 98], 17);
  EXPECT_EQ(trailer[at + 104], 2);

  // The content here is 7 bytes while the record says 1234, so the size read back below is the
  // stored field and not one worked out from the file.
  std::vector<std::uint8_t> file = Bytes("picture");
  file.insert(file.end(), trailer.begin(), trailer.end());
  const SplitFile split = SplitSauce(file);
  ASSERT_TRUE(split.sauce.has_value());
  EXPECT_EQ(split.content.size(), 8u);  // the picture and its end-of-text byte
  EXPECT_EQ(split.sauce->author, "skarn");
  EXPECT_EQ(split.sauce->rows, 17);
  EXPECT_EQ(split.sauce->fileSize, 1234u);
  EXPECT_EQ(split.sauce->comments,
            (std::vector<std::string>{"first line", std::string(64, 'x')}));
}

TEST(AnsiArt, DrawsWithTheColoursAndMovesEditorsWrite) {
  struct Cell {
    int column, row;
    std::uint8_t character;
    CellAttribute attribute;
  };
  struct Case {
    std::string name;
    std::string text;
    std::vector<Cell> cells;
    std::vector<int> rowLengths;  // rows 1, 2, ...
  };
  // Exactly one screen row, which leaves the cursor at the right edge for the wrap cases.
  const std::string full(80, 'x');
  // ANSI and the PC number their colours differently: red is 1 in ANSI and 4 on the PC, blue is 4
  // and 1, yellow 3 and brown 6. So 33;44 gives foreground 6 on background 1, 0x16. Reversed green
  // on red puts 2 behind and 4 in front, and bold adds 8 to the front: 0x2C. A wrap waits for the
  // next glyph, which is why a CR LF after 80 glyphs moves down one row and not two. After the
  // lone LF, row 3 has length 1, so LF also returned to column 1 and E replaced D.
  const Case cases[] = {
      {"default colours", "A", {{1, 1, 'A', 0x07}}, {1}},
      {"bold red", "\x1b[1;31mA", {{1, 1, 'A', 0x0C}}, {1}},
      {"ANSI yellow on blue is PC brown on blue", "\x1b[0;33;44mA", {{1, 1, 'A', 0x16}}, {1}},
      {"reset between", "\x1b[1;32mA\x1b[0mB\x1b[mC",
       {{1, 1, 'A', 0x0A}, {2, 1, 'B', 0x07}, {3, 1, 'C', 0x07}}, {3}},
      {"reversed swaps the colours, bold stays in front", "\x1b[1;7;32;41mA",
       {{1, 1, 'A', 0x2C}}, {1}},
      {"blink", "\x1b[5;36mA", {{1, 1, 'A', 0x83}}, {1}},
      {"cursor right leaves cells untouched", "\x1b[3CX",
       {{1, 1, ' ', 0x07}, {3, 1, ' ', 0x07}, {4, 1, 'X', 0x07}}, {4}},
      {"left and over", "AB\x1b[2DC", {{1, 1, 'C', 0x07}, {2, 1, 'B', 0x07}}, {2}},
      {"up, down, and the edges stop them", "\x1b[2BA\x1b[9AB\x1b[99DC",
       {{1, 3, 'A', 0x07}, {2, 1, 'B', 0x07}, {1, 1, 'C', 0x07}}, {2, 0, 1}},
      {"absolute, both spellings", "\x1b[5;10HY\x1b[2;3fZ\x1b[HW",
       {{10, 5, 'Y', 0x07}, {3, 2, 'Z', 0x07}, {1, 1, 'W', 0x07}}, {1, 3, 0, 0, 10}},
      {"save and restore", "A\x1b[s\x1b[3;3HB\x1b[uC",
       {{1, 1, 'A', 0x07}, {3, 3, 'B', 0x07}, {2, 1, 'C', 0x07}}, {2, 0, 3}},
      {"CR LF and a lone LF", "AB\r\nC\nD\rE",
       {{1, 2, 'C', 0x07}, {1, 3, 'E', 0x07}}, {2, 1, 1}},
      {"a full row wraps once, with or without CR LF", full + "\r\nA\r\n" + full + "B",
       {{1, 2, 'A', 0x07}, {80, 3, 'x', 0x07}, {1, 4, 'B', 0x07}}, {80, 1, 80, 1}},
      {"a colour change at the wrap keeps it", full + "\x1b[31mA", {{1, 2, 'A', 0x04}}, {80, 1}},
      {"ctrl-z ends the text", "A\x1a" "B", {{1, 1, 'A', 0x07}, {2, 1, ' ', 0x07}}, {1}},
      {"blanks in the default colours end no row", "AB   \r\n   ", {}, {2, 0}},
      {"a bright blank does", "AB\x1b[1m ", {{3, 1, ' ', 0x0F}}, {3}},
      {"clear and wrap-on at the start", "X\x1b[2J\x1b[?7hY", {{1, 1, 'Y', 0x07}}, {1}},
      {"glyphs below 32 that are no controls", "\x03\x10\x18\x19",
       {{1, 1, 3, 0x07}, {4, 1, 25, 0x07}}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedPicture parsed = ReadAnsi(c.text);
    ASSERT_EQ(parsed.error, "");
    for (const Cell& cell : c.cells) {
      SCOPED_TRACE(CellName(cell.column, cell.row));
      EXPECT_EQ(parsed.picture.At(cell.column, cell.row), (ScreenCell{cell.character, cell.attribute}));
    }
    for (int row = 1; row <= kScreenRows; ++row) {
      // Rows beyond the list must be empty, so a case also fails when something is drawn lower
      // than it says.
      const int expected = row <= static_cast<int>(c.rowLengths.size()) ? c.rowLengths[row - 1] : 0;
      EXPECT_EQ(parsed.picture.rowLength[row - 1], expected) << "row " << row;
    }
  }
}

TEST(AnsiArt, SauceSetsTheWidthAndICEColours) {
  // At 40 columns the 41st glyph starts row 2.
  const ParsedPicture narrow = ReadAnsi(std::string(41, 'x') + HandMadeSauce(1, 1, 40, 0));
  // The width comes from the record alone; without it the 41 glyphs would fit on row 1.
  ASSERT_EQ(narrow.error, "");
  EXPECT_EQ(narrow.picture.rowLength[0], 40);
  EXPECT_EQ(narrow.picture.rowLength[1], 1);
  // Blink is fine; the same bit as iCE's bright background would show wrongly.
  EXPECT_EQ(ReadAnsi("\x1b[5mA" + HandMadeSauce(1, 1, 80, 0)).error, "");
  // A is byte 0 and the colour sequence takes bytes 1 to 7, so the glyph that shows the bright
  // background is byte 8. The error names the glyph, not the sequence that set the colour.
  EXPECT_EQ(ReadAnsi("A\x1b[5;44mB" + HandMadeSauce(1, 1, 80, 1)).error,
            "byte 8: cell (2,1) has a bright background (iCE colours), which the programs show "
            "as a dark one, blinking");
  EXPECT_EQ(ReadAnsi("A" + HandMadeSauce(1, 1, 132, 0)).error,
            "the SAUCE record makes it 132 columns wide; the screen has 80");
}

TEST(AnsiArt, NamesTheByteOfWhatItCannotShow) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Offsets count from 0. A bad sequence is named by its escape byte, a bad cell by the glyph that
  // draws it: in the row 26 case the first move takes bytes 0 to 7, A is 8, the second move 9 to
  // 15, and Z is 16. The sequences refused here include close relatives of accepted ones, such as
  // ESC[1J beside ESC[2J, so that nothing is dropped in silence.
  const Case cases[] = {
      {"AB\x1b[K", "byte 2: ESC[K is not a sequence these pictures use"},
      {"\x1b[38;5;1mA", "byte 0: ESC[38;5;1m: colour setting 38 is not one these pictures use"},
      {"\x1b[2;3A", "byte 0: ESC[2;3A is not a sequence these pictures use"},
      {"\x1b[?7l", "byte 0: ESC[?7l is not a sequence these pictures use"},
      {"\x1b[1J", "byte 0: ESC[1J is not a sequence these pictures use"},
      {"\x1bX", "byte 0: an escape that does not start a control sequence (ESC [)"},
      {"A\x1b[3", "byte 1: a control sequence that the text ends in"},
      {"A\x1b[3 q", "byte 1: a control sequence with the byte 32 in it"},
      {"A\tB", "byte 1: the control byte 9 (bell, backspace or tab)"},
      {"\x1b[25;80HA\x1b[26;1HZ", "byte 16: draws cell (1,26), below the screen's 25 rows"},
      {std::string(25 * 80, 'x') + "y", "byte 2000: draws cell (1,26), below the screen's 25 rows"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAnsi(c.text).error, c.error);
  }
  // Moving below the screen is fine as long as nothing is drawn there.
  EXPECT_EQ(ReadAnsi(std::string(25 * 80, 'x') + "\r\n\x1b[0m").error, "");
}

TEST(AnsiArt, WritesWhatItReadsBackCellForCell) {
  // Row 1 mixes blink, bold and reversed colours and ends in a bright blank, which counts as
  // written. Row 2 is empty, row 3 fills all 80 columns so the writer meets the wrap, and row 4 is
  // reached by an absolute move.
  ParsedPicture parsed = ReadAnsi(
      "\x1b[1;5;33;41mA\x1b[0;32mB\x1b[7mC\x1b[0m \x1b[1m \r\n\r\n" + std::string(80, '\xdb') +
      "\x1b[4;1H\x1b[44m\xb0\xb1\xb2");
  ASSERT_EQ(parsed.error, "");
  SauceRecord credits;
  credits.title = "test";
  const WrittenArt written = WriteAnsiArt(parsed.picture, credits);
  ASSERT_EQ(written.error, "");
  const ParsedPicture back = ReadAnsiArt(written.bytes);
  ASSERT_EQ(back.error, "");
  // Exact equality, not equality by look: unlike the crunched coding, ANSI text has to keep a
  // blank's foreground as well.
  EXPECT_EQ(back.picture.cells, parsed.picture.cells);
  EXPECT_EQ(back.picture.rowLength, parsed.picture.rowLength);
  const SplitFile split = SplitSauce(written.bytes);
  ASSERT_TRUE(split.sauce.has_value());
  // Three rows of glyphs and the empty row 2 between them; the record counts down to the last
  // written row.
  EXPECT_EQ(split.sauce->rows, 4);
  // The picture blinks, and with the iCE flag set the same bit would be read as a bright
  // background.
  EXPECT_FALSE(split.sauce->iceColours());

  // Written into the text, byte 13 would move the cursor instead of drawing its glyph. A .BIN
  // stores cells as plain pairs, so the error sends the user there.
  parsed.picture.At(2, 1).character = '\r';
  EXPECT_EQ(WriteAnsiArt(parsed.picture, credits).error,
            "cell (2,1) holds byte 13, a control code in ANSI text; export it as .BIN");
}

// Character and attribute alternate, one attribute for the whole text: "AB" with 0x1E becomes 'A',
// 0x1E, 'B', 0x1E. This is the cell layout of .BIN and of an unpacked .XB.
std::string Pairs(std::string_view characters, std::uint8_t attribute) {
  std::string pairs;
  for (char c : characters) {
    pairs += c;
    pairs += static_cast<char>(attribute);
  }
  return pairs;
}

TEST(BinaryText, ReadsRowsOfPairsAtTheWidthSauceGives) {
  // Two glyphs and 78 blanks fill the 80 columns, 160 bytes, the row width used when no record
  // gives another.
  const std::string row1 = Pairs("AB", 0x1E) + Pairs(std::string(78, ' '), 0x07);
  const std::string blank = Pairs(std::string(80, ' '), 0x07);
  const ParsedPicture plain = ReadBinaryText(Bytes(row1 + blank + row1));
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(plain.picture.At(2, 1), (ScreenCell{'B', 0x1E}));
  // Trailing blanks in the default colours 0x07 do not count towards a row's length, so the filler
  // leaves 2 here and 0 on the blank row.
  EXPECT_EQ(plain.picture.rowLength[0], 2);
  EXPECT_EQ(plain.picture.rowLength[1], 0);
  EXPECT_EQ(plain.picture.rowLength[2], 2);

  // 20 x 2 = 40 columns; the record's end-of-text byte is not a cell.
  const ParsedPicture narrow =
      ReadBinaryText(Bytes(Pairs(std::string(40, 'a') + "b", 0x07) + Pairs(std::string(39, ' '), 0x07) +
                           HandMadeSauce(5, 20, 0, 0)));
  ASSERT_EQ(narrow.error, "");
  // 41 glyphs and 39 blanks are 80 cells, two rows at 40 columns, so the last glyph wraps to row
  // 2.
  EXPECT_EQ(RowText(narrow.picture, 1), std::string(40, 'a'));
  EXPECT_EQ(RowText(narrow.picture, 2), "b");

  struct Case {
    std::string file;
    std::string error;
  };
  // A cut row is named by the byte it starts at, 160 after one whole row. The bright cell follows
  // one row and two pairs, 160 + 4 = 164, and its attribute 0x9F has the top bit set while the
  // record's iCE flag is on. A file type of 50 means 100 columns, since the record holds half the
  // width.
  const Case faults[] = {
      {blank + "xy", "byte 160: the last row is cut short (2 of its 160 bytes)"},
      {[&] {
         std::string rows;
         for (int i = 0; i < 26; ++i) rows += blank;
         return rows;
       }(),
       "it has 26 rows; the screen has 25"},
      {blank + Pairs("AB", 0x07) + Pairs("C", 0x9F) + Pairs(std::string(77, ' '), 7) +
           HandMadeSauce(5, 40, 0, 1),
       "byte 164: cell (3,2) has a bright background (iCE colours), which the programs show as "
       "a dark one, blinking"},
      {Pairs(std::string(100, ' '), 7) + HandMadeSauce(5, 50, 0, 0),
       "it is 100 columns wide; the screen has 80"},
  };
  for (const Case& c : faults) {
    EXPECT_EQ(ReadBinaryText(Bytes(c.file)).error, c.error);
  }
}

// A written .BIN carries its own record, so no picture reads back as another: here row 1's
// pairs spell "SAUCE" 128 bytes before the end of its 160, which without a record of its own
// would be taken for one.
TEST(BinaryText, WritesWhatItReadsBackWithItsCredits) {
  PictureSource picture;
  picture.cells.fill(kUntouchedCell);
  // 32 dots and 8 more characters are 40 bytes, which become 20 cells. "SAUCE" thus starts at byte
  // 32 of the row, which is 160 - 128.
  const std::string row = std::string(32, '.') + "SAUCE!xy";
  // Takes two bytes for each cell, the first as character and the second as attribute, so that the
  // written pairs spell the text again.
  for (std::size_t i = 0; i < row.size(); i += 2) {
    picture.At(static_cast<int>(i / 2) + 1, 1) = {static_cast<std::uint8_t>(row[i]),
                                                  static_cast<std::uint8_t>(row[i + 1])};
  }
  // The picture is built by hand, so its length must be set by hand too: 20 cells. The last of
  // them is not a default blank, so the reader arrives at the same length.
  picture.rowLength[0] = static_cast<int>(row.size() / 2);
  SauceRecord credits;
  credits.author = "skarn";
  const std::vector<std::uint8_t> bin = WriteBinaryText(picture, credits);
  const ParsedPicture back = ReadBinaryText(bin);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.picture.cells, picture.cells);
  EXPECT_EQ(back.picture.rowLength, picture.rowLength);
  const SplitFile split = SplitSauce(bin);
  ASSERT_TRUE(split.sauce.has_value());
  EXPECT_EQ(split.sauce->author, "skarn");
  EXPECT_EQ(split.sauce->dataType, SauceRecord::kBinaryText);
  EXPECT_EQ(split.sauce->fileType, 40);  // 80 columns
  // One row of 160 bytes: the rows below the last written one are not stored, and the size leaves
  // out the record itself.
  EXPECT_EQ(split.sauce->fileSize, 160u);
  EXPECT_FALSE(split.sauce->iceColours());
}

// The header is 11 bytes: the mark to byte 4, width at 5, height at 7, font lines at 9, flags at
// 10. The high bytes of both sizes are fixed at 0, so this helper serves sizes up to 255. The
// offsets in the errors below build on these.
std::string XbinHeader(int width, int height, std::uint8_t flags, std::uint8_t fontLines = 0) {
  std::string header = "XBIN\x1a";
  header += static_cast<char>(width);
  header += '\0';
  header += static_cast<char>(height);
  header += '\0';
  // Written even without a font, since the flags must follow at byte 10.
  header += static_cast<char>(fontLines);
  header += static_cast<char>(flags);
  return header;
}

// The sixteen colours of the VGA's text mode, 6 bits each.
std::string StandardPalette() {
  // Each part runs from 0 to 63. Colour 6 breaks the pattern: its green is 21, not 42, which makes
  // it brown instead of dark yellow.
  const std::uint8_t colours[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  std::string palette;
  for (const auto& colour : colours) {
    // The length is given because many of the parts are 0 and would end a C string.
    palette.append(reinterpret_cast<const char*>(colour), 3);
  }
  return palette;
}

TEST(Xbin, ReadsPlainAndPackedImagesAlike) {
  // Row 1: "AB" on blue, then "CCC" in red, then "DE" in grey; row 2: one full block.
  const std::string cells = Pairs("AB", 0x17) + Pairs("CCC", 0x04) + Pairs("DE", 0x07) +
                            Pairs("\xdb", 0x0E) + Pairs("      ", 0x07);
  // Seven columns and two rows take 14 pairs, 28 bytes. No record is involved; the width is the
  // header's.
  const ParsedPicture plain = ReadXbin(Bytes(XbinHeader(7, 2, 0) + cells));
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(RowText(plain.picture, 1), "ABCCCDE");
  EXPECT_EQ(plain.picture.At(4, 1), (ScreenCell{'C', 0x04}));
  EXPECT_EQ(plain.picture.rowLength[1], 1);

  // The same cells in all four kinds of run: pairs, one character with attributes, one
  // attribute with characters, one pair repeated.
  const std::string packed = std::string("\x01") + "A\x17" "B\x17" +  // 00: 2 pairs
                             "\xc2" "C\x04" +                          // 11: 3 x the pair
                             "\x81\x07" "DE" +                         // 10: 2 characters
                             "\x40\xdb\x0e" +                          // 01: 1 attribute
                             "\xc5 \x07";                              // 11: 6 blanks
  // Flag 0x04 marks the image as packed. The top two bits of a run byte give its kind and the
  // lower six its count less one, so 0xC2 is kind 11 with 2 + 1 = 3 cells. The runs make 2 + 3 + 2
  // = 7 cells for row 1 and 1 + 6 = 7 for row 2, so none crosses a row's end.
  const ParsedPicture unpacked = ReadXbin(Bytes(XbinHeader(7, 2, 0x04) + packed));
  ASSERT_EQ(unpacked.error, "");
  EXPECT_EQ(unpacked.picture.cells, plain.picture.cells);
  EXPECT_EQ(unpacked.picture.rowLength, plain.picture.rowLength);

  // A palette that is the standard one is no palette of its own.
  const ParsedPicture withPalette =
      ReadXbin(Bytes(XbinHeader(7, 2, 0x01) + StandardPalette() + cells));
  EXPECT_EQ(withPalette.error, "");
  // The 48 palette bytes sit between the header and the cells; a reader that did not step over
  // them would take them for cells.
  EXPECT_EQ(withPalette.picture.cells, plain.picture.cells);
}

TEST(Xbin, RejectsWhatTheProgramsCannotShowNamingWhere) {
  const std::string cells = Pairs("AB", 0x07);
  std::string ownPalette = StandardPalette();
  // Index 19 is the green part of colour 6. The error gives the start of that colour's entry, 11 +
  // 18 = byte 29, and not the changed byte.
  ownPalette[3 * 6 + 1] = 42;  // a dark yellow for brown
  struct Case {
    std::string file;
    std::string error;
  };
  // Image data starts at byte 11 when there is no palette or font. In the case that ends after 1
  // of 2 cells, the run takes bytes 11 to 13, so the fault is at 14. A font of 16 lines for 256
  // characters is 4096 bytes. The literals are split after a hex escape because a following letter
  // such as A would be read as part of the number, and the one holding a zero byte is given its
  // length.
  const Case cases[] = {
      {"XBIM\x1a" + std::string(20, '\0'), "byte 0: not an XBin file (it does not start with XBIN and 1A)"},
      {XbinHeader(81, 1, 0) + Pairs(std::string(81, ' '), 7), "it is 81 columns wide; the screen has 80"},
      {XbinHeader(2, 26, 0), "it has 26 rows; the screen has 25"},
      {XbinHeader(0, 1, 0), "byte 5: the width is 0"},
      {XbinHeader(2, 1, 0x01) + ownPalette + cells,
       "byte 29: it has its own palette, in which colour 6 is 42,42,0; the programs show "
       "42,21,0: save it with the standard palette"},
      {XbinHeader(2, 1, 0x02, 16) + std::string(4096, '\0') + cells,
       "byte 10: it carries a font of its own (16 lines a character); the programs show the "
       "standard VGA font: save it without one"},
      {XbinHeader(2, 1, 0) + "A", "byte 11: the image needs 4 bytes and the file holds 1"},
      {XbinHeader(2, 1, 0x04) + std::string("\x00" "A", 2), "byte 11: a run of 1 cells that the file ends in"},
      {XbinHeader(2, 1, 0x04) + "\xc2" "A\x07", "byte 11: a run of 3 cells that goes past the image's 2"},
      {XbinHeader(2, 1, 0x04) + "\xc0" "A\x07", "byte 14: the packed image ends after 1 of its 2 cells"},
      {XbinHeader(2, 1, 0x08) + Pairs("A", 0x07) + Pairs("B", 0xC7),
       "byte 13: cell (2,1) has a bright background (iCE colours), which the programs show as "
       "a dark one, blinking"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadXbin(Bytes(c.file)).error, c.error);
  }
}

TEST(PictureFile, PicksTheReaderByTheExtension) {
  // ANSI red is PC colour 4, so each format below can be held to the same cell, 'A' with 0x04.
  const std::string ansi = "\x1b[31mA";
  EXPECT_EQ(ReadPictureFile("art/x.ANS", ansi).picture.At(1, 1), (ScreenCell{'A', 0x04}));
  EXPECT_EQ(ReadPictureFile("art/x.ans", ansi).picture.At(1, 1), (ScreenCell{'A', 0x04}));
  // Needs a full row of 80 pairs: without a record the width is 80, and a shorter row would be
  // refused as cut.
  EXPECT_EQ(ReadPictureFile("x.BIN", Pairs("A", 0x04) + Pairs(std::string(79, ' '), 7))
                .picture.At(1, 1),
            (ScreenCell{'A', 0x04}));
  EXPECT_EQ(ReadPictureFile("x.XB", XbinHeader(1, 1, 0) + Pairs("A", 0x04)).picture.At(1, 1),
            (ScreenCell{'A', 0x04}));
  EXPECT_EQ(ReadPictureFile("x.pic", "[text]\nA\n[fg]\n4\n").picture.At(1, 1),
            (ScreenCell{'A', 0x04}));
  // The extension alone decides, so even an empty file gets this error rather than one about its
  // contents.
  EXPECT_EQ(ReadPictureFile("x.gif", "").error, "a picture must be a .pic, .ans, .bin or .xb file");
  EXPECT_EQ(ReadPictureFile("x.ans", "A" + HandMadeSauce(1, 1, 80, 0)).notes,
            "a title, drawn by an artist of a group.\n");
  EXPECT_EQ(ArtistInNotes(ReadPictureFile("x.ans", "A" + HandMadeSauce(1, 1, 80, 0)).notes),
            "an artist");
  // Here the period ends the name, and in the notes made from a record it is " of "; both ways of
  // closing a name have to work.
  EXPECT_EQ(ArtistInNotes("velmora picture source, drawn by skarn. Three layers"), "skarn");
  EXPECT_EQ(ArtistInNotes("no name here"), "");
}

// Every picture the programs ship, out to the editors' formats and back, comes back the same
// to the cell, and its notes' artist goes into the SAUCE record.
TEST(PictureFile, ShippedPicturesRoundTripThroughAnsiAndBinaryText) {
  const char* const sources[] = {
      "joinform/art/intro.pic",   "joinform/art/menu.pic",  "joinform/art/page.pic",
      "joinform/art/closing.pic", "orderform/art/menu.pic", "orderform/art/page.pic",
      "orderform/art/closing.pic",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    // Found from the source folder given at build time, so the test does not depend on the folder
    // it is run in.
    const std::optional<std::string> text =
        ReadWholeFile(std::string(VELMORA_SOURCE_DIR) + "/" + source);
    ASSERT_TRUE(text.has_value());
    const ParsedPicture original = ReadPictureFile(source, *text);
    ASSERT_EQ(original.error, "");
    SauceRecord credits;
    credits.title = "picture";
    credits.group = "velmora";
    // The credits take the artist from the notes, as picture_convert does, so the name goes from
    // notes to record and back to notes in each trip below.
    credits.author = ArtistInNotes(original.notes);
    EXPECT_EQ(credits.author, "skarn");

    const WrittenArt ansi = WritePictureFile("x.ans", original.picture, original.notes, credits);
    ASSERT_EQ(ansi.error, "");
    const ParsedPicture fromAnsi = ReadPictureFile("x.ans", Text(ansi.bytes));
    ASSERT_EQ(fromAnsi.error, "");
    // Compares the pictures as .pic text, which covers the glyphs and both colour layers in one
    // step and makes a mismatch readable.
    EXPECT_EQ(WritePictureSource(fromAnsi.picture), WritePictureSource(original.picture));
    // These notes were made from the record, so this shows that the artist passed through the .ans
    // file and not just through memory.
    EXPECT_EQ(ArtistInNotes(fromAnsi.notes), "skarn");

    const WrittenArt bin = WritePictureFile("x.bin", original.picture, original.notes, credits);
    ASSERT_EQ(bin.error, "");
    // The made-up name "x.bin" is never opened; it serves only to pick the reader for the bytes in
    // memory.
    const ParsedPicture fromBin = ReadPictureFile("x.bin", Text(bin.bytes));
    ASSERT_EQ(fromBin.error, "");
    EXPECT_EQ(WritePictureSource(fromBin.picture), WritePictureSource(original.picture));
    EXPECT_EQ(ArtistInNotes(fromBin.notes), "skarn");

    // Back to the source file, byte for byte, from either.
    for (const ParsedPicture* back : {&fromAnsi, &fromBin}) {
      // Uses the original notes, because a record keeps just the title, artist and group of them,
      // and the source file could not be matched byte for byte from that.
      const WrittenArt pic = WritePictureFile("x.pic", back->picture, original.notes, credits);
      // Equality with the file on disk also holds each shipped .pic to the exact layout that
      // WritePictureSource produces; a source edited by hand into another layout fails here even
      // if it draws the same picture.
      EXPECT_EQ(Text(pic.bytes), *text);
    }
  }
}

}  // namespace
}  // namespace velmora
