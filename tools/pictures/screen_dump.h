// Screen dumps for review and screenshots: any Screen as an 80x25 .BIN (character, attribute
// pairs, the layout of the PC's screen memory) and as a PNG in the VGA look, drawn by Debian's
// ansilove with its 80x25 font and 9-pixel cells (720x400).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

// The 4,000 bytes of the screen, row 1 first.
std::vector<std::uint8_t> ScreenBin(const Screen& screen);

// The same for a frame as it was shown: each cell's colours go through the DAC and become the
// nearest of the sixteen standard colours (eight for backgrounds), so fades and palette tricks
// show as the viewer would have seen them, as far as a .BIN can say it.
std::vector<std::uint8_t> FrameBin(const Screen& screen, const Dac& dac);

// The standard colour number nearest to a DAC colour (0..15, or 0..7 with `background`).
int NearestStandardColour(DacEntry colour, bool background);

// Writes `bin` to pngPath with ".bin" in place of ".png" and renders it to pngPath; "" on
// success, otherwise what went wrong.
std::string WriteBinAndPng(const std::vector<std::uint8_t>& bin, const std::string& pngPath);

inline std::string DumpScreen(const Screen& screen, const std::string& pngPath) {
  return WriteBinAndPng(ScreenBin(screen), pngPath);
}
inline std::string DumpFrame(const Screen& screen, const Dac& dac, const std::string& pngPath) {
  return WriteBinAndPng(FrameBin(screen, dac), pngPath);
}

}  // namespace velmora
