/*
 * Carries out what the command line asked for. Launch parses the arguments, prints a reply and
 * returns its status if there is one, and otherwise runs the body in one of three ways: as a door,
 * in a window or on the terminal. The door comes first and skips the choice of display; its drop
 * file is read and parsed before anything is started, and a failure there ends with status 2, as a
 * misused option does.
 */
#include "platform/launch/launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/door_mode/door_relay.h"
#include "platform/door_mode/drop_file.h"
#include "platform/terminal/terminal_session.h"
#include "platform/window/window_session.h"

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION is set by the build"
#endif

namespace velmora {
namespace {

// A variable that is set but empty counts as not set.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The drop file's text, read to one byte past the largest a drop file may be so that a larger
// one is refused rather than cut; nullopt with errno set when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO with no writer, and O_NOCTTY
  // keeps a terminal device from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string text(kMaxDropFileBytes + 1, '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    // One read may return less than was asked for, so reading goes on until the end of the file or
    // a full buffer.
    const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      if (got < 0) {
        // close may change errno, which the caller prints as the reason.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return std::nullopt;
      }
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text.resize(have);
  return text;
}

int RunAsDoorFrom(const std::string& path, const std::function<int()>& onTerminal) {
  const std::string name = program_invocation_short_name;
  const auto text = ReadSmallFile(path);
  if (!text) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", name.c_str(), path.c_str(),
                 std::strerror(errno));
    return 2;
  }
  const auto drop = ReadDropFile(*text);
  if (const auto* fault = std::get_if<DropFileFault>(&drop)) {
    std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), path.c_str(), fault->reason.c_str());
    return 2;
  }
  return RunAsDoor(std::get<DropFile>(drop), onTerminal);
}

}  // namespace

int Launch(const LaunchSettings& settings, int argc, char** argv,
           const std::function<ProgramExit(Machine&)>& body) {
  // Leaves out the program's name; with argc 0 there is none to skip and the list is empty. The
  // views point into argv.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = ParseCommandLine(settings.text, VELMORA_VERSION, args);
  if (const auto* reply = std::get_if<LaunchReply>(&parsed)) {
    std::fputs(reply->out.c_str(), stdout);
    std::fputs(reply->err.c_str(), stderr);
    return reply->status;
  }
  const LaunchChoice& choice = std::get<LaunchChoice>(parsed);
  const TerminalOptions terminal{.sigintIsCtrlBreak = settings.ctrlCIsBreak};
  if (!choice.doorFile.empty()) {
    // The lambda holds references to locals of this call, so it may only be called before Launch
    // returns.
    return RunAsDoorFrom(choice.doorFile, [&] { return RunOnTerminal(terminal, body); });
  }
  const bool displayNamed = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
  const DisplayChoice display =
      ResolveDisplay(choice.display, ::isatty(0) != 0 && ::isatty(1) != 0, displayNamed);
  if (display == DisplayChoice::kWindow) {
    return RunInWindow({.title = std::string(settings.text.name),
                        .scale = choice.scale,
                        .aspect43 = choice.aspect43,
                        .ctrlCIsBreak = settings.ctrlCIsBreak,
                        .displayNamed = displayNamed},
                       body);
  }
  return RunOnTerminal(terminal, body);
}

}  // namespace velmora
