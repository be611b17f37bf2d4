// joinform on a terminal: the real clock and keyboard, files in the current directory and the
// music kit. Ctrl-Break is switched off in this program, so SIGINT from outside ends it like
// SIGTERM rather than reaching it as a key.
#include "joinform/join_form.h"
#include "music/music_kit.h"
#include "platform/host/real_host.h"
#include "platform/terminal/terminal_session.h"
#include "toolkit/console.h"

int main() {
  return velmora::RunOnTerminal({.sigintIsCtrlBreak = false}, [](velmora::Machine& machine) {
    velmora::RealHost host;
    auto music = velmora::OpenMusicKit();
    velmora::Console console(machine, velmora::kJoinCursorValues);
    velmora::JoinForm form(console, host, *music);
    return form.Run();
  });
}
