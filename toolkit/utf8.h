// Reading UTF-8, one character at a time: every place that takes UTF-8 text in (typed bytes,
// a desktop's text input, picture sources) reads it here, with one rule for what is not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora {

struct Utf8Read {
  enum class Status {
    kComplete,  // codePoint, from the first `length` bytes
    kNeedMore,  // the bytes so far begin a character: its rest has not come yet
    kInvalid,   // the first byte begins no character here: read it by itself, then go on
  };
  Status status = Status::kInvalid;
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// The character at the front of `bytes` (which must not be empty). Strict: overlong forms,
// surrogates and values past U+10FFFF are not UTF-8, so a byte is either part of exactly one
// character or invalid by itself.
Utf8Read ReadUtf8(std::span<const std::uint8_t> bytes);
Utf8Read ReadUtf8(std::string_view text);

}  // namespace velmora
