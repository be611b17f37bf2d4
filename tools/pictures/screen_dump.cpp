// Screen to .BIN bytes, DAC colours to standard colours, and the ansilove call.
#include "tools/pictures/screen_dump.h"

#include <cstdlib>
#include <fstream>

namespace velmora {
namespace {

int Distance(DacEntry a, DacEntry b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// Single quotes around a path for the shell, with any quote in it closed and reopened.
std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  for (const char c : path) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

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
  for (int n = 1; n < (background ? 8 : 16); ++n) {
    if (Distance(colour, ColourOf(standard, n)) < Distance(colour, ColourOf(standard, best))) {
      best = n;
    }
  }
  return best;
}

std::vector<std::uint8_t> FrameBin(const Screen& screen, const Dac& dac) {
  std::vector<std::uint8_t> bin = ScreenBin(screen);
  for (std::size_t i = 1; i < bin.size(); i += 2) {
    const CellAttribute a = bin[i];
    bin[i] =
        MakeAttribute(NearestStandardColour(ColourOf(dac, ForegroundOf(a)), false),
                      NearestStandardColour(ColourOf(dac, BackgroundOf(a)), true), BlinksIn(a));
  }
  return bin;
}

std::string WriteBinAndPng(const std::vector<std::uint8_t>& bin, const std::string& pngPath) {
  std::string binPath = pngPath;
  if (binPath.size() > 4 && binPath.substr(binPath.size() - 4) == ".png") {
    binPath.resize(binPath.size() - 4);
  }
  binPath += ".bin";
  std::ofstream out(binPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
  out.close();
  if (!out) {
    return "cannot write " + binPath;
  }
  const std::string command = "ansilove -q -t bin -c 80 -f 80x25 -b 9 -o " + Quoted(pngPath) + " " +
                              Quoted(binPath) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    return "ansilove could not render " + binPath + " (is the ansilove package installed?)";
  }
  return "";
}

}  // namespace velmora
