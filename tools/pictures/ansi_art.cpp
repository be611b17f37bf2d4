// Reading ANSI art into a picture, and writing a picture back out as ANSI art.
#include "tools/pictures/ansi_art.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kEndOfText = 0x1A;
constexpr int kLargestNumber = 9999;  // larger numbers mean the same at an 80x25 picture's edge

// ANSI colour n (30 + n, 40 + n) as the PC's colour number. ANSI counts red, green, blue as
// bits 0, 1, 2 and the PC blue, green, red, so the table is its own inverse.
constexpr std::array<int, 8> kSwappedRedAndBlue = {0, 4, 2, 6, 1, 5, 3, 7};

// Other low bytes, such as 0x01, are drawn as characters. The reader and the writer share this
// test, so the writer refuses exactly the bytes that the reader would not draw.
bool IsControlInAnsi(std::uint8_t byte) {
  return (byte >= 0x07 && byte <= 0x0A) || byte == 0x0D || byte == kEndOfText || byte == kEscape;
}

// Reversing is kept as a flag and applied when a cell is drawn, so colours set after it are
// swapped as well. Bold goes to whichever colour ends up in front: the default pen, reversed and
// bold, gives foreground 8 on background 7.
struct Pen {
  int foreground = 7;  // 0-7, PC order
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reversed = false;

  CellAttribute Attribute() const {
    const int front = reversed ? background : foreground;
    const int back = reversed ? foreground : background;
    return MakeAttribute(front | (bold ? 8 : 0), back, blink);
  }
};

// A control sequence: ESC [ [?] numbers separated by ';' and one final byte.
struct Sequence {
  bool privateMarker = false;
  std::vector<int> numbers;  // -1 where a number is left out
  std::uint8_t final = 0;
  std::size_t end = 0;  // the offset after the final byte
  std::string error;

  // The fallback stands in for a number that is left out or not there at all; a written 0 comes
  // back as 0. ESC [ ; 5 H holds {-1, 5}, so Number(0, 1) is 1 and Number(1, 1) is 5.
  int Number(std::size_t i, int fallback) const {
    return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : fallback;
  }
};

// Expects the offset of the escape byte itself. On failure error is set and end stays 0, so the
// caller must look at error before it moves on to end.
Sequence ReadSequence(std::span<const std::uint8_t> text, std::size_t at) {
  Sequence sequence;
  std::size_t i = at + 1;
  if (i >= text.size() || text[i] != '[') {
    sequence.error = "an escape that does not start a control sequence (ESC [)";
    return sequence;
  }
  ++i;
  if (i < text.size() && text[i] == '?') {
    sequence.privateMarker = true;
    ++i;
  }
  int number = -1;
  for (; i < text.size(); ++i) {
    const std::uint8_t byte = text[i];
    if (byte >= '0' && byte <= '9') {
      // The inner max turns the -1 of "no digit yet" into 0. Capping after each digit keeps a long
      // run of digits from overflowing.
      number = std::min(kLargestNumber, std::max(number, 0) * 10 + (byte - '0'));
    } else if (byte == ';') {
      sequence.numbers.push_back(number);
      number = -1;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      // ESC [ m leaves the list empty, while ESC [ 5 ; m gives {5, -1}: after a semicolon the last
      // number counts even when it is left out.
      if (number >= 0 || !sequence.numbers.empty()) {
        sequence.numbers.push_back(number);
      }
      sequence.final = byte;
      sequence.end = i + 1;
      return sequence;
    } else {
      sequence.error = "a control sequence with the byte " + std::to_string(byte) + " in it";
      return sequence;
    }
  }
  sequence.error = "a control sequence that the text ends in";
  return sequence;
}

std::string SequenceText(std::span<const std::uint8_t> text, std::size_t at, std::size_t end) {
  std::string shown = "ESC";
  for (std::size_t i = at + 1; i < end; ++i) {
    shown += static_cast<char>(text[i]);
  }
  return shown;
}

