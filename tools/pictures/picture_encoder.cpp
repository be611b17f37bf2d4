// The picture encoder. The crunched coding is built as a list of steps per row (colour codes,
// single characters, runs), shortest first; padding then rewrites steps into longer but
// equivalent ones until the stored length is met exactly.
#include "tools/pictures/picture_encoder.h"

#include <algorithm>

#include "toolkit/pictures.h"

namespace velmora {
namespace {

constexpr std::uint8_t kFullBlock = 219;

bool IsBlank(std::uint8_t c) { return c == ' ' || c == 0 || c == 255; }

// Which attribute parts of a cell show.
bool ForegroundShows(ScreenCell cell) { return !IsBlank(cell.character); }
bool BackgroundShows(ScreenCell cell) { return cell.character != kFullBlock; }

enum class StepKind { kColour, kCharacter, kRun };

struct Step {
  StepKind kind;
  std::uint8_t value;  // the colour code, or the character
  int count = 1;       // cells of a run (1..256)
};

using Row = std::vector<Step>;

std::size_t BytesOf(const Step& step) {
  if (step.kind != StepKind::kRun) {
    return 1;
  }
  return step.value == ' ' ? 2 : 3;
}

std::size_t BytesOf(const std::vector<Row>& rows, std::size_t rowCodes) {
  std::size_t total = rowCodes;
  for (const Row& row : rows) {
    for (const Step& step : row) {
      total += BytesOf(step);
    }
  }
  return total;
}

// A run pays off from this many cells on (a blank run costs 2 bytes, any other 3).
int RunThreshold(std::uint8_t c) { return c == ' ' ? 3 : 4; }

// Greedy: change a colour only where the cell shows it, and group equal cells into runs.
std::vector<Row> ShortestRows(const PictureSource& picture, CellAttribute& attribute) {
  std::vector<Row> rows(kScreenRows);
  for (int r = 1; r <= kScreenRows; ++r) {
    Row& steps = rows[r - 1];
    const int length = picture.rowLength[r - 1];
    int column = 1;
    while (column <= length) {
      const ScreenCell cell = picture.At(column, r);
      if (BlinksIn(cell.attribute) != BlinksIn(attribute)) {
        steps.push_back({StepKind::kColour, crunch::kBlinkFlip});
        attribute ^= 0x80;
      }
      if (ForegroundShows(cell) && ForegroundOf(cell.attribute) != ForegroundOf(attribute)) {
        const auto code = static_cast<std::uint8_t>(ForegroundOf(cell.attribute));
        steps.push_back({StepKind::kColour, code});
        attribute = static_cast<CellAttribute>((attribute & 0xF0) | code);
      }
      if (BackgroundShows(cell) && BackgroundOf(cell.attribute) != BackgroundOf(attribute)) {
        const int background = BackgroundOf(cell.attribute);
        steps.push_back(
            {StepKind::kColour, static_cast<std::uint8_t>(crunch::kFirstBackground + background)});
        attribute = MakeAttribute(ForegroundOf(attribute), background, BlinksIn(attribute));
      }
      int end = column + 1;
      while (end <= length && end - column < 256 &&
             picture.At(end, r).character == cell.character &&
             LooksSame(picture.At(end, r), ScreenCell{cell.character, attribute})) {
        ++end;
      }
      const int count = end - column;
      if (count >= RunThreshold(cell.character) || cell.character < crunch::kFirstCharacter) {
        // Characters below 32 are codes, so they can only be written by a run.
        steps.push_back({StepKind::kRun, cell.character, count});
      } else {
        for (int i = 0; i < count; ++i) {
          steps.push_back({StepKind::kCharacter, cell.character});
        }
      }
      column = end;
    }
  }
  return rows;
}

int LastWrittenRow(const PictureSource& picture) {
  for (int r = kScreenRows; r >= 1; --r) {
    if (picture.rowLength[r - 1] > 0) {
      return r;
    }
  }
  return 0;
}

// Spends `spare` bytes. A run of k cells gives up one cell at a time as a single character
// (+1 byte each) down to a run of one; after that, colour codes that restate the colour in
// force are put at the row starts, one row after another, then again.
void Pad(std::vector<Row>& rows, std::size_t spare,
         const std::vector<CellAttribute>& rowStartAttr) {
  for (Row& row : rows) {
    for (std::size_t i = 0; i < row.size() && spare > 0; ++i) {
      Step& run = row[i];
      if (run.kind != StepKind::kRun || run.value < crunch::kFirstCharacter) {
        continue;
      }
      const int give = static_cast<int>(std::min<std::size_t>(spare, run.count - 1));
      if (give == 0) {
        continue;
      }
      run.count -= give;
      spare -= give;
      row.insert(row.begin() + static_cast<std::ptrdiff_t>(i), give,
                 Step{StepKind::kCharacter, run.value});
      i += give;
    }
  }
  std::vector<std::size_t> written;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!rows[r].empty()) {
      written.push_back(r);
    }
  }
  while (spare > 0 && !written.empty()) {
    for (std::size_t r : written) {
      if (spare == 0) {
        break;
      }
      const auto code = static_cast<std::uint8_t>(ForegroundOf(rowStartAttr[r]));
      rows[r].insert(rows[r].begin(), Step{StepKind::kColour, code});
      --spare;
    }
  }
}

