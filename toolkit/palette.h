// The VGA DAC as data: 256 entries of 6-bit red, green and blue, the standard text-mode
// palette, and the cursor shapes handed to the BIOS.
#pragma once

#include <array>
#include <cstdint>

namespace velmora {

struct DacEntry {
  std::uint8_t red = 0;  // 0..63
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const DacEntry&, const DacEntry&) = default;
};

using Dac = std::array<DacEntry, 256>;

// In the colour text mode, colour number n is shown through this DAC entry.
constexpr std::array<std::uint8_t, 16> kColourToDacEntry = {0,  1,  2,  3,  4,  5,  20, 7,
                                                            56, 57, 58, 59, 60, 61, 62, 63};

// The palette that mode 03h loads: entries 0-63 are the 64 EGA colours (bits 0-2 give blue,
// green and red at 42, bits 3-5 add 21 to each); entries 64-255 are black.
Dac StandardDac();

// The shown colour of a colour number under the given DAC.
inline DacEntry ColourOf(const Dac& dac, int colour) { return dac[kColourToDacEntry[colour & 15]]; }

// A DAC level (0..63, higher bits ignored) as the 8-bit level of the same brightness, for every
// display. Each of the DAC's three 6-bit converters drives its gun linearly, 63 being full
// output, so level v shows v/63 of full scale: on an 8-bit scale that is 255 * v / 63, here
// rounded to the nearest step. Repeating the top bits instead ((v << 2) | (v >> 4)) matches it
// at the ends and in the standard palette's 21 and 42, but lands one step low at 11-15 and one
// step high at 48-52.
constexpr int EightBitLevel(int level) { return ((level & 63) * 255 + 31) / 63; }

// The (start line, end line) pair of INT 10h function 01h; bit 5 of the start hides it.
struct CursorShape {
  std::uint8_t start = 6;
  std::uint8_t end = 7;
  bool Hidden() const { return (start & 0x20) != 0; }
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

constexpr CursorShape kStandardCursor{6, 7};

// A program's two shapes for HideCursor and RestoreCursor (each program has its own).
struct CursorValues {
  CursorShape hidden;
  CursorShape visible;
};

}  // namespace velmora
