// make_icon OUT.png: the programs' desktop icon, drawn from the group's art at build time: the
// "v" of the name on the join form's menu picture (columns 8-16 of rows 5-9, 81x80 pixels), as
// the pixel renderer and the VGA font show it, centred on a 96x96 black square.
#include <cstdio>
#include <variant>
#include <vector>

#include "joinform/art/join_art.h"
#include "platform/pixels/pixel_renderer.h"
#include "tools/pictures/png_image.h"

namespace velmora {
namespace {

constexpr int kFirstColumn = 8;
constexpr int kLastColumn = 16;
constexpr int kFirstRow = 5;
constexpr int kLastRow = 9;
constexpr int kIconSize = 96;

int Run(const char* path) {
  const VgaFontResult font = LoadVgaFont();
  if (const auto* message = std::get_if<std::string>(&font)) {
    std::fprintf(stderr, "make_icon: %s\n", message->c_str());
    return 1;
  }
  Screen screen;
  screen.ClearScreen();
  UnpackCrunchedImage(screen, JoinMenuImage);
  std::vector<Pixel> frame(kScreenWidthPixels * kScreenHeightPixels);
  RenderScreen(screen, StandardDac(), CursorShape{0x20, 0}, 0, std::get<VgaFont>(font), frame);

  const int left = (kFirstColumn - 1) * kGlyphWidth;
  const int top = (kFirstRow - 1) * kGlyphHeight;
  const int width = (kLastColumn - kFirstColumn + 1) * kGlyphWidth;
  const int height = (kLastRow - kFirstRow + 1) * kGlyphHeight;
  const int offsetX = (kIconSize - width) / 2;
  const int offsetY = (kIconSize - height) / 2;
  std::vector<std::uint32_t> icon(kIconSize * kIconSize, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      icon[static_cast<std::size_t>((offsetY + y) * kIconSize + offsetX + x)] =
          frame[static_cast<std::size_t>((top + y) * kScreenWidthPixels + left + x)];
    }
  }
  const std::string error = WritePngFile(path, kIconSize, kIconSize, icon);
  if (!error.empty()) {
    std::fprintf(stderr, "make_icon: %s: %s\n", path, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUT.png\n");
    return 2;
  }
  return velmora::Run(argv[1]);
}
