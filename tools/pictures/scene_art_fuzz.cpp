// Any bytes as ANSI art and as XBin: the readers stay inside the file and the screen, and
// whatever they read, written back out as ANSI art or as .BIN, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/pictures/ansi_art.h"
#include "tools/pictures/binary_art.h"

namespace {

void CheckRoundTrip(const velmora::ParsedPicture& parsed) {
  if (!parsed.error.empty()) {
    return;
  }
  for (const int length : parsed.picture.rowLength) {
    if (length < 0 || length > velmora::kScreenColumns) {
      std::abort();
    }
  }
  const velmora::WrittenArt written = velmora::WriteAnsiArt(parsed.picture, {});
  if (!written.error.empty()) {
    return;  // a glyph that ANSI text cannot carry
  }
  const velmora::ParsedPicture back = velmora::ReadAnsiArt(written.bytes);
  if (!back.error.empty() || back.picture.cells != parsed.picture.cells ||
      back.picture.rowLength != parsed.picture.rowLength) {
    std::abort();
  }
  const velmora::ParsedPicture binary =
      velmora::ReadBinaryText(velmora::WriteBinaryText(parsed.picture, {}));
  if (!binary.error.empty() || binary.picture.cells != parsed.picture.cells ||
      binary.picture.rowLength != parsed.picture.rowLength) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  CheckRoundTrip(velmora::ReadAnsiArt(file));
  CheckRoundTrip(velmora::ReadXbin(file));
  return 0;
}
