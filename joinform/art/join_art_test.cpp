// What the join form ships: each picture's size, the rows it writes and the cells it leaves to
// the program, the trailing row codes, the banner's lines and the song's layout.
#include "joinform/art/join_art.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/pictures/banner_rules.h"
#include "tools/pictures/picture_rules.h"
#include "tools/songs/song_notation.h"
#include "tools/songs/song_playthrough.h"

namespace velmora {
namespace {

// The bytes after the last code that writes, and how many codes 24 the whole stream holds.
struct RowCodes {
  std::size_t trailing = 0;
  int total = 0;
};
// Steps through the stream code by code. A 24 raises both counts, and a code that writes cells
// sets trailing back to 0; other codes, such as colour changes, leave it alone. Two 24s at the end
// after a character therefore give trailing 2.
RowCodes CountRowCodes(CrunchedImage image) {
  RowCodes codes;
  const auto bytes = image.bytes;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t code = bytes[i];
    // Codes 25 and 26 carry one and two operand bytes. They must be skipped with their code, or an
    // operand of 24 would be counted as a row code.
    const std::size_t size = code == 25 ? 2 : code == 26 ? 3 : 1;
    if (code == 24) {
      ++codes.total;
      ++codes.trailing;
    } else if (code == 25 || code == 26 || code >= 32) {
      codes.trailing = 0;
    }
    i += size;
  }
  return codes;
}

// Row text as characters, for caption checks.
std::string RowText(CrunchedImage image, int row, int first, int last) {
  Screen screen;
  // Cells the picture does not write stay blank, so the checks below can tell free cells from
  // drawn ones.
  screen.cells.fill(ScreenCell{' ', 0});
  UnpackCrunchedImage(screen, image);
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(screen.At(column, row).character);
  }
  return text;
}

TEST(JoinArt, PicturesKeepTheirSizesRowsAndFreeCells) {
  struct Case {
    const char* name;
    CrunchedImage image;
    std::size_t bytes;
    std::size_t trailingRowCodes;
    PictureRules rules;
  };
  // The free cells are where the program writes later: the menu entries fall inside columns 42 to
  // 80 of rows 15 to 23, the page title inside row 15 from column 19, and the closing lines of
  // rows 20 to 23 inside the last two areas. Moving such a text means checking these areas too.
  const Case cases[] = {
      {"JoinIntroImage", JoinIntroImage, 1138, 0, {3, 19, {{16, 30, 19, 19}}}},
      {"JoinMenuImage", JoinMenuImage, 1342, 78, {1, 23, {{42, 80, 15, 23}}}},
      {"JoinPageImage", JoinPageImage, 960, 85, {1, 16, {{19, 80, 15, 16}}}},
      {"JoinClosingImage",
       JoinClosingImage,
       1849,
       0,
       {2, 23, {{61, 80, 20, 22}, {65, 80, 23, 23}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.image.bytes.size(), c.bytes);
    EXPECT_EQ(CheckRules(WrittenCells(c.image), c.rules), "");
    const RowCodes codes = CountRowCodes(c.image);
    EXPECT_EQ(codes.trailing, c.trailingRowCodes);
    if (c.trailingRowCodes > 0) {
      // For the menu picture 100 - 78 = 22 row codes lead from row 1 to row 23, its last drawn
      // row; for the page picture 100 - 85 = 15 lead to row 16.
      EXPECT_EQ(codes.total, 100);  // the position ends on row 101
    }
  }
}

TEST(JoinArt, PicturesCarryTheirCaptionsAndSignature) {
  const std::string menuCaption = RowText(JoinMenuImage, 14, 48, 68);
  EXPECT_NE(menuCaption.find("velmora"), std::string::npos) << menuCaption;
  EXPECT_NE(menuCaption.find("joinform"), std::string::npos) << menuCaption;
  EXPECT_EQ(RowText(JoinMenuImage, 14, 42, 47).find_first_not_of(' '), std::string::npos);
  // Half and full blocks are ruled out along with blanks, so the row must hold some other
  // character than the picture's plain shapes.
  EXPECT_NE(RowText(JoinPageImage, 1, 1, 80).find_first_not_of(" \xDF\xDC\xDB"), std::string::npos);
  EXPECT_NE(RowText(JoinClosingImage, 3, 64, 80).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(RowText(JoinClosingImage, 4, 64, 80).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(RowText(JoinClosingImage, 23, 40, 64).find_first_not_of(' '), std::string::npos);
}

TEST(JoinArt, BannerHasItsLinesAndCharacters) {
  // One length per banner line; the loop runs over the banner's ten lines and indexes this list
  // with them.
  const std::size_t lengths[] = {78, 77, 78, 78, 78, 78, 73, 73, 78, 20};
  for (std::size_t i = 0; i < ApplicationBanner.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(ApplicationBanner[i].size(), lengths[i]);
    for (const char c : ApplicationBanner[i]) {
      // Plain char may be signed, and 171 would then compare as a negative number.
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE((byte >= 32 && byte < 127) || byte == 171 || byte == 172 || byte == 253)
          << int{byte};
    }
  }
  const std::string ninth(ApplicationBanner[8]);
  EXPECT_TRUE(SpacedOut(ninth, "velmora")) << ninth;
}

TEST(JoinArt, SongIsNinePatternsWithAnOrderListThatStaysInside) {
  // An HSC pattern takes 64 rows of 9 channels at 2 bytes, 1,152 in all; nine make 10,368, and the
  // other 1,587 bytes are instruments and order list.
  EXPECT_EQ(JoinSong.size(), 11955u);
  EXPECT_EQ(CheckHscSong({JoinSong.begin(), JoinSong.end()}, 9), "");
}

TEST(JoinArt, SongPlaysItsOrderListThroughAndIsHeard) {
  const Playthrough pass = PlayThrough(JoinSong);
  // An empty text means no fault, so a failing check prints the fault itself.
  EXPECT_EQ(PlaythroughFault(pass), "");
  EXPECT_GT(pass.seconds, 10);
  EXPECT_EQ(LevelFault(pass), "") << "peak " << Dbfs(pass.peak) << ", RMS " << Dbfs(pass.rms);
}

}  // namespace
}  // namespace velmora
