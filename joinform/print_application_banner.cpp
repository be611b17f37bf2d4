// Prints the application file's first 10 lines (the stored banner) as the file holds them, so
// the end-to-end checks can build the whole expected file without a copy of the art.
#include <cstdio>

#include "joinform/art/join_art.h"

int main() {
  for (const std::string_view line : velmora::ApplicationBanner) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\r\n", stdout);
  }
  return 0;
}
