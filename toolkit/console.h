// The PC as the two programs see it: the text screen, the keyboard, millisecond waits, the
// display's retrace and the VGA palette, each operation under its own name. A Console runs on
// any Machine; it presents a frame whenever the PC would show one (a retrace wait, a delay, a
// blocking key read) and reads keys while it waits.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "toolkit/keyboard.h"
#include "toolkit/machine.h"
#include "toolkit/palette.h"
#include "toolkit/screen.h"

namespace velmora {

using KeyCode = std::uint8_t;

class Console {
 public:
  Console(Machine& machine, CursorValues cursorValues);

  // Screen (the write operations first check for a pending Ctrl-Break).
  void ClearScreen() { screen_.ClearScreen(); }
  void ClearToEndOfLine() { screen_.ClearToEndOfLine(); }
  void MoveCursor(int column, int row) { screen_.MoveCursor(column, row); }
  int CursorRow() const { return screen_.CursorRow(); }
  void SetTextColor(int colour) { screen_.SetTextColor(colour); }
  void SetTextBackground(int colour) { screen_.SetTextBackground(colour); }
  void WriteChar(std::uint8_t character);
  void WriteText(std::string_view text);
  void WriteNumber(std::int32_t value);

  // Keyboard.
  KeyCode GetKeyCode();
  bool KeyWaiting();
  void DisableBreakKey() { breakCheck_ = false; }
  // The program reads no key from here on (its closing screen): what is typed meanwhile is
  // left, where the display can, for whatever runs after the program. Ctrl-Break still counts.
  void StopReadingKeys();
  // Runs when Ctrl-Break ends the program, before it ends: the program stops its song here.
  void SetBreakHook(std::function<void()> hook) { breakHook_ = std::move(hook); }

  // Timing.
  void DelayMs(std::uint16_t milliseconds);
  void WaitVerticalRetrace();  // the start of the next display frame

  // Palette and cursor shape.
  void ReadDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green,
                    std::uint8_t& blue) const;
  void WriteDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void SavePalette();
  void FadeToBlack();
  void FadeToPalette();
  void BlackOutPalette();
  void SetTextMode();
  void HideCursor() { cursorShape_ = cursorValues_.hidden; }
  void RestoreCursor() { cursorShape_ = cursorValues_.visible; }

  // Shows the current state now (the end of the program, for one).
  void Present();

  // Direct access, as the picture copies and the tests need it.
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  const Dac& dac() const { return dac_; }
  const Dac& savedPalette() const { return savedPalette_; }
  CursorShape cursorShape() const { return cursorShape_; }
  KeyQueue& keys() { return keys_; }
  Machine& machine() { return machine_; }

  // The colour text mode's refresh: 70.086 frames a second (a 28.322 MHz dot clock over 900 x 449
  // dots), counted in thousandths so that frame starts stay exact on the microsecond clock.
  static constexpr std::int64_t kFrameMillihertz = 70'086;
  // When display frame k starts, and which frame is showing at a time, exact for every clock
  // value from 0 to kForever (a server's monotonic clock after years of uptime among them).
  // Every 1,000 s hold exactly 70,086 frames, so the arithmetic runs on whole blocks of 1,000 s
  // and the rest of one, each product far inside 64 bits. A frame that would start past the
  // clock's range starts at kForever.
  static constexpr Micros FrameStart(std::int64_t frame) {
    assert(frame >= 0);
    const std::int64_t blocks = frame / kFrameMillihertz;
    const Micros rest =
        (frame % kFrameMillihertz * kMicrosPerBlock + kFrameMillihertz - 1) / kFrameMillihertz;
    if (blocks > (kForever - rest) / kMicrosPerBlock) {
      return kForever;
    }
    return blocks * kMicrosPerBlock + rest;
  }
  static constexpr std::int64_t FrameAt(Micros time) {
    assert(time >= 0);
    const Micros blocks = time / kMicrosPerBlock;
    const Micros rest = time % kMicrosPerBlock;
    return blocks * kFrameMillihertz + rest * kFrameMillihertz / kMicrosPerBlock;
  }

 private:
  static constexpr Micros kMicrosPerBlock = 1'000'000'000;  // 1,000 s

  void CheckBreak();
  [[noreturn]] void EndOnBreak();
  Micros NextFrameStart() const;
  // Pumps the machine as the program's own read of the keyboard.
  void PumpReading(Micros deadline);

  Machine& machine_;
  CursorValues cursorValues_;
  Screen screen_;
  Dac dac_;
  Dac savedPalette_;
  CursorShape cursorShape_ = kStandardCursor;
  KeyQueue keys_;
  int pendingScan_ = -1;  // the scan code of an extended key whose 0 was handed out
  bool breakCheck_ = true;
  std::function<void()> breakHook_;
};

}  // namespace velmora
