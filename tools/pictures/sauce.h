// The SAUCE record that art editors append to a picture file: a 128-byte block at the very
// end, and before it an optional comment block, both after an end-of-text byte (Ctrl-Z):
//
//   text ... 1A  ["COMNT" + n lines of 64 bytes]  SAUCE record
//
//   offset size  field
//        0    5  "SAUCE"
//        5    2  version "00"
//        7   35  title    (text padded with blanks)
//       42   20  author   (the same)
//       62   20  group    (the same)
//       82    8  date "CCYYMMDD"
//       90    4  size of the text before the 1A, little-endian
//       94    1  data type: 1 character (ANSI and others), 5 binary text (.BIN), 6 XBin
//       95    1  file type: for data type 1, 1 = ANSI; for binary text, the width / 2
//       96    8  four 16-bit numbers; for ANSI the first is the width in columns, the second
//                the number of rows
//      104    1  number of comment lines
//      105    1  flags: bit 0 iCE colours (attribute bit 7 is a bright background, not
//                blink), bits 1-2 letter spacing (2 = 9 pixels), bits 3-4 aspect (1 = the
//                picture was drawn for a 4:3 screen's tall pixels)
//      106   22  font name, zero-padded ("IBM VGA")
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

struct SauceRecord {
  static constexpr std::uint8_t kCharacterData = 1;
  static constexpr std::uint8_t kAnsiFile = 1;
  static constexpr std::uint8_t kBinaryText = 5;
  static constexpr std::uint8_t kXbin = 6;
  static constexpr std::uint8_t kIceColours = 0x01;

  std::string title;
  std::string author;
  std::string group;
  std::string date;  // "CCYYMMDD"
  std::uint32_t fileSize = 0;  // as read; the writer takes the size it is given
  std::uint8_t dataType = kCharacterData;
  std::uint8_t fileType = kAnsiFile;
  std::uint16_t width = 0;  // the first number; 0 when not given
  std::uint16_t rows = 0;   // the second
  std::uint8_t flags = 0;
  std::string fontName;
  std::vector<std::string> comments;

  bool iceColours() const { return (flags & kIceColours) != 0; }
};

// `credits` as the record of a picture for the programs' screen: the VGA font, letters 9
// pixels apart, drawn for a 4:3 screen, attribute bit 7 blinking (no iCE colours).
SauceRecord VgaScreenRecord(SauceRecord credits, std::uint8_t dataType, std::uint8_t fileType);

struct SplitFile {
  std::span<const std::uint8_t> content;  // everything before the comments and the record
  std::optional<SauceRecord> sauce;
};

// Takes the record (and its comment block) off the end of a file, when there is one.
SplitFile SplitSauce(std::span<const std::uint8_t> file);

// The bytes that follow the text: the end-of-text byte, the comment block when there are
// comments (each cut to 64 bytes), and the record with `contentSize` as the size field. Text
// fields longer than their room are cut.
std::vector<std::uint8_t> SauceTrailer(const SauceRecord& record, std::uint32_t contentSize);

}  // namespace velmora
