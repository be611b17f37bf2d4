// libFuzzer target for the telnet link: any bytes from the peer, in two pieces. Whatever comes
// in, the typed bytes are never more than the bytes received, replies stay within the bound,
// a window is a 16-bit pair and a terminal type keeps its length limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/telnet/telnet_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  velmora::TelnetLink link;
  link.Offer();
  link.TakeOutput();
  const std::size_t half = size / 2;
  link.Receive(bytes.substr(0, half));
  std::size_t typed = link.TakeTyped().size();
  link.Receive(bytes.substr(half));
  typed += link.TakeTyped().size();
  link.Send(bytes);
  if (typed > size || link.pendingOutput() > velmora::TelnetLink::kMaxPendingOutput + 3 * size) {
    std::abort();
  }
  if (const auto window = link.TakeWindow();
      window && (window->columns > 65535 || window->rows > 65535 || window->columns < 0)) {
    std::abort();
  }
  if (link.terminalType() && link.terminalType()->size() > velmora::TelnetLink::kMaxTypeLength) {
    std::abort();
  }
  return 0;
}
