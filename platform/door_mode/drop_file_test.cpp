// Reading drop files: both kinds from small fixtures, the shapes told apart, the faults named.
#include "platform/door_mode/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Exercises ReadDropFile on texts built in memory, so no fixture files are needed. The two
// builders produce a well-formed file by default or from a few arguments, and each table row
// alters just the fields it is about. One test compares the whole resulting DropFile, the other
// looks for a telling part of the fault's reason.
struct Door32Fields {
  std::string comm = "2";
  std::string handle = "5";
  std::string minutes = "42";
  std::string emulation = "1";
};

// The terminator follows the last line too, so text appended by a case starts a line of its own.
std::string Door32(const Door32Fields& f, std::string_view end = "\r\n") {
  const std::vector<std::string> lines = {f.comm,    f.handle,      "38400", "Board 1.0",
                                          "17",      "Ann Example", "ann",   "20",
                                          f.minutes, f.emulation,   "1"};
  std::string text;
  for (const std::string& line : lines) {
    text += line + std::string(end);
  }
  return text;
}

// A 52-line DOOR.SYS with lines 1, 18, 19 and 20 as given.
std::string DoorSys(std::string port, std::string seconds, std::string minutes,
                    std::string graphics, std::size_t count = 52) {
  // The filler "Y" is neither a number nor a graphics word, so a reader that took a neighbouring
  // line would not get the expected values.
  std::vector<std::string> lines(52, "Y");
  lines[0] = port;
  lines[9] = "Ann Example";
  lines[17] = seconds;
  lines[18] = minutes;
  lines[19] = graphics;
  // Cuts from the end: 31 keeps the four lines that matter, while 19 loses the graphics line and
  // falls one short of the least count.
  lines.resize(count);
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

DropFile Drop(DoorLine line, int socket, std::int64_t seconds, bool ansi) {
  return DropFile{line, socket, seconds, ansi};
}

TEST(DropFile, ReadsBothKinds) {
  struct Case {
    std::string name;
    std::string text;
    DropFile drop;
  };
  // The far negative minutes would overflow 64 bits if multiplied by 60 first, so that row holds
  // the clamp before the product. The rows with 95 s against 2 min and 7200 s against 3 min make
  // each source the nearer one in turn.
  const Case cases[] = {
      {"door32 telnet", Door32({}), Drop(DoorLine::kTelnet, 5, 42 * 60, true)},
      {"door32 local, LF, ascii", Door32({.comm = "0", .handle = "0", .emulation = "0"}, "\n"),
       Drop(DoorLine::kStandard, -1, 42 * 60, false)},
      {"door32 blanks, Ctrl-Z, trailing empty lines",
       Door32({.handle = " 7 ", .minutes = "3\t"}) + "\x1a\r\n\r\n",
       Drop(DoorLine::kTelnet, 7, 180, true)},
      {"door32 rip draws ansi", Door32({.emulation = "3"}), Drop(DoorLine::kTelnet, 5, 2520, true)},
      {"door32 over time", Door32({.minutes = "-4"}), Drop(DoorLine::kTelnet, 5, 0, true)},
      {"door32 far over time", Door32({.minutes = "-777777777777775777"}),
       Drop(DoorLine::kTelnet, 5, 0, true)},
      {"door32 no limit to speak of", Door32({.minutes = "99999999999"}),
       Drop(DoorLine::kTelnet, 5, 7 * 24 * 3600, true)},
      {"door.sys seconds nearer", DoorSys("COM0:", "95", "2", "GR"),
       Drop(DoorLine::kStandard, -1, 95, true)},
      {"door.sys minutes nearer", DoorSys("COM1:", "7200", "3", "NG"),
       Drop(DoorLine::kStandard, -1, 180, false)},
      {"door.sys seconds only, short form", DoorSys("COM2", "600", "x", "RIP", 31),
       Drop(DoorLine::kStandard, -1, 600, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadDropFile(c.text);
    // The streamed std::get runs just when the assertion fails; on a good read it would throw,
    // since the variant then holds a DropFile.
    ASSERT_TRUE(std::holds_alternative<DropFile>(read)) << std::get<DropFileFault>(read).reason;
    EXPECT_EQ(std::get<DropFile>(read), c.drop);
  }
}

TEST(DropFile, NamesWhatIsWrong) {
  struct Case {
    std::string text;
    std::string reason;  // a part of it
  };
  // The 10-line row cuts at the last "1\r\n", which is the node line. The oversized row adds
  // nothing but newlines, which Lines would trim back to a valid 11, so it passes only while the
  // size is checked first.
  const Case cases[] = {
      {"", "neither"},
      {Door32({}).substr(0, Door32({}).rfind("1\r\n")), "neither"},  // 10 lines
      {Door32({}) + "extra\r\n", "neither"},
      {std::string(100, '\xff'), "neither"},
      {Door32({.comm = "1"}), "serial"},
      {Door32({.comm = "9"}), "comm type"},
      {Door32({.comm = "two"}), "not a number"},
      {Door32({.handle = "-1"}), "descriptor"},
      {Door32({.handle = "70000"}), "descriptor"},
      {Door32({.handle = "5x"}), "descriptor"},
      {Door32({.minutes = "12abc"}), "not a number"},
      {Door32({.emulation = "7"}), "emulation"},
      {DoorSys("COM0:", "x", "y", "GR"), "line 18"},
      {DoorSys("COM0:", "1", "1", "GR", 19), "fewer than 20"},
      {Door32({}) + std::string(kMaxDropFileBytes, '\n'), "larger"},
  };
  for (const Case& c : cases) {
    // Rows have no name here, so the start of the text stands in; the cut keeps the oversized row
    // from flooding the output.
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
    const auto read = ReadDropFile(c.text);
    ASSERT_TRUE(std::holds_alternative<DropFileFault>(read));
    EXPECT_NE(std::get<DropFileFault>(read).reason.find(c.reason), std::string::npos)
        << std::get<DropFileFault>(read).reason;
  }
}

}  // namespace
}  // namespace velmora
