// The application files byte for byte for each role, from a full and from an empty form; the
// note in the corner and the three-second wait of a save; and a failing step of a save ending
// the program with DOS's number while the earlier file stays.
#include "joinform/application_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "joinform/join_look.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_machine.h"
#include "tests/screen_text.h"
#include "toolkit/program_exit.h"

namespace velmora {
namespace {

// Runs ApplicationWriter against a headless machine and host, then compares the stored file text,
// the screen cells, the cursor and the clock. One table of label and answer pairs per role yields
// two expected texts, the full file and the one from an empty form. Each case works on a fresh
// Saver, so file contents and time do not leak between cases. The failure cases first make one
// clean save, because only then is there an earlier file that a broken save could damage.
constexpr std::string_view kBanner[] = {"#1 logo", "#2", "#3", "#4", "#5",
                                        "#6",      "#7", "#8", "#9", "v e l m o r a \xAB\xAC\xFD"};

// Ten banner lines plus the closing empty line make 11 line ends before the first answer. The
// artist's 17 lines bring the total to the 28 writes that the failure cases count with.
std::string BannerPart() {
  std::string text;
  for (const std::string_view line : kBanner) {
    text += std::string(line) + "\r\n";
  }
  return text + "\r\n";
}

// Every answer distinct, one with code page 437 letters, so a misplaced answer shows.
ApplicationForm FilledForm() {
  ApplicationForm f;
  f.handle = "ann";
  f.realName = "Ann Other";
  f.email = "ann@example.test";
  f.age = "19";
  f.phone = "+44 1234";
  // The hex escape stops at the letter l because that is no hex digit; a following a to f would be
  // taken into the number and change the byte.
  f.cityCountry = "K\x94ln, de";
  f.postalCode = "50667";
  f.formats = "ansi, ascii";
  f.drawingMonths = "30";
  f.abbreviation = "ao";
  f.piecesPerMonth = "4";
  f.groupsNow = "none";
  f.groupsBefore = "old crew";
  f.languages = "c, asm";
  f.codingMonths = "12";
  f.vgaIntros = "yes";
  f.boardName = "the board";
  f.node1Number = "+44 5678";
  f.nodes = "2";
  f.onlineSince = "1994";
  f.boardSoftware = "renegade";
  f.boardAffiliations = "some";
  f.callsPerMonth = "300";
  // In capitals and unlike the other answers, so a search for NOWHERE finds this one alone if it
  // slips into a file.
  f.country = "NOWHERE-LAND";
  f.whyLine1 = "because";
  f.whyLine2 = "why not";
  return f;
}

// A line of the expected file is label, answer and CR LF; leaving the answer out gives the same
// line for an empty form.
struct Line {
  std::string_view label;
  std::string_view answer;  // as FilledForm has it
};

struct RoleCase {
  ApplicantRole role;
  std::string_view name;
  std::vector<Line> lines;
};

// The rows stand in file order. A row with neither label nor answer is an empty line, while the
// two reason rows have a single blank as their label, which remains in the file when the reason is
// empty.
const RoleCase kRoleCases[] = {
    {ApplicantRole::kArtist,
     "VEL_ART.APP",
     {{"handle/nick - ", "ann"},
      {"real name - ", "Ann Other"},
      {"email address - ", "ann@example.test"},
      {"age - ", "19"},
      {"phone number - ", "+44 1234"},
      {"city, country - ", "K\x94ln, de"},
      {"post/zipcode - ", "50667"},
      {"", ""},
      {"formats - ", "ansi, ascii"},
      {"time drawing - ", "30"},
      {"currently a member of - ", "none"},
      {"previously a member of - ", "old crew"},
      {"abbreviation - ", "ao"},
      {"pieces of art per month - ", "4"},
      {"why :-", ""},
      {" ", "because"},
      {" ", "why not"}}},
    {ApplicantRole::kCoder,
     "VEL_CODE.APP",
     {{"handle/nick - ", "ann"},
      {"real name - ", "Ann Other"},
      {"email address - ", "ann@example.test"},
      {"age - ", "19"},
      {"phone number - ", "+44 1234"},
      {"city, country - ", "K\x94ln, de"},
      {"post/ziupcode - ", "50667"},
      {"", ""},
      {"languages they code in - ", "c, asm"},
      {"time coding - ", "12"},
      {"do vga intros? - ", "yes"},
      {"currently a member of - ", "none"},
      {"previously a member of - ", "old crew"},
      {"why join us :-", ""},
      {" ", "because"},
      {" ", "why not"}}},
    {ApplicantRole::kDistro,
     "VEL_DIST.APP",
     {{"handle/nick - ", "ann"},
      {"real name - ", "Ann Other"},
      {"email address - ", "ann@example.test"},
      {"age - ", "19"},
      {"phone number - ", "+44 1234"},
      {"city, country - ", "K\x94ln, de"},
      {"post/ziupcode - ", "50667"},
      {"", ""},
      {"board name - ", "the board"},
      {"node1 number - ", "+44 5678"},
      {"nodes - ", "2"},
      {"online since - ", "1994"},
      {"board s/w - ", "renegade"},
      {"board affils - ", "some"},
      {"calls/month - ", "300"},
      {"why join us :-", ""},
      {" ", "because"},
      {" ", "why not"}}},
};

// Members are built in the order they are declared, so machine and host must stand before the
// console and writer that refer to them. The lambda holds this object's address; a copied or moved
// Saver would count its song stops in the old object.
struct Saver {
  HeadlessMachine machine;
  HeadlessHost host;
  Console console{machine, kJoinCursorValues};
  int songStops = 0;
  ApplicationWriter writer{console, host, kBanner, [this] { ++songStops; }};
};

TEST(ApplicationFile, WritesTheRolesLinesUnderTheBanner) {
  for (const RoleCase& c : kRoleCases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(ApplicationFileName(c.role), c.name);
    // Both expected texts grow side by side from the same rows, so a changed label has to be
    // edited in one place only.
    std::string filled = BannerPart();
    std::string empty = BannerPart();
    for (const Line& line : c.lines) {
      filled += std::string(line.label) + std::string(line.answer) + "\r\n";
      empty += std::string(line.label) + "\r\n";  // labels alone, reason lines one blank
    }
    Saver saver;
    saver.writer.SaveApplication(c.role, FilledForm());
    EXPECT_EQ(saver.host.FileText(std::string(c.name)), filled);
    EXPECT_EQ(saver.host.FileText(std::string(c.name)).find("NOWHERE"), std::string::npos);

    // Saves again through the same writer and host. The empty form gives a shorter text, so
    // leftovers of the filled file would show at the end.
    saver.writer.SaveApplication(c.role, ApplicationForm{});
    EXPECT_EQ(saver.host.FileText(std::string(c.name)), empty) << "replaced, not appended to";
    EXPECT_EQ(saver.host.files.size(), 1u);
  }
  // The loop above compares the writer with the table only; a line missing from both would go
  // unnoticed. These counts pin the table itself.
  EXPECT_EQ(kRoleCases[0].lines.size(), 17u);
  EXPECT_EQ(kRoleCases[1].lines.size(), 16u);
  EXPECT_EQ(kRoleCases[2].lines.size(), 18u);
}

TEST(ApplicationFile, AFullReasonLineIsWrittenAfterOneBlank) {
  Saver saver;
  ApplicationForm form;
  // 72 is the length of a reason field on page 3, so this is the longest reason a user can enter
  // there. With the blank and CR LF the file's last line takes 75 bytes.
  form.whyLine2 = std::string(72, 'w');
  saver.writer.SaveApplication(ApplicantRole::kCoder, form);
  const std::string text = saver.host.FileText("VEL_CODE.APP");
  const std::string last = " " + std::string(72, 'w') + "\r\n";
  // Must stop the test here: with a shorter text the unsigned subtraction below would wrap round
  // and substr would throw.
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(ApplicationFile, ShowsSavingForThreeSecondsThenDone) {
  Saver saver;
  saver.machine.captureFrames = true;
  // Sets 8 on 7 and a shown cursor by hand, the state the save is expected to leave behind as
  // well.
  saver.console.SetTextColor(8);
  saver.console.SetTextBackground(7);
  saver.console.RestoreCursor();
  saver.writer.SaveApplication(ApplicantRole::kArtist, ApplicationForm{});

  ASSERT_EQ(saver.machine.frames.size(), 1u);
  const CapturedFrame& waiting = saver.machine.frames[0];
  // The frame carries time 0 and the clock later reads 3,000,000 microseconds, so the note was on
  // screen before the wait and not after it.
  EXPECT_EQ(waiting.time, 0);
  EXPECT_EQ(ScreenText(waiting.screen, 71, 1, 9), "saving...");
  EXPECT_EQ(AttributeText(waiting.screen, 71, 1, 9), SameAttribute(0x0F, 9));
  EXPECT_TRUE(waiting.cursor.Hidden());

  const Screen& after = saver.console.screen();
  EXPECT_EQ(saver.machine.Now(), 3'000'000);
  // Two leading blanks bring this to nine characters, the length of "saving...", so the new note
  // covers the old one in columns 71 to 79.
  EXPECT_EQ(ScreenText(after, 71, 1, 9), "  done...");
  EXPECT_EQ(AttributeText(after, 71, 1, 9), SameAttribute(0x08, 9));
  // The attribute byte holds the background in its high half: 7 * 16 + 8 = 0x78. The note's own
  // 0x08 is colour 8 on black.
  EXPECT_EQ(after.attribute, 0x78) << "the join form's field colours, 8 on 7";
  EXPECT_EQ(saver.console.cursorShape(), kJoinCursorValues.visible);
  EXPECT_EQ(saver.songStops, 0);
}

TEST(ApplicationFile, ARoleOutsideTheThreeWritesNothing) {
  Saver saver;
  const Screen before = saver.console.screen();
  // The form is filled so that a stray write would have something to put into a file.
  saver.writer.SaveApplication(ApplicantRole::kNone, FilledForm());
  EXPECT_TRUE(saver.host.files.empty());
  EXPECT_EQ(saver.console.screen().cells, before.cells);
  EXPECT_EQ(saver.machine.Now(), 0);
}

TEST(ApplicationFile, AFailedStepStopsTheSongAndEndsTheProgram) {
  struct Case {
    std::optional<int> createError;
    // Counting on from the first save, 28 + 1 is the first banner line, 28 + 12 the handle line
    // right after the banner's empty line, and 28 + 28 the last reason line. With 0 no write
    // fails, which the close case relies on.
    int failingWrite;  // counted over both saves; the first save makes 28 writes
    std::optional<int> closeError;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {5, 0, {}, 5, "Runtime error 5 at create VEL_ART.APP."},
      {150, 0, {}, 150, "Runtime error 150 at create VEL_ART.APP."},
      {{}, 28 + 1, {}, 101, "Runtime error 101 at write VEL_ART.APP line 1."},
      {{}, 28 + 12, {}, 101, "Runtime error 101 at write VEL_ART.APP line 12."},
      {{}, 28 + 28, {}, 101, "Runtime error 101 at write VEL_ART.APP line 28."},
      {{}, 0, 101, 101, "Runtime error 101 at close VEL_ART.APP."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Saver saver;
    // The first save uses an empty form and the second a filled one, so the two texts differ and a
    // partly replaced file cannot pass for the earlier one.
    saver.writer.SaveApplication(ApplicantRole::kArtist, ApplicationForm{});
    const std::string earlier = saver.host.FileText("VEL_ART.APP");
    const Micros before = saver.machine.Now();

    // Set only now, after the clean save, so that the create and close errors hit the second save.
    saver.host.failCreateWith = c.createError;
    saver.host.failWriteNumber = c.failingWrite;
    saver.host.failCloseWith = c.closeError;
    try {
      saver.writer.SaveApplication(ApplicantRole::kArtist, FilledForm());
      // Reached only if no exception came; without this line a save that ignores the error would
      // skip the checks in the handler unnoticed.
      ADD_FAILURE() << "the save returned";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.code, c.code);
      EXPECT_EQ(exit.consoleLine, c.line);
      EXPECT_EQ(exit.signal, 0);
    }
    // Exactly one stop over both saves: the successful one leaves the song playing.
    EXPECT_EQ(saver.songStops, 1);
    EXPECT_EQ(saver.host.FileText("VEL_ART.APP"), earlier);
    EXPECT_EQ(ScreenText(saver.console.screen(), 71, 1, 9), "saving...") << "no done note";
    EXPECT_EQ(saver.machine.Now(), before) << "no wait after a failure";
    EXPECT_EQ(saver.machine.last.screen.cells, saver.console.screen().cells)
        << "the screen as it stands is shown before the program ends";
  }
}

}  // namespace
}  // namespace velmora