std::vector<std::uint8_t> Serialise(const std::vector<Row>& rows, int lastRow, int trailing) {
  std::vector<std::uint8_t> out;
  for (int r = 1; r <= lastRow; ++r) {
    if (r > 1) {
      out.push_back(crunch::kNextRow);
    }
    for (const Step& step : rows[r - 1]) {
      if (step.kind != StepKind::kRun) {
        out.push_back(step.value);
      } else if (step.value == ' ') {
        out.push_back(crunch::kBlankRun);
        out.push_back(static_cast<std::uint8_t>(step.count - 1));
      } else {
        out.push_back(crunch::kCharRun);
        out.push_back(static_cast<std::uint8_t>(step.count - 1));
        out.push_back(step.value);
      }
    }
  }
  out.insert(out.end(), trailing, crunch::kNextRow);
  return out;
}

// The attribute in force at the start of each row of a step list.
std::vector<CellAttribute> RowStartAttributes(const std::vector<Row>& rows) {
  std::vector<CellAttribute> starts;
  CellAttribute a = 0;
  for (const Row& row : rows) {
    starts.push_back(a);
    for (const Step& step : row) {
      if (step.kind != StepKind::kColour) {
        continue;
      }
      if (step.value <= crunch::kLastForeground) {
        a = static_cast<CellAttribute>((a & 0xF0) | step.value);
      } else if (step.value <= crunch::kLastBackground) {
        a = MakeAttribute(ForegroundOf(a), step.value - crunch::kFirstBackground, BlinksIn(a));
      } else {
        a ^= 0x80;
      }
    }
  }
  return starts;
}

}  // namespace

bool LooksSame(ScreenCell a, ScreenCell b) {
  if (a.character != b.character || BlinksIn(a.attribute) != BlinksIn(b.attribute)) {
    return false;
  }
  if (ForegroundShows(a) && ForegroundOf(a.attribute) != ForegroundOf(b.attribute)) {
    return false;
  }
  return !BackgroundShows(a) || BackgroundOf(a.attribute) == BackgroundOf(b.attribute);
}

std::size_t ShortestCrunchedLength(const PictureSource& picture) {
  CellAttribute attribute = 0;
  const std::vector<Row> rows = ShortestRows(picture, attribute);
  const int lastRow = LastWrittenRow(picture);
  return BytesOf(rows, lastRow > 0 ? lastRow - 1 : 0);
}

EncodedPicture EncodeCrunched(const PictureSource& picture, std::size_t length,
                              int trailingRowCodes) {
  EncodedPicture encoded;
  CellAttribute attribute = 0;
  std::vector<Row> rows = ShortestRows(picture, attribute);
  const int lastRow = LastWrittenRow(picture);
  const std::size_t rowCodes = (lastRow > 0 ? lastRow - 1 : 0) + trailingRowCodes;
  const std::size_t shortest = BytesOf(rows, rowCodes);
  if (shortest > length) {
    encoded.error = "needs at least " + std::to_string(shortest) + " bytes but must be " +
                    std::to_string(length) + " (" + std::to_string(shortest - length) +
                    " too many)";
    return encoded;
  }
  if (shortest < length && lastRow == 0) {
    encoded.error = "writes nothing, so it cannot be padded to " + std::to_string(length);
    return encoded;
  }
  Pad(rows, length - shortest, RowStartAttributes(rows));
  encoded.bytes = Serialise(rows, lastRow, trailingRowCodes);
  return encoded;
}

std::vector<std::uint8_t> EncodeScreenRows(const PictureSource& picture, int rows) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < rows * kScreenColumns; ++i) {
    out.push_back(picture.cells[i].character);
    out.push_back(picture.cells[i].attribute);
  }
  return out;
}

}  // namespace velmora
