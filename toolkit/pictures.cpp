// Decoding and copying the stored pictures.
//
// Crunched form, one code at a time; every byte, operands included, counts against the length:
//
//   0..15    foreground := code (background and blink stay)
//   16..23   background := code - 16 (foreground and blink stay)
//   24       row start := row start + 1 row; position := row start
//   25 n     n + 1 blanks (32) in the current attribute
//   26 n c   n + 1 copies of c in the current attribute
//   27       blink bit flips
//   28..31   nothing
//   32..255  the byte as a character in the current attribute
//
// The position starts at (1,1) in attribute 0 (black on black). Writing past column 80 goes on
// at column 1 of the next row without moving the row start. A run whose operands would lie past
// the length ends the picture; cells past (80,25) are not written, so a malformed stream can
// neither read outside itself nor write outside the screen.
#include "toolkit/pictures.h"

#include <algorithm>
#include <cstring>

namespace velmora {

void UnpackCrunchedImage(Screen& screen, CrunchedImage image) {
  const std::span<const std::uint8_t> in = image.bytes;
  std::size_t rowStart = 0;  // cell index
  std::size_t position = 0;
  CellAttribute attribute = 0;

  const auto put = [&](std::uint8_t character, std::size_t count) {
    const std::size_t end = std::min(position + count, std::size_t{kScreenCells});
    for (std::size_t cell = position; cell < end; ++cell) {
      screen.cells[cell] = ScreenCell{character, attribute};
    }
    position += count;
  };

  std::size_t i = 0;
  while (i < in.size()) {
    const std::uint8_t code = in[i++];
    if (code <= crunch::kLastForeground) {
      attribute = static_cast<CellAttribute>((attribute & 0xF0) | code);
    } else if (code <= crunch::kLastBackground) {
      attribute = static_cast<CellAttribute>((attribute & 0x8F) | ((code - 16) << 4));
    } else if (code == crunch::kNextRow) {
      rowStart += kScreenColumns;
      position = rowStart;
    } else if (code == crunch::kBlankRun) {
      if (i + 1 > in.size()) {
        break;
      }
      put(' ', std::size_t{in[i]} + 1);
      i += 1;
    } else if (code == crunch::kCharRun) {
      if (i + 2 > in.size()) {
        break;
      }
      put(in[i + 1], std::size_t{in[i]} + 1);
      i += 2;
    } else if (code == crunch::kBlinkFlip) {
      attribute ^= 0x80;
    } else if (code >= crunch::kFirstCharacter) {
      put(code, 1);
    }
  }
}

void ShowScreenImage(Screen& screen, ScreenImage image) {
  const std::size_t rows = std::min<std::size_t>(image.bytes.size() / kScreenRowBytes, kScreenRows);
  std::memcpy(screen.cells.data(), image.bytes.data(), rows * kScreenRowBytes);
}

}  // namespace velmora
