// The song notation compiler: a line-by-line reader into the HSC layout (instrument table,
// order list, patterns of 64 rows of 9 two-byte cells).
#include "tools/songs/song_notation.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace velmora {
namespace {

// Compiles the text notation into the bytes of an HSC song and checks such bytes, whether compiled
// or read from a file. The compiler allocates the whole song at its final size and then patches
// bytes in place as lines arrive. An instrument or pattern line only selects a target, and the
// operator, field and row lines after it write there, so selection has to come first. The first
// error stops the reading and discards the bytes. A finished song passes through the same check as
// one made in a tracker.
constexpr std::uint8_t kEndOfList = 0xFF;
constexpr std::uint8_t kJump = 0x80;
constexpr std::uint8_t kKeyOff = 0x7F;
constexpr std::uint8_t kInstrumentChange = 0x80;

// Where each field of the notation lives in the 12-byte instrument record: byte index per
// operator (carrier, modulator), bit shift and width.
struct OperatorField {
  std::string_view name;
  int carrierByte;
  int modulatorByte;
  int shift;
  int maximum;
};
// Fields that share a byte differ in shift: attack=9 on the carrier puts 0x90 into byte 4 and
// leaves decay its low four bits. Bytes 8 and 11 belong to no operator and are written by
// InstrumentFields.
constexpr OperatorField kOperatorFields[] = {
    {"tremolo", 0, 1, 7, 1},  {"vibrato", 0, 1, 6, 1},     {"sustaining", 0, 1, 5, 1},
    {"ksr", 0, 1, 4, 1},      {"multiplier", 0, 1, 0, 15}, {"ksl", 2, 3, 6, 3},
    {"level", 2, 3, 0, 63},   {"attack", 4, 5, 4, 15},     {"decay", 4, 5, 0, 15},
    {"sustain", 6, 7, 4, 15}, {"release", 6, 7, 0, 15},    {"wave", 9, 10, 0, 3},
};

// The index is the semitone within the octave, which Note uses as a number.
constexpr std::string_view kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                             "F#", "G-", "G#", "A-", "A#", "B-"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Setting this bit turns A-F into a-f, so both cases are read.
  c = static_cast<char>(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Accepts digits only, so a parsed value is never negative and callers need to test just the upper
// limit. Four digits at most keep it from overflowing.
bool ParseNumber(std::string_view text, int& value) {
  if (text.empty() || text.size() > 4) {
    return false;
  }
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return true;
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A comment starts with a '#' that begins a word ("A#2" is a note).
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

// The effects that every player reads alike.
bool EffectAllowed(int effect) {
  // The high digit is the command and the low digit its argument. For most commands every argument
  // passes, as in C5, but with high digit 0 only 00 and 01 do.
  const int command = effect >> 4;
  return effect == 0x00 || effect == 0x01 || command == 0x1 || command == 0x2 || command == 0xA ||
         command == 0xB || command == 0xC || command == 0xF;
}

class Compiler {
 public:
  explicit Compiler(int patterns) : patterns_(patterns) {
    // Whatever the source does not mention stays zero. The order slots start as end marks instead,
    // so an order list is terminated by the slots it leaves unused.
    song_.assign(HscSongBytes(patterns), 0);
    std::fill(song_.begin() + kHscInstrumentBytes, song_.begin() + kHscHeaderBytes, kEndOfList);
  }

  CompiledSong Run(std::string_view source) {
    std::size_t start = 0;
    while (start <= source.size() && error_.empty()) {
      std::size_t end = source.find('\n', start);
      if (end == std::string_view::npos) {
        end = source.size();
      }
      std::string_view line = source.substr(start, end - start);
      start = end + 1;
      ++lineNumber_;
      // The comment goes before the trimming, so the blanks in front of it disappear too and a
      // line with only a comment counts as empty.
      line = WithoutComment(line);
      line = Trim(line);
      if (!line.empty()) {
        Line(line);
      }
      if (end == source.size()) {
        break;
      }
    }
    // Only the whole source can show that the order line is absent, so this message carries no
    // line number.
    if (error_.empty() && !orderSeen_) {
      error_ = "the song has no order line";
    }
    if (!error_.empty()) {
      return {{}, error_};
    }
    return {song_, ""};
  }

 private:
  // Keeps the first message only, with the number of the line being read.
  void Fail(const std::string& why) {
    if (error_.empty()) {
      error_ = "line " + std::to_string(lineNumber_) + ": " + why;
    }
  }

  void Line(std::string_view line) {
    const std::vector<std::string> words = Words(line);
    const std::string& head = words[0];
    if (head == "instrument") {
      Instrument(words);
    } else if (head == "modulator" || head == "carrier") {
      Operator(words, head == "carrier");
    } else if (head.find('=') != std::string::npos) {
      InstrumentFields(words);
    } else if (head == "order") {
      Order(words);
    } else if (head == "pattern") {
      int number = 0;
      if (words.size() != 2 || !ParseNumber(words[1], number) || number >= patterns_) {
        return Fail("pattern wants a number below " + std::to_string(patterns_));
      }
      // Stays selected for the rows that follow, until another pattern line.
      pattern_ = number;
    } else if (HexDigit(head[0]) >= 0 && head[0] <= '9') {
      // Only a leading decimal digit leads here. Row gets the line itself, not its words, because
      // bars separate the cells.
      Row(line);
    } else {
      Fail("'" + head + "' starts no known line");
    }
  }

  // Valid only once an instrument is selected; both callers test that first. Records are 12 bytes
  // from the start of the song, so instrument 3 begins at byte 36.
  std::uint8_t* Record() { return &song_[static_cast<std::size_t>(instrument_) * 12]; }

  void Instrument(const std::vector<std::string>& words) {
    int number = 0;
    // Words after the number are not looked at.
    if (words.size() < 2 || !ParseNumber(words[1], number) || number > 127) {
      return Fail("instrument wants a number 0-127");
    }
    instrument_ = number;
  }

  // Splits at the first '=', so a further one stays in the value.
  static bool Field(const std::string& word, std::string& name, std::string& value) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      return false;
    }
    name = word.substr(0, equals);
    value = word.substr(equals + 1);
    return true;
  }

  void Operator(const std::vector<std::string>& words, bool carrier) {
    if (instrument_ < 0) {
      return Fail("an operator line comes before any instrument line");
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::string name;
      std::string text;
      int value = 0;
      if (!Field(words[i], name, text) || !ParseNumber(text, value)) {
        return Fail("'" + words[i] + "' is not name=number");
      }
      const auto field = std::find_if(std::begin(kOperatorFields), std::end(kOperatorFields),
                                      [&](const OperatorField& f) { return f.name == name; });
      if (field == std::end(kOperatorFields)) {
        return Fail("'" + name + "' is no operator field");
      }
      // A larger value would spill into the neighbouring field of the same byte.
      if (value > field->maximum) {
        return Fail(name + " goes up to " + std::to_string(field->maximum));
      }
      std::uint8_t& byte = Record()[carrier ? field->carrierByte : field->modulatorByte];
      // Clears this field's bits alone, so fields may come in any order and be set again. With
      // ksl=2 the byte is 0x80, and level=20 then makes it 0x80 | 0x14 = 0x94.
      const int mask = field->maximum << field->shift;
      byte = static_cast<std::uint8_t>((byte & ~mask) | (value << field->shift));
    }
  }

  void InstrumentFields(const std::vector<std::string>& words) {
    if (instrument_ < 0) {
      return Fail("instrument fields come before any instrument line");
    }
    for (const std::string& word : words) {
      std::string name;
      std::string text;
      int value = 0;
      // The result can be ignored: a word without '=' leaves the name empty, which matches no
      // field and ends in the error below.
      Field(word, name, text);
      if (name == "connection" && (text == "fm" || text == "additive")) {
        // Byte 8 is shared: connection is bit 0 and feedback bits 1-3, and each assignment keeps
        // the other's bits. Additive with feedback=5 gives 1 | (5 << 1) = 0x0B.
        Record()[8] = static_cast<std::uint8_t>((Record()[8] & 0x0E) | (text == "additive"));
      } else if (name == "feedback" && ParseNumber(text, value) && value <= 7) {
        Record()[8] = static_cast<std::uint8_t>((Record()[8] & 0x01) | (value << 1));
      } else if (name == "finetune" && ParseNumber(text, value) && value <= 15) {
        Record()[11] = static_cast<std::uint8_t>(value << 4);
      } else {
        return Fail("'" + word + "' is not feedback=0-7, connection=fm|additive, finetune=0-15");
      }
    }
  }

  void Order(const std::vector<std::string>& words) {
    orderSeen_ = true;
    std::vector<std::uint8_t> list;
    for (std::size_t i = 1; i < words.size(); ++i) {
      int value = 0;
      if (words[i] == "loop") {
        // Exactly one word must follow "loop", and it names a slot already filled. "order 0 1 2
        // loop 1" becomes 00 01 02 81, with FF behind it from the constructor's fill.
        if (i + 2 != words.size() || !ParseNumber(words[i + 1], value) ||
            value >= static_cast<int>(list.size())) {
          return Fail("'loop N' ends the order line and names one of its slots");
        }
        list.push_back(static_cast<std::uint8_t>(kJump | value));
        break;
      }
      if (!ParseNumber(words[i], value) || value >= patterns_) {
        return Fail("order entry '" + words[i] + "' is no pattern below " +
                    std::to_string(patterns_));
      }
      list.push_back(static_cast<std::uint8_t>(value));
    }
    // The list always ends with the end mark inside its slots, also after a loop jump.
    if (list.empty() || list.size() + 1 > kHscOrderSlots) {
      return Fail("the order list holds 1 to 50 entries");
    }
    // Copied only after the length test, which keeps the list out of the pattern data behind the
    // order slots.
    std::copy(list.begin(), list.end(), song_.begin() + kHscInstrumentBytes);
  }

  // Gives the first byte of a cell, or false for unknown text. For an instrument change the number
  // itself goes to changeTo_, as it belongs in the second byte.
  bool Note(std::string_view text, std::uint8_t& note, bool& instrumentChange) {
    instrumentChange = false;
    if (text == "---" || text == "...") {
      note = 0;
      return true;
    }
    if (text == "off") {
      note = kKeyOff;
      return true;
    }
    if (text.size() == 3 && (text[0] == 'i' || text[0] == 'I')) {
      const int high = HexDigit(text[1]);
      const int low = HexDigit(text[2]);
      // The first digit ends at 7, so i7F, instrument 127, is the highest accepted.
      if (high < 0 || low < 0 || high > 7) {
        return false;
      }
      note = kInstrumentChange;
      instrumentChange = true;
      changeTo_ = static_cast<std::uint8_t>(high * 16 + low);
      return true;
    }
    if (text.size() != 3 || text[2] < '0' || text[2] > '7') {
      return false;
    }
    std::string name(text.substr(0, 2));
    // Clearing this bit makes the letter upper case, so "c-4" reads as "C-4".
    name[0] = static_cast<char>(name[0] & ~0x20);
    const auto found = std::find(std::begin(kNoteNames), std::end(kNoteNames), name);
    if (found == std::end(kNoteNames)) {
      return false;
    }
    // One is added because 0 means no note: C-0 is 1, A#2 is 2 * 12 + 10 + 1 = 35, and B-7 is 96,
    // still below the key-off value.
    note = static_cast<std::uint8_t>((text[2] - '0') * 12 + (found - std::begin(kNoteNames)) + 1);
    return true;
  }

  void Row(std::string_view line) {
    if (pattern_ < 0) {
      return Fail("a row comes before any pattern line");
    }
    const std::size_t bar = line.find('|');
    int row = 0;
    if (bar == std::string_view::npos || !ParseNumber(Trim(line.substr(0, bar)), row) || row > 63) {
      return Fail("a row starts with its number 0-63 and a '|'");
    }
    std::string_view rest = line.substr(bar + 1);
    // The channel advances at each bar, also past an empty cell, which writes nothing. "5 | C-4 |
    // | off" sets channels 0 and 2 of row 5.
    for (int channel = 0; !rest.empty(); ++channel) {
      const std::size_t next = rest.find('|');
      const std::vector<std::string> parts = Words(rest.substr(0, next));
      rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
      if (parts.empty()) {
        continue;
      }
      // Tested after the empty cells are skipped, so surplus bars with nothing between them do no
      // harm.
      if (channel > 8) {
        return Fail("a row has nine channels");
      }
      std::uint8_t note = 0;
      bool instrumentChange = false;
      if (parts.size() > 2 || !Note(parts[0], note, instrumentChange)) {
        return Fail("'" + parts[0] + "' is no note, ---, off or iNN");
      }
      int effect = 0;
      // ".." and a left-out effect both give 0.
      if (parts.size() == 2 && parts[1] != "..") {
        const int high = parts[1].size() == 2 ? HexDigit(parts[1][0]) : -1;
        const int low = parts[1].size() == 2 ? HexDigit(parts[1][1]) : -1;
        if (high < 0 || low < 0) {
          return Fail("effect '" + parts[1] + "' is not two hex digits");
        }
        effect = high * 16 + low;
        // The instrument number takes the byte that an effect would need.
        if (instrumentChange) {
          return Fail("an instrument change takes its cell alone");
        }
        if (!EffectAllowed(effect)) {
          return Fail("effect '" + parts[1] + "' is one that HSC players read differently");
        }
      }
      // A row is nine cells of two bytes, so row 10, channel 3 lies 10 * 18 + 3 * 2 = 186 bytes
      // into its pattern.
      const std::size_t at =
          kHscHeaderBytes + static_cast<std::size_t>(pattern_) * kHscPatternBytes +
          static_cast<std::size_t>(row) * 18 + static_cast<std::size_t>(channel) * 2;
      song_[at] = note;
      song_[at + 1] = instrumentChange ? changeTo_ : static_cast<std::uint8_t>(effect);
    }
  }

  int patterns_;
  std::vector<std::uint8_t> song_;
  std::string error_;
  int lineNumber_ = 0;
  // -1 means that no line has selected one yet, here and for the pattern.
  int instrument_ = -1;
  int pattern_ = -1;
  bool orderSeen_ = false;
  // Meaningful only right after Note has reported an instrument change.
  std::uint8_t changeTo_ = 0;
};

}  // namespace

