// The demo on a pseudo-terminal as people have it: a 16-colour xterm (the VGA's colours put
// into its palette, given back on every way out), a terminal without UTF-8 (its own line
// drawing), an 80x24 window (asked to grow, keys typed blind dropped), a slow link (a reader
// that takes 100 KB/s: the fade keeps its length and ends whole) and a terminal that reads
// nothing at all (SIGTERM still ends the program at once, and so do a crash and an error line
// after a short wait, the modes given back).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "platform/terminal/pty_test_support.h"

namespace {

using velmora::NowMs;
using velmora::SameModes;

using velmora::ProgramOnPty;

// The demo in a session of its own on a pty of the given size, with the given environment
// (and none of the variables of the terminal these tests run in).
velmora::PtyProgram Demo(const std::map<std::string, std::string>& env, int columns = 80,
                         int rows = 25) {
  return {.path = TERMINAL_DEMO_PATH,
          .args = {},
          .environment = {env.begin(), env.end()},
          .unset = {"TMUX", "STY", "COLORTERM", "VTE_VERSION", "LC_ALL", "LC_CTYPE"},
          .columns = columns,
          .rows = rows};
}

const std::map<std::string, std::string> kXterm = {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}};

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(TerminalOutput, SixteenColourXtermShowsTheVgaPaletteAndGetsItsOwnBack) {
  struct Case {
    const char* name;
    std::function<void(ProgramOnPty&)> leave;
    bool bySignal;
  };
  const Case cases[] = {
      {"Esc", [](ProgramOnPty& d) { d.Type("\x1b"); }, false},
      {"SIGTERM", [](ProgramOnPty& d) { d.Signal(SIGTERM); }, true},
      {"a crash", [](ProgramOnPty& d) { d.Type("x"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramOnPty demo(Demo(kXterm));
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    // Blue (PC 1) is ANSI 4, light red (PC 12) ANSI 9, both with the VGA's levels.
    EXPECT_NE(demo.output.find("\x1b]4;4;rgb:00/00/aa\x1b\\"), std::string::npos);
    EXPECT_NE(demo.output.find("\x1b]4;9;rgb:ff/55/55\x1b\\"), std::string::npos);
    EXPECT_EQ(demo.output.find("38;2;"), std::string::npos);
    demo.Type("f");  // a fade out and in: 64 steps each, every one a palette change
    demo.Type("z");
    ASSERT_TRUE(demo.ReadUntil([&] { return demo.screen.Row(20).find("last key: 122") == 0; }));
    EXPECT_GE(Count(demo.output, "\x1b]4;9;"), 100u);
    const std::size_t fadeEnd = demo.output.size();
    c.leave(demo);
    const int status = demo.Wait();
    EXPECT_EQ(WIFSIGNALED(status), c.bySignal) << status;
    EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
    const std::size_t reset = demo.output.rfind("\x1b]104\x1b\\");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_GT(reset, fadeEnd);
    EXPECT_LT(demo.output.rfind("\x1b]4;"), reset);
  }
}

TEST(TerminalOutput, WithoutUtf8TheTerminalsLineDrawingIsUsed) {
  ProgramOnPty demo(Demo({{"TERM", "xterm"}, {"LANG", "C"}}));
  // Row 9 holds bytes 192-223: every frame and line as the VT100 set draws it (doubles as
  // singles), the full block as a blank in its colour, the half blocks as '#'. The title can
  // arrive before the rest of the first frame, so the row is read until it is complete.
  const std::u32string expected = U"└┴┬├─┼├├└┌┴┬├─┼┴┴┬┬└└┌┌┼┼┘┌ ####";
  demo.ReadUntil([&] { return demo.screen.Glyphs(9).substr(0, 32) == expected; });
  EXPECT_EQ(demo.screen.Glyphs(9).substr(0, 32), expected);
  EXPECT_NE(demo.output.find("\x1b(0"), std::string::npos);
  demo.Type("\x1b");
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(demo.output.rfind("\x1b(B"), demo.output.rfind("\x1b(0"));
}

TEST(TerminalOutput, An80x24TerminalIsAskedToGrowAndKeysTypedBlindAreDropped) {
  ProgramOnPty demo(Demo({{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}}, 80, 24));
  ASSERT_TRUE(demo.ReadUntil("Please enlarge the terminal to 80x25"));
  EXPECT_NE(demo.output.find("\x1b[8;25;80t"), std::string::npos);
  demo.Type("e\x1b");  // would end it with an error line, or at once
  demo.Read(500);
  EXPECT_TRUE(demo.Running());
  demo.output.clear();
  demo.Resize(80, 25);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.screen.Row(1).find("terminal demo") == 0; }));
  EXPECT_EQ(demo.screen.Row(20).substr(0, 12), "last key:   ");  // nothing typed blind arrived
  demo.Type("e");
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
  EXPECT_NE(demo.output.find("Runtime error 5 at demo."), std::string::npos);
  EXPECT_EQ(Count(demo.output, "\x1b[8;"), 0u);  // asked once, not again
}

