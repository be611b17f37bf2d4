// Reading and writing the three-layer picture source.
#include "tools/pictures/picture_source.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/pictures/cp437.h"

namespace velmora {
namespace {

// Converts between the layered text form of a picture and its cells with attributes.
// ParsePictureSource walks the lines, lets a header line choose the current layer and restart the
// row count, and hands other lines to ReadLayerLine, which merges them into cells that the layers
// share. WritePictureSource does the reverse, using the row lengths to decide how much of each row
// to print. TrimUntouchedEnds shortens those lengths, so it has to run before writing to have an
// effect.
enum class Layer { kNone, kText, kForeground, kBackground };

struct LayerName {
  std::string_view header;
  Layer layer;
};
constexpr LayerName kLayers[] = {
    {"[text]", Layer::kText}, {"[fg]", Layer::kForeground}, {"[bg]", Layer::kBackground}};

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Lets files with CRLF line ends parse: a leftover '\r' would stop a header from matching and
// count as an extra character in a row.
std::string_view WithoutCarriageReturn(std::string_view line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

std::size_t FilledLength(std::string_view line) {
  const std::size_t last = line.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

// Fills one row of one layer; returns an error text or "".
std::string ReadLayerLine(PictureSource& picture, Layer layer, int row, std::string_view line) {
  if (layer == Layer::kText) {
    const Cp437Line glyphs = Cp437OfUtf8Line(line);
    if (!glyphs.error.empty()) {
      return glyphs.error;
    }
    std::size_t length = glyphs.bytes.size();
    // Trailing blanks go before the width check, so a line padded beyond 80 columns still passes
    // if its last glyph is within them.
    while (length > 0 && glyphs.bytes[length - 1] == ' ') {
      --length;
    }
    if (length > kScreenColumns) {
      return "the text is wider than 80 columns";
    }
    for (std::size_t i = 0; i < length; ++i) {
      picture.At(static_cast<int>(i) + 1, row).character = glyphs.bytes[i];
    }
    // Each layer can only lengthen the row. With 10 glyphs and 40 background digits the row writes
    // 40 cells, the last 30 of them with blank glyphs.
    picture.rowLength[row - 1] = std::max(picture.rowLength[row - 1], static_cast<int>(length));
    return "";
  }
  const std::size_t length = FilledLength(line);
  if (length > kScreenColumns) {
    return "the colour layer is wider than 80 columns";
  }
  for (std::size_t i = 0; i < length; ++i) {
    // A blank keeps the attribute the cell already has, which is the default colour unless an
    // earlier line set it.
    if (line[i] == ' ') {
      continue;
    }
    const int value = HexValue(line[i]);
    if (value < 0) {
      return std::string("'") + line[i] + "' is not a hex digit";
    }
    ScreenCell& cell = picture.At(static_cast<int>(i) + 1, row);
    if (layer == Layer::kForeground) {
      // Only the low nibble changes, so the colour layers may come in either order: 'e' on 0x17
      // gives 0x1e.
      cell.attribute = static_cast<CellAttribute>((cell.attribute & 0xF0) | value);
    } else {
      // The digit carries background and blink together: 'c' is 12, so background 12 & 7 = 4, with
      // blink on.
      cell.attribute = MakeAttribute(ForegroundOf(cell.attribute), value & 7, value >= 8);
    }
  }
  picture.rowLength[row - 1] = std::max(picture.rowLength[row - 1], static_cast<int>(length));
  return "";
}

}  // namespace

ParsedPicture ParsePictureSource(std::string_view source) {
  ParsedPicture parsed;
  // The default-constructed cells are all zero, so they need this fill before any layer is merged
  // in.
  parsed.picture.cells.fill(kUntouchedCell);
  Layer layer = Layer::kNone;
  int row = 0;
  int lineNumber = 0;
  bool seen[4] = {};
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) {
      end = source.size();
    }
    const std::string_view line = WithoutCarriageReturn(source.substr(start, end - start));
    // On a last line without a line feed, end is source.size(), so start passes the size and the
    // loop ends.
    start = end + 1;
    ++lineNumber;
    const auto header = std::find_if(std::begin(kLayers), std::end(kLayers),
                                     [&](const LayerName& l) { return l.header == line; });
    // A header must be the whole line, and it is recognised inside a layer too, so a picture row
    // reading exactly "[fg]" would switch layers.
    if (header != std::end(kLayers)) {
      layer = header->layer;
      seen[static_cast<int>(layer)] = true;
      row = 0;
      continue;
    }
    if (layer == Layer::kNone) {
      parsed.notes += std::string(line) + "\n";
      continue;
    }
    ++row;
    if (row > kScreenRows) {
      if (FilledLength(line) == 0) {
        continue;  // blank lines after the last row are harmless
      }
      parsed.error = "line " + std::to_string(lineNumber) + ": a layer has more than 25 rows";
      return parsed;
    }
    const std::string error = ReadLayerLine(parsed.picture, layer, row, line);
    if (!error.empty()) {
      parsed.error = "line " + std::to_string(lineNumber) + ": " + error;
      return parsed;
    }
  }
  // The colour layers are optional; without them the cells keep the default colours.
  if (!seen[static_cast<int>(Layer::kText)]) {
    parsed.error = "no [text] layer";
  }
  return parsed;
}

std::string WritePictureSource(const PictureSource& picture) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text = "[text]\n";
  std::string foreground = "[fg]\n";
  std::string background = "[bg]\n";
  int lastRow = 0;  // rows below it are left out of every layer
  for (int row = 1; row <= kScreenRows; ++row) {
    // Keeps the last row with a length above 0. Empty rows above it are still written as empty
    // lines, or later rows would move up when read back.
    lastRow = picture.rowLength[row - 1] > 0 ? row : lastRow;
  }
  for (int row = 1; row <= lastRow; ++row) {
    std::vector<std::uint8_t> glyphs;
    std::string fg;
    std::string bg;
    for (int column = 1; column <= picture.rowLength[row - 1]; ++column) {
      const ScreenCell cell = picture.At(column, row);
      glyphs.push_back(cell.character);
      // Every cell gets a digit, even in the default colour, so the row length survives reading
      // back when the text ends in blanks.
      fg += kHex[ForegroundOf(cell.attribute)];
      bg += kHex[BackgroundOf(cell.attribute) + (BlinksIn(cell.attribute) ? 8 : 0)];
    }
    text += Utf8OfCp437Line(glyphs) + "\n";
    foreground += fg + "\n";
    background += bg + "\n";
  }
  return text + foreground + background;
}

void TrimUntouchedEnds(PictureSource& picture) {
  for (int row = 1; row <= kScreenRows; ++row) {
    int& length = picture.rowLength[row - 1];
    // Glyph and attribute must both match, so a blank on a coloured background ends the trimming,
    // and untouched cells to its left stay in the row.
    while (length > 0 && picture.At(length, row) == kUntouchedCell) {
      --length;
    }
  }
}

std::string CellName(int column, int row) {
  return "(" + std::to_string(column) + "," + std::to_string(row) + ")";
}

}  // namespace velmora