// Plays the text like a terminal: a pen, a cursor and a picture that change byte by byte. The
// state is set up once and not reset by Read, so a reader serves for one text.
class AnsiReader {
 public:
  AnsiReader(int width, bool iceColours) : width_(width), iceColours_(iceColours) {
    parsed_.picture.cells.fill(kUntouchedCell);
  }

  ParsedPicture Read(std::span<const std::uint8_t> text) {
    std::size_t at = 0;
    // The first error ends the reading, and the picture so far is returned along with it.
    while (at < text.size() && parsed_.error.empty()) {
      const std::uint8_t byte = text[at];
      if (byte == kEndOfText) {
        break;
      }
      if (byte == kEscape) {
        const Sequence sequence = ReadSequence(text, at);
        if (!sequence.error.empty()) {
          Fail(at, sequence.error);
          break;
        }
        Obey(sequence, SequenceText(text, at, sequence.end), at);
        at = sequence.end;
        continue;
      }
      if (byte == '\r') {
        column_ = 1;
        // Dropping the wrap that is due keeps a full row followed by CR LF from moving down two
        // rows.
        wrapPending_ = false;
      } else if (byte == '\n') {
        // A line feed also returns to column 1, so text with bare line feeds reads the same as
        // text with CR LF.
        column_ = 1;
        row_ = std::min(row_ + 1, kLargestNumber);
        wrapPending_ = false;
      } else if (IsControlInAnsi(byte)) {
        Fail(at, "the control byte " + std::to_string(byte) + " (bell, backspace or tab)");
      } else {
        Draw(byte, at);
      }
      ++at;
    }
    TrimUntouchedEnds(parsed_.picture);
    return parsed_;
  }

 private:
  void Fail(std::size_t at, const std::string& what) {
    parsed_.error = "byte " + std::to_string(at) + ": " + what;
  }

  void Draw(std::uint8_t glyph, std::size_t at) {
    // The wrap waits for the next character. A picture that fills column 80 of row 25 therefore
    // ends without stepping below the screen.
    if (wrapPending_) {
      column_ = 1;
      row_ = std::min(row_ + 1, kLargestNumber);
      wrapPending_ = false;
    }
    // The cursor may go below row 25 without harm; drawing there is the error.
    if (row_ > kScreenRows) {
      Fail(at, "draws cell " + CellName(column_, row_) + ", below the screen's 25 rows");
      return;
    }
    const CellAttribute attribute = pen_.Attribute();
    // With iCE colours the blink bit means a bright background, so the same attribute would look
    // different on the programs' screens.
    if (iceColours_ && BlinksIn(attribute)) {
      Fail(at, "cell " + CellName(column_, row_) +
                   " has a bright background (iCE colours), which the programs show as a "
                   "dark one, blinking");
      return;
    }
    parsed_.picture.At(column_, row_) = ScreenCell{glyph, attribute};
    int& length = parsed_.picture.rowLength[row_ - 1];
    // The cursor can go back and draw over earlier cells, so the length keeps the rightmost column
    // drawn so far.
    length = std::max(length, column_);
    if (column_ == width_) {
      wrapPending_ = true;
    } else {
      ++column_;
    }
  }

