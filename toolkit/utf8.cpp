// UTF-8 by its lead byte's length; the second byte's range also rules out overlong forms,
// surrogates (ED A0-BF) and values past 10FFFF (F4 90-BF).
#include "toolkit/utf8.h"

namespace velmora {

Utf8Read ReadUtf8(std::span<const std::uint8_t> b) {
  const std::uint8_t lead = b[0];
  if (lead < 0x80) {
    return {Utf8Read::Status::kComplete, lead, 1};
  }
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0) {
    return {};
  }
  const std::uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const std::uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= b.size()) {
      return {Utf8Read::Status::kNeedMore, 0, 0};
    }
    const std::uint8_t lo = i == 1 ? low : 0x80;
    const std::uint8_t hi = i == 1 ? high : 0xBF;
    if (b[i] < lo || b[i] > hi) {
      return {};
    }
    codePoint = (codePoint << 6) | (b[i] & 0x3F);
  }
  return {Utf8Read::Status::kComplete, codePoint, length};
}

Utf8Read ReadUtf8(std::string_view text) {
  return ReadUtf8(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora
