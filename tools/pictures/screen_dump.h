// Screen dumps for review and screenshots: any Screen as an 80x25 .BIN (character, attribute
// pairs, the layout of the PC's screen memory) and as a 720x400 PNG drawn by the pixel renderer
// with the VGA font, the pixels the window shows.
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

// The cells of a .BIN (missing bytes are cell 0 in black), the cursor at the top left.
Screen ScreenOfBin(const std::vector<std::uint8_t>& bin);

// The screen drawn as the VGA shows it in the first frame of the blink (blinking characters and
// the cursor both shown), written as a PNG; "" on success, otherwise what went wrong (a missing
// VGA font names its package).
std::string WriteScreenPng(const Screen& screen, const Dac& dac, CursorShape cursor,
                           const std::string& pngPath);

// pngPath with ".bin" in place of ".png".
std::string BinPathOf(const std::string& pngPath);
std::string WriteBin(const std::vector<std::uint8_t>& bin, const std::string& binPath);

// A picture for review: the .bin and the PNG of the screen under the standard palette, no cursor.
std::string DumpScreen(const Screen& screen, const std::string& pngPath);

// A presented frame: its .bin through the DAC and the PNG with the frame's own colours and cursor.
std::string DumpFrame(const Screen& screen, const Dac& dac, CursorShape cursor,
                      const std::string& pngPath);

}  // namespace velmora
