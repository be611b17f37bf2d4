// libpng's simplified interface both ways: colour-mapped when the colours fit a palette.
#include "tools/pictures/png_image.h"

#include <png.h>

#include <cassert>
#include <map>

namespace velmora {
namespace {

// Writes and reads PNG files through pixels packed as 0xRRGGBB. WritePngFile collects a palette
// while it indexes the pixels and falls back to plain RGB when the colours exceed 256. ReadPngFile
// has libpng deliver RGB whatever the file holds and packs the bytes again. Failure comes back as
// a message from the writer and as an empty optional from the reader.
std::uint8_t Red(std::uint32_t pixel) { return static_cast<std::uint8_t>(pixel >> 16); }
std::uint8_t Green(std::uint32_t pixel) { return static_cast<std::uint8_t>(pixel >> 8); }
std::uint8_t Blue(std::uint32_t pixel) { return static_cast<std::uint8_t>(pixel); }

}  // namespace

std::string WritePngFile(const std::string& path, int width, int height,
                         std::span<const std::uint32_t> pixels) {
  assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);

  // Palette indices in order of first appearance, so the same picture always gives the same file.
  std::map<std::uint32_t, std::uint8_t> indexOf;
  std::vector<std::uint8_t> colourMap;
  std::vector<std::uint8_t> data;
  data.reserve(pixels.size());
  for (const std::uint32_t pixel : pixels) {
    // The size before insertion is the new colour's index. For a 257th colour the cast wraps 256
    // to 0, but the loop breaks before that index is used.
    auto [at, added] = indexOf.try_emplace(pixel, static_cast<std::uint8_t>(indexOf.size()));
    if (added) {
      if (indexOf.size() > 256) {
        break;
      }
      colourMap.insert(colourMap.end(), {Red(pixel), Green(pixel), Blue(pixel)});
    }
    data.push_back(at->second);
  }
  int written = 0;
  // Leaving the loop early leaves 257 entries in the map, which selects the RGB branch.
  if (indexOf.size() <= 256) {
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(indexOf.size());
    written = png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, colourMap.data());
  } else {
    image.format = PNG_FORMAT_RGB;
    // Drops the indices gathered before the palette overflowed; the buffer now takes three bytes
    // per pixel.
    data.clear();
    for (const std::uint32_t pixel : pixels) {
      data.insert(data.end(), {Red(pixel), Green(pixel), Blue(pixel)});
    }
    written = png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr);
  }
  if (written == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    return "cannot write " + path + ": " + message;
  }
  return "";
}

std::optional<PngPixels> ReadPngFile(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return std::nullopt;
  }
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> data(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, data.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  PngPixels out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.pixels.reserve(data.size() / 3);
  for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
    // Inverse of Red, Green and Blue: bytes 0x12, 0x34, 0x56 become 0x123456, with the top byte
    // left 0.
    out.pixels.push_back(std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 |
                         data[i + 2]);
  }
  return out;
}

}  // namespace velmora
