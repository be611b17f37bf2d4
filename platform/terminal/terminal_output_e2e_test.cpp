// The demo on a pseudo-terminal as people have it: a 16-colour xterm (the VGA's colours put
// into its palette, given back on every way out), a terminal without UTF-8 (its own line
// drawing), an 80x24 window (asked to grow, keys typed blind dropped), a slow link (a reader
// that takes 100 KB/s: the fade keeps its length and ends whole) and a terminal that reads
// nothing at all (SIGTERM still ends the program at once, and so do a crash and an error line
// after a short wait, the modes given back).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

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

// The demo in a session of its own on a pty of the given size, with the given environment;
// every byte it writes is kept and, read through libvterm, shown on a 80x25 screen.
class Demo {
 public:
  Demo(const std::map<std::string, std::string>& env, int columns = 80, int rows = 25)
      : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    tcgetattr(slave_, &before);
    pid_ = fork();
    if (pid_ == 0) {
      velmora::TakeOverPty(master_, slave_, true);
      for (const char* name : {"TMUX", "STY", "COLORTERM", "VTE_VERSION", "LC_ALL", "LC_CTYPE"}) {
        unsetenv(name);
      }
      for (const auto& [name, value] : env) {
        setenv(name.c_str(), value.c_str(), 1);
      }
      execl(TERMINAL_DEMO_PATH, TERMINAL_DEMO_PATH, nullptr);
      _exit(127);
    }
  }
  ~Demo() {
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    vterm_free(vt_);
  }

  // Reads at most `limit` bytes (all there is when 0), waiting up to timeoutMs for the first.
  std::size_t Read(int timeoutMs, std::size_t limit = 0) {
    pollfd p{master_, POLLIN, 0};
    std::size_t got = 0;
    char buffer[65536];
    while (poll(&p, 1, got == 0 ? timeoutMs : 0) > 0) {
      const std::size_t want = limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - got);
      const ssize_t n = read(master_, buffer, want);
      if (n <= 0) {
        break;
      }
      output.append(buffer, static_cast<std::size_t>(n));
      vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
      got += static_cast<std::size_t>(n);
      if (limit != 0 && got >= limit) {
        break;
      }
    }
    return got;
  }

  // Reads until the condition holds or 5 s have passed.
  bool ReadUntil(const std::function<bool()>& condition) {
    const long long end = NowMs() + 5000;
    while (!condition()) {
      if (NowMs() >= end) {
        return false;
      }
      Read(20);
    }
    return true;
  }
  bool ReadUntil(std::string_view text) {
    return ReadUntil([&] { return output.find(text) != std::string::npos; });
  }

  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
      text += cell.chars[0] > 0 && cell.chars[0] < 128 ? static_cast<char>(cell.chars[0]) : ' ';
    }
    return text;
  }
  std::u32string Glyphs(int row) const {
    std::u32string text;
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
      text += cell.chars[0] != 0 ? static_cast<char32_t>(cell.chars[0]) : U' ';
    }
    return text;
  }
  // The foreground of a cell as 0xRRGGBB.
  unsigned Foreground(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    vterm_screen_convert_color_to_rgb(screen_, &cell.fg);
    return unsigned{cell.fg.rgb.red} << 16 | unsigned{cell.fg.rgb.green} << 8 | cell.fg.rgb.blue;
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Signal(int signal) { kill(pid_, signal); }
  void Resize(int columns, int rows) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }
  bool Running() {
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  // Waits up to timeoutMs for the end, reading the output meanwhile unless told not to.
  int Wait(int timeoutMs = 5000, bool read = true) {
    const long long end = NowMs() + timeoutMs;
    int status = 0;
    while (NowMs() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        if (read) {
          Read(0);  // what it wrote last, between the previous read and its end
        }
        return status;
      }
      if (read) {
        Read(10);
      } else {
        usleep(10'000);
      }
    }
    return -1;
  }
  termios Modes() const { return velmora::ModesOf(slave_); }
  std::size_t FillOutput() { return velmora::FillOutput(master_); }

  termios before{};
  std::string output;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
};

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
    std::function<void(Demo&)> leave;
    bool bySignal;
  };
  const Case cases[] = {
      {"Esc", [](Demo& d) { d.Type("\x1b"); }, false},
      {"SIGTERM", [](Demo& d) { d.Signal(SIGTERM); }, true},
      {"a crash", [](Demo& d) { d.Type("x"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Demo demo(kXterm);
    ASSERT_TRUE(demo.ReadUntil("terminal demo"));
    // Blue (PC 1) is ANSI 4, light red (PC 12) ANSI 9, both with the VGA's levels.
    EXPECT_NE(demo.output.find("\x1b]4;4;rgb:00/00/aa\x1b\\"), std::string::npos);
    EXPECT_NE(demo.output.find("\x1b]4;9;rgb:ff/55/55\x1b\\"), std::string::npos);
    EXPECT_EQ(demo.output.find("38;2;"), std::string::npos);
    demo.Type("f");  // a fade out and in: 64 steps each, every one a palette change
    demo.Type("z");
    ASSERT_TRUE(demo.ReadUntil([&] { return demo.Row(20).find("last key: 122") == 0; }));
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
  Demo demo({{"TERM", "xterm"}, {"LANG", "C"}});
  // Row 9 holds bytes 192-223: every frame and line as the VT100 set draws it (doubles as
  // singles), the full block as a blank in its colour, the half blocks as '#'. The title can
  // arrive before the rest of the first frame, so the row is read until it is complete.
  const std::u32string expected = U"└┴┬├─┼├├└┌┴┬├─┼┴┴┬┬└└┌┌┼┼┘┌ ####";
  demo.ReadUntil([&] { return demo.Glyphs(9).substr(0, 32) == expected; });
  EXPECT_EQ(demo.Glyphs(9).substr(0, 32), expected);
  EXPECT_NE(demo.output.find("\x1b(0"), std::string::npos);
  demo.Type("\x1b");
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(demo.output.rfind("\x1b(B"), demo.output.rfind("\x1b(0"));
}

TEST(TerminalOutput, An80x24TerminalIsAskedToGrowAndKeysTypedBlindAreDropped) {
  Demo demo({{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}}, 80, 24);
  ASSERT_TRUE(demo.ReadUntil("Please enlarge the terminal to 80x25"));
  EXPECT_NE(demo.output.find("\x1b[8;25;80t"), std::string::npos);
  demo.Type("e\x1b");  // would end it with an error line, or at once
  demo.Read(500);
  EXPECT_TRUE(demo.Running());
  demo.output.clear();
  demo.Resize(80, 25);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Row(1).find("terminal demo") == 0; }));
  EXPECT_EQ(demo.Row(20).substr(0, 12), "last key:   ");  // nothing typed blind arrived
  demo.Type("e");
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
  EXPECT_NE(demo.output.find("Runtime error 5 at demo."), std::string::npos);
  EXPECT_EQ(Count(demo.output, "\x1b[8;"), 0u);  // asked once, not again
}

