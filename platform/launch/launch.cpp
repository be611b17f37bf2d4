#include "platform/launch/launch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/terminal/terminal_session.h"
#include "platform/window/window_session.h"

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION is set by the build"
#endif

namespace velmora {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

int Launch(const LaunchSettings& settings, int argc, char** argv,
           const std::function<ProgramExit(Machine&)>& body) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = ParseCommandLine(settings.text, VELMORA_VERSION, args);
  if (const auto* reply = std::get_if<LaunchReply>(&parsed)) {
    std::fputs(reply->out.c_str(), stdout);
    std::fputs(reply->err.c_str(), stderr);
    return reply->status;
  }
  const LaunchChoice& choice = std::get<LaunchChoice>(parsed);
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
  return RunOnTerminal({.sigintIsCtrlBreak = settings.ctrlCIsBreak}, body);
}

}  // namespace velmora
