// The frame writer: what counts as a visible change, the colour encodings, the SGR economy,
// the cursor, and the bytes it never sends. Whole screens read back through a real terminal
// emulator are in frame_writer_vterm_test.cpp.
#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_traits.h"

namespace velmora {
namespace {

// One presented frame, bundled as the three things Render takes. The default cursor shape is a
// hidden one, so a test that doesn't set a cursor gets no cursor motion or shape at the end of its
// output and can compare the bytes of the cells alone.
struct Frame {
  Screen screen;
  Dac dac = StandardDac();
  CursorShape cursor{0x20, 0};
};

// Letters in colour 7 on 1 fill the screen, and the first three cells hold the special looks in 4
// on 2: a space, a full block, and byte 0, which shows as a blank. Colours 1, 2, 4 and 7 are
// therefore the only ones in use, which the cases about unused colours depend on.
Frame SampleFrame() {
  Frame f;
  for (int i = 0; i < kScreenCells; ++i) {
    f.screen.cells[i] = {static_cast<std::uint8_t>('A' + i % 26), MakeAttribute(7, 1)};
  }
  f.screen.At(1, 1) = {' ', MakeAttribute(4, 2)};
  f.screen.At(2, 1) = {0xDB, MakeAttribute(4, 2)};
  f.screen.At(3, 1) = {0, MakeAttribute(4, 2)};
  return f;
}

// Both frames go through one writer, since it is the writer's memory of the first that makes the
// second a difference. Render appends to its output, so the first frame's bytes have to be cleared
// before the second is rendered.
std::string RenderAfter(const Frame& first, const Frame& second, TerminalTraits traits = {}) {
  FrameWriter writer(traits);
  std::string out;
  writer.Render(first.screen, first.dac, first.cursor, out);
  out.clear();
  writer.Render(second.screen, second.dac, second.cursor, out);
  return out;
}

TEST(FrameWriter, SendsOnlyWhatTheEyeCanSee) {
  struct Case {
    const char* name;
    std::function<void(Frame&)> change;
    bool visible;
  };
  const Case cases[] = {
      {"nothing", [](Frame&) {}, false},
      {"a blank's foreground", [](Frame& f) { f.screen.At(1, 1).attribute = MakeAttribute(9, 2); },
       false},
      {"a blank's blink", [](Frame& f) { f.screen.At(1, 1).attribute = MakeAttribute(4, 2, true); },
       false},
      {"blank 0 for blank 32 and 255",
       [](Frame& f) {
         // Cell 1 held a space and cell 3 held byte 0; they become 0 and 255. No output means that
         // 0, 32 and 255 all resolve to the same blank.
         f.screen.At(1, 1).character = 0;
         f.screen.At(3, 1).character = 0xFF;
       },
       false},
      {"a full block's background",
       [](Frame& f) { f.screen.At(2, 1).attribute = MakeAttribute(4, 5); }, false},
      {"a colour nobody uses",
       [](Frame& f) {
         // With the default true colour depth a DAC change reaches the output through the cells
         // drawn in it. No sample cell has colour 13, so no look changes.
         f.dac[kColourToDacEntry[13]] = {1, 2, 3};
       },
       false},
      {"a fade step of an unused entry",
       [](Frame& f) {
         f.dac[200] = {9, 9, 9};
       },
       false},
      {"a blank's background", [](Frame& f) { f.screen.At(1, 1).attribute = MakeAttribute(4, 3); },
       true},
      {"a full block's foreground",
       [](Frame& f) { f.screen.At(2, 1).attribute = MakeAttribute(5, 2); }, true},
      {"a full block starting to blink",
       [](Frame& f) { f.screen.At(2, 1).attribute = MakeAttribute(4, 2, true); }, true},
      {"a letter's blink",
       [](Frame& f) { f.screen.At(9, 9).attribute = MakeAttribute(7, 1, true); }, true},
      {"a colour on screen",
       [](Frame& f) {
         // The attributes stay as they were, but colour 7 is the foreground of the letters, so
         // their resolved looks differ and they are drawn again.
         f.dac[kColourToDacEntry[7]] = {40, 40, 40};
       },
       true},
      {"a character", [](Frame& f) { f.screen.At(80, 25).character = '!'; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame first = SampleFrame();
    Frame second = first;
    c.change(second);
    // An invisible change must produce an entirely empty string: no stray motion, SGR or cursor
    // sequence either.
    EXPECT_EQ(!RenderAfter(first, second).empty(), c.visible);
  }
}

// Only the DAC entry behind colour 6 varies, so the expected code follows from the entry and not
// from the colour number. Six-bit levels widen to eight bits: 42 gives 170, 21 gives 85 and 63
// gives 255. At 256 colours, 170,85,0 lands on cube entry 16 + 3*36 + 1*6 + 0 = 130.
TEST(FrameWriter, ColoursComeFromTheDacAtEachDepth) {
  struct Case {
    ColourDepth depth;
    DacEntry entry;
    std::string foreground;
  };
  const Case cases[] = {
      {ColourDepth::kTrueColour, {42, 21, 0}, "38;2;170;85;0"},
      {ColourDepth::kTrueColour, {63, 63, 63}, "38;2;255;255;255"},
      {ColourDepth::kTrueColour, {1, 31, 62}, "38;2;4;125;251"},
      {ColourDepth::k256, {42, 21, 0}, "38;5;130"},
      {ColourDepth::k256, {21, 21, 63}, "38;5;63"},
      {ColourDepth::k16, {42, 21, 0}, "33"},   // brown: ANSI yellow
      {ColourDepth::k16, {0, 0, 42}, "34"},    // blue: the bits of red and blue swap
      {ColourDepth::k16, {63, 21, 21}, "91"},  // light red: the bright form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.foreground);
    Frame f;
    f.screen.At(1, 1) = {'x', MakeAttribute(6, 0)};
    f.dac[kColourToDacEntry[6]] = c.entry;
    FrameWriter writer({.depth = c.depth});
    std::string out;
    writer.Render(f.screen, f.dac, f.cursor, out);
    // The code must be followed by a semicolon or the final m, so that it cannot match as the
    // beginning of a longer number. Which of the two follows depends on whether the background is
    // set in the same sequence.
    const bool found = out.find(c.foreground + ";") != std::string::npos ||
                       out.find(c.foreground + "m") != std::string::npos;
    EXPECT_TRUE(found) << out.substr(0, 60);
  }
}

TEST(FrameWriter, PicksTheNearestPaletteColours) {
  // The sixteen standard colours in 256-colour terminals, as tmux also converts them.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  const Dac dac = StandardDac();
  for (int colour = 0; colour < 16; ++colour) {
    const DacEntry e = ColourOf(dac, colour);
    // The grey ramp competes with the colour cube. Colour 7 is 170 in each channel: ramp entry 248
    // is 168, closer than the cube's 175, so 248 wins.
    EXPECT_EQ(Nearest256(EightBitLevel(e.red), EightBitLevel(e.green), EightBitLevel(e.blue)),
              expected[colour])
        << colour;
    // Bits 0 and 2 change places while green and brightness stay. Colour 6 (binary 0110) becomes
    // 3, and colour 12 (1100) becomes 9.
    const int ansi = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2) | (colour & 8);
    EXPECT_EQ(NearestAnsi16(EightBitLevel(e.red), EightBitLevel(e.green), EightBitLevel(e.blue)),
              ansi)
        << colour;
  }
}

// Cells of '#' keep the letter m out of the glyphs, and the hidden cursor's sequence has none
// either, so each m in the output ends an SGR. Equal first and last positions then mean a single
// one.
TEST(FrameWriter, SpendsOneRenditionOnARunOfOneColour) {
  Frame f;
  for (ScreenCell& cell : f.screen.cells) {
    cell = {'#', MakeAttribute(10, 1)};
  }
  FrameWriter writer({});
  std::string out;
  writer.Render(f.screen, f.dac, f.cursor, out);
  EXPECT_EQ(out.find('m'), out.rfind('m'));  // one SGR for the whole screen

  // A typed character in the same colours: a jump and the glyph. Near the last write a
  // short gap is drawn rather than jumped.
  f.screen.At(10, 5).character = 'x';
  out.clear();
  writer.Render(f.screen, f.dac, f.cursor, out);
  EXPECT_EQ(out, "\x1b[5;10Hx");
  // Writing x at column 10 left the cursor at column 11. Drawing the '#' there again costs one
  // byte, where moving right by one costs three, and its colours are already set, so the gap is
  // filled.
  f.screen.At(12, 5).character = 'y';
  out.clear();
  writer.Render(f.screen, f.dac, f.cursor, out);
  EXPECT_EQ(out, "#y");
}

TEST(FrameWriter, ShowsTheCursorAsABlinkingUnderline) {
  struct Case {
    CursorShape shape;
    bool linuxConsole;
    std::string expected;
  };
  // When the cursor appears, its shape and position are sent before it is made visible, so it
  // doesn't show up in the old place first. MoveCursor takes the column and then the row, while
  // the sequence has the row first: (3, 4) becomes 4;3.
  const Case cases[] = {
      {{0x20, 0x00}, false, "\x1b[?25l"},
      {{0xFF, 0xFF}, false, "\x1b[?25l"},
      {{0x06, 0x07}, false, "\x1b[3 q\x1b[4;3H\x1b[?25h"},
      {{0x07, 0x08}, false, "\x1b[3 q\x1b[4;3H\x1b[?25h"},
      {{0x06, 0x07}, true, "\x1b[?2c\x1b[4;3H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the control bytes, so that a failure's trace shows the sequence
    // instead of acting on the terminal that displays it.
    SCOPED_TRACE(testing::PrintToString(c.expected));
    Frame f;
    f.screen.MoveCursor(3, 4);
    // The first frame gets the opposite visibility, so the second always has a change to send.
    // Starting from the same state, a hidden cursor would produce nothing to compare.
    f.cursor = c.shape.Hidden() ? kStandardCursor : CursorShape{0x20, 0};
    FrameWriter writer({.linuxConsole = c.linuxConsole});
    std::string out;
    writer.Render(f.screen, f.dac, f.cursor, out);
    out.clear();
    f.cursor = c.shape;
    writer.Render(f.screen, f.dac, f.cursor, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(FrameWriter, NeverSendsARawControlByte) {
  for (const bool utf8 : {true, false}) {
    Frame f;
    for (int i = 0; i < kScreenCells; ++i) {
      // The cast wraps at 256, so the 2000 cells go through every byte value at least seven times.
      // As 256 is a multiple of 16 and 8, a byte keeps its colours from pass to pass, but not its
      // blink: 256 leaves a remainder of 1 when divided by 3.
      f.screen.cells[i] = {static_cast<std::uint8_t>(i), MakeAttribute(i % 16, i % 8, i % 3 == 0)};
    }
    FrameWriter writer({.depth = ColourDepth::k256, .utf8 = utf8});
    std::string out;
    writer.Render(f.screen, f.dac, f.cursor, out);
    for (const char ch : out) {
      // Plain char may be signed, which would make the UTF-8 bytes from 80 up negative and fail
      // the range check below.
      const auto b = static_cast<unsigned char>(ch);
      // Control bytes only as escapes and cursor motion, never as a glyph's byte.
      EXPECT_TRUE(b == 0x1b || b == '\r' || b == '\n' || (b >= 0x20 && b != 0x7f)) << int{b};
      // Without UTF-8, and with no line-drawing set in the traits, every glyph has to come out as
      // ASCII.
      EXPECT_TRUE(utf8 || b < 0x80) << int{b};
    }
  }
}

// What the way out resets of the modes a session enters on such a terminal.
std::string ModeResets(const TerminalTraits& traits) {
  TerminalModes modes(traits, Multiplexer::kNone);
  modes.Enter(true);
  std::string resets;
  // The resets are joined in the order they are handed over, which lets the palette test check
  // that its own comes last.
  modes.Reset([&resets](std::string_view reset) { resets += reset; });
  return resets;
}

TEST(FrameWriter, PutsTheDacIntoASixteenColourPalette) {
  struct Case {
    PaletteControl control;
    std::string blue;  // colour 1 as it goes into the palette (ANSI number 4)
    std::string restore;
  };
  const Case cases[] = {
      {PaletteControl::kOsc4, "\x1b]4;4;rgb:00/00/aa\x1b\\", "\x1b]104\x1b\\"},
      {PaletteControl::kLinuxConsole, "\x1b]P40000aa", "\x1b]R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restore);
    const TerminalTraits traits{.depth = ColourDepth::k16, .palette = c.control};
    Frame f;
    FrameWriter writer(traits);
    std::string out;
    // A new writer doesn't know the terminal's palette, so it sends the entries even though this
    // screen is blank and uses no blue.
    writer.Render(f.screen, f.dac, f.cursor, out);
    EXPECT_NE(out.find(c.blue), std::string::npos);
    // Blue on black is ANSI 4 on 0, and colour 12 on 6 is ANSI 9 on 3, hence 34 and 91;43. The
    // first frame's blanks already set the black background, so it isn't repeated for x, but they
    // left blink unknown, so 25 is sent once.
    f.screen.At(1, 1) = {'x', MakeAttribute(1, 0)};
    f.screen.At(2, 1) = {'y', MakeAttribute(12, 6)};
    out.clear();
    writer.Render(f.screen, f.dac, f.cursor, out);
    // By colour number (brown is ANSI 3), not by the nearest of the terminal's own colours.
    EXPECT_EQ(out, "\x1b[25;34m\x1b[Hx\x1b[91;43my");

    // A fade step: the palette entries that changed, and not a single cell.
    f.dac[kColourToDacEntry[1]] = {0, 0, 41};
    // Both changed colours are on the screen at this point. Their cells still compare equal
    // because with a palette in use a look holds the colour number, not the DAC levels; at true
    // colour the same step would redraw them.
    f.dac[kColourToDacEntry[12]] = {62, 20, 20};
    out.clear();
    writer.Render(f.screen, f.dac, f.cursor, out);
    const std::string expected = c.control == PaletteControl::kOsc4
                                     ? "\x1b]4;4;rgb:00/00/a6\x1b\\\x1b]4;9;rgb:fb/51/51\x1b\\"
                                     : "\x1b]P40000a6\x1b]P9fb5151";
    EXPECT_EQ(out, expected);
    // Given back, last, by the palette's row of the terminal modes.
    EXPECT_TRUE(ModeResets(traits).ends_with(c.restore)) << ModeResets(traits);
  }
  // Deeper colours, or a terminal that cannot take it: nothing to give back.
  EXPECT_EQ(
      ModeResets({.depth = ColourDepth::k256, .palette = PaletteControl::kOsc4}).find("\x1b]"),
      std::string::npos);
  EXPECT_EQ(ModeResets({.depth = ColourDepth::k16}).find("\x1b]"), std::string::npos);
}

TEST(FrameWriter, TakesTheShortestWay) {
  struct Case {
    const char* name;
    TerminalTraits traits;
    std::function<void(Screen&)> change;
    std::string expected;
  };
  // The full block is three bytes in UTF-8, which makes repeating it pay off, and its background
  // is invisible. The blank is the reverse: only its blue background counts, so its case expects
  // no foreground or blink in the SGR.
  const ScreenCell red{0xDB, MakeAttribute(4, 0)};
  const ScreenCell blank{' ', MakeAttribute(7, 1)};
  const TerminalTraits plain{};
  const TerminalTraits rich{.repeat = true, .eraseCharacters = true};
  const Case cases[] = {
      {"back to the row's start", plain,
       [&](Screen& s) {
         // The cells are drawn in screen order, whatever order they were changed in. After column
         // 1 the cursor is at 2, and three spaces are one byte shorter than the jump of three
         // columns.
         s.At(5, 3) = red;
         s.At(1, 3) = red;
       },
       // the gap of blanks is cheaper drawn again than jumped
       "\x1b[25;38;2;170;0;0m\x1b[3H\xe2\x96\x88   \xe2\x96\x88"},
      {"down by line feeds", plain,
       [&](Screen& s) {
         // Line feed and carriage return take two bytes where addressing row 4 takes four. The
         // next step, a line feed and then column 7, takes five against the six of a full address.
         s.At(10, 3) = red;
         s.At(1, 4) = red;
         s.At(7, 5) = red;
       },
       "\x1b[25;38;2;170;0;0m\x1b[3;10H\xe2\x96\x88\n\r\xe2\x96\x88\n\x1b[7G\xe2\x96\x88"},
      {"a run repeated", rich,
       [&](Screen& s) {
         for (int c = 1; c <= 30; ++c) s.At(c, 2) = red;
       },
       "\x1b[25;38;2;170;0;0m\x1b[2H\xe2\x96\x88\x1b[29b"},
      {"blanks erased, not repeated", rich,
       [&](Screen& s) {
         // Erasing 40 cells takes five bytes; a space and a repeat count of 39 would take six.
         for (int c = 41; c <= 80; ++c) s.At(c, 2) = blank;
       },
       "\x1b[48;2;0;0;170m\x1b[2;41H\x1b[40X"},
      {"a run written out without REP", plain,
       [&](Screen& s) {
         for (int c = 1; c <= 3; ++c) s.At(c, 2) = red;
       },
       "\x1b[25;38;2;170;0;0m\x1b[2H\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f;  // all blank on black
    FrameWriter writer(c.traits);
    std::string out;
    // This draws the blank screen and leaves black as the current background. The red cases
    // therefore expect only blink off and a foreground in their SGR.
    writer.Render(f.screen, f.dac, f.cursor, out);
    c.change(f.screen);
    out.clear();
    writer.Render(f.screen, f.dac, f.cursor, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(FrameWriter, DrawsColourByColour) {
  // Alternating colours along a row: one rendition per colour, not per cell.
  Frame f;
  for (int column = 1; column <= 80; ++column) {
    // Drawn strictly from left to right, this row would need a new rendition at each of its 80
    // cells. Taking all cells of one colour first, and moving over the others, brings that down to
    // two.
    f.screen.At(column, 1) = {'x', MakeAttribute(column % 2 == 0 ? 12 : 10, 0)};
  }
  FrameWriter writer({});
  std::string out;
  writer.Render(f.screen, f.dac, f.cursor, out);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'm'), 3);  // the black, then one per colour
}

TEST(FrameWriter, DrawsLinesWithTheTerminalsOwnSet) {
  const std::string xtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  const TerminalTraits traits{
      .depth = ColourDepth::k16, .utf8 = false, .lineDrawing = {xtermAcsc, "\x1b(0", "\x1b(B", ""}};
  Frame f;
  FrameWriter writer(traits);
  std::string out;
  writer.Render(f.screen, f.dac, f.cursor, out);
  // A double corner, a double line, a capital, the other corner, a small letter, a shade and a
  // full block. The small a and the shade are neighbours on purpose: the shade is also sent as the
  // byte a, but in the line-drawing set, so the sets must be switched between them. The block is
  // drawn first, in a rendition of its own, and a carriage return then leads back to column 1.
  const std::uint8_t row[] = {0xC9, 0xCD, 'A', 0xBB, 'a', 0xB2, 0xDB};
  for (int i = 0; i < 7; ++i) {
    f.screen.At(i + 1, 1) = {row[i], MakeAttribute(7, 0)};
  }
  out.clear();
  writer.Render(f.screen, f.dac, f.cursor, out);
  // Frames as single lines, the shade as the checkerboard, the block (xterm's set has none)
  // as a blank in its colour. Capitals look the same in both sets; a small letter needs the
  // plain one; the frame ends in the plain set.
  EXPECT_EQ(out, "\x1b[47m\x1b[1;7H \x1b[25;37;40m\r\x1b(0lqAk\x1b(Ba\x1b(0a\x1b(B");
  EXPECT_EQ(OutputRestore(traits), "\x1b(B");
}

TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
  for (int b = 0x20; b < 0x100; ++b) {
    // The way there and back must be exact for each byte, so no two of them may show as the same
    // character. That includes 20 and FF, which look alike as blanks. The loop leaves out 00-1F,
    // whose pictures are not typed input.
    EXPECT_EQ(TypedCp437OfUnicode(ShownUnicodeOfCp437(static_cast<std::uint8_t>(b))), b) << b;
    const char a = AsciiOfCp437(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7f) << b;
  }
  EXPECT_EQ(ShownUtf8OfCp437(0), " ");
  EXPECT_EQ(ShownUnicodeOfCp437(0), U' ');
  EXPECT_EQ(ShownUtf8OfCp437(1), "\xe2\x98\xba");  // ☺
  EXPECT_EQ(AsciiOfCp437(0xC9), '+');
  EXPECT_FALSE(TypedCp437OfUnicode(0x263A));  // the picture of 01 types nothing
}

TEST(TerminalTraits, ChoosesTheColourDepthAndPalette) {
  constexpr Multiplexer kNone = Multiplexer::kNone;
  constexpr Multiplexer kTmux = Multiplexer::kTmux;
  constexpr Multiplexer kScreen = Multiplexer::kScreen;
  // In this test kNone already names the multiplexer, so the palette that cannot be set has a name
  // of its own.
  constexpr PaletteControl kFixed = PaletteControl::kNone;
  constexpr PaletteControl kOsc4 = PaletteControl::kOsc4;
  struct Case {
    TerminalFacts facts;
    ColourDepth depth;
    bool utf8;
    PaletteControl palette;
  };
  // TERM, COLORTERM, the multiplexer, terminfo's colors, the codeset; RGB in terminfo; a
  // palette that may be set.
  auto facts = [](std::string term, std::string colorTerm, Multiplexer innermost, int colours,
                  std::string codeset, bool rgb = false, bool settable = false) {
    TerminalFacts f;
    f.term = std::move(term);
    f.colorTerm = std::move(colorTerm);
    f.innermost = innermost;
    f.terminfoColours = colours;
    f.codeset = std::move(codeset);
    f.terminfoRgb = rgb;
    f.terminfoPalette = settable;
    return f;
  };
  // COLORTERM counts unless screen is innermost, and tmux gets true colour even when terminfo
  // reports 8 colours. Without a number of colours (-1) the depth falls back to sixteen. A
  // settable palette is used at that depth only, and not inside screen; an empty codeset means no
  // UTF-8.
  const Case cases[] = {
      {facts("xterm-256color", "truecolor", kNone, 256, "UTF-8"), ColourDepth::kTrueColour, true,
       kFixed},
      {facts("xterm-256color", "24bit", kNone, 256, "UTF-8"), ColourDepth::kTrueColour, true,
       kFixed},
      {facts("xterm-256color", "", kNone, 256, "UTF-8", false, true), ColourDepth::k256, true,
       kFixed},
      {facts("xterm-direct", "", kNone, 16777216, "UTF-8", true), ColourDepth::kTrueColour, true,
       kFixed},
      {facts("tmux-256color", "", kTmux, 256, "UTF-8"), ColourDepth::kTrueColour, true, kFixed},
      {facts("screen", "", kTmux, 8, "UTF-8"), ColourDepth::kTrueColour, true, kFixed},
      // screen inside a 24-bit terminal or inside tmux: its own colours, no palette.
      {facts("screen", "truecolor", kScreen, 8, "UTF-8", false, true), ColourDepth::k16, true,
       kFixed},
      {facts("screen-256color", "truecolor", kScreen, 256, "UTF-8"), ColourDepth::k256, true,
       kFixed},
      {facts("xterm", "", kNone, 8, "ANSI_X3.4-1968", false, true), ColourDepth::k16, false, kOsc4},
      {facts("linux", "", kNone, 8, "UTF-8", false, true), ColourDepth::k16, true,
       PaletteControl::kLinuxConsole},
      {facts("vt100", "", kNone, -1, "UTF-8"), ColourDepth::k16, true, kFixed},
      {facts("dumb", "", kNone, -1, ""), ColourDepth::k16, false, kFixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facts.term + "/" + c.facts.colorTerm);
    const TerminalTraits traits = ChooseTraits(c.facts);
    EXPECT_EQ(traits.depth, c.depth);
    EXPECT_EQ(traits.utf8, c.utf8);
    EXPECT_EQ(traits.palette, c.palette);
    EXPECT_EQ(traits.linuxConsole, c.facts.term == "linux");
  }
}

TEST(TerminalTraits, TrustsTheInnermostMultiplexer) {
  const std::string tmux = "tmux-socket,4000,0";  // socket, server pid, session
  // The process number stands before the first dot here, and in the second field of the tmux
  // value: 5000 for screen and 4000 for tmux. The ancestor lists below refer to these two.
  const std::string sty = "5000.pts-3.host";
  struct Case {
    const char* name;
    std::string term, tmux, sty;
    // Process numbers from the nearest ancestor outwards. Where both variables are set, the first
    // one that matches decides: 6000, 5000, 4000 meets screen first, and 6000, 4000, 5000 meets
    // tmux. If none matches, TERM decides.
    std::vector<int> ancestors;
    Multiplexer expected;
  };
  const Case cases[] = {
      {"neither", "xterm", "", "", {}, Multiplexer::kNone},
      {"tmux", "screen", tmux, "", {}, Multiplexer::kTmux},
      {"screen", "screen", "", sty, {}, Multiplexer::kScreen},
      {"screen inside tmux", "screen", tmux, sty, {6000, 5000, 4000}, Multiplexer::kScreen},
      {"tmux inside screen", "screen", tmux, sty, {6000, 4000, 5000}, Multiplexer::kTmux},
      {"both, no process found, screen's TERM",
       "screen.xterm",
       tmux,
       sty,
       {7},
       Multiplexer::kScreen},
      {"both, no process found, tmux's TERM", "tmux-256color", tmux, sty, {}, Multiplexer::kTmux},
      {"a malformed TMUX", "screen", "garbage", sty, {5000}, Multiplexer::kScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With only one variable set, that one is enough: the plain tmux case has screen as its TERM
    // and no ancestors, and still yields tmux. A TMUX value that cannot be parsed doesn't count as
    // a sign of tmux.
    EXPECT_EQ(InnermostMultiplexer(c.term, c.tmux, c.sty, c.ancestors), c.expected);
  }
}

}  // namespace
}  // namespace velmora
