// The screen dump: the .BIN layout, colours through a changed DAC, and the PNG's VGA size.
#include "tools/pictures/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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

TEST(ScreenDump, PngHasTheVgaSize) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "screen_dump_test";
  std::filesystem::create_directories(dir);
  Screen screen;
  screen.ClearScreen();
  ASSERT_EQ(DumpScreen(screen, (dir / "shot.png").string()), "");
  EXPECT_EQ(std::filesystem::file_size(dir / "shot.bin"), 4000u);
  std::ifstream png(dir / "shot.png", std::ios::binary);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  const auto number = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_EQ(number(16), 720);  // IHDR width and height
  EXPECT_EQ(number(20), 400);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
