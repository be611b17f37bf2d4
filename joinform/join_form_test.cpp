// Whole joinform sessions on the headless machine: key scripts in stages, the screen each time
// the program waits for the next stage, the files saved, the pacing on the virtual clock and
// the exit; the seven pages' layouts; saves that fail on a real directory.
#include "joinform/join_form.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "contact_address.h"
#include "joinform/application_pages.h"
#include "joinform/art/join_art.h"
#include "joinform/join_look.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/key_script.h"
#include "platform/host/failing_file_calls.h"
#include "platform/host/ordinary_user.h"
#include "platform/host/real_host.h"
#include "platform/host/scratch_directory.h"
#include "tests/fake_music_kit.h"
#include "tests/screen_text.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A misspelt key name only records a test failure here; the keys that were parsed are still
// returned, so the session runs on and may fail in further places.
std::vector<KeyStroke> Keys(std::string_view script) {
  const KeyScript parsed = ParseKeyScript(script);
  EXPECT_TRUE(parsed.Valid()) << "no key {" << parsed.unknownName << "}";
  return parsed.keys;
}

// The moment the program waits for a key with nothing queued.
struct Rest {
  // Absolute virtual time: a session started at a later clock has to subtract its start.
  Micros time;
  CapturedFrame frame;
  // Filled from the in-memory host only. A session run on a caller's host leaves it empty.
  std::map<std::string, std::string> files;
};

// Hands the program the next stage of keys each time it has used up the last one and waits; a
// type-ahead is queued before the program starts. Waits with a deadline run on the virtual clock.
class StagedMachine : public Machine {
 public:
  explicit StagedMachine(Micros start = 0) : inner(start) {}
  void Present(const Screen& screen, const Dac& dac, CursorShape cursor) override {
    inner.Present(screen, dac, cursor);
  }
  Micros Now() override { return inner.Now(); }
  // Type-ahead goes in on the first call, whatever its deadline, and is then cleared so that it is
  // queued once. A wait with a deadline goes on to the inner machine and uses up no stage; only a
  // wait without one does.
  void Pump(KeyQueue& keys, Micros deadline) override {
    for (const KeyStroke key : typeAhead) {
      keys.Push(key);
    }
    typeAhead.clear();
    if (deadline != kForever) {
      inner.Pump(keys, deadline);
      return;
    }
    // The observer runs before the next stage is queued, so rest i shows the result of stages 0 to
    // i-1. It also runs before the throw, so a program that waits once too often still leaves a
    // record of that extra rest.
    onRest();
    if (next_ == stages.size()) {
      throw ScriptEnded(Now());
    }
    for (const KeyStroke key : stages[next_++]) {
      keys.Push(key);
    }
  }

  HeadlessMachine inner;
  std::vector<KeyStroke> typeAhead;
  std::vector<std::vector<KeyStroke>> stages;
  // Starts as a do-nothing function because Pump calls it without a check, and calling an empty
  // std::function throws.
  std::function<void()> onRest = [] {};

 private:
  std::size_t next_ = 0;
};

// One program run with its collaborators. The machine is declared before the music kit and the
// console because both are built from it, and members are initialised in the order of their
// declaration.
class Session {
 public:
  explicit Session(const std::vector<std::string>& stages, std::string_view typeAhead = "",
                   Micros start = 0)
      : machine(start) {
    for (const std::string& stage : stages) {
      machine.stages.push_back(Keys(stage));
    }
    machine.typeAhead = Keys(typeAhead);
  }

  // Runs the program to its end on the given host (the in-memory one by default).
  ProgramExit Run(Host* host = nullptr) {
    Host& used = host ? *host : headlessHost;
    // Installed before the form runs so that the first wait is recorded too. Both the frame and
    // the file map are copied, which lets a test compare a file as it stood between two saves.
    machine.onRest = [&] {
      rests.push_back(Rest{machine.Now(), machine.inner.last,
                           host ? std::map<std::string, std::string>{} : headlessHost.files});
    };
    JoinForm form(console, used, music);
    return form.Run();
  }

  const CapturedFrame& Final() const { return machine.inner.last; }

  StagedMachine machine;
  HeadlessHost headlessHost;
  FakeMusicKit music{machine};
  Console console{machine, kJoinCursorValues};
  std::vector<Rest> rests;
};

