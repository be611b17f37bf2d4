// Any bytes as a crunched picture: the decoder must stay inside the stream and the screen.
#include <cstddef>
#include <cstdint>

#include "toolkit/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmora::Screen screen;
  velmora::UnpackCrunchedImage(screen, velmora::CrunchedImage{{data, size}});
  return 0;
}
