/*
 * Turns the argument list into a display choice or a finished reply with its exit status.
 * ParseCommandLine walks the arguments once, left to right, and leaves at the first help or
 * version request or the first mistake. Choices that exclude each other are compared after the
 * walk, so their order does not matter. Help and Misuse build their texts on the same UsageLine.
 * ResolveDisplay settles a choice left automatic, from facts about the terminal and display that
 * its caller passes in.
 */
#include "platform/launch/command_line.h"

#include <charconv>

namespace velmora {
namespace {

// The help text and the --scale error spell out "1 to 16" themselves, so a new limit must be
// written there too.
constexpr int kLargestScale = 16;

std::string UsageLine(std::string_view name) {
  return "Usage: " + std::string(name) +
         " [--terminal | --window | --door FILE] [--scale N] [--aspect 4:3]\n"
         "       [--help] [--version]\n";
}

// Every refusal has this shape: nothing for standard output, the problem and then the usage on
// standard error, status 2.
LaunchReply Misuse(const ProgramText& program, const std::string& problem) {
  return LaunchReply{
      {}, std::string(program.name) + ": " + problem + "\n" + UsageLine(program.name), 2};
}

std::string Help(const ProgramText& program) {
  std::string text = UsageLine(program.name);
  text += std::string(program.summary) + "\n";
  text +=
      "\n"
      "Options:\n"
      "  --terminal     draw the 80x25 screen in this terminal\n"
      "  --window       open a window of its own: the VGA text screen, pixel for pixel\n"
      "  --scale N      the window at N times 720x400 (1 to 16; default: the largest that\n"
      "                 fits the desktop); implies --window\n"
      "  --aspect 4:3   the window's pixels 1.35 times as tall, as a 4:3 monitor showed\n"
      "                 them; implies --window\n"
      "  --door FILE    run as a bulletin board's door: FILE is the DOOR32.SYS or DOOR.SYS\n"
      "                 the board wrote (the caller on its socket or on standard input and\n"
      "                 output, the time left, the emulation)\n"
      "  -h, --help     show this help and exit\n"
      "  --version      show the name and version and exit\n"
      "\n"
      "With neither --terminal nor --window: the terminal when standard input and output\n"
      "are one, otherwise a window when there is a display (DISPLAY or WAYLAND_DISPLAY).\n"
      "In the window, Alt-Enter switches full screen on and off.\n"
      "\n"
      "Keys:\n";
  // The keys go in as they are and end the text, so the program supplies their last newline.
  text += program.keys;
  return text;
}

}  // namespace

std::variant<LaunchChoice, LaunchReply> ParseCommandLine(
    const ProgramText& program, std::string_view version,
    const std::vector<std::string_view>& args) {
  LaunchChoice choice;
  bool terminal = false;
  bool window = false;
  bool windowOption = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // "--scale 3" and "--scale=3" alike.
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
    // With no '=' the position is npos and the name is the whole argument; "--scale=3" gives
    // "--scale".
    const std::string_view name = arg.substr(0, equals);
    // The flags are compared with the whole argument, not the name, so "--help=x" falls through to
    // the unknown options.
    if (arg == "--help" || arg == "-h") {
      return LaunchReply{Help(program), {}, 0};
    }
    if (arg == "--version") {
      return LaunchReply{
          std::string(program.name) + " (velmora forms) " + std::string(version) + "\n", {}, 0};
    }
    if (arg == "--terminal") {
      terminal = true;
      continue;
    }
    if (arg == "--window") {
      window = true;
      continue;
    }
    if (name != "--scale" && name != "--aspect" && name != "--door") {
      return Misuse(program, (arg.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                                 std::string(arg) + "'");
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: "--scale --window" tries "--window" as
      // the number and is refused.
      value = args[++i];
    } else {
      return Misuse(program, "option '" + std::string(name) + "' needs a value");
    }
    if (name == "--door") {
      // An empty doorFile means that no door was asked for, so an empty path cannot be let through
      // as a choice.
      if (value.empty()) {
        return Misuse(program, "--door needs the drop file's path");
      }
      choice.doorFile = std::string(value);
      continue;
    }
    // Giving either option asks for the window, even with the default value, as in "--aspect 1:1".
    windowOption = true;
    if (name == "--scale") {
      int scale = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
      // from_chars stops at the first character that is no digit, so "2x" parses as 2 and only the
      // end check refuses it. An empty value or one too big for an int comes back as an error.
      if (error != std::errc() || end != value.data() + value.size() || scale < 1 ||
          scale > kLargestScale) {
        return Misuse(
            program, "--scale takes a whole number from 1 to 16, not '" + std::string(value) + "'");
      }
      choice.scale = scale;
    } else {
      if (value != "4:3" && value != "1:1") {
        return Misuse(program, "--aspect takes 4:3 (or 1:1), not '" + std::string(value) + "'");
      }
      choice.aspect43 = value == "4:3";
    }
  }
  if (terminal && (window || windowOption)) {
    return Misuse(program, "--terminal does not go with --window, --scale or --aspect");
  }
  if (!choice.doorFile.empty() && (terminal || window || windowOption)) {
    return Misuse(program, "--door does not go with --terminal, --window, --scale or --aspect");
  }
  if (terminal) {
    choice.display = DisplayChoice::kTerminal;
  } else if (window || windowOption) {
    choice.display = DisplayChoice::kWindow;
  }
  return choice;
}

DisplayChoice ResolveDisplay(DisplayChoice chosen, bool onTerminal, bool haveDisplay) {
  if (chosen != DisplayChoice::kAutomatic) {
    return chosen;
  }
  if (onTerminal || !haveDisplay) {
    return DisplayChoice::kTerminal;
  }
  return DisplayChoice::kWindow;
}

}  // namespace velmora
