// The frame writer's output fed into a real terminal emulator (libvterm): after every frame of
// a run of random screens, palette fades and cursor moves, every cell of the emulator shows the
// right glyph, colours and blink, and the cursor is where the PC's is. This checks the diffing
// (skipped cells, redrawn gaps, remembered colours, the drawing order, line feeds, repeats and
// erases) as well as the encodings, the line-drawing set and the palette's colour numbers.
#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_writer.h"

namespace velmora {
namespace {

class Emulator {
 public:
  Emulator() : vt_(vterm_new(kScreenRows, kScreenColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<Emulator*>(user)->cursorVisible = value->boolean != 0;
      }
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  VTermColor Rgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return colour;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  bool cursorVisible = true;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

bool IsBlank(std::uint8_t c) { return c == 0 || c == ' ' || c == 0xFF; }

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
  if (IsBlank(c)) {
    return U' ';
  }
  if (traits.utf8) {
    return Cp437ToUnicode(c);
  }
  if (!traits.lineDrawing.acsc.empty()) {
    if (const char32_t line = VT100LineGlyph(Cp437ToLineDrawing(c))) {
      return line;
    }
  }
  return static_cast<char32_t>(Cp437ToAscii(c));
}

// The colour as the emulator holds it, in the writer's code for that depth.
std::uint32_t CodeOf(const Emulator& emulator, VTermColor colour, ColourDepth depth) {
  if (depth != ColourDepth::kTrueColour) {
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : 0xFFFFFF;
  }
  const VTermColor rgb = emulator.Rgb(colour);
  return static_cast<std::uint32_t>(rgb.rgb.red << 16 | rgb.rgb.green << 8 | rgb.rgb.blue);
}

std::uint32_t Expected(const Dac& dac, int colour, const TerminalTraits& traits) {
  if (traits.depth == ColourDepth::k16 && traits.palette != PaletteControl::kNone) {
    return static_cast<std::uint32_t>(AnsiOfColour(colour));  // the DAC is in the palette
  }
  const ColourDepth depth = traits.depth;
  const DacEntry e = ColourOf(dac, colour);
  const int r = EightBitLevel(e.red);
  const int g = EightBitLevel(e.green);
  const int b = EightBitLevel(e.blue);
  switch (depth) {
    case ColourDepth::kTrueColour:
      return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    case ColourDepth::k256:
      return static_cast<std::uint32_t>(Nearest256(r, g, b));
    case ColourDepth::k16:
      return static_cast<std::uint32_t>(NearestAnsi16(r, g, b));
  }
  return 0;
}

void ExpectShows(const Emulator& emulator, const Screen& screen, const Dac& dac, CursorShape cursor,
                 TerminalTraits traits) {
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
      } else if (!IsBlank(c)) {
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

// One fade step towards black on every entry but 0, as the palette routines do.
void Darken(Dac& dac) {
  for (int i = 1; i < 256; ++i) {
    for (std::uint8_t* level : {&dac[i].red, &dac[i].green, &dac[i].blue}) {
      *level = *level > 0 ? *level - 1 : 0;
    }
  }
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
    Emulator emulator;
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
        const int to = random() % 2 == 0 ? kScreenColumns : from + 5 + static_cast<int>(random() % 15);
        for (int column = from; column < to; ++column) {
          screen.cells[row * kScreenColumns + column] = run;
        }
      }
      if (frame >= 20 && frame < 45) {
        Darken(dac);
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
  Emulator emulator;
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
