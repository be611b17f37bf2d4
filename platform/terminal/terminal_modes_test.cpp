// The table of terminal modes walked as a session walks it: what entering sets and asks, what
// each way out resets (and what it leaves as the terminal had it), the keyboard protocol only
// once offered, the pass-through to the terminal outside screen, the Linux console's share,
// SIGCONT and a stop's second entry.
#include "platform/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

std::string Resets(const TerminalModes& modes) {
  std::string bytes;
  modes.Reset([&bytes](std::string_view reset) { bytes += reset; });
  return bytes;
}

TEST(TerminalModes, SetsAndResetsEachModeAsTheSessionGoes) {
  TerminalModes modes(TerminalTraits{}, Multiplexer::kNone);
  EXPECT_EQ(modes.Enter(true), "\x1b[?2004h\x1b[?1036$p\x1b[?1036h\x1b[?u\x1b[c");
  EXPECT_EQ(Resets(modes), "\x1b[?1036l\x1b[?2004l");  // nothing pushed yet: nothing popped
  EXPECT_EQ(modes.Offered(), "\x1b[>1u");
  EXPECT_EQ(modes.Offered(), "");  // pushed once only
  EXPECT_EQ(Resets(modes), "\x1b[<u\x1b[?1036l\x1b[?2004l");
  EXPECT_EQ(modes.Continue(), "\x1b[?2004h");  // the shell resets paste marking, not the others

  // A stop: everything reset, then entered again without the questions, the protocol pushed
  // again as it was offered.
  modes.Left();
  EXPECT_EQ(Resets(modes), "");
  EXPECT_EQ(modes.Continue(), "");
  EXPECT_EQ(modes.Enter(false), "\x1b[?2004h\x1b[?1036h\x1b[>1u");
  EXPECT_EQ(Resets(modes), "\x1b[<u\x1b[?1036l\x1b[?2004l");
}

TEST(TerminalModes, KeepsAModeTheTerminalHadSet) {
  struct Case {
    ModeReport report;
    std::string resets;
  };
  const Case cases[] = {
      {{1036, 1}, "\x1b[?2004l"},             // set: left set
      {{1036, 3}, "\x1b[?2004l"},             // permanently set
      {{1036, 2}, "\x1b[?1036l\x1b[?2004l"},  // reset: put back
      {{1036, 0}, "\x1b[?1036l\x1b[?2004l"},  // not known
      {{2004, 1}, "\x1b[?1036l\x1b[?2004l"},  // another mode's report changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.report.mode << ";" << c.report.state);
    TerminalModes modes(TerminalTraits{}, Multiplexer::kNone);
    modes.Enter(true);
    modes.Reported(c.report);
    EXPECT_EQ(Resets(modes), c.resets);
  }
}

TEST(TerminalModes, AppliesRowsByTerminal) {
  TerminalTraits console;
  console.linuxConsole = true;
  TerminalModes onConsole(console, Multiplexer::kNone);
  // The console would print the report request's final byte: no Alt mode there at all.
  EXPECT_EQ(onConsole.Enter(true), "\x1b[?2004h\x1b[?u\x1b[c");
  EXPECT_EQ(Resets(onConsole), "\x1b[?2004l");

  // Inside GNU screen, the Alt mode also reaches the terminal outside, and is put back there
  // even where screen itself had it set.
  TerminalModes inScreen(TerminalTraits{}, Multiplexer::kScreen);
  EXPECT_EQ(inScreen.Enter(true),
            "\x1b[?2004h\x1b[?1036$p\x1b[?1036h\x1bP\x1b[?1036h\x1b\\\x1b[?u\x1b[c");
  inScreen.Reported({1036, 1});
  EXPECT_EQ(Resets(inScreen), "\x1bP\x1b[?1036l\x1b\\\x1b[?2004l");
  TerminalModes inTmux(TerminalTraits{}, Multiplexer::kTmux);
  EXPECT_NE(inTmux.Enter(true).find("\x1bPtmux;\x1b\x1b[?1036h\x1b\\"), std::string::npos);
}

TEST(TerminalModes, GivesAnAnsiBbsTerminalItsOwnRowsOnly) {
  // CTerm: iCE saved and turned off (SGR 5 is blink), DoorWay on, the palette given back; both
  // modes set again after a stop. None of the xterm rows: no CSI ? u, no paste marks, no 1036.
  TerminalModes cterm(ChooseTraits({}, AnsiBbs::kCTerm), Multiplexer::kNone);
  EXPECT_EQ(cterm.Enter(true), "\x1b[?33s\x1b[?33l\x1b[=255h");
  EXPECT_EQ(Resets(cterm), "\x1b[=255l\x1b[?33u\x1b]104\x1b\\");
  EXPECT_EQ(cterm.Continue(), "\x1b[?33l\x1b[=255h");
  EXPECT_EQ(cterm.Offered(), "");
  cterm.Left();
  EXPECT_EQ(cterm.Enter(false), "\x1b[?33l\x1b[=255h");  // saved once, before the first

  TerminalModes plain(ChooseTraits({}, AnsiBbs::kPlain), Multiplexer::kNone);
  EXPECT_EQ(plain.Enter(true), "");
  EXPECT_EQ(Resets(plain), "");
  EXPECT_EQ(plain.Offered(), "");
}

}  // namespace
}  // namespace velmora
