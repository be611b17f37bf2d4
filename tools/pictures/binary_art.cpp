// Reading .BIN and .XB pictures, and writing .BIN.
#include "tools/pictures/binary_art.h"

#include <string>
#include <string_view>

#include "toolkit/palette.h"
#include "tools/pictures/sauce.h"

namespace velmora {
namespace {

// Turns the bytes of binary pictures into screen cells and back. Both readers settle the width,
// the row count and the start of the image, then build two parallel vectors, the cells and the
// file offset each came from. PictureOfCells places the cells and uses the offsets to name a
// rejected one. The helpers report faults as text, empty for none, which the readers wrap with
// Failure. The size has to be checked before PictureOfCells runs, as it does no bounds check of
// its own.
constexpr std::size_t kXbinHeaderBytes = 11;
constexpr std::size_t kXbinPaletteBytes = 48;
constexpr std::uint8_t kXbinPalette = 0x01;
constexpr std::uint8_t kXbinFont = 0x02;
constexpr std::uint8_t kXbinCompressed = 0x04;
constexpr std::uint8_t kXbinIceColours = 0x08;
constexpr std::uint8_t kXbinLargeFont = 0x10;

ParsedPicture Failure(std::string why) {
  ParsedPicture parsed;
  parsed.error = std::move(why);
  return parsed;
}

std::string ByteName(std::size_t at) { return "byte " + std::to_string(at); }

// Puts `cells` (pairs, row after row at `width` columns) into a picture; `offsets` holds where
// in the file each cell came from (its pair, or the packed run it is part of).
ParsedPicture PictureOfCells(const std::vector<ScreenCell>& cells, int width, bool iceColours,
                             const std::vector<std::size_t>& offsets) {
  ParsedPicture parsed;
  parsed.picture.cells.fill(kUntouchedCell);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Columns and rows count from 1 while rowLength is indexed from 0: at width 80, cell 165 lands
    // in column 6 of row 3.
    const int column = static_cast<int>(i % static_cast<std::size_t>(width)) + 1;
    const int row = static_cast<int>(i / static_cast<std::size_t>(width)) + 1;
    // Without the iCE flag, attribute bit 7 means blinking, which the picture can hold, so the
    // cell passes unchanged.
    if (iceColours && BlinksIn(cells[i].attribute)) {
      return Failure(ByteName(offsets[i]) + ": cell " + CellName(column, row) +
                     " has a bright background (iCE colours), which the programs show as a "
                     "dark one, blinking");
    }
    parsed.picture.At(column, row) = cells[i];
    parsed.picture.rowLength[row - 1] = width;
  }
  // Each row got the full width above; this call cuts it back to its last drawn cell.
  TrimUntouchedEnds(parsed.picture);
  return parsed;
}

std::string SizeFault(int width, std::size_t rows) {
  if (width > kScreenColumns) {
    return "it is " + std::to_string(width) + " columns wide; the screen has 80";
  }
  if (rows > kScreenRows) {
    return "it has " + std::to_string(rows) + " rows; the screen has 25";
  }
  return "";
}

// The pairs of a packed image, with the offset of the run each came from; "" or the fault.
std::string Unpack(std::span<const std::uint8_t> file, std::size_t at, std::size_t count,
                   std::vector<ScreenCell>& cells, std::vector<std::size_t>& offsets) {
  // An image of 0 cells returns at once without reading a byte. Bytes after the run that completes
  // the count are not looked at.
  while (cells.size() < count) {
    if (at >= file.size()) {
      return ByteName(at) + ": the packed image ends after " + std::to_string(cells.size()) +
             " of its " + std::to_string(count) + " cells";
    }
    const std::size_t runStart = at;
    // A count byte of C4 is kind 3 (top bits 11) with length 4 + 1 = 5: five cells made from the
    // two bytes after it.
    const int kind = file[at] >> 6;
    const std::size_t length = (file[at] & 0x3F) + 1u;
    ++at;
    // Bytes the run needs after its count byte.
    const std::size_t needs = kind == 0 ? 2 * length : kind == 3 ? 2 : 1 + length;
    // The subtraction cannot wrap, because at was below the file size before it moved past the
    // count byte. This check covers all the reads in the loop below.
    if (file.size() - at < needs) {
      return ByteName(runStart) + ": a run of " + std::to_string(length) +
             " cells that the file ends in";
    }
    // Only the end of the whole image limits a run, so a run may cross from one row into the next.
    if (cells.size() + length > count) {
      return ByteName(runStart) + ": a run of " + std::to_string(length) +
             " cells that goes past the image's " + std::to_string(count);
    }
    for (std::size_t i = 0; i < length; ++i) {
      ScreenCell cell;
      switch (kind) {
        case 0:
          cell = {file[at + 2 * i], file[at + 2 * i + 1]};
          break;
        case 1:
          cell = {file[at], file[at + 1 + i]};
          break;
        // Here the shared attribute comes first and the characters follow, so the two reads are
        // swapped compared with case 1.
        case 2:
          cell = {file[at + 1 + i], file[at]};
          break;
        default:
          cell = {file[at], file[at + 1]};
      }
      cells.push_back(cell);
      offsets.push_back(runStart);
    }
    at += needs;
  }
  return "";
}

}  // namespace

