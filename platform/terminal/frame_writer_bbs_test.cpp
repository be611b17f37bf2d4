// The frame writer's ANSI-BBS profiles, byte for byte: every glyph 00-FF as the terminal must
// get it, the ANSI.SYS colours, the cursor motion each kind takes, blink, the palette on CTerm,
// and a full screen that never scrolls; read back through the tests' CP437 screen model.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_traits.h"
#include "tests/ansi_bbs_screen.h"

namespace velmora {
namespace {

const TerminalTraits kCTerm = ChooseTraits(TerminalFacts{}, AnsiBbs::kCTerm);
const TerminalTraits kPlain = ChooseTraits(TerminalFacts{}, AnsiBbs::kPlain);
constexpr CursorShape kNoCursor{0x20, 0};

// What the writer sends for `change` on a screen of blanks it has already drawn.
std::string Change(const TerminalTraits& traits, const std::function<void(Screen&)>& before,
                   const std::function<void(Screen&)>& change, Dac dac = StandardDac()) {
  Screen screen;
  before(screen);
  FrameWriter writer(traits);
  writer.Invalidate(true);  // as the session's first repaint
  std::string out;
  writer.Render(screen, dac, kNoCursor, out);
  change(screen);
  out.clear();
  writer.Render(screen, dac, kNoCursor, out);
  return out;
}

TEST(FrameWriterBbs, SendsEveryGlyphAsItsByte) {
  // CTerm draws the bytes it would act on after DoorWay's NUL; other ANSI-BBS terminals may act
  // on or drop any of 00-1F and 7F, so they get the look-alike. Byte 0 is the blank it shows.
  const std::string move = "\x1b[3;5H";
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const bool control = b < 0x20 || b == 0x7F;
    std::string cterm(1, static_cast<char>(byte));
    std::string plain = control ? std::string(1, static_cast<char>(PrintableCp437(byte))) : cterm;
    if (b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1B) {
      cterm.insert(0, 1, '\0');
    }
    if (b == 0x00 || b == 0x20 || b == 0xFF) {  // blanks as the screen has them
      cterm.clear();
      plain.clear();
    }
    SCOPED_TRACE(b);
    const auto put = [byte](Screen& s) { s.At(5, 3) = {byte, 0x07}; };
    EXPECT_EQ(Change(
                  kCTerm, [](Screen&) {}, put),
              cterm.empty() ? "" : move + cterm);
    const std::string sent = Change(
        kPlain, [](Screen&) {}, put);
    EXPECT_EQ(sent, plain.empty() ? "" : move + plain);
    AnsiBbsScreen terminal(false);  // it takes the bytes without a fault
    terminal.Feed(sent);
    EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  }
}

TEST(FrameWriterBbs, LookAlikesOfTheControlGlyphs) {
  // Every look-alike is a byte a plain ANSI-BBS terminal draws, and only 00-1F and 7F have one.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::uint8_t shown = PrintableCp437(byte);
    SCOPED_TRACE(b);
    EXPECT_TRUE(shown >= 0x20 && shown != 0x7F);
    EXPECT_EQ(shown == byte, b >= 0x20 && b != 0x7F);
  }
  // The gallery's arrows, and the glyphs whose nearest look-alike is a CP437 one.
  const std::pair<std::uint8_t, std::uint8_t> named[] = {
      {0x10, '>'},  {0x18, '^'},  {0x19, 'v'},  {0x1A, '>'},  {0x1B, '<'},  {0x00, ' '},
      {0x04, 0xFE}, {0x07, 0xF9}, {0x08, 0xDB}, {0x16, 0xDC}, {0x1C, 0xC0}, {0x7F, '^'},
  };
  for (const auto& [byte, shown] : named) {
    EXPECT_EQ(PrintableCp437(byte), shown) << int{byte};
  }
}

