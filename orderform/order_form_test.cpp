// Whole orderform sessions on the headless machine: the loading lines, the kind menu's wrap and
// colours, the pages and the information screen by key script, the request files byte for byte,
// the closing screen's pacing, Ctrl-Break and failed saves.
#include "orderform/order_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact_address.h"
#include "orderform/art/order_art.h"
#include "orderform/order_look.h"
#include "orderform/simulated_cpu.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_machine.h"
#include "tests/fake_music_kit.h"
#include "tests/screen_text.h"

namespace velmora {
namespace {

// The menu is up from about 5.4 s (a fade and 4.5 s of loading lines); scripts start after it.
constexpr Micros kMenuUp = 6000;

// One key stroke for each byte. The cast keeps bytes above 127 positive, so "\x82" is typed as
// 130.
std::vector<KeyStroke> Text(std::string_view text) {
  std::vector<KeyStroke> keys;
  for (const char c : text) {
    keys.push_back(Typed(static_cast<std::uint8_t>(c)));
  }
  return keys;
}

// Joins key lists, so that a script reads in typing order: kRight + kRight + kEnter. The left list
// is taken by value and extended.
std::vector<KeyStroke> operator+(std::vector<KeyStroke> a, const std::vector<KeyStroke>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<KeyStroke> kEnter = {Typed(13)};
const std::vector<KeyStroke> kEsc = {Typed(27)};
const std::vector<KeyStroke> kLeft = {Extended(scan::kLeft)};
const std::vector<KeyStroke> kRight = {Extended(scan::kRight)};
const std::vector<KeyStroke> kDown = {Extended(scan::kDown)};
const std::vector<KeyStroke> kF1 = {Extended(scan::kF1)};
const std::vector<KeyStroke> kPgDn = {Extended(scan::kPageDown)};
const std::vector<KeyStroke> kPgUp = {Extended(scan::kPageUp)};
const std::vector<KeyStroke> kAltS = {Extended(scan::kAltS)};

// Keys that become available together at `atMs`; the program takes them one after another as it
// asks for them.
struct Step {
  Micros atMs;
  std::vector<KeyStroke> keys;
};

// A piece of the screen as it stood while the program waited for the keys of a later step.
struct Look {
  Micros beforeMs;
  int column;
  int row;
  std::string text;
  std::string attributes = {};  // optional: the cells' attribute bytes as AttributeText gives
};

// One complete run with simulated devices. The member order matters: music and console refer to
// machine, and form refers to console, host, music and cpu, so each is built after what it uses
// and destroyed before it.
struct Session {
  explicit Session(const std::vector<Step>& script) {
    // Must be on before Run, since the looks are checked afterwards against the captured frames.
    machine.captureFrames = true;
    for (const Step& step : script) {
      machine.KeysAt(step.atMs, step.keys);
    }
  }
  // The last frame presented before the given time.
  const Screen& ScreenBefore(Micros ms) const {
    // Needs at least one captured frame, so Run comes first. If no frame is early enough, the
    // first one is returned.
    const CapturedFrame* found = &machine.frames.front();
    for (const CapturedFrame& frame : machine.frames) {
      // Frame times are in microseconds and looks in milliseconds. A frame at exactly the given
      // time is too late. The loop goes on after a match, and with frames in time order the last
      // match is the newest.
      if (frame.time < ms * 1000) {
        found = &frame;
      }
    }
    return found->screen;
  }
  // Compares as many cells as the text has bytes; what stands to the right of them is not looked
  // at.
  void Check(const Look& look) const {
    SCOPED_TRACE(testing::Message() << "before " << look.beforeMs << " ms at (" << look.column
                                    << "," << look.row << ")");
    const Screen& screen = ScreenBefore(look.beforeMs);
    const int width = static_cast<int>(look.text.size());
    EXPECT_EQ(ScreenText(screen, look.column, look.row, width), look.text);
    if (!look.attributes.empty()) {
      EXPECT_EQ(AttributeText(screen, look.column, look.row, width), look.attributes);
    }
  }

  HeadlessMachine machine;
  HeadlessHost host;
  FakeMusicKit music{machine};
  // Leaf 1 value 0500h gives family (0500h >> 8) & 0Fh = 5, which the information screen shows as
  // 80586.
  SimulatedCpu cpu{Generation::kCpuid, 0x0500};
  Console console{machine, kOrderCursorValues};
  OrderForm form{console, host, music, cpu};
};

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// The menu row from column 47 with each entry in its colour (11 selected, 3 the others).
Look MenuWith(Micros beforeMs, int selected) {
  std::string attributes;
  // The widths add up to 34, the length of the text below, so the run fills columns 47-80.
  const int widths[] = {6, 2, 7, 2, 9, 2, 6};  // entry, "//", entry, "//", entry, "//", entry
  for (int i = 0; i < 7; ++i) {
    const bool entry = i % 2 == 0;
    // Even positions are entries, and i / 2 + 1 is the kind's number: i = 4 is kind 3, vga/rip.
    // The separators have colour 11 whichever entry is selected.
    const CellAttribute a = !entry || i / 2 + 1 == selected ? 0x0B : 0x03;
    attributes += (attributes.empty() ? "" : " ") + SameAttribute(a, widths[i]);
  }
  return {beforeMs, 47, 22, " ansi // ascii // vga/rip // code ", attributes};
}

const std::string kOrderHeading = " (we need 3 names, incase some people are busy)";

// Most looks use the time of a later step, when the program has finished with the earlier keys and
// waits, so the frame shows a settled screen.
TEST(OrderFormSession, MenuPagesAndInformationScreen) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    std::vector<Look> looks;
  };
  // In the first case the song starts after about one frame and the fade ends near 0.93 s, so the
  // second loading line stands from 1.43 to 1.93 s and a look at 1500 ms finds it. Left then wraps
  // from 1 to 4, Right wraps back to 1, and four more go once round the circle.
  const Case cases[] = {
      {"the loading lines cover each other, then the menu wraps both ways",
       {{kMenuUp, kLeft},
        {7000, kRight},
        {8000, kRight + kRight + kRight + kRight},
        {9000, Text("x\t") + std::vector<KeyStroke>{Extended(scan::kHome)}},
        {10000, kEsc}},
       {{1500, 48, 22, Padded("initialising all variables", 32), SameAttribute(0x03, 32)},
        {5000, 48, 22, Padded("working i/o routines", 33)},
        MenuWith(kMenuUp, 1),
        MenuWith(7000, 4),
        MenuWith(8000, 1),
        MenuWith(9000, 1),
        MenuWith(10000, 1)}},
      {"F1 and back with an arrow key, whose scan code the menu ignores",
       {{kMenuUp, kRight}, {7000, kF1}, {9000, kLeft}, {11000, kF1}, {13000, kF1}, {15000, kEsc}},
       {{9000, 1, 3, "disksize [524288] KB "},
        {9000, 1, 6, "80586 Compatible CPU [\xFB]    CpuType [80586  ]"},
        MenuWith(11000, 2),
        {11000, 9, 23, "for more info press f1 now!"},
        {13000, 1, 4, "free space [131072] KB "},
        // F1's scan code reads as ';' in the menu, which does not open the screen again.
        MenuWith(15000, 2)}},
      {"Enter on vga/rip opens page 1; PgUp stays, PgDn shows the kind word",
       {{kMenuUp, kRight + kRight + kEnter}, {8000, kPgUp + kPgDn}, {10000, kEsc}, {12000, kEsc}},
       {{8000, 6, 16, "handle <" + std::string(46, '.') + ">"},
        {8000, 1, 25, "[pgup]/[pgdn]-change pages"},
        {10000, 1, 16, "who should do this vga/rip" + kOrderHeading},
        {10000, 1, 17, "#1 <" + std::string(20, '.') + ">"},
        {10000, 1, 22, "#4 <" + std::string(74, '.') + ">"},
        {10000, 1, 23, "are you willing to pay for this? (yes/no/maybe) <"},
        MenuWith(12000, 3)}},
      {"answers typed for one kind show for another, and Esc on page 2 comes back on page 1",
       {{kMenuUp, kEnter},
        {8000, Text("zed") + kEnter + kPgDn},
        {10000, Text("ann") + kEsc},
        {12000, kLeft + kEnter},
        {14000, kPgDn},
        {16000, kEsc},
        {18000, kEsc}},
       {{10000, 1, 16, "who should do this ansi?" + kOrderHeading},
        {14000, 6, 16, "handle <zed" + std::string(43, '.') + ">"},
        {16000, 1, 16, "who should do this code?" + kOrderHeading},
        {16000, 1, 17, "#1 <ann" + std::string(17, '.') + ">"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(c.script);
    const ProgramExit exit = session.form.Run();
    EXPECT_EQ(exit.code, 0);
    // None of these scripts presses Alt-S, so no file may appear.
    EXPECT_TRUE(session.host.files.empty());
    for (const Look& look : c.looks) {
      session.Check(look);
    }
  }
}

// The 36 lines of a request file with the given answers filled in.
std::string RequestFileText(std::string_view kindLine, const RequestForm& form) {
  std::string text;
  // Each line ends in CR LF, the last one too.
  auto line = [&](std::string_view a, std::string_view b = {}) {
    text.append(a).append(b).append("\r\n");
  };
  for (const std::string_view logo : RequestLogo) {
    line(logo);
  }
  line("");
  line("handle - ", form.handle);
  line("groups - ", form.groups);
  line("email - ", form.email);
  line("country - ", form.country);
  line("where they got this release - ", form.whereFound);
  line("why did they choose velmorra and not some other group? -");
  line(" ", form.whyChosen1);
  line(" ", form.whyChosen2);
  line(kindLine);
  line(" ", form.who1);
  line(" ", form.who2);
  line(" ", form.who3);
  line("exact description of what is required -");
  line(" ", form.description1);
  line(" ", form.description2);
  line(" ", form.description3);
  line(" ", form.description4);
  line("willing to pay for this - ", form.willingToPay);
  line("");
  line("now, send this req to " + std::string(ContactAddress) + ", or find a senior on irc.");
  line("thanks for requesting from velmora!");
  return text;
}

TEST(OrderFormSession, SavesRequestFilesByteForByte) {
  RequestForm contactOnly;
  // The hex escape ends at "t", which is no hex digit, so these are three characters: 82h, "t" and
  // DBh.
  contactOnly.handle = "\x82t\xDB";  // code page 437 bytes go out as typed
  // The handle is carried over because the answers stay in the form when another kind is chosen.
  RequestForm both = contactOnly;
  both.who1 = "vorthi";
  both.description4 = "a logo";
  both.willingToPay = "maybe";

  struct Case {
    const char* name;
    std::vector<Step> script;
    std::map<std::string, std::string> files;
  };
  // In the first case "grp" is still being edited when Alt-S comes, so the file has an empty
  // groups line. In the second, six Downs lead from the first name to the fourth description line.
  // The first VGA/RIP save lacks that text, and the second save replaces it under the same name.
  const Case cases[] = {
      {"Alt-S on page 1 writes empty page-2 lines and the field being edited as it was",
       {{kMenuUp, kEnter},
        {8000, Text("\x82t\xDB") + kEnter + Text("grp") + kAltS + kEsc},
        {10000, kEsc}},
       {{"ANSI_REQ.VEL",
         RequestFileText("they want these people to make this ANSI -", contactOnly)}}},
      {"two kinds side by side, the second saved twice",
       {{kMenuUp, kEnter},
        {8000, Text("\x82t\xDB") + kEnter + kAltS + kEsc},
        {10000, kRight + kRight + kEnter},
        {12000, kPgDn + Text("vorthi") + kDown + kDown + kDown + kDown + kDown + kDown + kAltS +
                    Text("a logo") + kDown + Text("maybe") + kEnter + kAltS + kEsc},
        {14000, kEsc}},
       {{"ANSI_REQ.VEL",
         RequestFileText("they want these people to make this ANSI -", contactOnly)},
        {"VGARIP_R.VEL",
         RequestFileText("they want these people to make this VGA / RIP -", both)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(c.script);
    EXPECT_EQ(session.form.Run().code, 0);
    // Compares the whole map, so a file too many fails as well as a wrong byte.
    EXPECT_EQ(session.host.files, c.files);
  }
  // The layout itself: 36 lines, the name spelt "velmorra" on line 21, "!" ending line 36.
  const std::string text = RequestFileText("", RequestForm{});
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // An ASSERT, because the next two checks index into the list and must not run on a shorter one.
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[20], "why did they choose velmorra and not some other group? -");
  EXPECT_EQ(lines[35].back(), '!');
}

TEST(OrderFormSession, EscInTheMenuGoesToTheClosingScreenAndWritesNothing) {
  Session session({{kMenuUp, kEsc}});
  const ProgramExit exit = session.form.Run();
  EXPECT_EQ(exit.code, 0);
  EXPECT_TRUE(exit.consoleLine.empty());
  EXPECT_TRUE(session.host.files.empty());
  // The exact order of the calls; later checks rely on it, with calls[0] as the start, calls[1] as
  // the fade and calls[2] as the stop.
  EXPECT_EQ(session.music.Names(),
            (std::vector<std::string>{"StartSong", "FadeOutSong", "StopSong", "ReleaseSong"}));
  EXPECT_EQ(session.music.songSize, OrderSong.size());

  // 4.5 s of loading lines after one black-out frame and a 64-frame fade.
  const auto& calls = session.music.calls;
  // Whole microseconds at 70 frames a second: 14,285.
  const Micros frame = 1'000'000 / 70;
  const Micros escAt = kMenuUp * 1000;
  EXPECT_NEAR(static_cast<double>(calls[0].time), frame, frame);
  Micros menuShown = -1;
  for (const CapturedFrame& f : session.machine.frames) {
    // Columns 53-54 hold the menu's first separator: 47 plus the six cells of " ansi ". No loading
    // line has "//" there, so the first frame that matches is the menu's first.
    if (menuShown < 0 && ScreenText(f.screen, 53, 22, 2) == "//") {
      menuShown = f.time;
    }
  }
  // 64 x 14,285 + 4,500,000 = 5,414,240 microseconds, give or take one frame.
  EXPECT_NEAR(static_cast<double>(menuShown - calls[0].time), 64 * frame + 4'500'000, frame);
  // The closing screen: a black-out and a fade, then 160 ms a letter and two 2 s pauses.
  const std::size_t contactLine =
      ContactAddress.size() + std::string_view(", or to a senior on irc!").size();
  // The letters of the four typed texts at 160 ms each, plus the two pauses of 2 s.
  const Micros typed = 160'000 * (35 + 45 + contactLine + 14) + 4'000'000;
  EXPECT_NEAR(static_cast<double>(calls[2].time - escAt), 65 * frame + typed, 2 * frame);
  // Exact, with no tolerance: between the start of the music's fade and its stop there are just
  // the contact line, one pause and the 14 letters of the credit.
  EXPECT_EQ(calls[2].time - calls[1].time, 160'000 * (contactLine + 14) + 2'000'000);
  // The same span against a fixed figure. Without the address it is 65 frames, 118 letters and 4
  // s, about 23.8 s, which lies within a second of 23.
  EXPECT_NEAR(static_cast<double>(calls[2].time - escAt),
              23'000'000 + 160'000 * ContactAddress.size(), 1'000'000);

  const Screen& screen = session.machine.last.screen;
  EXPECT_EQ(ScreenText(screen, 43, 17, 35), "thanks for requesting from velmora.");
  EXPECT_EQ(ScreenText(screen, 30, 18, 45), "make sure you send the generated text file to");
  // The credit starts at column 62, 43 cells after column 19, so the gap behind the contact line
  // must be blank.
  EXPECT_EQ(
      ScreenText(screen, 19, 19, 57),
      Padded(std::string(ContactAddress) + ", or to a senior on irc!", 43) + "code by vorthi");
  // Once typed out, the letters have all settled at colour 7 on black.
  EXPECT_EQ(AttributeText(screen, 62, 19, 14), SameAttribute(0x07, 14));
  EXPECT_EQ(session.machine.last.cursor, kOrderCursorValues.visible);
  EXPECT_EQ(session.machine.last.dac, session.console.savedPalette());
}

TEST(OrderFormSession, CtrlBreakStopsTheSongWritesCaretCAndEndsWith255) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    Micros breakAtMs;
  };
  // By 2000 ms the loading lines are running, by 7000 the menu waits for a key, and by 9000 the
  // handle field holds "ab". No script has an Esc, so the break is what ends each run.
  const Case cases[] = {
      {"during the loading lines", {}, 2000},
      {"in the menu", {}, 7000},
      {"while a field is edited", {{kMenuUp, kEnter + Text("ab")}}, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(c.script);
    session.machine.BreakAt(c.breakAtMs);
    const ProgramExit exit = session.form.Run();
    EXPECT_EQ(exit.code, 255);
    // Just one StopSong: the break hook has set the flag, so Run does not stop the song again.
    EXPECT_EQ(session.music.Names(), (std::vector<std::string>{"StartSong", "StopSong"}));
    const Screen& screen = session.console.screen();
    std::string cells = ScreenText(screen, 1, 1, 80, 25);
    // The rows are joined into one string, so "^C" is found wherever the cursor stood, even across
    // the end of a row.
    std::erase(cells, '\n');
    EXPECT_NE(cells.find("^C"), std::string::npos);
    EXPECT_EQ(screen.cursorColumn, 1);  // the line end after it
  }
}

TEST(OrderFormSession, AFailedSaveStopsTheSongAndReportsThePlace) {
  struct Case {
    const char* name;
    std::function<void(HeadlessHost&)> fail;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"create", [](HeadlessHost& h) { h.failCreateWith = 5; }, 5,
       "Runtime error 5 at create ANSI_REQ.VEL."},
      {"a line of the second save", [](HeadlessHost& h) { h.failWriteNumber = 36 + 16; }, 101,
       "Runtime error 101 at write ANSI_REQ.VEL line 16."},
      {"close", [](HeadlessHost& h) { h.failCloseWith = 150; }, 150,
       "Runtime error 150 at close ANSI_REQ.VEL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Saves twice; the menu is never reached again, so the script has no Esc for it.
    Session session({{kMenuUp, kEnter}, {8000, Text("first") + kAltS + kEnter + kAltS}});
    // The host belongs to the session, so the failure is set after the session is built and before
    // Run starts.
    c.fail(session.host);
    const ProgramExit exit = session.form.Run();
    EXPECT_EQ(exit.code, c.code);
    EXPECT_EQ(exit.consoleLine, c.line);
    EXPECT_EQ(session.music.Names(), (std::vector<std::string>{"StartSong", "StopSong"}));
    // The first Alt-S comes while "first" is still being edited, so that file has an empty handle.
    // Enter then stores the text, and the second save would have written it. Finding the empty
    // handle shows that the old file is untouched.
    if (c.code == 101) {
      // The first save stands; the failed one replaced nothing.
      EXPECT_EQ(session.host.files.at("ANSI_REQ.VEL"),
                RequestFileText("they want these people to make this ANSI -", RequestForm{}));
    }
  }
}

TEST(OrderForm, RefreshKindColorsLeavesTheOppositeEntryAlone) {
  HeadlessMachine machine;
  HeadlessHost host;
  FakeMusicKit music(machine);
  SimulatedCpu cpu(Generation::kCpuid, 0x0500);
  Console console(machine, kOrderCursorValues);
  OrderForm form(console, host, music, cpu);
  // Before Run the state is all zero; the kinds themselves count from 1.
  EXPECT_EQ(form.kindColors, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(form.selectedKind, RequestKind{});
  struct Case {
    RequestKind selected;
    std::array<std::uint8_t, 4> expected;
  };
  // 9 is a marker that RefreshKindColors does not write, so where it survives the entry was left
  // alone. For Ansi that is index 2, two steps away on the circle.
  const Case cases[] = {
      {RequestKind::Ansi, {11, 3, 9, 3}},
      {RequestKind::Ascii, {3, 11, 3, 9}},
      {RequestKind::VgaRip, {9, 3, 11, 3}},
      {RequestKind::Code, {3, 9, 3, 11}},
  };
  for (const Case& c : cases) {
    // Set again for each case, or colours from the case before would hide a missing write.
    form.kindColors = {9, 9, 9, 9};
    form.selectedKind = c.selected;
    form.RefreshKindColors();
    EXPECT_EQ(form.kindColors, c.expected);
  }
}

}  // namespace
}  // namespace velmora
