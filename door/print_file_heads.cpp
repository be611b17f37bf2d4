// Prints the head of a saved file as the programs write it: `join` the application banner,
// `order` the request logo (CR LF after each line), so the door's end-to-end checks can build
// the whole expected file without a copy of the art.
#include <cstdio>
#include <span>
#include <string_view>

#include "joinform/art/join_art.h"
#include "orderform/art/order_art.h"

int main(int argc, char** argv) {
  const std::string_view which = argc > 1 ? argv[1] : "";
  const auto print = [](std::span<const std::string_view> lines) {
    for (const std::string_view line : lines) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputs("\r\n", stdout);
    }
    return 0;
  };
  if (which == "join") {
    return print(velmora::ApplicationBanner);
  }
  if (which == "order") {
    return print(velmora::RequestLogo);
  }
  std::fputs("usage: print_file_heads join|order\n", stderr);
  return 2;
}
