// Reading DOOR32.SYS and DOOR.SYS. Boards write CR LF or LF, sometimes a Ctrl-Z at the end,
// sometimes blanks after a value; all of that is read past. Every number is checked and
// bounded: a drop file is the board's, but it may carry what a caller chose (names).
#include "platform/door_mode/drop_file.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace velmora {

namespace {

// Turns a drop file's text into either a DropFile or a DropFileFault. ReadDropFile bounds the
// size, has Lines cut the text into trimmed views, and picks Door32 or DoorSys by the first line
// and the line count. Both parsers index fixed positions without a check of their own, so the
// counts tested in ReadDropFile must hold before either is called. The views point into the
// caller's text, which has to stay alive until the parser returns.
constexpr std::size_t kDoor32Lines = 11;
// DoorSys reads as far as lines[19], so a lower value here would let it index past the end.
constexpr std::size_t kDoorSysLeastLines = 20;
constexpr std::int64_t kMostSeconds = 7 * 24 * 3600;  // beyond a week is as good as no limit
constexpr int kMostHandle = 65535;

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line without LF has end equal to the size; removing end + 1 there would run past the
    // view.
    text.remove_prefix(std::min(end + 1, text.size()));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t' ||
                             line.back() == '\x1a')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      line.remove_prefix(1);
    }
    lines.push_back(line);
  }
  // Door32 files are known by exactly 11 lines, so trailing empties must go, including a line that
  // held just Ctrl-Z. Empty lines in the middle stay, because fields are found by position.
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

// The whole text must be one number: "12abc" stops from_chars early and gives nullopt, as do empty
// text and a value too large for 64 bits. A leading minus is accepted, so callers deal with
// negatives.
std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

std::int64_t Seconds(std::int64_t seconds) {
  return std::clamp<std::int64_t>(seconds, 0, kMostSeconds);
}

// Clamped before the product, so a board's absurd count cannot overflow it.
std::int64_t SecondsOfMinutes(std::int64_t minutes) {
  // The cap is 10080 minutes: 99999999999 becomes 10080 and returns 604800, while -4 returns 0.
  return std::clamp<std::int64_t>(minutes, 0, kMostSeconds / 60) * 60;
}

// "COM0:" and "COM2" pass. "COM:" has the four characters needed but leaves nothing after the
// colon goes, so it fails.
bool IsPortLine(std::string_view line) {
  if (line.size() < 4 || (line.substr(0, 3) != "COM" && line.substr(0, 3) != "com")) {
    return false;
  }
  line.remove_prefix(3);
  if (line.back() == ':') {
    line.remove_suffix(1);
  }
  return !line.empty() &&
         std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::variant<DropFile, DropFileFault> Door32(const std::vector<std::string_view>& lines) {
  DropFile drop;
  const auto comm = Number(lines[0]);
  const auto handle = Number(lines[1]);
  const auto minutes = Number(lines[8]);
  const auto emulation = Number(lines[9]);
  if (!comm || !minutes || !emulation) {
    return DropFileFault{"DOOR32.SYS: line 1, 9 or 10 is not a number"};
  }
  if (*comm == 1) {
    return DropFileFault{
        "DOOR32.SYS: comm type 1 (serial) is not served; run the door on a socket (type 2) or "
        "on standard input and output (type 0)"};
  }
  if (*comm == 2) {
    if (!handle || *handle < 0 || *handle > kMostHandle) {
      return DropFileFault{"DOOR32.SYS: line 2 is not a socket's descriptor number"};
    }
    drop.line = DoorLine::kTelnet;
    drop.socket = static_cast<int>(*handle);
  } else if (*comm != 0) {
    return DropFileFault{"DOOR32.SYS: line 1 names no comm type (0 local, 2 telnet)"};
  }
  if (*emulation < 0 || *emulation > 4) {
    return DropFileFault{"DOOR32.SYS: line 10 names no emulation (0 to 4)"};
  }
  drop.ansi = *emulation != 0;
  drop.secondsLeft = SecondsOfMinutes(*minutes);
  return drop;
}

std::variant<DropFile, DropFileFault> DoorSys(const std::vector<std::string_view>& lines) {
  DropFile drop;
  const auto seconds = Number(lines[17]);
  const auto minutes = Number(lines[18]);
  if (!seconds && !minutes) {
    return DropFileFault{
        "DOOR.SYS: neither line 18 (seconds left) nor 19 (minutes left) is a number"};
  }
  // The nearer of the two, where a board writes both.
  std::int64_t left = kMostSeconds;
  // A value that is not a number is passed over and the other decides. With 95 seconds and 2
  // minutes, left goes from the cap to 95 and stays there, since 120 is larger.
  if (seconds) {
    left = std::min(left, Seconds(*seconds));
  }
  if (minutes) {
    left = std::min(left, SecondsOfMinutes(*minutes));
  }
  drop.secondsLeft = left;
  drop.ansi = lines[19] == "GR" || lines[19] == "RIP";
  return drop;
}

}  // namespace

std::variant<DropFile, DropFileFault> ReadDropFile(std::string_view text) {
  if (text.size() > kMaxDropFileBytes) {
    return DropFileFault{"the drop file is larger than any DOOR32.SYS or DOOR.SYS"};
  }
  const std::vector<std::string_view> lines = Lines(text);
  // The port line is tested before the count, so an 11-line file starting with "COM1:" is reported
  // as a short DOOR.SYS and not parsed as DOOR32.SYS.
  if (!lines.empty() && IsPortLine(lines[0])) {
    if (lines.size() < kDoorSysLeastLines) {
      return DropFileFault{"DOOR.SYS: fewer than 20 lines"};
    }
    return DoorSys(lines);
  }
  if (lines.size() == kDoor32Lines) {
    return Door32(lines);
  }
  return DropFileFault{"neither a DOOR32.SYS (11 lines) nor a DOOR.SYS (its first line COMn:)"};
}

}  // namespace velmora