TEST(FrameWriterBbs, ColoursByTheAnsiSysSet) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> before;
    std::function<void(Screen&)> change;
    std::string expected;
  };
  const auto none = [](Screen&) {};
  const auto at = [](CellAttribute a, char c = 'A') {
    return [a, c](Screen& s) { s.At(5, 3) = {static_cast<std::uint8_t>(c), a}; };
  };
  const Case cases[] = {
      // PC red (4) is ANSI red (1); bright is SGR 1 on the colour's own number.
      {"red", none, at(MakeAttribute(4, 0)), "\x1b[31m\x1b[3;5HA"},
      {"bright yellow on blue", none, at(MakeAttribute(14, 1)), "\x1b[1;33;44m\x1b[3;5HA"},
      {"blink is SGR 5", none, at(MakeAttribute(7, 0, true)), "\x1b[5m\x1b[3;5HA"},
      // No SGR 22 or 25 in ANSI.SYS: back from bright or blink is SGR 0 and what it undid.
      {"bright off", at(MakeAttribute(15, 0)), at(MakeAttribute(7, 0), 'B'), "\x1b[0m\x1b[DB"},
      {"blink off keeps the background", at(MakeAttribute(7, 1, true)),
       at(MakeAttribute(3, 1), 'B'), "\x1b[0;36;44m\x1b[DB"},
      {"only the background of a blank", none, at(MakeAttribute(15, 2, true), ' '),
       "\x1b[42m\x1b[3;5H "},
      {"a steady block by its foreground", none, at(MakeAttribute(9, 4), '\xDB'),
       "\x1b[1;34m\x1b[3;5H\xDB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Change(kPlain, c.before, c.change), c.expected);
    EXPECT_EQ(Change(kCTerm, c.before, c.change), c.expected);
  }
}

TEST(FrameWriterBbs, MovesOnlyAsTheTerminalCan) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;
    std::string cterm;
    std::string plain;
  };
  const ScreenCell x{'x', 0x07};
  const ScreenCell blue{' ', MakeAttribute(7, 1)};
  const Case cases[] = {
      {"far along the row: CHA on CTerm, CUF elsewhere",
       [&](Screen& s) {
         s.At(1, 2) = x;
         s.At(71, 2) = x;
       },
       "\x1b[2Hx\x1b[71Gx", "\x1b[2Hx\x1b[69Cx"},
      {"back along the row by CUB",
       [&](Screen& s) {
         s.At(9, 2) = x;
         s.At(5, 2) = {'y', MakeAttribute(2, 0)};
       },
       "\x1b[2;9Hx\x1b[32m\x1b[5Gy", "\x1b[2;9Hx\x1b[32m\x1b[5Dy"},
      {"a run: REP on CTerm only",
       [&](Screen& s) {
         for (int c = 1; c <= 30; ++c) s.At(c, 2) = x;
       },
       "\x1b[2Hx\x1b[29b", "\x1b[2H" + std::string(30, 'x')},
      {"blanks: ECH on CTerm only",
       [&](Screen& s) {
         for (int c = 41; c <= 80; ++c) s.At(c, 2) = blue;
       },
       "\x1b[44m\x1b[2;41H\x1b[40X", "\x1b[44m\x1b[2;41H" + std::string(40, ' ')},
      {"the last column: the cursor's row is not trusted where autowrap is on",
       [&](Screen& s) {
         s.At(80, 2) = x;
         s.At(1, 3) = x;
       },
       "\x1b[2;80Hx\n\rx", "\x1b[2;80Hx\x1b[3Hx"},
      {"the bottom-right cell: written with autowrap off, else erased in its colour",
       [&](Screen& s) {
         s.At(79, 25) = {'x', MakeAttribute(7, 1)};
         s.At(80, 25) = {'y', MakeAttribute(7, 1)};
       },
       // (the cursor is on row 25 since the first frame's last cell)
       "\x1b[44m\x1b[79Gxy", "\x1b[44m\x1b[Dx\x1b[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Change(
                  kCTerm, [](Screen&) {}, c.change),
              c.cterm);
    EXPECT_EQ(Change(
                  kPlain, [](Screen&) {}, c.change),
              c.plain);
  }
}

TEST(FrameWriterBbs, AFullScreenNeverScrolls) {
  // Every cell a glyph of its own colour, the cursor at the end: what the model shows after
  // the frame and after a second one that changes every cell.
  for (const bool cterm : {true, false}) {
    SCOPED_TRACE(cterm ? "CTerm" : "ANSI.SYS");
    FrameWriter writer(cterm ? kCTerm : kPlain);
    AnsiBbsScreen terminal(cterm);
    terminal.Feed(cterm ? "\x1b[?7l" + TerminalModes(kCTerm, Multiplexer::kNone).Enter(true) : "");
    Screen screen;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < kScreenCells; ++i) {
        screen.cells[i] = {static_cast<std::uint8_t>(0x21 + (i + pass) % 90),
                           static_cast<CellAttribute>((i * 7 + pass) & 0x7F)};
      }
      screen.cursorColumn = 80;
      screen.cursorRow = 25;
      std::string out;
      writer.Render(screen, StandardDac(), CursorShape{6, 7}, out);
      terminal.Feed(out);
      Screen wanted = screen;
      if (!cterm) {
        const CellAttribute last = screen.cells.back().attribute;
        wanted.cells.back() = {' ', MakeAttribute(0, BackgroundOf(last))};
        Screen shown = terminal.Shown();
        shown.cells.back().attribute = MakeAttribute(0, BackgroundOf(shown.cells.back().attribute));
        EXPECT_EQ(shown.cells, wanted.cells);
      } else {
        EXPECT_EQ(terminal.Shown().cells, wanted.cells);
      }
      EXPECT_EQ(terminal.faults, std::vector<std::string>{});
      EXPECT_EQ(terminal.Shown().cursorRow, 25);
      EXPECT_EQ(terminal.Shown().cursorColumn, 80);
    }
  }
}

