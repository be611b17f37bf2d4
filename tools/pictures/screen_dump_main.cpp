// screen_dump PICTURE.pic|SCREEN.bin OUT.png: shows a picture source (as the screen-row form
// stores it, so every cell of its 25 rows) or a 4,000-byte screen dump in the VGA look.
#include <cstdio>
#include <string>

#include "tools/pictures/generated_source.h"
#include "tools/pictures/picture_encoder.h"
#include "tools/pictures/picture_source.h"
#include "tools/pictures/screen_dump.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_dump PICTURE.pic|SCREEN.bin OUT.png\n");
    return 2;
  }
  const std::string input = argv[1];
  const std::optional<std::string> text = velmora::ReadWholeFile(input);
  if (!text) {
    std::fprintf(stderr, "screen_dump: cannot read %s\n", input.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bin;
  if (input.ends_with(".bin")) {
    bin.assign(text->begin(), text->end());
  } else {
    const velmora::ParsedPicture parsed = velmora::ParsePictureSource(*text);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "screen_dump: %s: %s\n", input.c_str(), parsed.error.c_str());
      return 1;
    }
    bin = velmora::EncodeScreenRows(parsed.picture, velmora::kScreenRows);
  }
  const std::string error = velmora::DumpScreen(velmora::ScreenOfBin(bin), argv[2]);
  if (!error.empty()) {
    std::fprintf(stderr, "screen_dump: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
