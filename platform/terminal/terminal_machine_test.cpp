// The terminal machine on a pseudo-terminal, driven step by step: a terminal that takes no
// output gets no frames queued behind the one it owes, and the latest frame whole once it reads
// again; keys typed while the screen does not fit are dropped; the request to enlarge fits any
// width; a paste comes through whole, a held key bounded while the program is busy, and what is
// typed once it reads no more is left for the shell. Nothing here waits on the clock beyond a
// few milliseconds: every poll is for what is already there.
#include "platform/terminal/terminal_machine.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/terminal/pty_test_support.h"
#include "platform/terminal/terminal_traits.h"
#include "tests/ansi_bbs_screen.h"
#include "tests/screen_text.h"

namespace velmora {
namespace {

class Pty {
 public:
  Pty(int columns, int rows) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  std::string Drain() { return ReadWaiting(master); }
  // Everything the machine has queued, read as the terminal would, room made as it goes.
  std::string ReadAll(TerminalMachine& machine) {
    std::string all;
    for (;;) {
      const std::string bytes = Drain();
      all += bytes;
      if (machine.Finish(0) && bytes.empty() && Drain().empty()) {
        return all;
      }
    }
  }
  void Resize(int columns, int rows) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
  }
  int master = -1;
  int slave = -1;
};

// A screen full of 24-bit colour: one frame of it is several kilobytes.
Screen Busy(int seed) {
  Screen screen;
  for (int i = 0; i < kScreenCells; ++i) {
    screen.cells[i] = {static_cast<std::uint8_t>('A' + (i + seed) % 26),
                       MakeAttribute((i * 7 + seed) % 16, (i / 3 + seed) % 8)};
  }
  return screen;
}

TEST(TerminalMachine, DropsFramesWhileTheTerminalCatchesUpAndSendsTheLastWhole) {
  Pty pty(80, 25);
  TerminalMachine machine(pty.slave, pty.slave, -1, {});
  machine.Repaint();
  KeyQueue keys;
  // Nobody reads: the pty's buffer fills up after a few frames, and then no write may block.
  std::size_t delivered = 0;
  Dac dac = StandardDac();
  for (int frame = 0; frame < 400; ++frame) {
    dac[kColourToDacEntry[frame % 16]].red = static_cast<std::uint8_t>(frame % 64);
    machine.Present(Busy(frame), dac, kStandardCursor);
  }
  const Screen last = Busy(399);
  // What the terminal then reads is far less than 400 frames, and ends with the last one.
  VtermScreen screen;
  for (int round = 0; round < 1000; ++round) {
    const std::string bytes = pty.Drain();
    delivered += bytes.size();
    screen.Feed(bytes);
    machine.Pump(keys, machine.Now());  // room on the terminal: the rest goes out
    if (bytes.empty() && pty.Drain().empty() && machine.Finish(0)) {
      break;
    }
  }
  EXPECT_LT(delivered, 40u * 16384u);
  for (int i = 0; i < kScreenCells; ++i) {
    ASSERT_EQ(screen.Cell(i / 80, i % 80).chars[0], last.cells[i].character) << "cell " << i;
  }
}

TEST(TerminalMachine, DropsKeysWhileTheScreenDoesNotFit) {
  Pty pty(80, 24);
  TerminalMachine machine(pty.slave, pty.slave, -1, {});
  Screen screen;
  screen.cells.fill({'Z', MakeAttribute(7, 1)});
  machine.Present(screen, StandardDac(), kStandardCursor);
  machine.Repaint();
  std::string shown = pty.ReadAll(machine);
  EXPECT_TRUE(machine.tooSmall());
  EXPECT_NE(shown.find("\x1b[8;25;80t"), std::string::npos);  // asked once to grow
  EXPECT_NE(shown.find("Please enlarge the terminal to 80x25"), std::string::npos);

  KeyQueue keys;
  ASSERT_EQ(write(pty.master, "\r\x1b[B", 4), 4);
  machine.Pump(keys, machine.Now() + 50'000);  // waits out the deadline: no key came through
  EXPECT_TRUE(keys.Empty());
  machine.Repaint();  // shrunk again (a resize): not asked again
  EXPECT_EQ(pty.ReadAll(machine).find("\x1b[8;"), std::string::npos);

  pty.Resize(80, 25);
  machine.Repaint();
  EXPECT_FALSE(machine.tooSmall());
  shown = pty.ReadAll(machine);
  EXPECT_NE(shown.find(std::string(80, 'Z')), std::string::npos);  // the program's screen again
  ASSERT_EQ(write(pty.master, "x", 1), 1);
  machine.Pump(keys, kForever);
  ASSERT_EQ(keys.Size(), 1u);
  EXPECT_EQ(keys.Pop().character, 'x');
}

// Forty Alt-S after a paste: a held key's repeats while the program is busy, cut to 15; the
// same bytes while the program reads the keyboard, every one of them.
TEST(TerminalMachine, KeepsAPasteWholeAndAHeldAltSBoundedWhileTheProgramIsBusy) {
  struct Case {
    KeyReader reader;
    std::size_t saves;
  };
  const Case cases[] = {{KeyReader::kBuffer, KeyQueue::kMaxRepeats}, {KeyReader::kProgram, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saves);
    Pty pty(80, 25);
    TerminalMachine machine(pty.slave, pty.slave, -1, {});
    std::string typed = "\x1b[200~" + std::string(40, '=') + "\x1b[201~";
    for (int i = 0; i < 40; ++i) {
      typed += "\x1bs";
    }
    ASSERT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // In whatever pieces the pty makes; each Pump returns once keys came.
    KeyQueue keys;
    keys.reader = c.reader;
    const std::size_t expected = 40 + c.saves;
    for (std::size_t before = 0; keys.Size() < expected; before = keys.Size()) {
      machine.Pump(keys, machine.Now() + 2'000'000);
      if (keys.Size() == before) {
        break;
      }
    }
    machine.Pump(keys, machine.Now());  // anything more already there
    std::string pasted;
    std::size_t saves = 0;
    while (!keys.Empty()) {
      const KeyStroke key = keys.Pop();
      if (key == Extended(scan::kAltS)) {
        ++saves;
      } else {
        pasted += static_cast<char>(key.character);
      }
    }
    EXPECT_EQ(pasted, std::string(40, '='));
    EXPECT_EQ(saves, c.saves);
  }
}

// Once the program reads no more keys, what is typed is left on the terminal for the shell.
TEST(TerminalMachine, LeavesWhatIsTypedOnceTheProgramReadsNoMore) {
  Pty pty(80, 25);
  TerminalMachine machine(pty.slave, pty.slave, -1, {});
  int left = 0;
  machine.onInputLeft = [&left] { ++left; };
  KeyQueue keys;
  keys.reader = KeyReader::kNone;
  ASSERT_EQ(write(pty.master, "echo LEFTOVER\r", 14), 14);
  machine.Pump(keys, machine.Now() + 20'000);
  machine.Pump(keys, machine.Now());
  EXPECT_TRUE(keys.Empty());
  EXPECT_EQ(left, 1);
  char buffer[64];
  EXPECT_EQ(read(pty.slave, buffer, sizeof buffer), 14);
  EXPECT_EQ(std::string(buffer, 14), "echo LEFTOVER\r");
}

TEST(TerminalMachine, TakesAPasteAsTextOnly) {
  // orderform's fault: a pasted Ctrl-C broke the program off, ESC s saved, CR LF was two Enters.
  Pty pty(80, 25);
  TerminalMachine machine(pty.slave, pty.slave, -1, {});
  const std::string typed =
      "\x1b[200~abc\x03"
      "def\x1bs\r\nx\x1b\x1b[201~";
  ASSERT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  KeyQueue keys;
  for (std::size_t before = 0; keys.Size() < 8; before = keys.Size()) {
    machine.Pump(keys, machine.Now() + 2'000'000);
    if (keys.Size() == before) {
      break;
    }
  }
  machine.Pump(keys, machine.Now());
  EXPECT_FALSE(keys.breakRaised);
  std::vector<KeyStroke> got;
  while (!keys.Empty()) {
    got.push_back(keys.Pop());
  }
  const std::vector<KeyStroke> expected = {{'a', 30}, {'b', 48}, {'c', 46}, {'d', 32},
                                           {'e', 18}, {'f', 33}, {13, 28},  {'x', 45}};
  EXPECT_EQ(got, expected);
}

TEST(TerminalMachine, AsksToEnlargeInWhatFits) {
  struct Case {
    int columns;
    int rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {79, 25, {"Please enlarge the terminal to 80x25"}},
      {36, 10, {"Please enlarge the terminal to 80x25"}},
      {35, 10, {"Please enlarge to 80x25"}},
      {20, 5, {"Enlarge to 80x25"}},
      {12, 5, {"Need 80x25"}},
      {5, 3, {"80x25"}},
      {2, 8, {"80", "x2", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    VtermScreen screen(c.rows, c.columns);
    screen.Feed(EnlargeRequest(c.columns, c.rows));
    std::string text;
    for (int row = 0; row < c.rows; ++row) {
      std::string line = screen.Row(row + 1);
      line.erase(line.find_last_not_of(' ') + 1);
      line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                     : line.find_first_not_of(' '));
      if (!line.empty()) {
        text += line + "|";
      }
    }
    std::string expected;
    for (const std::string& line : c.lines) {
      expected += line + "|";
    }
    EXPECT_EQ(text, expected);
  }
}

TEST(TerminalMachine, TellsABbsCallerWhereThe25thRowWent) {
  // SyncTERM with its status line: 80x24. The notice in CP437 and the ANSI-BBS set only.
  for (const AnsiBbs kind : {AnsiBbs::kCTerm, AnsiBbs::kPlain}) {
    const bool cterm = kind == AnsiBbs::kCTerm;
    SCOPED_TRACE(cterm ? "CTerm" : "ANSI.SYS");
    AnsiBbsScreen terminal(cterm);
    terminal.Feed(EnlargeRequest(80, 24, ChooseTraits(TerminalFacts{}, kind)));
    EXPECT_EQ(terminal.faults, std::vector<std::string>{});
    const Screen shown = terminal.Shown();
    EXPECT_EQ(ScreenText(shown, 11, 11, 60, 4),
              "\xC9" + std::string(58, '\xCD') +
                  "\xBB\n"
                  "\xBA This screen needs 80x25: your terminal shows fewer rows. \xBA\n"
                  "\xBA Turn the terminal's status line off to get the 25th row. \xBA\n"
                  "\xC8" +
                  std::string(58, '\xCD') + "\xBC");
    EXPECT_EQ(terminal.cursorVisible(), !cterm);
  }
  // Narrower than the notice: the short forms, still in the ANSI-BBS set.
  AnsiBbsScreen narrow(false);
  narrow.Feed(EnlargeRequest(40, 24, ChooseTraits(TerminalFacts{}, AnsiBbs::kPlain)));
  EXPECT_EQ(narrow.faults, std::vector<std::string>{});
  EXPECT_EQ(ScreenText(narrow.Shown(), 3, 13, 36, 1), "Please enlarge the terminal to 80x25");
}

}  // namespace
}  // namespace velmora