ParsedPicture ReadBinaryText(std::span<const std::uint8_t> file) {
  const SplitFile split = SplitSauce(file);
  std::span<const std::uint8_t> pairs = split.content;
  int width = kScreenColumns;
  bool iceColours = false;
  if (split.sauce) {
    iceColours = split.sauce->iceColours();
    if (split.sauce->dataType == SauceRecord::kBinaryText && split.sauce->fileType > 0) {
      width = 2 * split.sauce->fileType;
    }
    // The end-of-text byte before the record is not part of the image.
    if (split.sauce->fileSize > 0 && split.sauce->fileSize <= pairs.size()) {
      // The record's own size wins when it fits the content, and cuts off whatever follows the
      // image.
      pairs = pairs.first(split.sauce->fileSize);
    } else if (pairs.size() % 2 == 1 && pairs.back() == 0x1A) {
      // Pairs make an even length, so only an odd length shows that a final 1A is the end-of-text
      // byte; at an even length it is the last cell's attribute and must stay.
      pairs = pairs.first(pairs.size() - 1);
    }
  }
  const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
  if (pairs.size() % rowBytes != 0) {
    // The offset named is where the incomplete row starts: 4010 bytes at 80 columns leave 10 over
    // from 160-byte rows, so the fault is at byte 4000.
    return Failure(ByteName(pairs.size() - pairs.size() % rowBytes) + ": the last row is cut short (" +
                   std::to_string(pairs.size() % rowBytes) + " of its " +
                   std::to_string(rowBytes) + " bytes)");
  }
  const std::string fault = SizeFault(width, pairs.size() / rowBytes);
  if (!fault.empty()) {
    return Failure(fault);
  }
  std::vector<ScreenCell> cells;
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < pairs.size(); at += 2) {
    cells.push_back({pairs[at], pairs[at + 1]});
    offsets.push_back(at);
  }
  return PictureOfCells(cells, width, iceColours, offsets);
}

