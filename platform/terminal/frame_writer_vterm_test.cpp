// The frame writer's output fed into a real terminal emulator (libvterm): after every frame of
// a run of random screens, palette fades and cursor moves, every cell of the emulator shows the
// right glyph, colours and blink, and the cursor is where the PC's is. This checks the diffing
// (skipped cells, redrawn gaps, remembered colours, the drawing order, line feeds, repeats and
// erases) as well as the encodings, the line-drawing set and the palette's colour numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/pty_test_support.h"

namespace velmora {
namespace {

// The glyphs with no pixels in the VGA font: NUL, space and the no-break space. Their cells
// show only the background.
bool ShowsNoGlyph(std::uint8_t c) {
  constexpr std::uint8_t kEmptyGlyphs[] = {0x00, 0x20, 0xFF};
  return std::find(std::begin(kEmptyGlyphs), std::end(kEmptyGlyphs), c) != std::end(kEmptyGlyphs);
}

// What a terminal is told for the DAC colours the tests show: the 6-bit levels as 8-bit ones
// (level * 255 / 63, which for these levels is also the level's bits repeated), the nearest of
// xterm's 256 colours (cube 0 95 135 175 215 255, greys 8 + 10i) and of the 16 ANSI colours
// in their VGA shades. The standard palette at full and at half strength, as a fade passes it.
struct KnownColour {
  std::uint8_t red, green, blue;
  std::uint32_t rgb;
  int index256;
  int ansi16;
};
constexpr KnownColour kKnownColours[] = {
    {0, 0, 0, 0x000000, 16, 0},      {0, 0, 21, 0x000055, 17, 0},
    {0, 0, 42, 0x0000AA, 19, 4},     {0, 21, 0, 0x005500, 22, 0},
    {0, 21, 21, 0x005555, 23, 8},    {0, 42, 0, 0x00AA00, 34, 2},
    {0, 42, 42, 0x00AAAA, 37, 6},    {10, 10, 10, 0x282828, 235, 0},
    {10, 10, 31, 0x28287D, 18, 4},   {10, 31, 10, 0x287D28, 28, 2},
    {10, 31, 31, 0x287D7D, 30, 8},   {21, 0, 0, 0x550000, 52, 0},
    {21, 0, 21, 0x550055, 53, 8},    {21, 10, 0, 0x552800, 52, 0},
    {21, 21, 21, 0x555555, 240, 8},  {21, 21, 63, 0x5555FF, 63, 12},
    {21, 63, 21, 0x55FF55, 83, 10},  {21, 63, 63, 0x55FFFF, 87, 14},
    {31, 10, 10, 0x7D2828, 88, 1},   {31, 10, 31, 0x7D287D, 90, 8},
    {31, 31, 10, 0x7D7D28, 100, 3},  {31, 31, 31, 0x7D7D7D, 244, 8},
    {42, 0, 0, 0xAA0000, 124, 1},    {42, 0, 42, 0xAA00AA, 127, 5},
    {42, 21, 0, 0xAA5500, 130, 3},   {42, 42, 42, 0xAAAAAA, 248, 7},
    {63, 21, 21, 0xFF5555, 203, 9},  {63, 21, 63, 0xFF55FF, 207, 13},
    {63, 63, 21, 0xFFFF55, 227, 11}, {63, 63, 63, 0xFFFFFF, 231, 15},
};
// The ANSI colour number of each PC colour: red and blue swap places.
constexpr int kAnsiOfPcColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// xterm's line-drawing description, and the glyphs of the VT100 set as libvterm shows them
// (its less-or-equal and greater-or-equal are the slanted forms).
constexpr const char* kXtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
char32_t VT100LineGlyph(char name) {
  constexpr std::string_view kNames = "`afgjklmnqtuvwxyz{|}~";
  constexpr char32_t kGlyphs[] = {0x25C6, 0x2592, 0xB0,   0xB1,   0x2518, 0x2510, 0x250C,
                                  0x2514, 0x253C, 0x2500, 0x251C, 0x2524, 0x2534, 0x252C,
                                  0x2502, 0x2A7D, 0x2A7E, 0x03C0, 0x2260, 0xA3,   0xB7};
  const std::size_t at = kNames.find(name);
  return at == std::string_view::npos ? 0 : kGlyphs[at];
}

// Without UTF-8 and without a block in the line-drawing set, a steady full block is drawn as
// a blank in its colour.
bool BlockAsBlank(const ScreenCell& cell, const TerminalTraits& traits) {
  return cell.character == 0xDB && !BlinksIn(cell.attribute) && !traits.utf8 &&
         traits.lineDrawing.acsc.find('0') == std::string::npos;
}

char32_t ExpectedGlyph(std::uint8_t c, const TerminalTraits& traits) {
  if (ShowsNoGlyph(c)) {
    return U' ';
  }
  if (traits.utf8) {
    return ShownUnicodeOfCp437(c);
  }
  if (!traits.lineDrawing.acsc.empty()) {
    if (const char32_t line = VT100LineGlyph(LineDrawingOfCp437(c))) {
      return line;
    }
  }
  return static_cast<char32_t>(AsciiOfCp437(c));
}

// The colour as the emulator holds it, in the writer's code for that depth.
std::uint32_t CodeOf(const VtermScreen& emulator, VTermColor colour, ColourDepth depth) {
  if (depth != ColourDepth::kTrueColour) {
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : 0xFFFFFF;
  }
  const VTermColor rgb = emulator.Rgb(colour);
  return static_cast<std::uint32_t>(rgb.rgb.red << 16 | rgb.rgb.green << 8 | rgb.rgb.blue);
}

std::uint32_t Expected(const Dac& dac, int colour, const TerminalTraits& traits) {
  if (traits.depth == ColourDepth::k16 && traits.palette != PaletteControl::kNone) {
    return static_cast<std::uint32_t>(kAnsiOfPcColour[colour]);  // the DAC is in the palette
  }
  const DacEntry e = ColourOf(dac, colour);
  for (const KnownColour& known : kKnownColours) {
    if (known.red == e.red && known.green == e.green && known.blue == e.blue) {
      switch (traits.depth) {
        case ColourDepth::kTrueColour:
          return known.rgb;
        case ColourDepth::k256:
          return static_cast<std::uint32_t>(known.index256);
        case ColourDepth::k16:
          return static_cast<std::uint32_t>(known.ansi16);
      }
    }
  }
  ADD_FAILURE() << "no known colour for " << int{e.red} << "," << int{e.green} << ","
                << int{e.blue};
  return 0xFFFFFFFF;
}

void ExpectShows(const VtermScreen& emulator, const Screen& screen, const Dac& dac,
                 CursorShape cursor, TerminalTraits traits) {
  int faults = 0;
  for (int row = 0; row < kScreenRows && faults < 5; ++row) {
    for (int column = 0; column < kScreenColumns && faults < 5; ++column) {
      const ScreenCell cell = screen.cells[row * kScreenColumns + column];
      const VTermScreenCell shown = emulator.Cell(row, column);
      const std::uint8_t c = cell.character;
      const bool blockAsBlank = BlockAsBlank(cell, traits);
      const char32_t glyph = blockAsBlank ? U' ' : ExpectedGlyph(c, traits);
      const bool blink = BlinksIn(cell.attribute);
      // An erased cell holds no character at all.
      bool ok = shown.chars[0] == glyph || (glyph == U' ' && shown.chars[0] == 0);
      if (blockAsBlank) {
        ok = ok && CodeOf(emulator, shown.bg, traits.depth) ==
                       Expected(dac, ForegroundOf(cell.attribute), traits);
      } else if (!ShowsNoGlyph(c)) {
        ok = ok && CodeOf(emulator, shown.fg, traits.depth) ==
                       Expected(dac, ForegroundOf(cell.attribute), traits);
        ok = ok && shown.attrs.blink == (blink ? 1u : 0u);
      }
      if (c != 0xDB || blink) {
        ok = ok && CodeOf(emulator, shown.bg, traits.depth) ==
                       Expected(dac, BackgroundOf(cell.attribute), traits);
      }
      if (!ok) {
        ++faults;
        ADD_FAILURE() << "cell (" << column + 1 << "," << row + 1 << ") char " << int{c}
                      << " attribute " << int{cell.attribute} << " shows U+" << std::hex
                      << shown.chars[0];
      }
    }
  }
  EXPECT_EQ(emulator.cursorVisible, !cursor.Hidden());
  if (!cursor.Hidden()) {
    EXPECT_EQ(emulator.Cursor().row, screen.cursorRow - 1);
    EXPECT_EQ(emulator.Cursor().col, screen.cursorColumn - 1);
  }
}

// The standard palette at half strength, a step of a fade: each colour's levels 0, 21, 42, 63
// become 0, 10, 21, 31.
Dac Halved() {
  Dac dac = StandardDac();
  for (const std::uint8_t entry : kColourToDacEntry) {
    for (std::uint8_t* level : {&dac[entry].red, &dac[entry].green, &dac[entry].blue}) {
      *level = static_cast<std::uint8_t>(*level == 63 ? 31 : *level / 2);
    }
  }
  return dac;
}

TEST(FrameWriterInEmulator, EveryCellReadsBackAfterEveryFrame) {
  struct Variant {
    const char* name;
    TerminalTraits traits;
  };
  const Variant variants[] = {
      {"24-bit", {}},
      {"256 colours", {.depth = ColourDepth::k256}},
      {"16 colours", {.depth = ColourDepth::k16}},
      {"16 colours, palette", {.depth = ColourDepth::k16, .palette = PaletteControl::kOsc4}},
      {"ASCII", {.utf8 = false}},
      {"repeat and erase", {.repeat = true, .eraseCharacters = true}},
      {"line drawing by ESC ( 0",
       {.depth = ColourDepth::k16,
        .utf8 = false,
        .palette = PaletteControl::kOsc4,
        .repeat = true,
        .eraseCharacters = true,
        .lineDrawing = {kXtermAcsc, "\x1b(0", "\x1b(B", ""}}},
      {"line drawing by SO and SI",
       {.depth = ColourDepth::k256,
        .utf8 = false,
        .lineDrawing = {kXtermAcsc, "\x0e", "\x0f", "\x1b(B\x1b)0"}}},
  };
  for (const auto& [name, traits] : variants) {
    SCOPED_TRACE(name);
    std::mt19937 random(437);
    VtermScreen emulator;
    FrameWriter writer(traits);
    Screen screen;
    Dac dac = StandardDac();
    CursorShape cursor{0x20, 0};
    for (int i = 0; i < kScreenCells; ++i) {
      screen.cells[i] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    }
    for (int frame = 0; frame < 60; ++frame) {
      SCOPED_TRACE(frame);
      std::string out;
      writer.Render(screen, dac, cursor, out);
      emulator.Feed(out);
      ExpectShows(emulator, screen, dac, cursor, traits);
      if (HasFailure()) {
        return;
      }
      // Next: a few cells retyped (runs and scattered), a fade step now and then, the cursor.
      const int changes = static_cast<int>(random() % 40);
      int at = static_cast<int>(random() % kScreenCells);
      for (int k = 0; k < changes; ++k) {
        at = (k % 4 == 0) ? static_cast<int>(random() % kScreenCells) : (at + 1) % kScreenCells;
        screen.cells[at] = {static_cast<std::uint8_t>(random()),
                            static_cast<std::uint8_t>(random())};
      }
      if (frame % 3 == 1) {
        // A run of one glyph in one colour, some to the end of a row: repeats and erases.
        const std::uint8_t runGlyphs[] = {' ', 0xDB, 0xC4, 0xB1, 'x', 0};
        const ScreenCell run{runGlyphs[random() % 6], static_cast<std::uint8_t>(random())};
        const int row = static_cast<int>(random() % kScreenRows);
        const int from = static_cast<int>(random() % 60);
        const int to =
            random() % 2 == 0 ? kScreenColumns : from + 5 + static_cast<int>(random() % 15);
        for (int column = from; column < to; ++column) {
          screen.cells[row * kScreenColumns + column] = run;
        }
      }
      // A fade's steps: the palette at half strength for five frames, at full for five.
      if (frame >= 20 && frame < 45) {
        dac = (frame / 5) % 2 == 0 ? Halved() : StandardDac();
      }
      if (frame == 45) {
        dac = StandardDac();
      }
      if (frame % 7 == 3) {
        cursor = cursor.Hidden() ? CursorShape{6, 7} : CursorShape{0x20, 0};
        screen.MoveCursor(static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
      }
    }
  }
}

TEST(FrameWriterInEmulator, RepaintsWholeAfterInvalidate) {
  VtermScreen emulator;
  FrameWriter writer({});
  Screen screen;
  for (int i = 0; i < kScreenCells; ++i) {
    screen.cells[i] = {static_cast<std::uint8_t>(0xB0 + i % 3), MakeAttribute(i % 16, i % 8)};
  }
  const Dac dac = StandardDac();
  std::string out;
  writer.Render(screen, dac, kStandardCursor, out);
  emulator.Feed(out);
  emulator.Feed("\x1b[0m\x1b[2J\x1b[Hgarbage");  // something else drew on the terminal
  writer.Invalidate(true);
  out.clear();
  writer.Render(screen, dac, kStandardCursor, out);
  emulator.Feed(out);
  ExpectShows(emulator, screen, dac, kStandardCursor, {});
}

}  // namespace
}  // namespace velmora
