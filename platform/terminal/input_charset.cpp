// The input character set, through glibc's iconv.
#include "platform/terminal/input_charset.h"

#include <iconv.h>

#include <string>

namespace velmora {
namespace {

bool IsUtf8(std::string_view codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

// glibc reports the C locale's ASCII as ANSI_X3.4-1968.
bool IsAscii(std::string_view codeset) {
  return codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
         codeset == "US-ASCII";
}

// Latin-1 bytes equal their code points, so index 0x69 (byte 0xE9) holds U+00E9. The utf8 flag
// keeps its default, so the decoder tries UTF-8 first.
InputCharset Latin1Fallback() {
  InputCharset charset;
  for (int i = 0; i < 128; ++i) {
    charset.single[static_cast<std::size_t>(i)] = static_cast<char32_t>(0x80 + i);
  }
  return charset;
}

}  // namespace

InputCharset InputCharsetFor(std::string_view codeset) {
  if (IsUtf8(codeset)) {
    return InputCharset{};
  }
  if (IsAscii(codeset)) {
    return Latin1Fallback();
  }
  const iconv_t convert = iconv_open("UTF-32LE", std::string(codeset).c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    return Latin1Fallback();
  }
  InputCharset charset;
  charset.utf8 = false;
  for (int i = 0; i < 128; ++i) {
    char byte = static_cast<char>(0x80 + i);
    unsigned char wide[4] = {};
    char* in = &byte;
    std::size_t inLeft = 1;
    char* out = reinterpret_cast<char*>(wide);
    std::size_t outLeft = sizeof wide;
    // Resets the shift state, so a byte that failed or was incomplete cannot affect the next.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    // Only a byte that alone yields exactly one code point is stored; a multibyte set's lead byte
    // fails here.
    if (iconv(convert, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        outLeft == 0) {
      // Little-endian assembly: ISO-8859-15's 0xA4 gives AC 20 00 00, hence U+20AC.
      charset.single[static_cast<std::size_t>(i)] =
          static_cast<char32_t>(wide[0] | wide[1] << 8 | wide[2] << 16 | wide[3] << 24);
    }
  }
  iconv_close(convert);
  return charset;
}

}  // namespace velmora
