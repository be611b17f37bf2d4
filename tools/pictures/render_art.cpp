// render_art DIR: every stored picture as DIR/<name>.png (with its .bin), each shown as the
// program shows it (on a cleared screen), the two banners as UTF-8 text, the songs as .hsc
// files for the song renderer.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "joinform/art/join_art.h"
#include "orderform/art/order_art.h"
#include "tools/pictures/cp437.h"
#include "tools/pictures/screen_dump.h"

namespace velmora {
namespace {

// Writes seven stored pictures, two banners and two songs into one directory. Each table entry
// sets exactly one of its two image pointers, and that choice decides how the screen is filled
// before it is dumped. Failures are reported and counted instead of ending the run, so the
// remaining outputs are still attempted and the count decides the exit status.
struct Picture {
  const char* name;
  const CrunchedImage* crunched;
  const ScreenImage* rows;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps newline translation away from the song bytes, and truncation drops the tail
  // of a longer earlier file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

template <std::size_t N>
std::string BannerText(const std::array<std::string_view, N>& lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += Utf8OfCp437Line({line.begin(), line.end()}) + "\n";
  }
  return text;
}

int Run(const std::string& dir) {
  const Picture pictures[] = {
      {"JoinIntroImage", &JoinIntroImage, nullptr},
      {"JoinMenuImage", &JoinMenuImage, nullptr},
      {"JoinPageImage", &JoinPageImage, nullptr},
      {"JoinClosingImage", &JoinClosingImage, nullptr},
      {"OrderMenuImage", nullptr, &OrderMenuImage},
      {"OrderPageImage", nullptr, &OrderPageImage},
      {"OrderClosingImage", nullptr, &OrderClosingImage},
  };
  int failures = 0;
  for (const Picture& picture : pictures) {
    // A new screen for each picture, so no cell of the previous one can carry over.
    Screen screen;
    screen.ClearScreen();
    if (picture.crunched != nullptr) {
      UnpackCrunchedImage(screen, *picture.crunched);
    } else {
      ShowScreenImage(screen, *picture.rows);
    }
    const std::string error = DumpScreen(screen, dir + "/" + picture.name + ".png");
    if (!error.empty()) {
      std::fprintf(stderr, "render_art: %s: %s\n", picture.name, error.c_str());
      ++failures;
    }
  }
  // The songs are copied by iterator range, so a zero byte inside one does not end its string.
  const std::pair<std::string, std::string> files[] = {
      {"ApplicationBanner.txt", BannerText(ApplicationBanner)},
      {"RequestLogo.txt", BannerText(RequestLogo)},
      {"JoinSong.hsc", std::string(JoinSong.begin(), JoinSong.end())},
      {"OrderSong.hsc", std::string(OrderSong.begin(), OrderSong.end())},
  };
  for (const auto& [name, bytes] : files) {
    if (!WriteFile(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "render_art: cannot write %s/%s\n", dir.c_str(), name.c_str());
      ++failures;
    }
  }
  // One failed output is enough for exit status 1; a usage error gives 2.
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_art DIR\n");
    return 2;
  }
  return velmora::Run(argv[1]);
}