// Lines of an application file after the banner and its empty line, 1-based.
std::string FileLine(const std::string& file, int line) {
  // Splits at CR LF pairs; text after the last pair is not counted as a line. A line past the end
  // gives a readable placeholder instead of an index out of range, so the comparison fails with a
  // clear message.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  const std::size_t index = 10 + line;
  return index < lines.size() ? lines[index] : "<no line " + std::to_string(line) + ">";
}

// Builds a whole expected file, so a comparison with it covers the banner, the line ends and
// anything extra at the end as well as the answers.
std::string ApplicationText(const std::vector<std::string>& roleLines) {
  std::string text;
  for (const std::string_view line : ApplicationBanner) {
    text += std::string(line) + "\r\n";
  }
  text += "\r\n";
  for (const std::string& line : roleLines) {
    text += line + "\r\n";
  }
  return text;
}

// The same value as kAny, but the two never meet: this one goes in a rest field, the other in an
// attribute field.
constexpr int kFinal = -1;  // the screen the program ends on
constexpr int kAny = -1;    // an attribute left unchecked

// Text expected at a 1-based column and row. The attribute is a text-mode byte with the background
// in the high digit and the foreground in the low one: 0x78 is dark grey on light grey.
struct Look {
  int rest;
  int column;
  int row;
  std::string text;
  int attribute = kAny;
};

struct CursorAt {
  int rest;
  int column;
  int row;
};

// The rest must be a real index, not kFinal, because the file maps are kept per rest. The line
// counts as in FileLine.
struct FileLineAt {
  int rest;
  std::string name;
  int line;
  std::string text;
};

// The empty shaded bar of a field 26 cells long, such as "handle/nick".
const std::string kBar26(26, '\xB0');
const std::string kBlankRow(80, ' ');
const std::string kQuestion = "why do you want to join velmora, etc? (2 lines)";
// 75 typed characters, three more than the reason line takes (varied: the keyboard keeps no
// more than 15 copies of one key in a row).
const std::string kLongReason = [] {
  // The phrase has 15 characters, so five rounds give exactly 75. The 72 that fit end in "demo"
  // and the last three, "s! ", are refused.
  std::string text;
  while (text.size() < 75) {
    text += "we make demos! ";
  }
  return text.substr(0, 75);
}();
const std::string kHelpLine =
    "[pgup]/[pgdn]-change pages, [up]/[down]-change fields, [esc]-menu, [alt-s]-save";

// The chosen entry is light green (0x0A) and the other two are cyan (0x03).
const std::vector<Look> kMenuOnArtist(int rest) {
  return {{rest, 53, 18, "a r t i s t", 0x0A},
          {rest, 54, 20, "c o d e r", 0x03},
          {rest, 53, 22, "d i s t r o", 0x03}};
}

// Each line of the message ends in column 80, for example 64 + 17 - 1. The credit shares row 24
// with the last line and fills columns 3 to 20.
std::vector<Look> UnsavedClosing() {
  return {{kFinal, 64, 20, "yeah thats right,", 0x08},
          {kFinal, 61, 21, "run the joinform but", 0x08},
          {kFinal, 69, 22, "don't apply.", 0x08},
          {kFinal, 72, 23, "maybe you", 0x08},
          {kFinal, 36, 24, "forgot to save the app? (alt-s while editing)", 0x08},
          {kFinal, 3, 24, "all code by vorthi", 0x08}};
}

// These message lines end in column 79, one short of the unsaved block. The last one's column is
// worked out from the length of the address, so a different address moves its start and not its
// end.
std::vector<Look> SavedClosing() {
  const std::string last = "yer work and send it to " + std::string(ContactAddress);
  return {{kFinal, 63, 20, "thanx for filling", 0x08},
          {kFinal, 61, 21, "the app, now please", 0x08},
          {kFinal, 69, 22, "zip up some", 0x08},
          {kFinal, 70, 23, "samples of", 0x08},
          {kFinal, 80 - static_cast<int>(last.size()), 24, last, 0x08},
          {kFinal, 3, 24, "all code by vorthi", 0x08}};
}

