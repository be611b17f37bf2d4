// The palette routines: DAC access, the 64-step fades paced by the display's retrace, the
// instant black-out, the text-mode switch and the standard palette it loads.
#include "toolkit/palette.h"

#include <cstdint>

#include "toolkit/console.h"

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

namespace {

// One fade: 64 steps, each at a retrace. Every step reads each entry from `firstEntry` up back
// from the DAC, so a fade carries on from whatever the DAC holds, and writes back `step`'s change.
template <typename EntryStep>
void Fade(Console& console, int firstEntry, EntryStep step) {
  for (int frame = 1; frame <= 64; ++frame) {
    console.WaitVerticalRetrace();
    for (int i = firstEntry; i <= 255; ++i) {
      const auto index = static_cast<std::uint8_t>(i);
      DacEntry entry;
      console.ReadDacEntry(index, entry.red, entry.green, entry.blue);
      const DacEntry next = step(entry, i);
      console.WriteDacEntry(index, next.red, next.green, next.blue);
    }
  }
}

}  // namespace

void Console::FadeToBlack() {
  // Entry 0 is left alone: it is the black of colour 0 already.
  Fade(*this, 1, [](DacEntry entry, int) {
    const auto darker = [](std::uint8_t level) {
      return static_cast<std::uint8_t>(level > 0 ? level - 1 : 0);
    };
    return DacEntry{darker(entry.red), darker(entry.green), darker(entry.blue)};
  });
}

void Console::FadeToPalette() {
  // Each step raises every component that is below its saved value; none is ever lowered.
  Fade(*this, 0, [this](DacEntry entry, int i) {
    const auto towards = [](std::uint8_t level, std::uint8_t saved) {
      return static_cast<std::uint8_t>(level < saved ? level + 1 : level);
    };
    const DacEntry& saved = savedPalette_[i];
    return DacEntry{towards(entry.red, saved.red), towards(entry.green, saved.green),
                    towards(entry.blue, saved.blue)};
  });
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
