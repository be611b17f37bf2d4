// The screen dump: the .BIN layout, colours through a changed DAC, the PNG's pixels; PNG files.
#include "tools/pictures/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/pictures/png_image.h"

namespace velmora {
namespace {

TEST(ScreenDump, BinIsTheScreenMemoryLayout) {
  Screen screen;
  screen.ClearScreen();
  screen.At(1, 1) = ScreenCell{219, 0x1E};
  screen.At(80, 25) = ScreenCell{'z', 0x8C};
  const std::vector<std::uint8_t> bin = ScreenBin(screen);
  ASSERT_EQ(bin.size(), 4000u);
  EXPECT_EQ(bin[0], 219);
  EXPECT_EQ(bin[1], 0x1E);
  EXPECT_EQ(bin[2], ' ');
  EXPECT_EQ(bin[3998], 'z');
  EXPECT_EQ(bin[3999], 0x8C);
}

TEST(ScreenDump, FrameColoursGoThroughTheDac) {
  Screen screen;
  screen.At(1, 1) = ScreenCell{'a', MakeAttribute(1, 4, true)};
  struct Case {
    const char* what;
    Dac dac;
    CellAttribute shown;
  };
  Dac blackedOut{};
  Dac swapped = StandardDac();
  swapped[kColourToDacEntry[1]] = DacEntry{63, 21, 21};  // colour 1 shows light red
  swapped[kColourToDacEntry[4]] = DacEntry{0, 0, 42};    // colour 4 shows blue
  const Case cases[] = {
      {"standard", StandardDac(), MakeAttribute(1, 4, true)},
      {"blacked out", blackedOut, MakeAttribute(0, 0, true)},
      {"swapped", swapped, MakeAttribute(12, 1, true)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameBin(screen, c.dac)[1], c.shown) << c.what;
  }
  Dac halfway = StandardDac();
  halfway[kColourToDacEntry[15]] = DacEntry{25, 25, 25};
  EXPECT_EQ(NearestStandardColour(halfway[63], false),
            8);  // a fading white, nearer dark grey than grey
  EXPECT_EQ(NearestStandardColour(DacEntry{63, 63, 63}, true), 7);
}

// The PNG is the renderer's frame: real fade colours (where the .bin can only name the nearest
// standard one), the VGA glyphs and, for a frame, its cursor.
TEST(ScreenDump, PngIsTheFrameAsTheWindowDrawsIt) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "screen_dump_test";
  std::filesystem::create_directories(dir);
  Screen screen;
  screen.ClearScreen();
  screen.At(1, 1) = ScreenCell{219, 0x1E};
  screen.MoveCursor(2, 1);
  Dac fading = StandardDac();
  fading[62] = DacEntry{40, 40, 13};  // yellow on its way to black
  const std::string shot = (dir / "shot.png").string();

  ASSERT_EQ(DumpFrame(screen, fading, kStandardCursor, shot), "");
  EXPECT_EQ(std::filesystem::file_size(dir / "shot.bin"), 4000u);
  std::optional<PngPixels> png = ReadPngFile(shot);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 720);
  ASSERT_EQ(png->height, 400);
  const auto pixel = [&](int x, int y) { return png->pixels[y * 720 + x]; };
  EXPECT_EQ(pixel(0, 0), 0xA2A235u);   // the block, in the DAC's own colour (13 is 53)
  EXPECT_EQ(pixel(8, 15), 0xA2A235u);  // its ninth column joins the next cell
  EXPECT_EQ(pixel(9, 0), 0x000000u);
  EXPECT_EQ(pixel(9, 13), 0xAAAAAAu);  // the cursor, lines 13-14 in the cell's grey
  EXPECT_EQ(pixel(9, 15), 0x000000u);

  ASSERT_EQ(DumpScreen(screen, shot), "");  // for review: standard colours, no cursor
  png = ReadPngFile(shot);
  ASSERT_TRUE(png);
  EXPECT_EQ(pixel(0, 0), 0xFFFF55u);
  EXPECT_EQ(pixel(9, 13), 0x000000u);
  std::filesystem::remove_all(dir);
}

TEST(PngImage, RoundTripsWithAndWithoutAPalette) {
  const std::string path = (std::filesystem::temp_directory_path() / "png_image_test.png").string();
  for (const int colours : {16, 300}) {
    SCOPED_TRACE(colours);
    std::vector<std::uint32_t> pixels(20 * 30);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint32_t>((i % colours) * 0x010305) & 0xFFFFFF;
    }
    ASSERT_EQ(WritePngFile(path, 20, 30, pixels), "");
    const std::optional<PngPixels> back = ReadPngFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 20);
    EXPECT_EQ(back->height, 30);
    EXPECT_EQ(back->pixels, pixels);
  }
  EXPECT_NE(WritePngFile("/nonexistent/dir/x.png", 1, 1, std::vector<std::uint32_t>{0}), "");
  EXPECT_FALSE(ReadPngFile("/nonexistent/dir/x.png"));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace velmora
