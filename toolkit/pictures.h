// The two stored picture forms and the routines that put them on the screen whole, straight
// into the screen's cells, without moving the cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "toolkit/screen.h"

namespace velmora {

// A run-length coded picture; its length is the span's size (the bytes hold no length or end).
struct CrunchedImage {
  std::span<const std::uint8_t> bytes;
};

// Whole screen rows of (character, attribute) pairs, 160 bytes a row, row 1 first.
struct ScreenImage {
  std::span<const std::uint8_t> bytes;
};

constexpr std::size_t kScreenRowBytes = 160;

// Codes of the crunched form.
namespace crunch {
constexpr std::uint8_t kLastForeground = 15;  // 0..15: foreground
constexpr std::uint8_t kFirstBackground = 16;  // 16..23: background + 16
constexpr std::uint8_t kLastBackground = 23;
constexpr std::uint8_t kNextRow = 24;
constexpr std::uint8_t kBlankRun = 25;  // n: n + 1 blanks
constexpr std::uint8_t kCharRun = 26;   // n, c: n + 1 copies of c
constexpr std::uint8_t kBlinkFlip = 27;
constexpr std::uint8_t kFirstCharacter = 32;
}  // namespace crunch

void UnpackCrunchedImage(Screen& screen, CrunchedImage image);
void ShowScreenImage(Screen& screen, ScreenImage image);

}  // namespace velmora
