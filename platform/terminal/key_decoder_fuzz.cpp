// libFuzzer target for the key decoder: any bytes, with pauses mixed in (FE n: n ms pass).
// It must never crash, never hold more than one sequence's worth of bytes, and only give
// keystrokes that a PC keyboard can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

bool PcPair(velmora::KeyStroke key) {
  // Extended keys go up to Alt-Delete (163); Ctrl-Break is (0, 0).
  return key.character != 0 || key.scan <= 163;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmora::KeyDecoder decoder;
  std::vector<velmora::KeyStroke> out;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE && i + 1 < size) {
      decoder.Elapsed(data[++i], out);
    } else {
      decoder.Feed(data[i], out);
    }
    if (decoder.MillisecondsLeft() > velmora::KeyDecoder::kDefaultEscapeMs) {
      std::abort();
    }
  }
  decoder.Elapsed(velmora::KeyDecoder::kDefaultEscapeMs, out);
  if (decoder.Holding()) {
    std::abort();  // after the escape time nothing may stay held
  }
  for (const velmora::KeyStroke key : out) {
    if (!PcPair(key)) {
      std::abort();
    }
  }
  return 0;
}
