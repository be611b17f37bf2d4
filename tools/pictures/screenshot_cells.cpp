// screenshot_cells SHOT.png SCREEN.bin [--look-alikes]: compares a terminal's screenshot with a
// screen dump, cell by cell. The screenshot's top left 720x400 pixels must be the terminal's
// 80x25 cells of 9x16 pixels in the VGA font and the VGA's sixteen colours; the dump is drawn
// by the pixel renderer, and each cell must match pixel for pixel, every pixel taken as the
// nearest of the sixteen colours (the font's outlines lie on its 16-pixel grid, so another
// rasteriser draws the same pixels at that size). With
// --look-alikes, the glyphs of 01-1F and 7F are expected as the ANSI-BBS look-alikes a terminal
// without CTerm gets. Prints every differing cell (column,row and the byte wanted); exit 0 when
// none differs, 1 when some do, 2 on a usage or file error. One cell may show the terminal's
// block cursor instead (the wanted glyph in black on grey, as the test sets the cursor's
// colours); it is named, not counted.
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/pixels/pixel_renderer.h"
#include "platform/pixels/vga_font.h"
#include "platform/terminal/cp437.h"
#include "tests/seen_cells.h"
#include "toolkit/palette.h"
#include "tools/pictures/png_image.h"
#include "tools/pictures/screen_dump.h"

namespace velmora {
namespace {

// Some glyphs differ from others in very few pixels (a dot, a comma), so none is allowed.
constexpr int kPixelsAllowed = 0;
constexpr int kCursorText = 0;    // black
constexpr int kCursorColour = 7;  // light grey

// The sixteen colours as the renderer draws them.
const std::array<Pixel, 16> kColours = [] {
  std::array<Pixel, 16> colours{};
  const Dac dac = StandardDac();
  for (int colour = 0; colour < 16; ++colour) {
    colours[colour] = PixelOf(ColourOf(dac, colour));
  }
  return colours;
}();

int NearestColour(Pixel rgb) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int colour = 0; colour < 16; ++colour) {
    int d = 0;
    for (const int shift : {16, 8, 0}) {
      const int difference = static_cast<int>(rgb >> shift & 255) -
                             static_cast<int>(kColours[colour] >> shift & 255);
      d += difference * difference;
    }
    if (d < bestDistance) {
      best = colour;
      bestDistance = d;
    }
  }
  return best;
}

int Run(int argc, char** argv) {
  const bool lookAlikes = argc == 4 && std::string(argv[3]) == "--look-alikes";
  if (argc != 3 && !lookAlikes) {
    std::fprintf(stderr, "usage: screenshot_cells SHOT.png SCREEN.bin [--look-alikes]\n");
    return 2;
  }
  const std::optional<PngPixels> shot = ReadPngFile(argv[1]);
  if (!shot || shot->width < kScreenWidthPixels || shot->height < kScreenHeightPixels) {
    std::fprintf(stderr, "screenshot_cells: %s is no PNG of at least 720x400\n", argv[1]);
    return 2;
  }
  std::vector<std::uint8_t> bin = ReadBin(argv[2]);
  if (bin.size() < kScreenCells * 2) {
    std::fprintf(stderr, "screenshot_cells: cannot read 4,000 bytes of %s\n", argv[2]);
    return 2;
  }
  bin.resize(kScreenCells * 2);
  if (lookAlikes) {
    bin = WithGlyphs(std::move(bin), PrintableCp437);
  }
  const VgaFontResult font = LoadVgaFont();
  if (const auto* error = std::get_if<std::string>(&font)) {
    std::fprintf(stderr, "screenshot_cells: %s\n", error->c_str());
    return 2;
  }
  std::vector<Pixel> wanted(kScreenPixels);
  RenderScreen(ScreenOfBin(bin), StandardDac(), CursorShape{0x20, 0}, 0, std::get<VgaFont>(font),
               wanted);
  int differing = 0;
  bool cursorSeen = false;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    const int left = cell % kScreenColumns * kGlyphWidth;
    const int top = cell / kScreenColumns * kGlyphHeight;
    const int background = BackgroundOf(bin[cell * 2 + 1]);
    int pixels = 0;
    int asCursor = 0;  // pixels that differ from the glyph in the cursor's colours
    for (int y = top; y < top + kGlyphHeight; ++y) {
      for (int x = left; x < left + kGlyphWidth; ++x) {
        const int shown = NearestColour(shot->pixels[y * shot->width + x]);
        const int ink = NearestColour(wanted[y * kScreenWidthPixels + x]);
        pixels += shown != ink;
        asCursor += shown != (ink == background ? kCursorColour : kCursorText);
      }
    }
    if (pixels > kPixelsAllowed && !cursorSeen && asCursor <= kPixelsAllowed) {
      std::printf("%d,%d: the cursor\n", cell % kScreenColumns + 1, cell / kScreenColumns + 1);
      cursorSeen = true;
    } else if (pixels > kPixelsAllowed) {
      std::printf("%d,%d: wanted %02X in %02X, %d pixels differ\n", cell % kScreenColumns + 1,
                  cell / kScreenColumns + 1, bin[cell * 2], bin[cell * 2 + 1], pixels);
      ++differing;
    }
  }
  std::printf("%d of %d cells differ\n", differing, kScreenCells);
  return differing == 0 ? 0 : 1;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) { return velmora::Run(argc, argv); }
