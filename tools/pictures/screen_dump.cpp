// Screen to .BIN bytes, DAC colours to standard colours, and the screen's pixels to PNG.
#include "tools/pictures/screen_dump.h"

#include <fstream>

#include "platform/pixels/pixel_renderer.h"
#include "tools/pictures/png_image.h"

namespace velmora {
namespace {

// Turns a screen into character and attribute bytes and into a PNG drawn with the VGA font. A dump
// writes the .bin first and goes on to the PNG only if that succeeded. For a presented frame the
// two differ in colour: the .bin has each attribute moved to the nearest standard colours, while
// the PNG is drawn with the frame's DAC itself.
int Distance(DacEntry a, DacEntry b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// Loaded once: every dump of a run draws with the same glyphs.
const VgaFontResult& Font() {
  // A failed load is kept as well, so later calls report the same error without trying again.
  static const VgaFontResult font = LoadVgaFont();
  return font;
}

constexpr CursorShape kNoCursor{0x20, 0x00};

}  // namespace

std::vector<std::uint8_t> ScreenBin(const Screen& screen) {
  std::vector<std::uint8_t> bin;
  bin.reserve(kScreenCells * 2);
  for (const ScreenCell& cell : screen.cells) {
    bin.push_back(cell.character);
    bin.push_back(cell.attribute);
  }
  return bin;
}

int NearestStandardColour(DacEntry colour, bool background) {
  static const Dac standard = StandardDac();
  int best = 0;
  // Backgrounds stop at 7 because the attribute's top bit means blinking. The strict comparison
  // leaves a tie with the lower number. DAC colour 25,25,25 is 3 * 4 * 4 = 48 from dark grey (21)
  // and 3 * 17 * 17 = 867 from grey (42), so it becomes 8.
  for (int n = 1; n < (background ? 8 : 16); ++n) {
    if (Distance(colour, ColourOf(standard, n)) < Distance(colour, ColourOf(standard, best))) {
      best = n;
    }
  }
  return best;
}

std::vector<std::uint8_t> FrameBin(const Screen& screen, const Dac& dac) {
  std::vector<std::uint8_t> bin = ScreenBin(screen);
  // Attributes sit at the odd offsets; the characters between them and the blink bit are kept.
  for (std::size_t i = 1; i < bin.size(); i += 2) {
    const CellAttribute a = bin[i];
    bin[i] =
        MakeAttribute(NearestStandardColour(ColourOf(dac, ForegroundOf(a)), false),
                      NearestStandardColour(ColourOf(dac, BackgroundOf(a)), true), BlinksIn(a));
  }
  return bin;
}

Screen ScreenOfBin(const std::vector<std::uint8_t>& bin) {
  Screen screen;
  // The screen sets the number of steps, so bytes beyond its last cell are ignored. Three bytes
  // fill the first cell and give the second its character with attribute 0.
  for (std::size_t i = 0; i < screen.cells.size(); ++i) {
    const std::size_t at = 2 * i;
    screen.cells[i] = {at < bin.size() ? bin[at] : std::uint8_t{0},
                       at + 1 < bin.size() ? bin[at + 1] : CellAttribute{0}};
  }
  return screen;
}

std::string WriteScreenPng(const Screen& screen, const Dac& dac, CursorShape cursor,
                           const std::string& pngPath) {
  // The font result holds either a message or the font, so the message must be ruled out before
  // the font is taken.
  if (const auto* error = std::get_if<std::string>(&Font())) {
    return *error;
  }
  std::vector<Pixel> pixels(kScreenPixels);
  RenderScreen(screen, dac, cursor, 0, std::get<VgaFont>(Font()), pixels);
  return WritePngFile(pngPath, kScreenWidthPixels, kScreenHeightPixels, pixels);
}

std::string BinPathOf(const std::string& pngPath) {
  std::string binPath = pngPath;
  // The test is case-sensitive: "shot.png" and "shot" both give "shot.bin", but "shot.PNG" gives
  // "shot.PNG.bin".
  if (binPath.ends_with(".png")) {
    binPath.resize(binPath.size() - 4);
  }
  return binPath + ".bin";
}

std::string WriteBin(const std::vector<std::uint8_t>& bin, const std::string& binPath) {
  std::ofstream out(binPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
  // Closing flushes what is still buffered, so the test below also sees a failure that shows up
  // only then.
  out.close();
  return out ? "" : "cannot write " + binPath;
}

std::string DumpScreen(const Screen& screen, const std::string& pngPath) {
  if (std::string error = WriteBin(ScreenBin(screen), BinPathOf(pngPath)); !error.empty()) {
    return error;
  }
  return WriteScreenPng(screen, StandardDac(), kNoCursor, pngPath);
}

std::string DumpFrame(const Screen& screen, const Dac& dac, CursorShape cursor,
                      const std::string& pngPath) {
  if (std::string error = WriteBin(FrameBin(screen, dac), BinPathOf(pngPath)); !error.empty()) {
    return error;
  }
  return WriteScreenPng(screen, dac, cursor, pngPath);
}

}  // namespace velmora
