// The programs' command line: --help, --version, the display to use and the window's size.
// Parsing is pure (the arguments in, a choice or the text to print out) so that a table test
// covers it; launch.h acts on the result.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

// What --help and --version say about one program.
struct ProgramText {
  std::string_view name;     // "joinform"
  std::string_view summary;  // one line: what the program is
  std::string_view keys;     // the keys in short, a few lines
};

enum class DisplayChoice { kAutomatic, kTerminal, kWindow };

struct LaunchChoice {
  DisplayChoice display = DisplayChoice::kAutomatic;
  int scale = 0;  // 0: the largest that fits
  bool aspect43 = false;
  std::string doorFile = {};  // --door: run as a bulletin board's door, on this drop file
  friend bool operator==(const LaunchChoice&, const LaunchChoice&) = default;
};

// Text to print and the status to end with, instead of running the program.
struct LaunchReply {
  std::string out;  // for standard output
  std::string err;  // for standard error
  int status = 0;
  friend bool operator==(const LaunchReply&, const LaunchReply&) = default;
};

std::variant<LaunchChoice, LaunchReply> ParseCommandLine(const ProgramText& program,
                                                         std::string_view version,
                                                         const std::vector<std::string_view>& args);

// With no display chosen: the terminal when standard input and output are one, otherwise the
// window when there is a display, otherwise the terminal (which says it needs one).
DisplayChoice ResolveDisplay(DisplayChoice chosen, bool onTerminal, bool haveDisplay);

}  // namespace velmora
