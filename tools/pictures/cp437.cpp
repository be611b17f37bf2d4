// Lines of UTF-8 to CP437 bytes and back, through the toolkit's table.
#include "tools/pictures/cp437.h"

#include "toolkit/utf8.h"

namespace velmora {

// Converts one character at a time through the toolkit's table and stops at the first fault. On an
// error, bytes still holds what was converted before it, so callers must check error first.
// Positions in messages are bytes counted from 1.
Cp437Line Cp437OfUtf8Line(std::string_view utf8) {
  Cp437Line line;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Read read = ReadUtf8(utf8.substr(i));
    if (read.status == Utf8Read::Status::kNeedMore) {
      line.error = "a UTF-8 sequence is cut off";
      return line;
    }
    if (read.status == Utf8Read::Status::kInvalid) {
      line.error = "byte " + std::to_string(i + 1) + " is not UTF-8";
      return line;
    }
    const std::optional<std::uint8_t> byte = Cp437OfUnicode(read.codePoint);
    if (!byte) {
      line.error = "character " + std::string(utf8.substr(i, read.length)) + " at byte " +
                   std::to_string(i + 1) + " has no code page 437 form";
      return line;
    }
    line.bytes.push_back(*byte);
    // A character may take several UTF-8 bytes but gives one CP437 byte, so i and line.bytes grow
    // at different rates.
    i += read.length;
  }
  return line;
}

std::string Utf8OfCp437Line(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::uint8_t byte : bytes) {
    out += Utf8OfCp437(byte);
  }
  return out;
}

}  // namespace velmora