  void Obey(const Sequence& sequence, const std::string& shown, std::size_t at) {
    const auto unsupported = [&] { Fail(at, shown + " is not a sequence these pictures use"); };
    // Reports the error itself when it returns false, so the cases below just skip their work.
    const auto takesAtMost = [&](std::size_t count) {
      if (sequence.numbers.size() > count || sequence.privateMarker) {
        unsupported();
        return false;
      }
      return true;
    };
    // A colour change keeps a wrap that is due; a cursor move starts from the last column.
    if (sequence.final != 'm' && sequence.final != 'h') {
      wrapPending_ = false;
    }
    // A count that is left out or 0 means 1: ESC [ A and ESC [ 0 A both go up one row.
    const int n = std::max(1, sequence.Number(0, 1));
    switch (sequence.final) {
      case 'm':
        if (sequence.privateMarker) {
          unsupported();
        } else {
          SetColours(sequence, shown, at);
        }
        break;
      case 'A':
        if (takesAtMost(1)) {
          row_ = std::max(1, row_ - n);
        }
        break;
      case 'B':
        if (takesAtMost(1)) {
          row_ = std::min(kLargestNumber, row_ + n);
        }
        break;
      case 'C':
        if (takesAtMost(1)) {
          column_ = std::min(width_, column_ + n);
        }
        break;
      case 'D':
        if (takesAtMost(1)) {
          column_ = std::max(1, column_ - n);
        }
        break;
      case 'H':
      case 'f':
        if (takesAtMost(2)) {
          // ESC [ 5 H goes to row 5, column 1. The column is held within the picture's width, but
          // the row may lie below the screen.
          row_ = std::max(1, sequence.Number(0, 1));
          column_ = std::clamp(sequence.Number(1, 1), 1, width_);
        }
        break;
      case 's':
        if (takesAtMost(0)) {
          savedColumn_ = column_;
          savedRow_ = row_;
        }
        break;
      case 'u':
        if (takesAtMost(0)) {
          // Without an earlier save this goes to column 1, row 1, the fields' starting values.
          column_ = savedColumn_;
          row_ = savedRow_;
        }
        break;
      case 'J':
        // Clears the whole picture, row lengths included, and sends the cursor home; the pen and
        // the saved position stay. Other numbers, or none, are refused.
        if (takesAtMost(1) && sequence.Number(0, 0) == 2) {
          parsed_.picture = PictureSource{};
          parsed_.picture.cells.fill(kUntouchedCell);
          column_ = 1;
          row_ = 1;
        } else if (parsed_.error.empty()) {
          unsupported();
        }
        break;
      case 'h':
        // ESC [ ? 7 h turns line wrap on, which is how the reader works anyway, so it is accepted
        // and does nothing.
        if (!sequence.privateMarker || sequence.numbers.size() != 1 || sequence.Number(0, 0) != 7) {
          unsupported();
        }
        break;
      default:
        unsupported();
    }
  }

  void SetColours(const Sequence& sequence, const std::string& shown, std::size_t at) {
    // ESC [ m without numbers means the same as 0, a reset of the pen.
    const std::vector<int> numbers = sequence.numbers.empty() ? std::vector<int>{0}
                                                              : sequence.numbers;
    for (const int given : numbers) {
      // A number left out counts as 0, so ESC [ 1 ; m sets bold and then resets it again.
      const int number = std::max(given, 0);
      if (number == 0) {
        pen_ = Pen{};
      } else if (number == 1) {
        pen_.bold = true;
      } else if (number == 5) {
        pen_.blink = true;
      } else if (number == 7) {
        pen_.reversed = true;
      } else if (number >= 30 && number <= 37) {
        // 31, ANSI red, becomes entry 1 of the table, PC colour 4. Bright colours come from bold
        // and have no numbers of their own here.
        pen_.foreground = kSwappedRedAndBlue[number - 30];
      } else if (number >= 40 && number <= 47) {
        pen_.background = kSwappedRedAndBlue[number - 40];
      } else {
        Fail(at, shown + ": colour setting " + std::to_string(number) +
                     " is not one these pictures use");
        return;
      }
    }
  }

  int width_;
  bool iceColours_;
  ParsedPicture parsed_;
  Pen pen_;
  int column_ = 1;
  int row_ = 1;
  // Set when the last column has been drawn: the cursor still stands there, and the next character
  // goes to the row below.
  bool wrapPending_ = false;
  int savedColumn_ = 1;
  int savedRow_ = 1;
};

