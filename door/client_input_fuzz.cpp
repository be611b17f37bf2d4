// libFuzzer target for everything of a client's that reaches a form: any bytes as a login
// name, a terminal type, a locale variable and a size. Whatever comes in, what goes out must
// be one of the forms, a terminfo-shaped name, a locale-shaped NAME=value and a bounded size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "door/client_input.h"

namespace {

bool Shaped(std::string_view text, std::string_view extra) {
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return !text.empty() && text.size() <= 64 && text.front() != '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora::door;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto form = FormForLogin(bytes); form && bytes != "join" && bytes != "order") {
    std::abort();
  }
  const std::string term = TerminalTypeOrFallback(bytes);
  if (!Shaped(term, "._+-")) {
    std::abort();
  }
  const std::size_t split = bytes.find('=');
  if (split != std::string_view::npos) {
    if (const auto variable = LocaleVariable(bytes.substr(0, split), bytes.substr(split + 1))) {
      const std::string_view value = std::string_view(*variable).substr(variable->find('=') + 1);
      if (!Shaped(value, "._-@") || variable->find('\0') != std::string::npos) {
        std::abort();
      }
    }
  }
  if (size >= 16) {
    long long columns = 0;
    long long rows = 0;
    std::memcpy(&columns, data, 8);
    std::memcpy(&rows, data + 8, 8);
    const TerminalSize clamped = ClampTerminalSize(columns, rows);
    if (clamped.columns < 1 || clamped.columns > kMaxTerminalSide || clamped.rows < 1 ||
        clamped.rows > kMaxTerminalSide) {
      std::abort();
    }
  }
  return 0;
}