// When the final check fails, the bytes are still filled in, so callers must look at the error
// before using them.
CompiledSong CompileSong(std::string_view source, int patterns) {
  CompiledSong song = Compiler(patterns).Run(source);
  if (song.error.empty()) {
    song.error = CheckHscSong(song.bytes, patterns);
  }
  return song;
}

std::string CheckHscSong(const std::vector<std::uint8_t>& song, int patterns) {
  // The size comes first: it guarantees that the order slots read below exist.
  if (song.size() != HscSongBytes(patterns)) {
    return "is " + std::to_string(song.size()) + " bytes, not " +
           std::to_string(HscSongBytes(patterns)) + " (" + std::to_string(patterns) + " patterns)";
  }
  const auto order = song.begin() + kHscInstrumentBytes;
  for (std::size_t slot = 0; slot < kHscOrderSlots; ++slot) {
    const std::uint8_t entry = order[slot];
    // Must come before the jump test, since the end mark also has its top bit set. A mark in the
    // first slot would leave nothing to play.
    if (entry == kEndOfList) {
      return slot == 0 ? "the order list is empty" : "";
    }
    if (entry >= kJump) {
      // The low seven bits name the slot: 0x81 jumps to slot 1. The target has to lie before the
      // jump and hold a pattern, not another jump. The scan then goes on, so an end mark is needed
      // after a jump as well.
      const std::size_t target = entry & 0x7F;
      if (target > 48 || target >= slot || order[target] >= kJump) {
        return "order slot " + std::to_string(slot) + " jumps to no pattern slot before it";
      }
    } else if (entry >= patterns) {
      return "order slot " + std::to_string(slot) + " plays pattern " + std::to_string(entry) +
             " of " + std::to_string(patterns);
    }
  }
  return "the order list does not end inside its 51 slots";
}

}  // namespace velmora