ParsedPicture ReadXbin(std::span<const std::uint8_t> file) {
  // The length test comes first, so that neither the five-byte signature nor the header fields
  // below are read past the end of a short file.
  if (file.size() < kXbinHeaderBytes ||
      std::string_view(reinterpret_cast<const char*>(file.data()), 5) != "XBIN\x1a") {
    return Failure("byte 0: not an XBin file (it does not start with XBIN and 1A)");
  }
  // Low byte first: 50 00 is 80 columns.
  const int width = file[5] | (file[6] << 8);
  const std::size_t rows = file[7] | (file[8] << 8);
  const std::uint8_t fontLines = file[9];
  const std::uint8_t flags = file[10];
  if (width == 0) {
    return Failure("byte 5: the width is 0");
  }
  const std::string fault = SizeFault(width, rows);
  if (!fault.empty()) {
    return Failure(fault);
  }
  // From here on, at is the offset of the next unread part and moves on only past parts that are
  // present.
  std::size_t at = kXbinHeaderBytes;
  if ((flags & kXbinPalette) != 0) {
    if (file.size() - at < kXbinPaletteBytes) {
      return Failure(ByteName(at) + ": the palette is cut short");
    }
    const Dac standard = StandardDac();
    for (int colour = 0; colour < 16; ++colour) {
      // Three bytes a colour, so colour 2 starts at byte 11 + 6 = 17. The first colour that
      // differs from the standard palette ends the reading.
      const std::size_t entry = at + 3 * static_cast<std::size_t>(colour);
      const DacEntry own{file[entry], file[entry + 1], file[entry + 2]};
      const DacEntry expected = ColourOf(standard, colour);
      if (own != expected) {
        return Failure(ByteName(entry) + ": it has its own palette, in which colour " +
                       std::to_string(colour) + " is " + std::to_string(own.red) + "," +
                       std::to_string(own.green) + "," + std::to_string(own.blue) +
                       "; the programs show " + std::to_string(expected.red) + "," +
                       std::to_string(expected.green) + "," + std::to_string(expected.blue) +
                       ": save it with the standard palette");
      }
    }
    at += kXbinPaletteBytes;
  }
  // Either font flag ends the reading, so no font bytes ever need skipping and at already points
  // to the image.
  if ((flags & (kXbinFont | kXbinLargeFont)) != 0) {
    return Failure("byte 10: it carries a font of its own (" + std::to_string(fontLines) +
                   " lines a character); the programs show the standard VGA font: save it "
                   "without one");
  }
  // SizeFault has limited this to 80 x 25 = 2000 cells. A height of 0 is allowed and gives an
  // empty picture.
  const std::size_t count = static_cast<std::size_t>(width) * rows;
  std::vector<ScreenCell> cells;
  std::vector<std::size_t> offsets;
  if ((flags & kXbinCompressed) != 0) {
    const std::string error = Unpack(file, at, count, cells, offsets);
    if (!error.empty()) {
      return Failure(error);
    }
  } else {
    // Only too few bytes are a fault; anything after the image is ignored.
    if (file.size() - at < 2 * count) {
      return Failure(ByteName(at) + ": the image needs " + std::to_string(2 * count) +
                     " bytes and the file holds " + std::to_string(file.size() - at));
    }
    for (std::size_t i = 0; i < count; ++i) {
      cells.push_back({file[at + 2 * i], file[at + 2 * i + 1]});
      offsets.push_back(at + 2 * i);
    }
  }
  return PictureOfCells(cells, width, (flags & kXbinIceColours) != 0, offsets);
}

std::vector<std::uint8_t> WriteBinaryText(const PictureSource& picture,
                                          const SauceRecord& credits) {
  int rows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    // The last row with cells decides the height, so empty rows above it are kept and written as
    // blanks.
    if (picture.rowLength[row - 1] > 0) {
      rows = row;
    }
  }
  std::vector<std::uint8_t> bytes;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell cell =
          column <= picture.rowLength[row - 1] ? picture.At(column, row) : kUntouchedCell;
      bytes.push_back(cell.character);
      bytes.push_back(cell.attribute);
    }
  }
  // The file type holds half the width, 40 here, which ReadBinaryText doubles to 80. The size
  // passed is that of the pairs alone, so it must be taken before the trailer is appended.
  const std::vector<std::uint8_t> trailer =
      SauceTrailer(VgaScreenRecord(credits, SauceRecord::kBinaryText, kScreenColumns / 2),
                   static_cast<std::uint32_t>(bytes.size()));
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  return bytes;
}

}  // namespace velmora