// The colour settings that take the pen from `from` to `to`; "" when nothing changes.
std::string ColourChange(CellAttribute from, CellAttribute to) {
  if (from == to) {
    return "";
  }
  std::vector<int> numbers;
  // The settings used here can switch bold and blink on but not off. Losing either one takes a
  // full reset, after which the other settings are worked out afresh from 0x07: from 0x1F to 0x17
  // gives ESC [ 0 ; 44 m, the blue background set again.
  const bool boldOff = ForegroundOf(from) >= 8 && ForegroundOf(to) < 8;
  const bool blinkOff = BlinksIn(from) && !BlinksIn(to);
  if (boldOff || blinkOff) {
    numbers.push_back(0);
    from = 0x07;
  }
  if (ForegroundOf(to) >= 8 && ForegroundOf(from) < 8) {
    numbers.push_back(1);
  }
  if (BlinksIn(to) && !BlinksIn(from)) {
    numbers.push_back(5);
  }
  if ((ForegroundOf(to) & 7) != (ForegroundOf(from) & 7)) {
    numbers.push_back(30 + kSwappedRedAndBlue[ForegroundOf(to) & 7]);
  }
  if (BackgroundOf(to) != BackgroundOf(from)) {
    numbers.push_back(40 + kSwappedRedAndBlue[BackgroundOf(to)]);
  }
  std::string text = "\x1b[";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    text += (i > 0 ? ";" : "") + std::to_string(numbers[i]);
  }
  return text + "m";
}

}  // namespace

ParsedPicture ReadAnsiArt(std::span<const std::uint8_t> file) {
  const SplitFile split = SplitSauce(file);
  int width = kScreenColumns;
  bool iceColours = false;
  if (split.sauce) {
    // The flag is taken from the record whatever its data type, the width only from a character
    // record that gives one. A narrower width makes the text wrap earlier, at 40 for a 40-column
    // picture.
    iceColours = split.sauce->iceColours();
    if (split.sauce->dataType == SauceRecord::kCharacterData && split.sauce->width > 0) {
      width = split.sauce->width;
    }
  }
  if (width > kScreenColumns) {
    ParsedPicture wide;
    wide.error = "the SAUCE record makes it " + std::to_string(width) +
                 " columns wide; the screen has 80";
    return wide;
  }
  return AnsiReader(width, iceColours).Read(split.content);
}

WrittenArt WriteAnsiArt(const PictureSource& picture, const SauceRecord& credits) {
  // The reset puts the reader's pen at 0x07, the value that pen starts from, so the first colour
  // change is worked out from a known state.
  std::string text = "\x1b[0m";
  CellAttribute pen = 0x07;
  int lastRow = 0;
  int cursorRow = 1;
  bool afterFullRow = false;  // where the cursor stands then differs between readers
  for (int row = 1; row <= kScreenRows; ++row) {
    const int length = picture.rowLength[row - 1];
    // Empty rows write nothing. The next row with content makes up for them: from row 1 to row 4
    // takes three line ends, or one cursor move after a full row.
    if (length == 0) {
      continue;
    }
    if (afterFullRow) {
      text += "\x1b[" + std::to_string(row) + ";1H";
    } else {
      for (; cursorRow < row; ++cursorRow) {
        text += "\r\n";
      }
    }
    for (int column = 1; column <= length; ++column) {
      const ScreenCell cell = picture.At(column, row);
      if (IsControlInAnsi(cell.character)) {
        // The bytes collected so far are dropped, so a caller gets a whole file or an error.
        return {.bytes = {},
                .error = "cell " + CellName(column, row) + " holds byte " +
                         std::to_string(cell.character) +
                         ", a control code in ANSI text; export it as .BIN"};
      }
      text += ColourChange(pen, cell.attribute);
      pen = cell.attribute;
      text += static_cast<char>(cell.character);
    }
    cursorRow = row;
    // Stays set across empty rows, because it tells about the last row written.
    afterFullRow = length == kScreenColumns;
    lastRow = row;
  }
  text += "\x1b[0m";

  SauceRecord record =
      VgaScreenRecord(credits, SauceRecord::kCharacterData, SauceRecord::kAnsiFile);
  record.width = kScreenColumns;
  // The last row with content, or 0 for an empty picture.
  record.rows = static_cast<std::uint16_t>(lastRow);
  WrittenArt written;
  written.bytes.assign(text.begin(), text.end());
  // The trailer is given the size of the text alone, so it has to be made before it is appended.
  const std::vector<std::uint8_t> trailer =
      SauceTrailer(record, static_cast<std::uint32_t>(written.bytes.size()));
  written.bytes.insert(written.bytes.end(), trailer.begin(), trailer.end());
  return written;
}

}  // namespace velmora