TEST(FrameWriterBbs, FadesThroughThePaletteOnCTermOnly) {
  Dac dac = StandardDac();
  const auto red = [](Screen& s) { s.At(1, 1) = {'x', MakeAttribute(12, 0)}; };
  dac[kColourToDacEntry[12]] = {31, 10, 10};
  // CTerm: the cell by its colour number, the colour by OSC 4 (a half-lit bright red).
  const std::string cterm = Change(
      kCTerm, [](Screen&) {}, red, dac);
  EXPECT_EQ(cterm, "\x1b[1;31m\x1b[Hx");
  FrameWriter writer(kCTerm);
  std::string out;
  writer.Render(Screen{}, dac, kNoCursor, out);
  EXPECT_NE(out.find("\x1b]4;9;rgb:7d/28/28\x1b\\"), std::string::npos);
  // Elsewhere the nearest of the terminal's own colours: dark red, no OSC.
  EXPECT_EQ(Change(
                kPlain, [](Screen&) {}, red, dac),
            "\x1b[31m\x1b[Hx");
  out.clear();
  FrameWriter(kPlain).Render(Screen{}, dac, kNoCursor, out);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
}

TEST(FrameWriterBbs, TheCursorOnlyWhereTheTerminalHasIt) {
  Screen screen;
  screen.cursorColumn = 10;
  screen.cursorRow = 4;
  for (const bool cterm : {true, false}) {
    std::string shown;
    std::string hidden;
    FrameWriter(cterm ? kCTerm : kPlain).Render(screen, StandardDac(), CursorShape{6, 7}, shown);
    FrameWriter(cterm ? kCTerm : kPlain).Render(screen, StandardDac(), kNoCursor, hidden);
    // Never DECSCUSR; the visibility on CTerm alone.
    EXPECT_EQ(shown.find(" q"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - (cterm ? 13 : 7)),
              cterm ? "\x1b[4;10H\x1b[?25h" : "\x1b[4;10H");
    EXPECT_EQ(hidden.find("\x1b[?25l") != std::string::npos, cterm);
  }
}

TEST(TerminalTraits, KnowsAnsiBbsTerminals) {
  struct Case {
    const char* term;
    const char* codeset;
    Multiplexer innermost;
    AnsiBbs asked;
    bool ansiBbs;
    bool cterm;
  };
  constexpr Multiplexer kNone = Multiplexer::kNone;
  constexpr AnsiBbs kDetect = AnsiBbs::kDetect;
  const Case cases[] = {
      {"syncterm", "UTF-8", kNone, kDetect, true, true},
      {"SyncTERM", "ANSI_X3.4-1968", kNone, kDetect, true, true},
      {"ansi", "UTF-8", kNone, kDetect, true, false},
      {"ansi-bbs", "UTF-8", kNone, kDetect, true, false},
      {"pcansi-25", "UTF-8", kNone, kDetect, true, false},
      {"ansi.sys-old", "UTF-8", kNone, kDetect, true, false},
      {"xterm", "IBM437", kNone, kDetect, true, false},
      {"syncterm", "IBM437", kNone, kDetect, true, true},
      {"xterm-256color", "UTF-8", kNone, AnsiBbs::kCTerm, true, true},
      {"syncterm", "UTF-8", kNone, AnsiBbs::kPlain, true, false},
      {"ansi77", "UTF-8", kNone, kDetect, false, false},
      {"xterm-256color", "UTF-8", kNone, kDetect, false, false},
      // tmux translates for the terminal outside it: its locale says nothing of that one.
      {"tmux-256color", "IBM437", Multiplexer::kTmux, kDetect, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + "/" + c.codeset);
    TerminalFacts facts;
    facts.term = c.term;
    facts.codeset = c.codeset;
    facts.innermost = c.innermost;
    facts.terminfoColours = 256;
    const TerminalTraits traits = ChooseTraits(facts, c.asked);
    EXPECT_EQ(traits.ansiBbs, c.ansiBbs);
    EXPECT_EQ(traits.cterm, c.cterm);
    if (c.ansiBbs) {
      EXPECT_FALSE(traits.utf8);
      EXPECT_EQ(traits.depth, ColourDepth::k16);
    }
  }
}

}  // namespace
}  // namespace velmora