// The callers name T explicitly, since it can't be deduced from nested braces.
template <typename T>
std::vector<T> Join(std::vector<std::vector<T>> parts) {
  std::vector<T> all;
  for (auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

struct SessionCase {
  std::string name;
  std::vector<std::string> stages;  // stage i is handed over at rest i
  std::vector<Look> looks;
  std::vector<CursorAt> cursors;
  std::vector<FileLineAt> fileLines;
  std::vector<std::string> filesAtEnd;
};

// In the scripts that start with two Enters, rest 0 is the opening screen, rest 1 the role menu
// and rest 2 the first form page. In the one-save case Alt-S straight after "ann" writes an empty
// handle, so the file at rest 3 has "handle/nick - ". The Enter of the next stage stores the text
// and moves to "real name", and the second Alt-S gives "handle/nick - ann" at rest 4. A closing
// "{esc}{esc}" leaves the form with the first key and the menu with the second.
const SessionCase kSessionCases[] = {
    {"EscBeforeAnyVisitShowsTheUnsavedBlock",
     {"{enter}", "{esc}"},
     Join<Look>({{{0, 16, 19, "v e l m o r a !", 0x08}}, kMenuOnArtist(1), UnsavedClosing()}),
     {{kFinal, 1, 24}},
     {},
     {}},
    {"OneSaveSelectsTheThanksBlockAndAltSSavesTheEarlierText",
     {"{enter}", "{enter}", "ann{alt-s}", "{enter}{alt-s}", "{esc}", "{down}{enter}", "x{esc}",
      "{esc}"},
     Join<Look>({{{2, 37, 15, "general info (screen 1)", 0x08},
                  {2, 1, 25, kHelpLine, 0x08},
                  {2, 3, 18, "handle/nick", 0x02},
                  {2, 15, 18, kBar26, 0x78},
                  {2, 41, 18, "\xB2", 0x08},
                  {3, 71, 1, "  done...", 0x08},
                  {3, 15, 18, "ann", 0x78},
                  {6, 15, 18, "ann", 0x78},
                  {7, 53, 18, "a r t i s t", 0x03},
                  {7, 54, 20, "c o d e r", 0x0A}},
                 kMenuOnArtist(5),
                 SavedClosing()}),
     // Esc in "real name" makes the next visit start there, for another role too.
     {{2, 15, 18}, {3, 18, 18}, {4, 15, 20}, {6, 15, 20}, {kFinal, 1, 24}},
     {{3, "VEL_ART.APP", 1, "handle/nick - "}, {4, "VEL_ART.APP", 1, "handle/nick - ann"}},
     {"VEL_ART.APP"}},
    {"TheMenuWrapsAndTheOpeningAndMenuIgnoreOtherKeys",
     {"a{down}{f1}{esc}\x03{enter}", "{up}", "{down}", "{down}{down}", "{down}x{left}{f1}\x03",
      "{esc}"},
     Join<Look>({kMenuOnArtist(1),
                 {{2, 53, 22, "d i s t r o", 0x0A}, {2, 53, 18, "a r t i s t", 0x03}},
                 kMenuOnArtist(3),
                 {{4, 53, 22, "d i s t r o", 0x0A}, {4, 54, 20, "c o d e r", 0x03}},
                 kMenuOnArtist(5),
                 UnsavedClosing()}),
     {},
     {},
     {}},
    {"AnswersSurviveRoleChanges",
     {"{enter}", "{enter}", "ann{pgdn}", "pix{enter}{enter}now{enter}before{esc}", "{down}{enter}",
      "{pgdn}{pgdn}", "{esc}{esc}"},
     {{3, 37, 15, "artist (screen 2)      ", 0x08},
      {3, 1, 18, kBlankRow},
      {3, 1, 20, kBlankRow},
      {3, 4, 17, "what format(s) are you skilled in?", 0x02},
      {5, 15, 18, "ann", 0x78},
      {6, 37, 15, "coder (screen 3)       ", 0x08},
      {6, 39, 17, "now", 0x78},
      {6, 42, 19, "before", 0x78},
      {6, 5, 21, kQuestion, 0x08},
      {6, 5, 17, "what groups are you in right now?", 0x02}},
     // Esc on field 4 of page 2: the coder's page 1 starts on field 4, "age".
     {{3, 39, 17}, {5, 49, 18}, {6, 42, 17}},
     {},
     {}},
    {"PgUpFromField3OfPage2LandsOnEmailAddress",
     {"{enter}", "{enter}", "{pgdn}{down}{down}{pgup}x", "{esc}{esc}"},
     {{3, 37, 15, "general info (screen 1)", 0x08},
      {3, 1, 22, "email address", 0x02},
      {3, 15, 22, "x", 0x78},
      {3, 1, 17, kBlankRow},
      {3, 1, 21, kBlankRow},
      {3, 1, 23, kBlankRow}},
     {{3, 16, 22}},
     {},
     {}},
    {"FieldsStopAtTheEndsOfAPageAndPagesAtTheEndsOfTheForm",
     {"{enter}", "{enter}", "{up}", "{enter}{enter}{enter}1234", "{down}{down}{down}{enter}{pgup}",
      "{pgdn}{pgdn}{pgdn}{down}{down}{down}{enter}", "{esc}{esc}"},
     {{3, 3, 18, "handle/nick", 0x02},
      {4, 45, 18, "age", 0x02},
      {4, 49, 18, "123", 0x78},
      {4, 1, 22, "email address", 0x08},
      {5, 45, 22, "postalcode/zipcode", 0x02},
      {6, 37, 15, "artist (screen 3)", 0x08},
      {6, 5, 21, kQuestion, 0x02}},
     {{3, 15, 18}, {4, 52, 18}, {5, 64, 22}, {6, 5, 24}},
     {},
     {}},
    {"AFullReasonLineIsSavedAsSeventyThreeCharacters",
     {"{enter}", "{enter}", "{pgdn}{pgdn}{down}{down}" + kLongReason + "{enter}{alt-s}",
      "{esc}{esc}"},
     Join<Look>({{{3, 5, 23, kLongReason.substr(0, 72), 0x78}, {3, 77, 23, "\xB2", 0x08}},
                 SavedClosing()}),
     {{3, 5, 24}},
     {{3, "VEL_ART.APP", 16, " " + kLongReason.substr(0, 72)}, {3, "VEL_ART.APP", 17, " "}},
     {"VEL_ART.APP"}},
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the bytes of the struct.
void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class JoinSession : public testing::TestWithParam<SessionCase> {};

TEST_P(JoinSession, ShowsSavesAndEnds) {
  const SessionCase& c = GetParam();
  Session session(c.stages);
  const ProgramExit exit = session.Run();
  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(exit.consoleLine, "");
  // A normal end fades the song before stopping it; the failed saves further down stop it without
  // a fade.
  EXPECT_EQ(session.music.Names(),
            (std::vector<std::string>{"StartSong", "FadeOutSong", "StopSong"}));
  // Too few rests mean that the program ended with stages left over, too many that it waited
  // beyond the script. The checks below index by rest, so the test stops here on a mismatch.
  ASSERT_EQ(session.rests.size(), c.stages.size()) << "every stage was used, none was left over";

  const auto frameAt = [&](int rest) -> const CapturedFrame& {
    return rest == kFinal ? session.Final() : session.rests.at(rest).frame;
  };
  for (const Look& look : c.looks) {
    SCOPED_TRACE("rest " + std::to_string(look.rest) + " at (" + std::to_string(look.column) + "," +
                 std::to_string(look.row) + ")");
    const Screen& screen = frameAt(look.rest).screen;
    const int width = static_cast<int>(look.text.size());
    EXPECT_EQ(ScreenText(screen, look.column, look.row, width), look.text);
    // With kAny only the characters are compared.
    if (look.attribute != kAny) {
      EXPECT_EQ(AttributeText(screen, look.column, look.row, width),
                SameAttribute(static_cast<CellAttribute>(look.attribute), width));
    }
  }
  for (const CursorAt& at : c.cursors) {
    SCOPED_TRACE("cursor at rest " + std::to_string(at.rest));
    const CapturedFrame& frame = frameAt(at.rest);
    EXPECT_EQ(frame.screen.cursorColumn, at.column);
    EXPECT_EQ(frame.screen.cursorRow, at.row);
    EXPECT_FALSE(frame.cursor.Hidden());
  }
  for (const FileLineAt& at : c.fileLines) {
    SCOPED_TRACE(at.name + " line " + std::to_string(at.line) + " at rest " +
                 std::to_string(at.rest));
    const auto& files = session.rests.at(at.rest).files;
    // Asserted rather than expected, because at() on the next line would throw for a missing name.
    ASSERT_TRUE(files.contains(at.name));
    EXPECT_EQ(FileLine(files.at(at.name), at.line), at.text);
  }
  // The full list of names is compared, so a file left behind by a save fails the test as well as
  // a missing one.
  std::vector<std::string> names;
  for (const auto& [name, text] : session.headlessHost.files) {
    names.push_back(name);
  }
  EXPECT_EQ(names, c.filesAtEnd);
  EXPECT_EQ(session.Final().cursor, kJoinCursorValues.visible);
  EXPECT_EQ(session.Final().dac, StandardDac()) << "the user's palette at the end";
}

INSTANTIATE_TEST_SUITE_P(Scripts, JoinSession, testing::ValuesIn(kSessionCases),
                         [](const testing::TestParamInfo<SessionCase>& info) {
                           // The case name becomes part of the test's name, so it has to be unique
                           // and made of letters and digits only.
                           return info.param.name;
                         });

TEST(JoinForm, SavesOfTwoRolesStandSideBySide) {
  // Two PgDn reach page 3 and two Downs its first reason line; the Enter after "why" stores it
  // before Alt-S writes the file. The coder's visit types nothing, so "ann" and "why" in its file
  // can only come from answers the roles share.
  Session session({"{enter}", "{enter}ann{pgdn}{pgdn}{down}{down}why{enter}{alt-s}{esc}",
                   "{down}{enter}{alt-s}{esc}{esc}"});
  ASSERT_EQ(session.Run().code, 0);
  EXPECT_EQ(
      session.headlessHost.FileText("VEL_ART.APP"),
      ApplicationText({"handle/nick - ann", "real name - ", "email address - ", "age - ",
                       "phone number - ", "city, country - ", "post/zipcode - ", "", "formats - ",
                       "time drawing - ", "currently a member of - ", "previously a member of - ",
                       "abbreviation - ", "pieces of art per month - ", "why :-", " why", " "}));
  // The two roles word several labels differently, "why :-" against "why join us :-", so each file
  // is spelled out in full.
  EXPECT_EQ(session.headlessHost.FileText("VEL_CODE.APP"),
            ApplicationText({"handle/nick - ann", "real name - ", "email address - ", "age - ",
                             "phone number - ", "city, country - ", "post/ziupcode - ", "",
                             "languages they code in - ", "time coding - ", "do vga intros? - ",
                             "currently a member of - ", "previously a member of - ",
                             "why join us :-", " why", " "}));
}

// Frame k of the 70.086 Hz display starts at k / 70.086 s, rounded up to the microsecond.
constexpr Micros FrameStart(Micros frame) { return Console::FrameStart(frame); }

// At a clock of 0 and at ten years of uptime, which lies on the grid of whole frames too.
TEST(JoinForm, KeepsItsFixedPacing) {
  constexpr Micros kTenYears = Micros{10} * 365 * 86'400 * 1'000'000;
  // The checks below add frame times to the start, which works only if the start is itself the
  // beginning of a frame. Ten years are 315,360,000 s, and times 70.086 that is exactly
  // 22,102,320,960 frames.
  static_assert(Console::FrameStart(Console::FrameAt(kTenYears)) == kTenYears);
  for (const Micros start : {Micros{0}, kTenYears}) {
    SCOPED_TRACE(start);
    // The Enter typed ahead takes the program past the opening screen, so here rest 0 is the menu,
    // rest 1 the form page, rest 2 the page after its save and rest 3 the menu again.
    Session session({"{enter}", "{alt-s}", "{esc}", "{esc}"}, "{enter}", start);
    session.machine.inner.captureFrames = true;
    ASSERT_EQ(session.Run().code, 0);
    const auto& frames = session.machine.inner.frames;
    const auto& calls = session.music.calls;
    ASSERT_EQ(calls.size(), 3u);

    // Start-up fades the prompt's screen out over 64 frames before the song starts.
    EXPECT_EQ(calls[0], (FakeMusicKit::Call{"StartSong", start + FrameStart(64)}));

    // The name's eleven colours, 220 ms apart, from the end of the fade-in; the Enter typed
    // ahead is taken only when the cycle is over.
    std::vector<std::pair<Micros, int>> steps;
    for (const CapturedFrame& frame : frames) {
      // Several frames can be presented at one instant; only the first of them counts as a step.
      if (ScreenText(frame.screen, 16, 19, 15) == "v e l m o r a !" &&
          (steps.empty() || frame.time - start != steps.back().first)) {
        steps.emplace_back(frame.time - start, ForegroundOf(frame.screen.At(16, 19).attribute));
      }
    }
    // At least eleven and not exactly: the name can still be on screen in frames after the cycle,
    // and those are collected too.
    ASSERT_GE(steps.size(), 11u);
    // 64 frames out and 64 in: 128 / 70.086 s, rounded up, is 1,826,328 µs.
    const Micros cycleStart = FrameStart(128);
    for (std::size_t i = 0; i < 11; ++i) {
      EXPECT_EQ(steps[i].first, cycleStart + static_cast<Micros>(i) * 220'000) << i;
      EXPECT_EQ(steps[i].second, (std::array{8, 2, 3, 10, 11, 15, 11, 10, 3, 2, 8})[i]) << i;
    }
    // Cycle over at +2420 ms, then 64 frames out and 64 in: the menu waits for its first key.
    const Micros cycleEnd = cycleStart + 2'420'000;
    // The cycle ends at 4,246,328 µs, inside frame 297. The fades start with the next frame, 298,
    // and the last of their 128 frames is 298 + 127 = 425.
    const Micros menuShown = FrameStart(Console::FrameAt(cycleEnd) + 1 + 127);
    ASSERT_GE(session.rests.size(), 1u);
    EXPECT_EQ(session.rests[0].time - start, menuShown);
    EXPECT_EQ(ScreenText(session.rests[0].frame.screen, 53, 18, 11), "a r t i s t");

    // The page flashes its seven fields, 500 ms each; the save shows its note for 3 s.
    ASSERT_EQ(session.rests.size(), 4u);
    const Micros pageShown = session.rests[1].time;
    const auto saving = std::find_if(frames.begin(), frames.end(), [](const CapturedFrame& f) {
      return ScreenText(f.screen, 71, 1, 9) == "saving...";
    });
    ASSERT_NE(saving, frames.end());
    // No time passes between the key and the note.
    EXPECT_EQ(saving->time, pageShown);
    EXPECT_EQ(session.rests[2].time - saving->time, 3'000'000);

    // Closing: 98 letters at 240 ms and the 18-letter credit at 440 ms, then the song fades
    // for 3 s and stops.
    const auto firstLetter = std::find_if(frames.begin(), frames.end(), [](const CapturedFrame& f) {
      // The first frame of the closing text has the "t" of "thanx" but not yet the "h" beside it;
      // later frames of that line have both.
      return f.screen.At(63, 20).character == 't' && f.screen.At(64, 20).character != 'h';
    });
    ASSERT_NE(firstLetter, frames.end());
    // The five message lines, the last one being 24 characters plus the address. For 98 letters
    // the typing takes 23.52 s, and the credit adds 7.92 s, so the fade starts 31.44 s after the
    // first letter.
    const int letters = 17 + 19 + 11 + 10 + 24 + static_cast<int>(ContactAddress.size());
    EXPECT_EQ(calls[1].name, "FadeOutSong");
    EXPECT_EQ(calls[1].time - firstLetter->time, letters * 240'000 + 18 * 440'000);
    EXPECT_EQ(calls[2], (FakeMusicKit::Call{"StopSong", calls[1].time + 3'000'000}));
    // Nothing waits after the song has stopped.
    EXPECT_EQ(session.machine.Now(), calls[2].time);
    // Printed for information; no check depends on it.
    std::printf(
        "session of %zu frames: start-up and opening %.3f s, menu shown at %.3f s, "
        "closing %.3f s from its first letter, %.3f s in all\n",
        frames.size(), cycleEnd / 1e6, menuShown / 1e6, (calls[2].time - firstLetter->time) / 1e6,
        (session.machine.Now() - start) / 1e6);
  }
}

// Every page's labels, fields and end marks where they belong, the time its flash takes, and
// the rows it leaves clear.
TEST(ApplicationPages, DrawEveryFieldInPlaceAndClearTheirRows) {
  // Columns and rows are 1-based and the length is in cells. "handle/nick" starts in column 3, its
  // field covers columns 15 to 40, and the end mark stands in column 41.
  struct Field {
    std::string_view label;
    int labelColumn, row, fieldColumn, length;
  };
  struct PageCase {
    ApplicantRole role;
    int page;
    std::string_view title;
    bool asksWhy;
    std::vector<Field> fields;
  };
  // Page 1 is listed once, under the artist, which with two pages for each of three roles makes
  // seven. The fields with an empty label are the two reason lines below the question.
  const PageCase cases[] = {
      {ApplicantRole::kArtist,
       1,
       "general info (screen 1)",
       false,
       {{"handle/nick", 3, 18, 15, 26},
        {"real name", 5, 20, 15, 26},
        {"email address", 1, 22, 15, 26},
        {"age", 45, 18, 49, 3},
        {"phone#", 55, 18, 62, 17},
        {"city&country", 45, 20, 58, 21},
        {"postalcode/zipcode", 45, 22, 64, 15}}},
      {ApplicantRole::kArtist,
       2,
       "artist (screen 2)",
       false,
       {{"what format(s) are you skilled in?", 4, 17, 39, 38},
        {"how long have u been drawing for? (months)", 4, 19, 47, 30},
        {"what groups are you in right now?", 4, 21, 38, 39},
        {"what groups have you been in before?", 4, 23, 41, 36}}},
      {ApplicantRole::kArtist,
       3,
       "artist (screen 3)",
       true,
       {{"what is your 2 or 3 letter abbreviation?", 5, 17, 46, 3},
        {"how many pieces of art can u do for velmora every month?", 5, 19, 62, 15},
        {"", 4, 23, 5, 72},
        {"", 4, 24, 5, 72}}},
      {ApplicantRole::kCoder,
       2,
       "coder (screen 2)",
       false,
       {{"what language(s) do you code in?", 4, 18, 37, 42},
        {"how long have you been coding? (months)", 4, 20, 44, 35},
        {"can you do vga intro's?", 4, 22, 28, 51}}},
      {ApplicantRole::kCoder,
       3,
       "coder (screen 3)",
       true,
       {{"what groups are you in right now?", 5, 17, 39, 39},
        {"what groups have you been in before?", 5, 19, 42, 36},
        {"", 4, 23, 5, 72},
        {"", 4, 24, 5, 72}}},
      {ApplicantRole::kDistro,
       2,
       "distro (screen 2)",
       false,
       {{"board name", 5, 18, 16, 50},
        {"node1 number", 5, 20, 18, 35},
        {"nodes", 64, 20, 70, 6},
        {"online since", 5, 22, 18, 20},
        {"board s/w", 42, 22, 52, 24}}},
      {ApplicantRole::kDistro,
       3,
       "distro (screen 3)",
       true,
       {{"board affilations", 5, 17, 23, 56},
        {"calls/month", 5, 19, 17, 18},
        {"country", 41, 19, 49, 30},
        {"", 4, 23, 5, 72},
        {"", 4, 24, 5, 72}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(std::string(c.title));
    StagedMachine machine;
    // Page 3 is the last and PgDn doesn't leave it, so it is left by PgUp.
    machine.stages.push_back(Keys(c.page < 3 ? "{pgdn}" : "{pgup}"));
    Console console(machine, kJoinCursorValues);
    console.ClearScreen();
    FormNavigation navigation{static_cast<std::uint8_t>(c.page), 1};
    ApplicationForm form;
    std::vector<CapturedFrame> rests;
    machine.onRest = [&] { rests.push_back(machine.inner.last); };
    RunPage(console, navigation, EditorVariant{kJoinFieldLook, 3, {}}, form, PageOf(c.role, c.page),
            c.page);

    // One rest means that the single key was enough to leave the page.
    ASSERT_EQ(rests.size(), 1u);
    const Screen& shown = rests[0].screen;
    // The question flashes as well as the fields: page 1 takes 7 × 500 ms = 3.5 s, and the
    // artist's page 3, with four fields and the question, 2.5 s.
    const int flashes = static_cast<int>(c.fields.size()) + (c.asksWhy ? 1 : 0);
    EXPECT_EQ(rests[0].time, flashes * 500'000);
    EXPECT_EQ(ScreenText(shown, 37, 15, static_cast<int>(c.title.size())), c.title);
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      const Field& f = c.fields[i];
      SCOPED_TRACE(std::string(f.label) + " on row " + std::to_string(f.row));
      const int labelLength = static_cast<int>(f.label.size());
      EXPECT_EQ(ScreenText(shown, f.labelColumn, f.row, labelLength), f.label);
      // The first field is the one being edited, so its label is green while the others rest in
      // dark grey.
      EXPECT_EQ(AttributeText(shown, f.labelColumn, f.row, labelLength),
                SameAttribute(i == 0 ? 0x02 : 0x08, labelLength));
      // Two cells more than the field, to take in the blank before it and the end mark after it.
      EXPECT_EQ(ScreenText(shown, f.fieldColumn - 1, f.row, f.length + 2),
                " " + std::string(f.length, '\xB0') + "\xB2");
      EXPECT_EQ(AttributeText(shown, f.fieldColumn, f.row, f.length),
                SameAttribute(0x78, f.length));
    }
    if (c.asksWhy) {
      // 47 characters of question, a blank and the end mark.
      EXPECT_EQ(ScreenText(shown, 5, 21, 49), kQuestion + " \xB2");
    }
    EXPECT_EQ(shown.cursorColumn, c.fields[0].fieldColumn);
    EXPECT_EQ(shown.cursorRow, c.fields[0].row);
    EXPECT_FALSE(rests[0].cursor.Hidden());

    // This is the screen after RunPage has returned, whereas the frame checked above was taken
    // while the page waited for its key.
    const Screen& left = console.screen();
    EXPECT_EQ(ScreenText(left, 37, 15, 23), std::string(23, ' '));
    // Rows 17 to 24 across the full width must match those of a fresh screen.
    EXPECT_EQ(ScreenText(left, 1, 17, 80, 8), ScreenText(Screen{}, 1, 17, 80, 8));
    EXPECT_TRUE(console.cursorShape().Hidden());
    EXPECT_TRUE(navigation.pageDone);
    EXPECT_EQ(navigation.currentPage, c.page < 3 ? c.page + 1 : c.page - 1);
  }
}

using JoinFormOnDisk = InScratchDirectory;

// A file without a write bit is DOS's read-only file, refused to every user: to an ordinary
// user who, as checked first, really cannot write it, and to this process's own user, root
// included, who could.
TEST_F(JoinFormOnDisk, AReadOnlyApplicationFileEndsTheProgramWithAccessDenied) {
  std::ofstream("VEL_ART.APP") << "earlier\r\n";
  fs::permissions("VEL_ART.APP",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Anyone may create files in the directory, so a refusal can only come from the file being
  // read-only.
  fs::permissions(directory_, fs::perms::all);
  // The outcome travels back as one number: 202 if the file could be opened for writing after all,
  // 203 if the program ended in a way not expected, otherwise its exit code. Distinct numbers tell
  // a bad set-up from a bad ending.
  const auto save = [](bool ordinary) {
    if (ordinary && (::open("VEL_ART.APP", O_WRONLY) >= 0 || errno != EACCES)) {
      return 202;
    }
    Session session({"{enter}", "{enter}ann{enter}{alt-s}"});
    RealHost host;
    const ProgramExit exit = session.Run(&host);
    const bool reported = exit.consoleLine == "Runtime error 5 at create VEL_ART.APP.";
    const bool stopped = session.music.Names() == std::vector<std::string>{"StartSong", "StopSong"};
    // The note must still read "saving..."; "done..." would claim a save that did not happen.
    const bool noDone = ScreenText(session.Final().screen, 71, 1, 9) == "saving...";
    return reported && stopped && noDone ? exit.code : 203;
  };
  for (const bool ordinary : {true, false}) {
    SCOPED_TRACE(ordinary ? "an ordinary user" : "this process's user");
    const int result = ordinary ? RunAsOrdinaryUser([&] { return save(true); })
                                : RunInChild([&] { return save(false); });
    EXPECT_EQ(result, 5);
    // The earlier contents must be intact and no other file may stand beside them.
    EXPECT_EQ(Slurp("VEL_ART.APP"), "earlier\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"VEL_ART.APP"});
  }
}

TEST_F(JoinFormOnDisk, AWriteFailingMidwayKeepsTheEarlierFile) {
  FailingCalls calls;
  calls.failing = "write";
  calls.error = ENOSPC;
  // A save of the artist's file makes 28 writes, one per line: 11 for the banner and its empty
  // line and 17 for the answers. The 42nd write is therefore the "email address" line of the
  // second save.
  calls.failingWrite = 28 + 14;  // the second save's line 14: the third after the banner
  RealHost host(calls);
  // The Enter after "ann" moves to "real name", so "bob" is typed there. The second save has
  // already written its line with "bob" when it fails.
  Session session({"{enter}", "{enter}ann{enter}{alt-s}", "bob{enter}{alt-s}"});
  const ProgramExit exit = session.Run(&host);
  EXPECT_EQ(exit.code, 101);
  EXPECT_EQ(exit.consoleLine, "Runtime error 101 at write VEL_ART.APP line 14.");
  EXPECT_EQ(session.music.Names(), (std::vector<std::string>{"StartSong", "StopSong"}));
  EXPECT_EQ(ScreenText(session.Final().screen, 71, 1, 9), "saving...");
  EXPECT_EQ(FileLine(Slurp("VEL_ART.APP"), 1), "handle/nick - ann");
  // Still empty, without "bob": the file is the one from the first save and not a partly written
  // second one.
  EXPECT_EQ(FileLine(Slurp("VEL_ART.APP"), 2), "real name - ");
  EXPECT_EQ(Entries(), std::vector<std::string>{"VEL_ART.APP"}) << "no temporary file left";
}

}  // namespace
}  // namespace velmora
