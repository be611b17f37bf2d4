// Prints the request file's first 14 lines (the stored logo) as the file holds them, so the
// end-to-end checks can build the whole expected file without a copy of the art.
#include <cstdio>

#include "orderform/art/order_art.h"

int main() {
  for (const std::string_view line : velmora::RequestLogo) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\r\n", stdout);
  }
  return 0;
}