TEST(TerminalOutput, OnASlowLinkTheFadeKeepsItsLengthAndEndsWhole) {
  ProgramOnPty demo(
      Demo({{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LANG", "C.UTF-8"}}));
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  demo.Read(100);
  // A fade out and in takes 128 retraces, 1.83 s; each frame of it is kilobytes of colour.
  const std::size_t before = demo.output.size();
  const long long start = NowMs();
  demo.Type("fz");
  // 2 KB every 20 ms: 100 KB/s.
  long long done = 0;
  while (NowMs() - start < 20'000) {
    demo.Read(20, 2048);
    usleep(20'000);
    if (demo.screen.Row(20).find("last key: 122") == 0) {
      done = NowMs();
      break;
    }
  }
  ASSERT_NE(done, 0);
  const double seconds = (done - start) / 1000.0;
  EXPECT_GT(seconds, 1.7);
  EXPECT_LT(seconds, 3.5);  // the fade's length and at most the pty's buffer behind it
  // The last frame came whole: the colour bars of row 12 in the VGA's own colours.
  EXPECT_EQ(demo.screen.Foreground(1 + 3 * 12, 12), 0xFF5555u);
  EXPECT_EQ(demo.screen.Foreground(1 + 3 * 1, 12), 0x0000AAu);
  EXPECT_EQ(demo.screen.Foreground(1 + 3 * 6, 12), 0xAA5500u);
  // Nothing queued behind: a key now is answered at once.
  const long long asked = NowMs();
  demo.Type("y");
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.screen.Row(20).find("last key: 121") == 0; }));
  EXPECT_LT(NowMs() - asked, 500);
  std::printf("slow link: %zu bytes in %.2f s for a fade and a key\n", demo.output.size() - before,
              seconds);
}

TEST(TerminalOutput, ATerminalThatReadsNothingStillEndsAtOnceOnSigterm) {
  ProgramOnPty demo(
      Demo({{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LANG", "C.UTF-8"}}));
  ASSERT_TRUE(demo.ReadUntil("terminal demo"));
  demo.Type("ffff");  // fades, while nobody reads: the pty fills up
  usleep(1'000'000);
  ASSERT_TRUE(demo.Running());
  const long long start = NowMs();
  demo.Signal(SIGTERM);
  const int status = demo.Wait(3000, false);
  EXPECT_LT(NowMs() - start, 1000);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
}

TEST(TerminalOutput, ATerminalThatReadsNothingStillLetsACrashOrAnErrorLineEnd) {
  // Nobody reads the terminal and its buffer is full: the crash restore and the error line
  // get a short while each, then the demo ends anyway, by the way out it took.
  struct Case {
    const char* name;
    std::string_view key;
    int exitCode;  // -1 when a signal ends it
    int signal;
  };
  const Case cases[] = {
      {"crash", "x", -1, SIGABRT},
      {"error line", "e", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramOnPty demo(Demo({{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}}));
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    ASSERT_GT(demo.FillOutput(), 0u);
    const long long start = NowMs();
    demo.Type(c.key);
    const int status = demo.Wait(10'000, false);
    ASSERT_NE(status, -1) << "still running on a frozen terminal";
    const long long took = NowMs() - start;
    EXPECT_LT(took, 4000);
    std::printf("frozen terminal, %s: ended after %lld ms\n", c.name, took);
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
    }
    EXPECT_TRUE(SameModes(demo.Modes(), demo.before));
  }
}

}  // namespace
