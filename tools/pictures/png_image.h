// 0x00RRGGBB pixels to a PNG file and back, through libpng. A picture of at most 256 colours is
// written with a palette (the screen's sixteen fit in four bits a pixel), anything else as RGB.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
};

// "" on success, otherwise what went wrong.
std::string WritePngFile(const std::string& path, int width, int height,
                         std::span<const std::uint32_t> pixels);

// The pixels of a PNG file; nothing when it cannot be read as one.
std::optional<PngPixels> ReadPngFile(const std::string& path);

}  // namespace velmora
