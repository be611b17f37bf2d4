// The page's side of a run: the font for the renderer, the machine, the end reported.
#include "platform/web/web_session.h"

#include <emscripten.h>

#include "platform/pixels/built_in_vga_font.h"
#include "platform/web/web_machine.h"

// clang-format off
EM_JS(void, velmora_ended, (int code, const char* consoleLine), {
  VelmoraPage.ended(code, UTF8ToString(consoleLine));
});
// clang-format on

namespace velmora {

int RunInBrowser(const WebOptions& options, const std::function<ProgramExit(Machine&)>& body) {
  WebMachine machine(BuiltInVgaFont(), options.ctrlCIsBreak);
  const ProgramExit exit = body(machine);
  velmora_ended(exit.code, exit.consoleLine.c_str());
  return exit.code;
}

}  // namespace velmora
