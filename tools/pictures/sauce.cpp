// Reading and writing the SAUCE record and its comment block.
#include "tools/pictures/sauce.h"

#include <algorithm>
#include <string_view>

namespace velmora {
namespace {

// Splits a SAUCE trailer off the end of a file, and builds one for writing. Reading works
// backwards: the fixed-size record is found first, its comment count then says where the comment
// block must start, and what precedes both is returned as a view of the caller's bytes. Writing
// appends the fields one after another, so the order of the calls alone fixes their offsets.
constexpr std::size_t kRecordBytes = 128;
constexpr std::size_t kCommentBytes = 64;
constexpr std::string_view kRecordId = "SAUCE";
constexpr std::string_view kCommentId = "COMNT";

// Does no bounds check: the caller makes sure that offset + size stays inside the bytes, which
// must outlive the view.
std::string_view TextAt(std::span<const std::uint8_t> bytes, std::size_t offset,
                        std::size_t size) {
  return {reinterpret_cast<const char*>(bytes.data()) + offset, size};
}

// A blank- or zero-padded field without its padding.
std::string FieldText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  std::string_view text = TextAt(bytes, offset, size);
  // The cut at the first zero comes before the blanks are trimmed, so "AB", two blanks, a zero and
  // leftovers give "AB". A field of blanks gives an empty string.
  text = text.substr(0, text.find('\0'));
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? "" : text.substr(0, last + 1));
}

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Appends exactly `size` bytes whatever the length of the text, which keeps the fields after it in
// place.
void PutField(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size,
              char padding) {
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : padding));
  }
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  // Low byte first: 4000 (0x0FA0) in two bytes becomes A0 0F.
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

}  // namespace

SplitFile SplitSauce(std::span<const std::uint8_t> file) {
  // The size is tested first, as the subtraction would wrap around for a shorter file.
  if (file.size() < kRecordBytes ||
      TextAt(file, file.size() - kRecordBytes, kRecordId.size()) != kRecordId) {
    return {file, std::nullopt};
  }
  const std::span<const std::uint8_t> record = file.last(kRecordBytes);
  SauceRecord sauce;
  sauce.title = FieldText(record, 7, 35);
  sauce.author = FieldText(record, 42, 20);
  sauce.group = FieldText(record, 62, 20);
  sauce.date = FieldText(record, 82, 8);
  sauce.fileSize = static_cast<std::uint32_t>(record[90] | (record[91] << 8) | (record[92] << 16) |
                                              (static_cast<std::uint32_t>(record[93]) << 24));
  sauce.dataType = record[94];
  sauce.fileType = record[95];
  sauce.width = Word(record, 96);
  sauce.rows = Word(record, 98);
  sauce.flags = record[105];
  sauce.fontName = FieldText(record, 106, 22);
  std::size_t contentSize = file.size() - kRecordBytes;
  // The comment block counts only when its marker stands where the count puts it.
  const std::size_t commentBlock = kCommentId.size() + record[104] * kCommentBytes;
  // Two comment lines make a block of 5 + 2 * 64 = 133 bytes. If it does not fit or the marker is
  // absent, those bytes stay in the content and the comments stay empty.
  if (record[104] > 0 && contentSize >= commentBlock &&
      TextAt(file, contentSize - commentBlock, kCommentId.size()) == kCommentId) {
    for (std::size_t line = 0; line < record[104]; ++line) {
      sauce.comments.push_back(FieldText(
          file, contentSize - commentBlock + kCommentId.size() + line * kCommentBytes,
          kCommentBytes));
    }
    contentSize -= commentBlock;
  }
  return {file.first(contentSize), sauce};
}

SauceRecord VgaScreenRecord(SauceRecord credits, std::uint8_t dataType, std::uint8_t fileType) {
  credits.dataType = dataType;
  credits.fileType = fileType;
  // 0x04 puts 2 into the letter spacing bits and 0x08 puts 1 into the aspect bits; flags already
  // in `credits` are replaced.
  credits.flags = 0x04 | 0x08;
  credits.fontName = "IBM VGA";
  return credits;
}

std::vector<std::uint8_t> SauceTrailer(const SauceRecord& record, std::uint32_t contentSize) {
  std::vector<std::uint8_t> out = {0x1A};
  // The count has a single byte in the record, so lines after the 255th are left out of the block
  // too.
  const std::size_t comments = std::min<std::size_t>(record.comments.size(), 255);
  if (comments > 0) {
    PutField(out, std::string(kCommentId), kCommentId.size(), ' ');
    for (std::size_t line = 0; line < comments; ++line) {
      PutField(out, record.comments[line], kCommentBytes, ' ');
    }
  }
  PutField(out, std::string(kRecordId) + "00", 7, ' ');
  PutField(out, record.title, 35, ' ');
  PutField(out, record.author, 20, ' ');
  PutField(out, record.group, 20, ' ');
  PutField(out, record.date, 8, ' ');
  PutLittleEndian(out, contentSize, 4);
  out.push_back(record.dataType);
  out.push_back(record.fileType);
  PutLittleEndian(out, record.width, 2);
  PutLittleEndian(out, record.rows, 2);
  // The third and fourth of the four 16-bit numbers.
  PutLittleEndian(out, 0, 4);
  out.push_back(static_cast<std::uint8_t>(comments));
  out.push_back(record.flags);
  PutField(out, record.fontName, 22, '\0');
  return out;
}

}  // namespace velmora