TEST(TerminalOutput, OnASlowLinkTheFadeKeepsItsLengthAndEndsWhole) {
  Demo demo({{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LANG", "C.UTF-8"}});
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
    if (demo.Row(20).find("last key: 122") == 0) {
      done = NowMs();
      break;
    }
  }
  ASSERT_NE(done, 0);
  const double seconds = (done - start) / 1000.0;
  EXPECT_GT(seconds, 1.7);
  EXPECT_LT(seconds, 3.5);  // the fade's length and at most the pty's buffer behind it
  // The last frame came whole: the colour bars of row 12 in the VGA's own colours.
  EXPECT_EQ(demo.Foreground(1 + 3 * 12, 12), 0xFF5555u);
  EXPECT_EQ(demo.Foreground(1 + 3 * 1, 12), 0x0000AAu);
  EXPECT_EQ(demo.Foreground(1 + 3 * 6, 12), 0xAA5500u);
  // Nothing queued behind: a key now is answered at once.
  const long long asked = NowMs();
  demo.Type("y");
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Row(20).find("last key: 121") == 0; }));
  EXPECT_LT(NowMs() - asked, 500);
  std::printf("slow link: %zu bytes in %.2f s for a fade and a key\n",
              demo.output.size() - before, seconds);
}

TEST(TerminalOutput, ATerminalThatReadsNothingStillEndsAtOnceOnSigterm) {
  Demo demo({{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LANG", "C.UTF-8"}});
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
    Demo demo({{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}});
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
