// The palette routines: DAC access, the 64-step fades paced by the display's retrace, the
// instant black-out, the text-mode switch and the standard palette it loads.
#include <cstdint>

#include "toolkit/console.h"
#include "toolkit/palette.h"

namespace velmora {

Dac StandardDac() {
  Dac dac{};
  for (int i = 0; i < 64; ++i) {
    const auto level = [i](int major, int minor) {
      return static_cast<std::uint8_t>(((i >> major) & 1) * 42 + ((i >> minor) & 1) * 21);
    };
    dac[i] = DacEntry{level(2, 5), level(1, 4), level(0, 3)};
  }
  return dac;
}

void Console::ReadDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green,
                           std::uint8_t& blue) const {
  red = dac_[index].red;
  green = dac_[index].green;
  blue = dac_[index].blue;
}

void Console::WriteDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue) {
  // The DAC keeps six bits of each component.
  dac_[index] = DacEntry{static_cast<std::uint8_t>(red & 63), static_cast<std::uint8_t>(green & 63),
                         static_cast<std::uint8_t>(blue & 63)};
}

void Console::SavePalette() {
  for (int i = 0; i < 256; ++i) {
    ReadDacEntry(static_cast<std::uint8_t>(i), savedPalette_[i].red, savedPalette_[i].green,
                 savedPalette_[i].blue);
  }
}

void Console::FadeToBlack() {
  // Entry 0 is left alone: it is the black of colour 0 already.
  for (int step = 1; step <= 64; ++step) {
    WaitVerticalRetrace();
    for (int i = 1; i <= 255; ++i) {
      std::uint8_t r, g, b;
      ReadDacEntry(static_cast<std::uint8_t>(i), r, g, b);
      WriteDacEntry(static_cast<std::uint8_t>(i), r > 0 ? r - 1 : 0, g > 0 ? g - 1 : 0,
                    b > 0 ? b - 1 : 0);
    }
  }
}

void Console::FadeToPalette() {
  // Each step raises every component that is below its saved value; none is ever lowered.
  for (int step = 1; step <= 64; ++step) {
    WaitVerticalRetrace();
    for (int i = 0; i <= 255; ++i) {
      std::uint8_t r, g, b;
      ReadDacEntry(static_cast<std::uint8_t>(i), r, g, b);
      const DacEntry& saved = savedPalette_[i];
      WriteDacEntry(static_cast<std::uint8_t>(i), r < saved.red ? r + 1 : r,
                    g < saved.green ? g + 1 : g, b < saved.blue ? b + 1 : b);
    }
  }
}

void Console::BlackOutPalette() {
  WaitVerticalRetrace();
  for (int i = 0; i <= 255; ++i) {
    WriteDacEntry(static_cast<std::uint8_t>(i), 0, 0, 0);
  }
}

void Console::SetTextMode() {
  // Mode 03h: screen memory cleared to light grey blanks, the cursor home and in its standard
  // shape, the standard palette loaded at once. The program's current attribute is its own.
  screen_.cells.fill(ScreenCell{' ', 0x07});
  screen_.cursorColumn = 1;
  screen_.cursorRow = 1;
  cursorShape_ = kStandardCursor;
  dac_ = StandardDac();
}

}  // namespace velmora
